#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MenuColor;
    float _MenuAlpha;
};
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    vec4 colour = _MenuColor;
    colour.a *= texture(_MainTex, vs_TEXCOORD0).a * _MenuAlpha;
    SV_Target0 = colour;
}
