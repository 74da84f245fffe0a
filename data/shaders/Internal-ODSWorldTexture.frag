#version 450
layout(location = 0) in vec3 vs_WORLD;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(vs_WORLD, 1.0);
}
