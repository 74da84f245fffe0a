#version 450
// The part's quad in world space; its texture rows run over the part's
// band of the emblem.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 vs_TEXCOORD0;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _EmblemRows;
    vec4 _Reveal;
    float _Cutoff;
    float _Blend;
};
void main()
{
    vs_TEXCOORD0 = vec2(in_TEXCOORD0.x, mix(_EmblemRows.x, _EmblemRows.y, in_TEXCOORD0.y));
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
