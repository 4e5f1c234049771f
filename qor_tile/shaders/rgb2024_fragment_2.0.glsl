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

// Device values to display colour exactly as the CPU renderer does it: the transfer table,
// the visible channels, the profile's XYZ map read at grid nodes and interpolated, the
// display matrix, the gamut warning and the display's correction curves.
const float kVisible = 0.996;
const float kXYZScale = 2.0 * 1.01833;
// The display's correction curves have this many entries.
const float kCorrectionEntries = 2048.0;

vec3 xyzAt(float column, float row)
{
    return texture2DRect(XYZLUT, vec2(column, row) + 0.5).rgb;
}

// Between (column, row) and its right and lower neighbours: one read of the linearly
// filtered map between the texel centres. Reads past the map's edge are held at the edge
// by the texture's clamping, as the CPU clamps them.
vec3 bilinear(float column, float row, float fx, float fy)
{
    return texture2DRect(XYZLUT, vec2(column + fx, row + fy) + 0.5).rgb;
}

// Grid index and fraction of each channel; the last node has no fraction.
void gridPosition(vec4 v, float n, out vec4 i, out vec4 r)
{
    vec4 g = v * (n - 1.0);
    i = clamp(floor(g), 0.0, n - 1.0);
    r = (g - i) * (1.0 - step(n - 1.5, i));
}

vec3 displayRGB(vec3 xyz)
{
    vec3 rgb = xyz * XYZtoRGBmatrix;
    if (wantsGamutCheck != 0 && (any(lessThan(rgb, vec3(0.0))) || any(greaterThan(rgb, vec3(1.0)))))
        rgb = vec3(0.0, 1.0, 0.0);
    // The nearest entry of each curve.
    vec3 u = (floor(clamp(rgb, 0.0, 1.0) * (kCorrectionEntries - 1.0) + 0.5) + 0.5) / kCorrectionEntries;
    return vec3(texture2D(RGB2RGBLUT, vec2(u.r, 0.5)).r, texture2D(RGB2RGBLUT, vec2(u.g, 0.5)).g,
                texture2D(RGB2RGBLUT, vec2(u.b, 0.5)).b);
}

// The transfer table: 256 entries, each channel looked up by its top 8 bits.
vec4 transferred(vec4 v)
{
    if (wantsTransferLUT == 0)
        return v;
    vec4 u = (clamp(floor((v * 65535.0 + 0.5) / 256.0), 0.0, 255.0) + 0.5) / 256.0;
    return vec4(texture2D(CMYK2CMYKLUT, vec2(u.x, 0.5)).x, texture2D(CMYK2CMYKLUT, vec2(u.y, 0.5)).y,
                texture2D(CMYK2CMYKLUT, vec2(u.z, 0.5)).z, texture2D(CMYK2CMYKLUT, vec2(u.w, 0.5)).w);
}

// Paper under the proof, the display's modulation, the white-point scale and the dither
// offset of 10-bit frames.
vec4 onScreen(vec3 rgb)
{
    vec3 paper = texture2D(paperMap, unitCoord).rgb;
    vec3 modulation = texture2DRect(modMap, gModRect.xy + gl_FragCoord.xy).rgb;
    return vec4(rgb * paper * modulation * whitePointScale.rgb + bitSpice.rgb, 1.0);
}

void main()
{
    vec4 v = transferred(texture2DRect(decalMap, decalCoord)) * channelSelector * kVisible;
    float n = float(XYZLutCellSize);
    vec4 i, r;
    gridPosition(v, n, i, r);
    float column = i.y * n + i.z;
    vec3 xyz = mix(bilinear(column, i.x, r.z, r.x), bilinear(column + n, i.x, r.z, r.x), r.y);
    gl_FragColor = onScreen(displayRGB(xyz * kXYZScale));
}
