#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) in vec3 vs_RAY;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _LightBuffer;
// The light buffer holds 2^-light.
void main()
{
    vec4 c = texture(_LightBuffer, vs_TEXCOORD0);
    SV_Target0 = vec4(-log2(max(c.rgb, vec3(1.0 / 65536.0))), 1.0);
}
