#version 450
// The displaced height itself, for reading the water surface back from a
// float target.
layout(location = 0) in float vs_HEIGHT;
layout(location = 1) in vec3 vs_WORLD;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(vs_HEIGHT, 0.0, 0.0, 1.0);
}
