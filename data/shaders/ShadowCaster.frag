#version 450
layout(location = 0) out vec4 SV_Target0;
void main()
{
    // Only the depth counts; colour targets of colour-encoded maps get 0.
    SV_Target0 = vec4(0.0);
}
