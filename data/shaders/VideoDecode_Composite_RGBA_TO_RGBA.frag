#version 450
// The frame drawn with the player's alpha, blended over what is there.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    float _AlphaParam;
    vec4 _RightEyeUVOffset;
};
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    vec4 c = texture(_MainTex, vs_TEXCOORD0);
    SV_Target0 = vec4(c.rgb, c.a * _AlphaParam);
}
