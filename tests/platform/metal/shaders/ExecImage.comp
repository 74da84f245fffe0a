#version 450
// Texel (x, y) of the image becomes (x * 16, y * 16, 0, 255) / 255.
layout(local_size_x = 4, local_size_y = 4) in;
layout(binding = 0, rgba8) uniform writeonly image2D exec_Image;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(exec_Image, p, vec4(vec2(p * 16) / 255.0, 0.0, 1.0));
}
