#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 0) out vec4 SV_Target0;
// The world normal for the lights, and no specular power: the surface is
// diffuse.
void main()
{
    SV_Target0 = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 0.0);
}
