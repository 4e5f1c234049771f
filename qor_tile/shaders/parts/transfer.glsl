// Shared by the conversion programs; expanded into them when they are copied.
// The transfer table: 256 entries, each channel looked up by its top 8 bits.
vec4 transferred(vec4 v)
{
    if (wantsTransferLUT == 0)
        return v;
    vec4 u = (clamp(floor((v * 65535.0 + 0.5) / 256.0), 0.0, 255.0) + 0.5) / 256.0;
    return vec4(texture2D(CMYK2CMYKLUT, vec2(u.x, 0.5)).x, texture2D(CMYK2CMYKLUT, vec2(u.y, 0.5)).y,
                texture2D(CMYK2CMYKLUT, vec2(u.z, 0.5)).z, texture2D(CMYK2CMYKLUT, vec2(u.w, 0.5)).w);
}
