#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 0) out vec4 vs_COLOR0;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
void main()
{
    vs_COLOR0 = in_COLOR0;
    vec4 position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    // The quad lies on the far plane; rounding must not clip it away.
    position.z = clamp(position.z, -position.w, position.w);
    gl_Position = position;
}
