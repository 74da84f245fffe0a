#version 450
layout(location = 0) in vec2 vs_TARGET;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _GrabTexture;
void main()
{
    vec4 grabbed = texture(_GrabTexture, vec2(1.0 - vs_TARGET.x, vs_TARGET.y));
    SV_Target0 = vec4(grabbed.r, 0.5, grabbed.b, 1.0);
}
