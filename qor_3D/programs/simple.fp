#version 120
// Diffuse and a little specular light over the texture; the light fades with distance.
varying vec2 UV;
varying vec3 Position_worldspace;
varying vec3 Normal_cameraspace;
varying vec3 EyeDirection_cameraspace;
varying vec3 LightDirection_cameraspace;

uniform sampler2D TextureSampler;
uniform mat4 MV;
uniform vec3 LightPosition_worldspace;

void main()
{
    vec3 lightColor = vec3(1.0, 1.0, 1.0);
    float lightPower = 50.0;
    vec3 diffuse = texture2D(TextureSampler, UV).rgb;
    vec3 ambient = vec3(0.1, 0.1, 0.1) * diffuse;
    vec3 specular = vec3(0.3, 0.3, 0.3);
    float distance = length(LightPosition_worldspace - Position_worldspace);
    vec3 n = normalize(Normal_cameraspace);
    vec3 l = normalize(LightDirection_cameraspace);
    float cosTheta = clamp(dot(n, l), 0.0, 1.0);
    vec3 e = normalize(EyeDirection_cameraspace);
    vec3 r = reflect(-l, n);
    float cosAlpha = clamp(dot(e, r), 0.0, 1.0);
    float falloff = distance * distance + 1e-6;
    gl_FragColor = vec4(ambient + diffuse * lightColor * lightPower * cosTheta / falloff
                            + specular * lightColor * lightPower * pow(cosAlpha, 5.0) / falloff,
                        1.0);
}
