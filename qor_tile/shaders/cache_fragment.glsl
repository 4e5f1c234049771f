#version 120
#extension GL_ARB_texture_rectangle : enable
// A converted tile with the modulation map, the white-point scale and the dither offset of
// 10-bit frames; texel coordinates come from the assembler vertex program.
uniform sampler2DRect cacheMap;
uniform vec2 cacheMapScaler;
uniform sampler2DRect modMap;
uniform vec4 bitSpice;
uniform vec4 whitePointScale;

void main()
{
    vec3 c = texture2DRect(cacheMap, gl_TexCoord[0].xy * cacheMapScaler).rgb;
    vec3 m = texture2DRect(modMap, gl_TexCoord[1].xy).rgb;
    gl_FragColor = vec4(c * m * whitePointScale.rgb + bitSpice.rgb, 1.0);
}
