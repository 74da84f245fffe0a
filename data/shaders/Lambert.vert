#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
#ifdef LIGHTMAP_ON
layout(location = 2) in vec2 in_TEXCOORD1;
layout(location = 4) out vec2 vs_LIGHTMAPUV;
layout(std140, binding = 5) uniform ZeruzLightmapTransform
{
    vec4 zeruz_LightmapST;
};
#endif
#ifdef DYNAMICLIGHTMAP_ON
// The realtime GI atlas's coordinates are the mesh's third UV set.
layout(location = 2) in vec2 in_TEXCOORD2;
layout(location = 4) out vec2 vs_LIGHTMAPUV;
layout(std140, binding = 5) uniform ZeruzLightmapTransform
{
    vec4 zeruz_LightmapST;
    vec4 zeruz_DynamicLightmapST;
};
#endif
layout(location = 0) out vec3 vs_WORLDPOS;
layout(location = 1) out vec3 vs_NORMAL0;
layout(location = 2) out vec3 vs_VERTEXLIGHT;
layout(location = 3) out float vs_FOG;
#ifdef SHADOWS_SCREEN
// The clip position: where the screen-space shadow mask holds the pixel.
layout(location = 5) out vec4 vs_SCREENPOS;
#endif
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
    mat4 zeruz_MatrixV;
    vec4 zeruz_FogParams;
};
#ifdef VERTEXLIGHT_ON
layout(std140, binding = 4) uniform ZeruzVertexLights
{
    vec4 zeruz_4LightPosX0;
    vec4 zeruz_4LightPosY0;
    vec4 zeruz_4LightPosZ0;
    vec4 zeruz_4LightAtten0;
    vec4 zeruz_LightColor0;
    vec4 zeruz_LightColor1;
    vec4 zeruz_LightColor2;
    vec4 zeruz_LightColor3;
};
#endif
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    vs_WORLDPOS = world.xyz;
    // Normals go to world space by the inverse transpose.
    vec3 n = normalize((vec4(in_NORMAL0, 0.0) * zeruz_WorldToObject).xyz);
    vs_NORMAL0 = n;
    vs_VERTEXLIGHT = vec3(0.0);
#ifdef VERTEXLIGHT_ON
    // Four point lights at once: 1 / (1 + d^2 * 25 / range^2) times N.L.
    vec4 dx = zeruz_4LightPosX0 - world.x;
    vec4 dy = zeruz_4LightPosY0 - world.y;
    vec4 dz = zeruz_4LightPosZ0 - world.z;
    vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(1e-6));
    vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2), vec4(0.0));
    vec4 atten = 1.0 / (1.0 + d2 * zeruz_4LightAtten0);
    vec4 w = ndotl * atten;
    vs_VERTEXLIGHT = zeruz_LightColor0.rgb * w.x + zeruz_LightColor1.rgb * w.y + zeruz_LightColor2.rgb * w.z + zeruz_LightColor3.rgb * w.w;
#endif
#ifdef LIGHTMAP_ON
    vs_LIGHTMAPUV = in_TEXCOORD1 * zeruz_LightmapST.xy + zeruz_LightmapST.zw;
#endif
#ifdef DYNAMICLIGHTMAP_ON
    vs_LIGHTMAPUV = in_TEXCOORD2 * zeruz_DynamicLightmapST.xy + zeruz_DynamicLightmapST.zw;
#endif
    gl_Position = zeruz_MatrixVP * world;
#ifdef SHADOWS_SCREEN
    vs_SCREENPOS = gl_Position;
#endif
    // The share of the surface's own colour left after the fog, over the
    // distance along the view direction.
    float depth = -(zeruz_MatrixV * world).z;
#if defined(FOG_EXP)
    vs_FOG = clamp(exp2(-depth * zeruz_FogParams.y), 0.0, 1.0);
#elif defined(FOG_EXP2)
    float fogDensityDepth = depth * zeruz_FogParams.x;
    vs_FOG = clamp(exp2(-fogDensityDepth * fogDensityDepth), 0.0, 1.0);
#else
    vs_FOG = clamp(depth * zeruz_FogParams.z + zeruz_FogParams.w, 0.0, 1.0);
#endif
}
