#version 450
layout(location = 0) in vec2 vs_TARGET;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_TARGET.x < 0.5 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
