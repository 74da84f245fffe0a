#version 450
// Each thread writes its own index.
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer ExecOut
{
    uint exec_Values[];
};
void main()
{
    exec_Values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x;
}
