#version 120
#extension GL_ARB_texture_rectangle : enable

// A CMYK tile with spot or spectral channels. The process inks of the first plane go
// through the profile's XYZ map as in the CMYK program; the spot planes are not mixed in
// yet, so visible spot inks leave the process colour unchanged.
uniform sampler2DRect decalMap;
uniform sampler2D paperMap;
uniform sampler2DRect XYZLUT;
uniform sampler2D RGB2RGBLUT;
uniform mat3 XYZtoRGBmatrix;
uniform vec4 whitePointScale;
uniform int wantsGamutCheck;

varying vec2 decalCoord;
varying vec2 unitCoord;
uniform sampler2D CMYK2CMYKLUT;
uniform sampler2D Spot2SpotLUT;
uniform sampler2DRect XYZLUTDefault;
uniform sampler2DRect spotLUT;
uniform sampler2DRect spotLUTDefault;
uniform sampler2DRect spectralWeightsLUT;
uniform sampler2DRect CMYKSpectralLUT;
uniform sampler2DRect CMYKSpectralLUTDefault;
uniform vec3 normalizer;
uniform int decalHeight;
uniform float planeSkip;
uniform int spotSetIndex;
uniform int CMYKSpectralLUTCount;
uniform vec4 CMYKChannelSelector;
uniform vec4 cmykChannelOpacity;
uniform vec4 spotChannelSelector;
uniform vec4 spotChannelSelector2;
uniform vec4 spotChannelOpacity;
uniform vec4 spotChannelOpacity2;
uniform int wantsSpotTransferLUT;
uniform int wantsTransferLUT;
uniform int wantsTotalInkCoverageCheck;
uniform float maxTotalInkCoverage;

// include: conversion.glsl

// include: transfer.glsl


void main()
{
    vec4 device = texture2DRect(decalMap, decalCoord);
    vec4 v = transferred(device) * CMYKChannelSelector * kVisible;
    // CMYK maps are 256 x 256 texels: 16 nodes a channel.
    float n = 16.0;
    vec4 i, r;
    gridPosition(v, n, i, r);
    float column = i.z * n + i.w;
    float row = i.x * n + i.y;
    vec3 p = mix(bilinear(column, row, r.w, r.y), bilinear(column + n, row, r.w, r.y), r.z);
    vec3 s = mix(bilinear(column, row + n, r.w, r.y), bilinear(column + n, row + n, r.w, r.y), r.z);
    vec3 rgb = displayRGB(mix(p, s, r.x) * kXYZScale);
    // Total ink above the limit (percent) shows in the warning colour.
    if (wantsTotalInkCoverageCheck != 0 && dot(device, vec4(100.0)) > maxTotalInkCoverage)
        rgb = vec3(0.0, 1.0, 0.0);
    vec3 paper = texture2D(paperMap, unitCoord).rgb;
    gl_FragColor = vec4(rgb * paper * whitePointScale.rgb, 1.0);
}
