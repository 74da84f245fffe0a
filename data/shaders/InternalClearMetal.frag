#version 450
// The Metal device's quad clear: the interpolated colour.
layout(location = 0) in vec4 COLOR0_out;
layout(location = 0) out vec4 SV_Target0;

void main()
{
    SV_Target0 = COLOR0_out;
}
