#version 450
layout(location = 0) in float vs_OBJECTX;
layout(location = 1) in vec4 vs_CLIP;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_OBJECTX < 0.0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
