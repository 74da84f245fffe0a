#version 450
// The quad in world space; the picture's coordinates scaled and offset by
// "_MainTex_ST", the quad's own 0..1 coordinates for the masks.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 vs_TEXCOORD0;
layout(location = 1) out vec2 vs_TEXCOORD1;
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
    vec4 _MainTex_ST;
    float _WipeProgress;
    float _WipeReverse;
    float _WipeAPosX;
    float _WipeAPosY;
    float _WipeASizeX;
    float _WipeASizeY;
    float _WipeAAngle;
    float _WipeBPosX;
    float _WipeBPosY;
    float _WipeBSizeX;
    float _WipeBSizeY;
    float _WipeBAngle;
};
void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_TEXCOORD1 = in_TEXCOORD0;
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
