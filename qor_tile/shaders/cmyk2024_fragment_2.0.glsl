#version 120
#extension GL_ARB_texture_rectangle : enable

// A CMYK tile through the profile's XYZ map: bilinear in K and M within a cell, linear
// across Y and C cells.
uniform sampler2DRect decalMap;
uniform sampler2DRect modMap;
uniform sampler2D paperMap;
uniform sampler2DRect XYZLUT;
uniform sampler2D RGB2RGBLUT;
uniform mat3 XYZtoRGBmatrix;
uniform vec4 channelSelector;
uniform vec4 gModRect;
uniform vec4 bitSpice;
uniform vec4 whitePointScale;
uniform int XYZLutCellSize;
uniform int wantsGamutCheck;

varying vec2 decalCoord;
varying vec2 unitCoord;
uniform sampler2D CMYK2CMYKLUT;
uniform sampler2DRect XYZLUTDefault;
uniform vec4 cmykChannelOpacity;
uniform int wantsTransferLUT;
uniform int wantsTotalInkCoverageCheck;
uniform float maxTotalInkCoverage;
#ifdef COUNTS_SPOT_PLANES
// The variant for a tile with spot channels drawn while they are all hidden: its total ink
// counts the spots' planes as the spot-colour program does. Four-channel tiles have the
// plain program and never pay for those reads.
uniform int decalChannelCount;
uniform int decalHeight;
#endif

// include: conversion.glsl

// include: transfer.glsl

// include: screen.glsl

#ifdef COUNTS_SPOT_PLANES
// include: totalInk.glsl
#else
float totalInk(vec4 firstPlane, vec2 coord) { return dot(firstPlane, vec4(1.0)); }
#endif

void main()
{
    vec4 device = texture2DRect(decalMap, decalCoord);
    vec4 v = transferred(device) * channelSelector;
    float n = float(XYZLutCellSize);
    vec4 i, r;
    gridPosition(v, n, i, r);
    float column = i.z * n + i.w;
    float row = i.x * n + i.y;
    vec3 p = mix(bilinear(column, row, r.w, r.y), bilinear(column + n, row, r.w, r.y), r.z);
    vec3 s = mix(bilinear(column, row + n, r.w, r.y), bilinear(column + n, row + n, r.w, r.y), r.z);
    vec3 rgb = displayRGB(mix(p, s, r.x) * kXYZScale);
    // Total ink above the limit shows in the warning colour. The limit comes as the views
    // give it, a fraction of one solid ink (3.2 for 320 %), as the inks themselves are held.
    if (wantsTotalInkCoverageCheck != 0 && totalInk(device, decalCoord) > maxTotalInkCoverage)
        rgb = vec3(0.0, 1.0, 0.0);
    gl_FragColor = onScreen(rgb);
}
