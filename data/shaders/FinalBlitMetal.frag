#version 450
// The Metal device's final blit: the source texel at the coordinate.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D source;

void main()
{
    SV_Target0 = texture(source, uv);
}
