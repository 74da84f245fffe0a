#version 450
layout(location = 0) in vec4 vs_CURRENT;
layout(location = 1) in vec4 vs_PREVIOUS;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 3) uniform ZeruzMotionFlags
{
    float _ForceNoMotion;
};
void main()
{
    vec2 motion = (vs_CURRENT.xy / vs_CURRENT.w - vs_PREVIOUS.xy / vs_PREVIOUS.w) * 0.5;
    SV_Target0 = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
