// Shared by the conversion programs; expanded into them when they are copied.
// Device values to display colour exactly as the CPU renderer does it: the transfer table,
// the visible channels, the profile's XYZ map read at grid nodes and interpolated, the
// display matrix, the gamut warning and the display's correction curves.
// The single-channel view reads its ramp a little inside full ink; colour conversions read
// full ink at the map's last node, as the profile gives it.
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
    // Judged as the profile's map gives the colour, before the fixed lift (as on the CPU).
    if (wantsGamutCheck != 0 && (any(lessThan(rgb, vec3(0.0))) || any(greaterThan(rgb, vec3(kXYZScale * 0.5)))))
        rgb = vec3(0.0, 1.0, 0.0);
    // The nearest entry of each curve.
    vec3 u = (floor(clamp(rgb, 0.0, 1.0) * (kCorrectionEntries - 1.0) + 0.5) + 0.5) / kCorrectionEntries;
    return vec3(texture2D(RGB2RGBLUT, vec2(u.r, 0.5)).r, texture2D(RGB2RGBLUT, vec2(u.g, 0.5)).g,
                texture2D(RGB2RGBLUT, vec2(u.b, 0.5)).b);
}
