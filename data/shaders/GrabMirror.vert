#version 450
// The vertex as a point of the target's 0..1 rectangle.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out vec2 vs_TARGET;
void main()
{
    vs_TARGET = in_POSITION0.xy;
    gl_Position = vec4(in_POSITION0.xy * 2.0 - 1.0, 0.0, 1.0);
}
