#version 450
layout(location = 0) in vec4 in_POSITION0;
#ifdef SHADOWS_CUBE
layout(location = 0) out vec3 vs_WORLDPOS;
#endif
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
layout(std140, binding = 3) uniform ZeruzShadowCaster
{
    vec4 zeruz_LightShadowBias;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
#ifdef SHADOWS_CUBE
    vs_WORLDPOS = world.xyz;
#endif
    vec4 clip = zeruz_MatrixVP * world;
    // The light's depth bias, without pushing anything past the near plane.
#ifdef ZERUZ_REVERSED_Z
    // Reversed depth: farther from the light is the smaller value.
    clip.z = min(clip.z - zeruz_LightShadowBias.x, clip.w);
#else
    clip.z = max(clip.z + zeruz_LightShadowBias.x, -clip.w);
#endif
    gl_Position = clip;
}
