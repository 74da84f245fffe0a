#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 2) in vec2 in_TEXCOORD0;
layout(location = 0) out vec4 vs_COLOR0;
layout(location = 1) out vec2 vs_TEXCOORD0;
layout(location = 2) out vec2 vs_TEXCOORD1;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
    mat4 zeruz_MatrixV;
};
layout(std140, binding = 3) uniform ZeruzGUIClip
{
    mat4 zeruz_GUIClipTextureMatrix;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    vs_COLOR0 = in_COLOR0;
    vs_TEXCOORD0 = in_TEXCOORD0;
    vs_TEXCOORD1 = (zeruz_GUIClipTextureMatrix * (zeruz_MatrixV * world)).xy;
    gl_Position = zeruz_MatrixVP * world;
}
