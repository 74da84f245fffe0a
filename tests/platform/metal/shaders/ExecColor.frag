#version 450
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_UV;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = v_Color;
}
