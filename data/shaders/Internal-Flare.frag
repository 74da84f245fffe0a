#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 1) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _FlareTexture;
void main()
{
    SV_Target0 = vec4(texture(_FlareTexture, vs_TEXCOORD0).rgb * vs_COLOR0.rgb, 1.0);
}
