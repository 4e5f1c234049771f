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
    gl_FragColor = onScreen(texture2DRect(cacheMap, decalCoord).rgb);
}
