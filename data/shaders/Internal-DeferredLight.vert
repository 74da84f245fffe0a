#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out vec4 vs_CLIP;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
// A full-screen quad or a light's volume mesh: the fragment finds its
// G-buffer coordinate from the clip position either way.
void main()
{
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    vs_CLIP = gl_Position;
}
