#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 1) in vec2 vs_TEXCOORD0;
layout(location = 2) in vec2 vs_TEXCOORD1;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _GUIClipTexture;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    float _ManualTex2SRGB;
};
void main()
{
    vec4 c = texture(_MainTex, vs_TEXCOORD0);
    // A gamma texture read in a linear project is converted by hand.
    if (_ManualTex2SRGB != 0.0)
        c.rgb = pow(c.rgb, vec3(2.2));
    c *= vs_COLOR0;
    c.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = c;
}
