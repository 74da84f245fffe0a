#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out float vs_DEPTH;
layout(location = 1) out vec4 vs_CLIP;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
    mat4 zeruz_MatrixV;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    gl_Position = zeruz_MatrixVP * world;
    vs_CLIP = gl_Position;
    vs_DEPTH = -(zeruz_MatrixV * world).z;
}
