!!ARBfp1.0
# Two converted tiles compared: mode 2 (env 0, x) marks differing pixels with the colour
# (env 1), mode 3 the matching ones; other modes show the first tile.
PARAM mode = program.env[0];
PARAM colour = program.env[1];
PARAM limits = { 0.0079, 1.5, 2.5, 3.5 };
PARAM one = { 1.0, 1.0, 1.0, 1.0 };
TEMP a, b, d, differ, marked, is2, is3, w;
TEX a, fragment.texcoord[0], texture[2], RECT;
TEX b, fragment.texcoord[0], texture[1], RECT;
SUB d, a, b;
ABS d, d;
MAX d.x, d.x, d.y;
MAX d.x, d.x, d.z;
SGE differ.x, d.x, limits.x;
LRP marked, colour.a, colour, a;
SGE is2.x, mode.x, limits.y;
SLT is2.y, mode.x, limits.z;
MUL is2.x, is2.x, is2.y;
SGE is3.x, mode.x, limits.z;
SLT is3.y, mode.x, limits.w;
MUL is3.x, is3.x, is3.y;
SUB w.y, one.x, differ.x;
MUL w.x, is2.x, differ.x;
MAD w.x, is3.x, w.y, w.x;
LRP result.color.rgb, w.x, marked, a;
MOV result.color.a, one.x;
END
