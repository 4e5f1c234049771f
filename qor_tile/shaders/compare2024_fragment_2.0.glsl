#version 120
#extension GL_ARB_texture_rectangle : enable

// Two converted tiles compared: mode 2 marks differing pixels with the colour, mode 3 the
// matching ones; other modes show the first tile.
uniform sampler2DRect decalMap;
uniform sampler2DRect decalBMap;
uniform vec4 color;
uniform int mode;
uniform int isInvertedColorSpace;

varying vec2 decalCoord;

const float kSameLevel = 2.0 / 255.0;

void main()
{
    vec4 a = texture2DRect(decalMap, decalCoord);
    vec4 b = texture2DRect(decalBMap, decalCoord);
    if (isInvertedColorSpace != 0) {
        a.rgb = 1.0 - a.rgb;
        b.rgb = 1.0 - b.rgb;
    }
    bool same = all(lessThanEqual(abs(a.rgb - b.rgb), vec3(kSameLevel)));
    vec3 marked = mix(a.rgb, color.rgb, color.a);
    vec3 rgb = a.rgb;
    if (mode == 2 && !same)
        rgb = marked;
    else if (mode == 3 && same)
        rgb = marked;
    gl_FragColor = vec4(rgb, 1.0);
}
