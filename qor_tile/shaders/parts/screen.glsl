// Shared by the programs that draw on screen; expanded into them when they are copied.
// Paper under the proof, the display's modulation, the white-point scale and the dither
// offset of 10-bit frames.
vec4 onScreen(vec3 rgb)
{
    vec3 paper = texture2D(paperMap, unitCoord).rgb;
    vec3 modulation = texture2DRect(modMap, gModRect.xy + gl_FragCoord.xy).rgb;
    return vec4(rgb * paper * modulation * whitePointScale.rgb + bitSpice.rgb, 1.0);
}
