#version 450
layout(location = 0) in vec4 vs_CLIP;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(0.0);
}
