#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec4 in_TEXCOORD0;
layout(location = 2) in vec4 in_TEXCOORD1;
layout(location = 0) out vec2 vs_TEXCOORD0;
layout(location = 1) out vec3 vs_RAY;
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
    vs_TEXCOORD0 = in_TEXCOORD0.xy;
    vs_RAY = in_TEXCOORD1.xyz;
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
