#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    vec4 _PulseColorA;
    float _Fade;
};
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    vec4 colour = texture(_MainTex, vs_TEXCOORD0) * _PulseColorA;
    colour.a *= clamp(_Fade, 0.0, 1.0);
    SV_Target0 = colour;
}
