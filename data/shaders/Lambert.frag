#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 2) in vec3 vs_VERTEXLIGHT;
layout(location = 3) in float vs_FOG;
layout(location = 0) out vec4 SV_Target0;
#ifdef LIGHTMAP_ON
layout(location = 4) in vec2 vs_LIGHTMAPUV;
layout(binding = 0) uniform sampler2D zeruz_Lightmap;
layout(std140, binding = 6) uniform ZeruzLightmapDecode
{
    vec4 zeruz_Lightmap_HDR;
};
// x scales the colour; with w = 1 the alpha, raised to y, scales it too.
vec3 DecodeLightmap(vec4 texel)
{
    float alpha = zeruz_Lightmap_HDR.w == 1.0 ? pow(texel.a, zeruz_Lightmap_HDR.y) : 1.0;
    return zeruz_Lightmap_HDR.x * alpha * texel.rgb;
}
#endif
#ifdef DYNAMICLIGHTMAP_ON
layout(location = 4) in vec2 vs_LIGHTMAPUV;
layout(binding = 0) uniform sampler2D zeruz_DynamicLightmap;
layout(std140, binding = 6) uniform ZeruzLightmapDecode
{
    vec4 zeruz_DynamicLightmap_HDR;
};
// The solver's irradiance: x scales it (the RGBM range, 1 for floating-point
// texels) times the alpha, and y is the exponent to the colour space.
vec3 DecodeRealtimeLightmap(vec4 texel)
{
    return pow(zeruz_DynamicLightmap_HDR.x * texel.a * texel.rgb, vec3(zeruz_DynamicLightmap_HDR.y));
}
#endif
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
};
layout(std140, binding = 3) uniform ZeruzLighting
{
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    vec4 zeruz_SHAr;
    vec4 zeruz_SHAg;
    vec4 zeruz_SHAb;
    vec4 zeruz_SHBr;
    vec4 zeruz_SHBg;
    vec4 zeruz_SHBb;
    vec4 zeruz_SHC;
    vec4 zeruz_FogColor;
};
#ifdef SHADOWS_DEPTH
layout(std140, binding = 5) uniform ZeruzShadows
{
    mat4 zeruz_WorldToShadow0;
    mat4 zeruz_WorldToShadow1;
    mat4 zeruz_WorldToShadow2;
    mat4 zeruz_WorldToShadow3;
    vec4 _LightSplitsNear;
    vec4 _LightSplitsFar;
    vec4 _LightShadowData;
    vec4 _ShadowOffsets0;
    vec4 _ShadowOffsets1;
    vec4 _ShadowOffsets2;
    vec4 _ShadowOffsets3;
};
layout(binding = 1) uniform sampler2D _ShadowMapTexture;
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
    mat4 zeruz_MatrixV;
    vec4 zeruz_FogParams;
};
// 1 where the main light reaches the point, 1 - strength where a caster is
// nearer the light; soft shadows average four depth-compared samples half a
// texel apart.  Points past the map's far plane are lit.  The map holds
// depth, compared here, so devices without compare samplers read it alike.
float ShadowTap(vec3 coord)
{
#ifdef ZERUZ_UV_STARTS_AT_TOP
    // The map's rows start at the top: clip y up is texel v down.
    coord.y = 1.0 - coord.y;
#endif
#ifdef ZERUZ_REVERSED_Z
    // Reversed depth: the nearer caster holds the larger value.
    return coord.z >= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#else
    return coord.z <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : 0.0;
#endif
}
float MainLightShadow(vec3 world, float depth)
{
    // The cascade whose slice of the view holds the point.
    vec4 inside = step(_LightSplitsNear, vec4(depth)) * step(vec4(depth), _LightSplitsFar);
    vec4 c = zeruz_WorldToShadow0 * vec4(world, 1.0);
    if (inside.y > 0.0 && inside.x == 0.0)
        c = zeruz_WorldToShadow1 * vec4(world, 1.0);
    else if (inside.z > 0.0 && inside.x + inside.y == 0.0)
        c = zeruz_WorldToShadow2 * vec4(world, 1.0);
    else if (inside.w > 0.0 && inside.x + inside.y + inside.z == 0.0)
        c = zeruz_WorldToShadow3 * vec4(world, 1.0);
    vec3 coord = c.xyz / c.w;
#ifdef ZERUZ_REVERSED_Z
    if (coord.z <= 0.0)
#else
    if (coord.z >= 1.0)
#endif
        return 1.0;
#ifdef SHADOWS_SOFT
    float s = 0.25 * (ShadowTap(coord + _ShadowOffsets0.xyz) + ShadowTap(coord + _ShadowOffsets1.xyz) + ShadowTap(coord + _ShadowOffsets2.xyz) +
                      ShadowTap(coord + _ShadowOffsets3.xyz));
#else
    float s = ShadowTap(coord);
#endif
    // Shadows fade out over the last fifth of the shadow distance.
    float fade = clamp(depth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    return clamp(mix(_LightShadowData.x, 1.0, s) + fade, 0.0, 1.0);
}
#endif
#ifdef SHADOWS_SCREEN
// The main light's cascades collected on the screen: the mask holds how
// much of the light reaches each pixel.
layout(location = 5) in vec4 vs_SCREENPOS;
layout(binding = 1) uniform sampler2D _ShadowMapTexture;
#endif
vec3 AmbientFromSH(vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec3 l01 = vec3(dot(zeruz_SHAr, n1), dot(zeruz_SHAg, n1), dot(zeruz_SHAb, n1));
    vec4 b = n.xyzz * n.yzzx;
    vec3 l2 = vec3(dot(zeruz_SHBr, b), dot(zeruz_SHBg, b), dot(zeruz_SHBb, b));
    return max(l01 + l2 + zeruz_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}
void main()
{
    vec3 n = normalize(vs_NORMAL0);
    // The main light is directional: its position holds the direction
    // towards it.
    float ndotl = max(dot(n, _WorldSpaceLightPos0.xyz), 0.0);
#ifdef SHADOWS_DEPTH
    ndotl *= MainLightShadow(vs_WORLDPOS, -(zeruz_MatrixV * vec4(vs_WORLDPOS, 1.0)).z);
#endif
#ifdef SHADOWS_SCREEN
    // The mask's texel where the rasterizer put this clip position.
    vec2 screen = vs_SCREENPOS.xy / vs_SCREENPOS.w * 0.5 + 0.5;
#ifdef ZERUZ_UV_STARTS_AT_TOP
    screen.y = 1.0 - screen.y;
#endif
    ndotl *= texture(_ShadowMapTexture, screen).r;
#endif
#if defined(LIGHTMAP_ON)
    vec3 light = _LightColor0.rgb * ndotl + DecodeLightmap(texture(zeruz_Lightmap, vs_LIGHTMAPUV)) + vs_VERTEXLIGHT;
#elif defined(DYNAMICLIGHTMAP_ON)
    vec3 light = _LightColor0.rgb * ndotl + DecodeRealtimeLightmap(texture(zeruz_DynamicLightmap, vs_LIGHTMAPUV)) + vs_VERTEXLIGHT;
#else
    vec3 light = _LightColor0.rgb * ndotl + AmbientFromSH(n) + vs_VERTEXLIGHT;
#endif
    vec3 lit = _Color.rgb * light;
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
    lit = mix(zeruz_FogColor.rgb, lit, vs_FOG);
#endif
    SV_Target0 = vec4(lit, _Color.a);
}
