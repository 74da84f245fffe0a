#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out vec3 vs_WORLD;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    vs_WORLD = world.xyz;
    gl_Position = zeruz_MatrixVP * world;
}
