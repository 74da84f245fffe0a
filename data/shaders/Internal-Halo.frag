#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 1) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _HaloFalloff;
void main()
{
    SV_Target0 = vec4(vs_COLOR0.rgb * texture(_HaloFalloff, vs_TEXCOORD0).a, 1.0);
}
