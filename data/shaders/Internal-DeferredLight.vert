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
// The camera's view-projection by rows, without the device's flip.
layout(std140, binding = 6) uniform ZeruzDeferredLight
{
    vec4 _LightCameraVP0;
    vec4 _LightCameraVP1;
    vec4 _LightCameraVP2;
    vec4 _LightCameraVP3;
    float _LightAsQuad;
};
// A full-screen quad over the unit square or a light's volume mesh: either
// way the fragment gets the camera's clip position, from which it finds its
// G-buffer coordinate.
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    gl_Position = zeruz_MatrixVP * world;
    if (_LightAsQuad > 0.5)
        vs_CLIP = vec4(in_POSITION0.xy * 2.0 - 1.0, 0.0, 1.0);
    else
        vs_CLIP = vec4(dot(_LightCameraVP0, world), dot(_LightCameraVP1, world), dot(_LightCameraVP2, world), dot(_LightCameraVP3, world));
}
