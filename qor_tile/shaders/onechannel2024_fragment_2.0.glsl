#version 120
#extension GL_ARB_texture_rectangle : enable

// One channel of a tile (the decal offset picks its plane) as grey through the
// single-channel ramp; CMYK inks read the ramp from its dark end.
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
uniform float inversionWeight;

// include: conversion.glsl

void main()
{
    vec4 v = texture2DRect(decalMap, decalCoord) * channelSelector * kVisible;
    float n = float(XYZLutCellSize);
    vec4 i, r;
    gridPosition(v, n, i, r);
    float m = max(max(i.x, i.y), max(i.z, i.w));
    float column = mix(m, n - 1.0 - m, inversionWeight);
    vec3 rgb = displayRGB(xyzAt(column, 0.0) * kXYZScale);
    vec3 paper = texture2D(paperMap, unitCoord).rgb;
    vec3 modulation = texture2DRect(modMap, gModRect.xy + gl_FragCoord.xy).rgb;
    gl_FragColor = vec4(rgb * paper * modulation + bitSpice.rgb, 1.0);
}
