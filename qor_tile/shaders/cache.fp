!!ARBfp1.0
# A converted tile with the modulation map, the white-point scale (env 4) and the dither
# offset of 10-bit frames (env 1).
PARAM spice = program.env[1];
PARAM white = program.env[4];
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
TEMP c, m;
TEX c, fragment.texcoord[0], texture[0], RECT;
TEX m, fragment.texcoord[1], texture[1], RECT;
MUL c, c, m;
MAD c, c, white, spice;
MOV result.color.rgb, c;
MOV result.color.a, one.x;
END
