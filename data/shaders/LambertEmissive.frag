#version 450
// A Lambert surface that also glows: the main directional light, the
// ambient (or the realtime GI atlas) and the emission colour added on top.
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 2) in vec3 vs_VERTEXLIGHT;
layout(location = 3) in float vs_FOG;
layout(location = 0) out vec4 SV_Target0;
#ifdef DYNAMICLIGHTMAP_ON
layout(location = 4) in vec2 vs_LIGHTMAPUV;
layout(binding = 0) uniform sampler2D zeruz_DynamicLightmap;
layout(std140, binding = 6) uniform ZeruzLightmapDecode
{
    vec4 zeruz_DynamicLightmap_HDR;
};
#endif
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _EmissionColor;
};
layout(std140, binding = 3) uniform ZeruzLighting
{
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    vec4 zeruz_SHAr;
    vec4 zeruz_SHAg;
    vec4 zeruz_SHAb;
};
void main()
{
    vec3 n = normalize(vs_NORMAL0);
    float ndotl = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
#ifdef DYNAMICLIGHTMAP_ON
    vec4 texel = texture(zeruz_DynamicLightmap, vs_LIGHTMAPUV);
    vec3 indirect = pow(zeruz_DynamicLightmap_HDR.x * texel.a * texel.rgb, vec3(zeruz_DynamicLightmap_HDR.y));
#else
    vec4 n1 = vec4(n, 1.0);
    vec3 indirect = max(vec3(dot(zeruz_SHAr, n1), dot(zeruz_SHAg, n1), dot(zeruz_SHAb, n1)), vec3(0.0));
#endif
    SV_Target0 = vec4(_Color.rgb * (_LightColor0.rgb * ndotl + indirect + vs_VERTEXLIGHT) + _EmissionColor.rgb, _Color.a);
}
