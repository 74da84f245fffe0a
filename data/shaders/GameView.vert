#version 450
// The game view's blit quad: the unit square under the blit's projection,
// its texture coordinates scaled and offset by "_MainTex_ST".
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
    vec4 _MainTex_ST;
    vec4 _MainTex_TexelSize;
    vec4 _DisplaceA;
    vec4 _DisplaceB;
    vec4 _DisplaceC;
    vec4 _ScreenWaveParamsA[4];
    vec4 _ScreenWaveParamsB[4];
    float _ScreenWaveAspect;
    float _Fade;
    vec4 _TintColor;
};
void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
