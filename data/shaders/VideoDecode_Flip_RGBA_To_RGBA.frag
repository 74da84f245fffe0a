#version 450
// A platform frame (rows top first) copied upright.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    SV_Target0 = texture(_MainTex, vec2(vs_TEXCOORD0.x, 1.0 - vs_TEXCOORD0.y));
}
