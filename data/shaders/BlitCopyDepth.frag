#version 450
// A depth texture copied into colour: its depth in every channel.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    SV_Target0 = vec4(texture(_MainTex, vs_TEXCOORD0).rrrr);
}
