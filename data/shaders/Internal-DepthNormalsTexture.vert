#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
layout(location = 0) out vec4 vs_NORMALDEPTH;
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
layout(std140, binding = 3) uniform ZeruzDepthNormals
{
    vec4 _ProjectionParams;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    // Normals go to world space by the inverse transpose, then into view.
    vec3 n = (vec4(in_NORMAL0, 0.0) * zeruz_WorldToObject).xyz;
    vs_NORMALDEPTH.xyz = (zeruz_MatrixV * vec4(n, 0.0)).xyz;
    vs_NORMALDEPTH.w = -(zeruz_MatrixV * world).z * _ProjectionParams.w;
    gl_Position = zeruz_MatrixVP * world;
}
