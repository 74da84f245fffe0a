#version 450
// The Metal device's quad clear: object to world, then view-projection,
// both stored as four rows; the colour passes through.
layout(location = 0) in vec4 POSITION0;
layout(location = 3) in vec4 COLOR0;
layout(std140, binding = 0) uniform VGlobals
{
    vec4 hlslcc_mtx4x4zeruz_ObjectToWorld[4];
    vec4 hlslcc_mtx4x4zeruz_MatrixVP[4];
};
layout(location = 0) out vec4 COLOR0_out;

void main()
{
    vec4 world = hlslcc_mtx4x4zeruz_ObjectToWorld[0] * POSITION0.x + hlslcc_mtx4x4zeruz_ObjectToWorld[1] * POSITION0.y +
                 hlslcc_mtx4x4zeruz_ObjectToWorld[2] * POSITION0.z + hlslcc_mtx4x4zeruz_ObjectToWorld[3];
    gl_Position = hlslcc_mtx4x4zeruz_MatrixVP[0] * world.x + hlslcc_mtx4x4zeruz_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4zeruz_MatrixVP[2] * world.z + hlslcc_mtx4x4zeruz_MatrixVP[3] * world.w;
    COLOR0_out = COLOR0;
}
