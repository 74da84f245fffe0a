#version 450
// A full-screen quad whose texture coordinates are the cube face's corner
// directions.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec4 in_TEXCOORD0;
layout(location = 0) out vec3 vs_DIRECTION;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
void main()
{
    vs_DIRECTION = in_TEXCOORD0.xyz;
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
