#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out vec2 vs_TEXCOORD0;
layout(location = 1) flat out vec4 vs_INVERSE0;
layout(location = 2) flat out vec4 vs_INVERSE1;
layout(location = 3) flat out vec4 vs_INVERSE2;
layout(location = 4) flat out vec4 vs_INVERSE3;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
layout(std140, binding = 2) uniform ZeruzMotionCamera
{
    mat4 _NonJitteredVP;
    mat4 _PreviousVP;
};
// A quad over the unit square; each pixel takes this frame's
// view-projection inverted once per corner, whatever the device's depth
// range.
void main()
{
    vs_TEXCOORD0 = in_POSITION0.xy;
    mat4 inv = inverse(_NonJitteredVP);
    vs_INVERSE0 = inv[0];
    vs_INVERSE1 = inv[1];
    vs_INVERSE2 = inv[2];
    vs_INVERSE3 = inv[3];
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
