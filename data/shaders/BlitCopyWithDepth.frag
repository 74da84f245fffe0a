#version 450
// Colour and depth copied together: colour from "_MainTex", depth from
// "_DepthTex".
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _DepthTex;
void main()
{
    SV_Target0 = texture(_MainTex, vs_TEXCOORD0);
    gl_FragDepth = texture(_DepthTex, vs_TEXCOORD0).r;
}
