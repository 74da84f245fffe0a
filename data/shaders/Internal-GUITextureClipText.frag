#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 1) in vec2 vs_TEXCOORD0;
layout(location = 2) in vec2 vs_TEXCOORD1;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _GUIClipTexture;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
};
void main()
{
    vec4 colour = vs_COLOR0 * _Color;
    colour.a *= texture(_MainTex, vs_TEXCOORD0).a * texture(_GUIClipTexture, vs_TEXCOORD1).a;
    SV_Target0 = colour;
}
