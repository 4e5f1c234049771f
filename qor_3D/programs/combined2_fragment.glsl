#version 120
#extension GL_ARB_texture_rectangle : enable
// The label with all its layers: the converted proof lit by the environment's diffuse light,
// the paper's gloss from the environment's glossy strips, the metallic look of the spot layer
// under its mask, the paper's relief and the spot layer's bump.

uniform sampler2D fresnelLUT;           // the paper's special map
uniform samplerCube mirrorReflectionEnv; // the environment itself
uniform sampler2D normalMap;            // the paper's relief (may be missing)
uniform sampler2D reflectionEnv;        // glossy strips, sharpest first, in square slots
uniform samplerCube diffuseEnv;         // the environment's diffuse light
uniform sampler2DRect decalMap;         // the converted proof, in pixels
uniform sampler2D decalMaskMap;         // the spot layer's coverage
uniform sampler2D decalBumpMap;         // the spot layer's relief (may be missing)

uniform float mode; // 0 all, 1 inks only, 2 substrate only
uniform float gloss, glossDefinition, glossTransparency, fresnelMultiplier;
uniform float bumpScale, bumpDefinition;
uniform vec4 bitSpice;
uniform float numberOfLatLongsMinusOne, latLongHeight;
uniform vec4 tuneParams; // ink light offset and gain, gloss offset and gain
uniform vec2 bumpParams;
uniform float invert, noGloss, noSE;
uniform vec3 SEcolor;

const float kPi = 3.14159265;

// A direction in one square slot of the glossy strips (slot 0 the sharpest).
vec3 glossy(vec3 r, float slot)
{
    // The map's strips are square slots: twice as many half-height strips are counted.
    float slots = max(floor(numberOfLatLongsMinusOne * 0.5), 1.0);
    float slotHeight = 2.0 * latLongHeight;
    float u = atan(r.z, r.x) / (2.0 * kPi) + 0.5;
    float v = acos(clamp(r.y, -1.0, 1.0)) / kPi;
    float s = clamp(slot, 0.0, slots - 1.0);
    float low = floor(s);
    float high = min(low + 1.0, slots - 1.0);
    vec3 a = texture2D(reflectionEnv, vec2(u, (low + v) * slotHeight)).rgb;
    vec3 b = texture2D(reflectionEnv, vec2(u, (high + v) * slotHeight)).rgb;
    return mix(a, b, s - low);
}

// A relief from a normal map; a missing map (black) is flat.
vec3 relief(vec3 sampled)
{
    if (dot(sampled, sampled) < 0.0001)
        return vec3(0.0, 0.0, 1.0);
    return normalize(sampled * 2.0 - 1.0);
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    vec3 view = normalize(gl_TexCoord[2].xyz);
    vec3 n = normalize(gl_TexCoord[3].xyz);
    vec3 t = gl_TexCoord[4].xyz;
    t = normalize(length(t) > 0.0001 ? t - n * dot(n, t) : cross(n, vec3(0.0, 1.0, 0.0)) + vec3(1e-4));
    vec3 b = cross(n, t);

    float mask = texture2D(decalMaskMap, uv).r;
#ifdef LABEL_CLEAR_OF_MASK
    // Drawn first over the triangles that lie clear of the mask, where it reads zero: the
    // spot relief and metal drop out, and their maps are not read. A fragment where the mask
    // reads more is left to the label's own program, drawn over the same triangles next.
    if (mask > 0.0)
        discard;
    mask = 0.0;
#endif
    vec3 paper = relief(texture2D(normalMap, uv).rgb);
    // The spot layer's relief and metal are worked out only under its mask.
    vec3 spot = mask > 0.0 ? relief(texture2D(decalBumpMap, uv * bumpParams).rgb) : vec3(0.0, 0.0, 1.0);
    vec3 local = normalize(mix(vec3(0.0, 0.0, 1.0), paper, 0.3 * bumpScale) +
                           mix(vec3(0.0), spot - vec3(0.0, 0.0, 1.0), mask * (0.5 + bumpDefinition)));
    vec3 normal = normalize(t * local.x + b * local.y + n * local.z);
    if (dot(normal, view) > 0.0)
        normal = -normal; // the side facing the camera
    vec3 r = reflect(view, normal);

    vec3 ink = texture2DRect(decalMap, gl_TexCoord[1].xy).rgb;
    ink = mix(ink, vec3(1.0) - ink, invert);
    // How much ink the proof lays down here: next to none on bare paper, all of it under a
    // solid process colour. The effect target chooses where the gloss and the metal go (both
    // layers, the inks alone or the substrate alone); the printed colours show whatever it is.
    float coverage = clamp(1.0 - min(min(ink.r, ink.g), ink.b), 0.0, 1.0);
    float target = mode > 1.5 ? 1.0 - coverage : (mode > 0.5 ? coverage : 1.0);
    vec3 light = tuneParams.x + tuneParams.y * 0.5 * textureCube(diffuseEnv, normal).rgb;
    vec3 colour = ink * clamp(light, 0.0, 1.5);

    // The paper's gloss, stronger at grazing angles.
    float cosine = clamp(-dot(view, normal), 0.0, 1.0);
    float fresnel = mix(1.0, 0.04 + 0.96 * pow(1.0 - cosine, 5.0), fresnelMultiplier);
    float sheen = texture2D(fresnelLUT, uv * 4.0).r;
    vec3 shine = glossy(r, (1.0 - gloss) * (numberOfLatLongsMinusOne * 0.5 - 1.0) + glossDefinition);
    float glossAmount = gloss * glossTransparency * fresnel * (0.5 + 0.5 * sheen) * (1.0 - noGloss) * target;
    colour += (tuneParams.z + tuneParams.w * 0.5 * shine) * glossAmount;

    // The spot layer under its mask: a metal reflecting the environment.
    float metallic = mask * (1.0 - noSE) * (1.0 - noGloss) * target;
    if (metallic > 0.0)
        colour = mix(colour, ink * textureCube(mirrorReflectionEnv, r).rgb * SEcolor, metallic);

    // A little noise keeps smooth gradients from banding.
    float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
    colour += noise * bitSpice.rgb;
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
