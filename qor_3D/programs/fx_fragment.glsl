#version 120
#extension GL_ARB_texture_rectangle : enable
// One spot channel's effect layer, blended over the label: the spot's colour where its mask
// covers the label, lit by the environment, with its own gloss and relief.

uniform sampler2D fresnelLUT;
uniform samplerCube mirrorReflectionEnv;
uniform sampler2D normalMap;
uniform sampler2D reflectionEnv;
uniform samplerCube diffuseEnv;
uniform sampler2DRect decalMap;
uniform sampler2D decalMaskMap;
uniform sampler2D decalBumpMap;

uniform vec4 spotColor; // red, green, blue, opacity
uniform float spotGloss;
uniform float gloss, glossDefinition, glossTransparency, fresnelMultiplier;
uniform float bumpScale, bumpDefinition;
uniform vec4 bitSpice, whitePointScale;
uniform float numberOfLatLongsMinusOne, latLongHeight;
uniform vec4 tuneParams;
uniform vec2 bumpParams;
uniform float invert, noGloss, noSE;
uniform vec3 SEcolor;

const float kPi = 3.14159265;

vec3 glossy(vec3 r, float slot)
{
    float slots = max(floor(numberOfLatLongsMinusOne * 0.5), 1.0);
    float slotHeight = 2.0 * latLongHeight;
    float u = atan(r.z, r.x) / (2.0 * kPi) + 0.5;
    float v = acos(clamp(r.y, -1.0, 1.0)) / kPi;
    float s = clamp(slot, 0.0, slots - 1.0);
    return texture2D(reflectionEnv, vec2(u, (floor(s) + v) * slotHeight)).rgb;
}

vec3 relief(vec3 sampled)
{
    if (dot(sampled, sampled) < 0.0001)
        return vec3(0.0, 0.0, 1.0);
    return normalize(sampled * 2.0 - 1.0);
}

void main()
{
    vec2 uv = gl_TexCoord[0].xy;
    // Outside its mask the layer leaves the label as it is: nothing more to work out there.
    float mask = texture2D(decalMaskMap, uv).r;
    if (mask * spotColor.a <= 0.0)
        discard;
#ifdef SPOT_OPAQUE_ONLY
    // Drawn before the label, into the depth alone: keeps the fragments where the mask reads
    // one, which the layer lays on at an opacity of one (the caller draws it so only when
    // spotColor.a * whitePointScale.a is at least one), so that its colour replaces the
    // label's there whatever the label is.
    // The rest of the layer's program is left out of this build, not returned from: the
    // software renderer would still run it for fragments that have returned.
    if (mask < 1.0)
        discard;
    gl_FragColor = vec4(1.0);
#elif defined(SPOT_MASK_ONLY)
    // Drawn before the layer, into the depth alone: keeps the fragments the layer's program
    // keeps, so that the layer, tested against that depth, is worked out only there.
    gl_FragColor = vec4(1.0);
#else
    vec3 view = normalize(gl_TexCoord[2].xyz);
    vec3 n = normalize(gl_TexCoord[3].xyz);
    vec3 t = gl_TexCoord[4].xyz;
    t = normalize(length(t) > 0.0001 ? t - n * dot(n, t) : cross(n, vec3(0.0, 1.0, 0.0)) + vec3(1e-4));
    vec3 b = cross(n, t);

    vec3 paper = relief(texture2D(normalMap, uv).rgb);
    vec3 spot = relief(texture2D(decalBumpMap, uv * bumpParams).rgb);
    vec3 local = normalize(mix(vec3(0.0, 0.0, 1.0), paper, 0.3 * bumpScale) + (spot - vec3(0.0, 0.0, 1.0)) *
                           (0.5 + bumpDefinition));
    vec3 normal = normalize(t * local.x + b * local.y + n * local.z);
    if (dot(normal, view) > 0.0)
        normal = -normal;
    vec3 r = reflect(view, normal);

    vec3 ink = mix(spotColor.rgb, vec3(1.0) - spotColor.rgb, invert);
    // The decal's own colour there keeps the layer in register with the proof.
    vec3 proof = texture2DRect(decalMap, gl_TexCoord[1].xy).rgb;
    vec3 light = tuneParams.x + tuneParams.y * 0.5 * textureCube(diffuseEnv, normal).rgb;
    vec3 colour = mix(ink, proof, 0.25) * clamp(light, 0.0, 1.5);

    float cosine = clamp(-dot(view, normal), 0.0, 1.0);
    float fresnel = mix(1.0, 0.04 + 0.96 * pow(1.0 - cosine, 5.0), fresnelMultiplier);
    float sheen = texture2D(fresnelLUT, uv * 4.0).r;
    float shineAmount = max(spotGloss, gloss * glossTransparency) * fresnel * (0.5 + 0.5 * sheen) * (1.0 - noGloss);
    vec3 shine = glossy(r, (1.0 - spotGloss) * (numberOfLatLongsMinusOne * 0.5 - 1.0) + glossDefinition);
    colour += (tuneParams.z + tuneParams.w * 0.5 * shine) * shineAmount;
#ifndef SPOT_WITHOUT_METAL
    // Built without it where the metal's weight, spotGloss * (1 - noSE), is zero: the mix
    // then leaves the colour as it is, and the environment is not read.
    vec3 metal = ink * textureCube(mirrorReflectionEnv, r).rgb * SEcolor;
    colour = mix(colour, metal, spotGloss * (1.0 - noSE));
#endif

    float noise = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
    colour = colour * whitePointScale.rgb + noise * bitSpice.rgb;
    // The layer is laid on twice: one blend at a(2 - a) is two at a.
    float opacity = clamp(mask * spotColor.a * whitePointScale.a, 0.0, 1.0);
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), opacity * (2.0 - opacity));
#endif
}
