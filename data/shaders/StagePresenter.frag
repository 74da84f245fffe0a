#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _TintColor;
    float _Brightness;
    float _Reveal;
};
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    vec3 c = texture(_MainTex, vs_TEXCOORD0).rgb * (_Brightness * _Reveal) + _TintColor.rgb;
    SV_Target0 = vec4(c, 1.0);
}
