#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 2) in vec3 vs_VERTEXLIGHT;
layout(location = 3) in float vs_FOG;
layout(location = 0) out vec4 SV_Target0;
// The lights' sum at this pixel: 2^-light without HDR, the light with it.
// It has the camera target's size (or is a small uniform stand-in), so the
// pixel's window position over its size finds the texel.
layout(binding = 1) uniform sampler2D _LightBuffer;
#ifdef LIGHTMAP_ON
layout(location = 4) in vec2 vs_LIGHTMAPUV;
layout(binding = 0) uniform sampler2D zeruz_Lightmap;
layout(std140, binding = 6) uniform ZeruzLightmapDecode
{
    vec4 zeruz_Lightmap_HDR;
};
vec3 DecodeLightmap(vec4 texel)
{
    float alpha = zeruz_Lightmap_HDR.w == 1.0 ? pow(texel.a, zeruz_Lightmap_HDR.y) : 1.0;
    return zeruz_Lightmap_HDR.x * alpha * texel.rgb;
}
#endif
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    float _LightBufferHDR;
};
layout(std140, binding = 3) uniform ZeruzLighting
{
    vec4 zeruz_SHAr;
    vec4 zeruz_SHAg;
    vec4 zeruz_SHAb;
    vec4 zeruz_SHBr;
    vec4 zeruz_SHBg;
    vec4 zeruz_SHBb;
    vec4 zeruz_SHC;
    vec4 zeruz_FogColor;
};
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
    vec4 buffered = texture(_LightBuffer, gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0)));
    vec3 light = _LightBufferHDR > 0.5 ? buffered.rgb : -log2(max(buffered.rgb, vec3(1.0 / 65536.0)));
#ifdef LIGHTMAP_ON
    light += DecodeLightmap(texture(zeruz_Lightmap, vs_LIGHTMAPUV));
#else
    light += AmbientFromSH(normalize(vs_NORMAL0));
#endif
    vec3 lit = _Color.rgb * light;
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
    lit = mix(zeruz_FogColor.rgb, lit, vs_FOG);
#endif
    SV_Target0 = vec4(lit, _Color.a);
}
