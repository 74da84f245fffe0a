#version 450
// The mesh in clip space, with its object-space x for the split and its
// clip position for the screen lookup.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out float vs_OBJECTX;
layout(location = 1) out vec4 vs_CLIP;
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
    vs_OBJECTX = in_POSITION0.x;
    vs_CLIP = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    gl_Position = vs_CLIP;
}
