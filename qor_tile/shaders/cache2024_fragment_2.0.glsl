#version 120
#extension GL_ARB_texture_rectangle : enable

// A converted tile, with the paper, modulation, white-point scale and dither of the screen.
uniform sampler2DRect cacheMap;
uniform sampler2DRect modMap;
uniform sampler2D paperMap;
uniform vec4 gModRect;
uniform vec4 bitSpice;
uniform vec4 whitePointScale;

varying vec2 decalCoord;
varying vec2 unitCoord;

// include: screen.glsl

void main()
{
    gl_FragColor = onScreen(texture2DRect(cacheMap, decalCoord).rgb);
}
