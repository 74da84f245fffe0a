#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) in vec3 vs_WORLD;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Layer0ST;
    vec4 _Layer1ST;
    vec4 _Layer2ST;
    vec4 _Layer3ST;
    vec4 _Layer4ST;
    vec4 _Layer5ST;
    vec4 _ColorA;
    vec4 _ColorB;
    vec4 _Tint;
    vec4 _SphereMaskCentre;
    float _Fade;
    float _SphereMaskRadius;
};
layout(binding = 0) uniform sampler2D _Layer0Tex;
layout(binding = 1) uniform sampler2D _Layer1Tex;
layout(binding = 2) uniform sampler2D _Layer2Tex;
layout(binding = 3) uniform sampler2D _Layer3Tex;
layout(binding = 4) uniform sampler2D _Layer4Tex;
layout(binding = 5) uniform sampler2D _Layer5Tex;
vec4 Layer(sampler2D tex, vec4 st)
{
    return texture(tex, vs_TEXCOORD0 * st.xy + st.zw);
}
void main()
{
    vec3 c = Layer(_Layer0Tex, _Layer0ST).rgb * _ColorA.rgb + Layer(_Layer1Tex, _Layer1ST).rgb * _ColorB.rgb;
    vec4 over = Layer(_Layer2Tex, _Layer2ST);
    c = mix(c, over.rgb, over.a);
    over = Layer(_Layer3Tex, _Layer3ST);
    c = mix(c, over.rgb, over.a);
    over = Layer(_Layer4Tex, _Layer4ST);
    c = mix(c, over.rgb, over.a);
    over = Layer(_Layer5Tex, _Layer5ST);
    c = mix(c, over.rgb, over.a);
    c *= distance(vs_WORLD, _SphereMaskCentre.xyz) < _SphereMaskRadius ? 1.0 : 0.5;
    c *= _Fade;
    SV_Target0 = vec4(mix(c, _Tint.rgb, _Tint.a), 1.0);
}
