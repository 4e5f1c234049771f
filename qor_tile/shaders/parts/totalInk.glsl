// Part of the spot-colour program and of the CMYK one's variant for tiles with spot
// channels; expanded into them when they are copied.
// The total ink of a pixel: every channel of the tile added up as the file holds it (before
// the transfer curves, shown or hidden), the process plane and the planes of spot channels
// stacked under it alike. The lanes past a tile's last channel hold 0. Tiles drawn here
// have 12 channels at most: three planes. The first plane comes as the program read it.
float totalInk(vec4 firstPlane, vec2 coord)
{
    float total = dot(firstPlane, vec4(1.0));
    for (int p = 1; p < 3 && 4 * p < decalChannelCount; ++p)
        total += dot(texture2DRect(decalMap, coord + vec2(0.0, float(p * decalHeight))), vec4(1.0));
    return total;
}
