#version 450
// The Metal device's final blit: x and y are the clip-space corner, z and w
// its texture coordinate.
layout(location = 0) in vec4 in_pos;
layout(location = 0) out vec2 uv;

void main()
{
    gl_Position = vec4(in_pos.x, in_pos.y, 0.0, 1.0);
    uv = in_pos.zw;
}
