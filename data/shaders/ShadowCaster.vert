#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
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
    vec4 _WorldSpaceLightPos0;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    // The normal bias (z, world units): the caster moves inwards along its
    // normal, by more the more it lies across the light, so a lit surface
    // stays in front of its own depth in the map.  A mesh without normals
    // stays where it is.
    vec3 n = (vec4(in_NORMAL0, 0.0) * zeruz_WorldToObject).xyz;
    if (zeruz_LightShadowBias.z != 0.0 && dot(n, n) > 1e-12)
    {
        n = normalize(n);
        float facing = dot(n, normalize(_WorldSpaceLightPos0.xyz));
        world.xyz -= n * (zeruz_LightShadowBias.z * sqrt(max(1.0 - facing * facing, 0.0)));
    }
#ifdef SHADOWS_CUBE
    vs_WORLDPOS = world.xyz;
#endif
    vec4 clip = zeruz_MatrixVP * world;
    // The light's depth bias.  A directional light's casters (y = 1) nearer
    // than its map's near plane are flattened onto it instead of clipped;
    // elsewhere (a camera's depth texture) the pass leaves depth alone, since
    // a clamped vertex behind the camera bends the depth of its triangle.
    // The bias comes in the device's depth conventions (negative where
    // depth is reversed), so it is added on every device.
    clip.z += zeruz_LightShadowBias.x;
#ifdef ZERUZ_REVERSED_Z
    // Reversed depth: the near plane is at w.
    clip.z = mix(clip.z, min(clip.z, clip.w), zeruz_LightShadowBias.y);
#else
    clip.z = mix(clip.z, max(clip.z, -clip.w), zeruz_LightShadowBias.y);
#endif
    gl_Position = clip;
}
