#version 450
// A platform frame with its alpha as the red of its right half, copied
// upright.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    vec2 uv = vec2(vs_TEXCOORD0.x * 0.5, 1.0 - vs_TEXCOORD0.y);
    SV_Target0 = vec4(texture(_MainTex, uv).rgb, texture(_MainTex, uv + vec2(0.5, 0.0)).r);
}
