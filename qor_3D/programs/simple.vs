#version 120
// The plain lit pass of the 3-D preview: positions, texture coordinates and normals in model
// space, lit by one point light given in world space.
attribute vec3 vertexPosition_modelspace;
attribute vec2 vertexUV;
attribute vec3 vertexNormal_modelspace;

uniform mat4 MVP;
uniform mat4 V;
uniform mat4 M;
uniform vec3 LightPosition_worldspace;

varying vec2 UV;
varying vec3 Position_worldspace;
varying vec3 Normal_cameraspace;
varying vec3 EyeDirection_cameraspace;
varying vec3 LightDirection_cameraspace;

void main()
{
    gl_Position = MVP * vec4(vertexPosition_modelspace, 1.0);
    Position_worldspace = (M * vec4(vertexPosition_modelspace, 1.0)).xyz;
    vec3 positionCamera = (V * M * vec4(vertexPosition_modelspace, 1.0)).xyz;
    EyeDirection_cameraspace = vec3(0.0, 0.0, 0.0) - positionCamera;
    vec3 lightCamera = (V * vec4(LightPosition_worldspace, 1.0)).xyz;
    LightDirection_cameraspace = lightCamera + EyeDirection_cameraspace;
    Normal_cameraspace = (V * M * vec4(vertexNormal_modelspace, 0.0)).xyz;
    UV = vertexUV;
}
