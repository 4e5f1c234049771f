#version 120
#extension GL_ARB_texture_rectangle : enable

// A three-channel tile through the profile's XYZ map: bilinear in the third channel
// (columns) and the first (rows), linear across the second channel's cells.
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
uniform int wantsTransferLUT;

// include: conversion.glsl

// include: transfer.glsl

// include: screen.glsl

void main()
{
    vec4 v = transferred(texture2DRect(decalMap, decalCoord)) * channelSelector;
    float n = float(XYZLutCellSize);
    vec4 i, r;
    gridPosition(v, n, i, r);
    float column = i.y * n + i.z;
    vec3 xyz = mix(bilinear(column, i.x, r.z, r.x), bilinear(column + n, i.x, r.z, r.x), r.y);
    gl_FragColor = onScreen(displayRGB(xyz * kXYZScale));
}
