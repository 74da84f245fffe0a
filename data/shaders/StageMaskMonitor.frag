#version 450
// The whole mask over the monitor's face, as it is.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _StageFogMask;
void main()
{
    SV_Target0 = vec4(texture(_StageFogMask, vs_TEXCOORD0).rgb, 1.0);
}
