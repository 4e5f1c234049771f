#version 120
#extension GL_ARB_texture_rectangle : enable

// A CMYK tile with spot channels, or a tile of spot channels only. Pixels without spot ink
// go through the profile's XYZ map as in the CMYK program. Where a spot prints, the process
// inks become a reflectance spectrum (the profile's spectral map, eight planes of four
// wavelengths), every visible spot is printed over it in channel order through its
// overprint model, and the spectrum is weighted into XYZ: what the CPU renderer computes.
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

// Nodes per dimension of the XYZ and spectral maps (16 for CMYK, 1 for spot-only maps).
uniform int XYZLutCellSize;
// Channels of the tile: a band of four spots exists only where the tile has channels.
uniform int decalChannelCount;
// The overprint model texture holds its values scaled down by this factor.
uniform float spotLUTScale;
// Spots that take the spot transfer curve (1) and those the profile covers (1), by band.
uniform vec4 spotCurveMask;
uniform vec4 spotCurveMask2;
uniform vec4 spotCoveredMask;
uniform vec4 spotCoveredMask2;
// The row of the spot transfer table each band reads, as a texture coordinate.
uniform vec2 spotCurveRow;

// include: conversion.glsl

// include: transfer.glsl

// include: totalInk.glsl

const float kTintSteps = 31.0;
const float kRowsPerInk = 35.0;
const float kModelPlaneWidth = 64.0;

// The spot transfer curve of the lanes in `mask`, looked up by the top 8 bits.
vec4 spotTransferred(vec4 v, vec4 mask, float row)
{
    if (wantsSpotTransferLUT == 0)
        return v;
    vec4 u = (clamp(floor((v * 65535.0 + 0.5) / 256.0), 0.0, 255.0) + 0.5) / 256.0;
    vec4 t = vec4(texture2D(Spot2SpotLUT, vec2(u.x, row)).x, texture2D(Spot2SpotLUT, vec2(u.y, row)).y,
                  texture2D(Spot2SpotLUT, vec2(u.z, row)).z, texture2D(Spot2SpotLUT, vec2(u.w, row)).w);
    return mix(v, t, mask);
}

// Four wavelengths of the spectral map between a texel and its right and lower neighbours
// (the map is linearly filtered), held at 1 or below.
vec4 reflectanceAt(float column, float row, float fx, float fy)
{
    return min(texture2DRect(CMYKSpectralLUT, vec2(column + fx, row + fy) + 0.5), vec4(1.0));
}

// The overprint model between a texel and its right and lower neighbours.
vec4 modelAt(float column, float row, float fx, float fy)
{
    return texture2DRect(spotLUT, vec2(column + fx, row + fy) + 0.5) * spotLUTScale;
}

// pow as the CPU takes it: 0 to a positive power is 0, anything to the power 0 is 1.
vec4 power(vec4 x, vec4 a)
{
    vec4 p = pow(max(x, vec4(1.0e-30)), a);
    return mix(p, vec4(1.0) - vec4(greaterThan(a, vec4(0.0))), vec4(lessThanEqual(x, vec4(0.0))));
}

void main()
{
    float n = float(XYZLutCellSize);
    vec4 device = texture2DRect(decalMap, decalCoord);
    vec4 v = transferred(device) * CMYKChannelSelector;
    vec4 i, r;
    gridPosition(v, n, i, r);
    float column = i.z * n + i.w;
    float row = i.x * n + i.y;

    // The spot bands: four spots a plane, after the process plane of a CMYK tile.
    float plane = float(decalHeight);
    vec4 spots1 = vec4(0.0), spots2 = vec4(0.0);
    if (decalChannelCount > 4 * spotSetIndex) {
        vec4 s = texture2DRect(decalMap, decalCoord + vec2(0.0, float(spotSetIndex) * plane));
        spots1 = spotTransferred(s, spotCurveMask, spotCurveRow.x) * spotChannelSelector;
    }
    if (decalChannelCount > 4 * (spotSetIndex + 1)) {
        vec4 s = texture2DRect(decalMap, decalCoord + vec2(0.0, float(spotSetIndex + 1) * plane));
        spots2 = spotTransferred(s, spotCurveMask2, spotCurveRow.y) * spotChannelSelector2;
    }
    bool spotInk = any(greaterThan(vec4(notEqual(spots1, vec4(0.0))) * (1.0 - spotCoveredMask), vec4(0.0))) ||
                   any(greaterThan(vec4(notEqual(spots2, vec4(0.0))) * (1.0 - spotCoveredMask2), vec4(0.0)));

    vec3 xyz;
    if (spotInk) {
        // The process inks as a spectrum, interpolated like the XYZ map.
        vec4 R[8];
        for (int k = 0; k < 8; ++k) {
            float c = column + float(k) * planeSkip;
            vec4 p = mix(reflectanceAt(c, row, r.w, r.y), reflectanceAt(c + n, row, r.w, r.y), r.z);
            vec4 q = mix(reflectanceAt(c, row + n, r.w, r.y), reflectanceAt(c + n, row + n, r.w, r.y), r.z);
            R[k] = mix(p, q, r.x);
        }
        // Each spot over the result of the ones before it; its limit depends on the black
        // under it.
        float kIndex = v.w * kTintSteps;
        float black = floor(kIndex);
        float blackFraction = kIndex - black;
        for (int b = 0; b < 2; ++b) {
            vec4 values = b == 0 ? spots1 : spots2;
            for (int l = 0; l < 4; ++l) {
                float value = values[l];
                if (value == 0.0)
                    continue;
                float t = clamp(value * kTintSteps, 0.0, kTintSteps);
                float tint = floor(t);
                float tintFraction = t - tint;
                float base = float(4 * b + l + 3) * kRowsPerInk;
                for (int k = 0; k < 8; ++k) {
                    float x = float(k) * kModelPlaneWidth;
                    vec4 A = modelAt(x + 32.0 + tint, base, tintFraction, 0.0);
                    vec4 B = modelAt(x + 32.0 + tint, base + 1.0, tintFraction, 0.0);
                    vec4 C = modelAt(x + 32.0 + tint, base + 2.0, tintFraction, 0.0);
                    vec4 D = modelAt(x + black, base + 3.0 + tint, blackFraction, tintFraction);
                    vec4 T = clamp(power(R[k], A) * B + C, vec4(0.0), max(D, vec4(0.0)));
                    R[k] = min(R[k], T);
                }
            }
        }
        xyz = vec3(0.0);
        for (int k = 0; k < 8; ++k)
            for (int w = 0; w < 4; ++w)
                xyz += R[k][w] * texture2DRect(spectralWeightsLUT, vec2(float(4 * k + w) + 0.5, 0.5)).xyz;
        xyz *= normalizer;
    } else {
        vec3 p = mix(bilinear(column, row, r.w, r.y), bilinear(column + n, row, r.w, r.y), r.z);
        vec3 s = mix(bilinear(column, row + n, r.w, r.y), bilinear(column + n, row + n, r.w, r.y), r.z);
        xyz = mix(p, s, r.x);
    }
    vec3 rgb = displayRGB(xyz * kXYZScale);
    // Total ink above the limit shows in the warning colour. The limit comes as the views
    // give it, a fraction of one solid ink (3.2 for 320 %), as the inks themselves are held.
    if (wantsTotalInkCoverageCheck != 0 && totalInk(device, decalCoord) > maxTotalInkCoverage)
        rgb = vec3(0.0, 1.0, 0.0);
    vec3 paper = texture2D(paperMap, unitCoord).rgb;
    gl_FragColor = vec4(rgb * paper * whitePointScale.rgb, 1.0);
}
