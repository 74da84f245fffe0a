#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 2) in vec3 vs_VERTEXLIGHT;
layout(location = 3) in float vs_FOG;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
};
layout(std140, binding = 3) uniform ZeruzLighting
{
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    mat4 zeruz_WorldToLight;
};
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
layout(binding = 0) uniform sampler2D _LightTexture0;
#endif
#ifdef SHADOWS_SCREEN
// A directional light's cascades collected on the screen: the mask holds
// how much of the light reaches each pixel.
layout(location = 5) in vec4 vs_SCREENPOS;
layout(binding = 1) uniform sampler2D _ShadowMapTexture;
float LightShadow(vec3 world)
{
    vec2 screen = vs_SCREENPOS.xy / vs_SCREENPOS.w * 0.5 + 0.5;
#ifdef ZERUZ_UV_STARTS_AT_TOP
    screen.y = 1.0 - screen.y;
#endif
    return texture(_ShadowMapTexture, screen).r;
}
#endif
#if defined(SHADOWS_CUBE) || defined(SHADOWS_DEPTH)
layout(std140, binding = 5) uniform ZeruzShadows
{
    mat4 zeruz_WorldToShadow0;
    vec4 _LightShadowData;
    vec4 _LightPositionRange;
    vec4 _LightProjectionParams;
};
#endif
#ifdef SHADOWS_CUBE
layout(binding = 1) uniform samplerCube _ShadowMapTexture;
// The cube map holds each direction's nearest caster distance over the
// range; a point farther than it (less the bias factor) is in shadow.
float LightShadow(vec3 world)
{
    vec3 v = world - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w;
    float nearest = texture(_ShadowMapTexture, v).r;
    return nearest < d * _LightProjectionParams.w ? _LightShadowData.x : 1.0;
}
#elif defined(SHADOWS_DEPTH)
layout(binding = 1) uniform sampler2D _ShadowMapTexture;
// The spot's depth map, or a directional light's single map, compared
// here.
float LightShadow(vec3 world)
{
    vec4 c = zeruz_WorldToShadow0 * vec4(world, 1.0);
    if (c.w <= 0.0)
        return 1.0;
    vec3 coord = c.xyz / c.w;
    // A few steps of a 16-bit map keep a surface from shadowing itself.
#ifdef ZERUZ_REVERSED_Z
    // Reversed depth: the nearer caster holds the larger value.
    return coord.z + 0.0002 >= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#else
    return coord.z - 0.0002 <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#endif
}
#endif
// 1 / (1 + 25 x) of x = d^2 / range^2, fading linearly to 0 from x = 0.64
// to the range.
float LightFalloff(float x)
{
    float a = 1.0 / (1.0 + 25.0 * x);
    if (x >= 1.0)
        return 0.0;
    return x < 0.64000005 ? a : a * (1.0 - (x - 0.64000005) / 0.35999995);
}
void main()
{
    vec3 n = normalize(vs_NORMAL0);
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    // A directional light's position holds the direction towards it; it
    // does not fall off, and its cookie is tiled over the light's plane.
    vec3 l = normalize(_WorldSpaceLightPos0.xyz);
#ifdef DIRECTIONAL_COOKIE
    float atten = texture(_LightTexture0, (zeruz_WorldToLight * vec4(vs_WORLDPOS, 1.0)).xy).a;
#else
    float atten = 1.0;
#endif
#else
    vec3 toLight = _WorldSpaceLightPos0.xyz - vs_WORLDPOS;
    vec3 l = normalize(toLight);
    vec4 lightCoord = zeruz_WorldToLight * vec4(vs_WORLDPOS, 1.0);
#ifdef SPOT
    // The cone's cookie, projected; nothing behind the light.
    float cookie = lightCoord.z > 0.0 ? texture(_LightTexture0, lightCoord.xy / lightCoord.w + 0.5).a : 0.0;
    float x = dot(toLight, toLight) * dot(zeruz_WorldToLight[0].xyz, zeruz_WorldToLight[0].xyz);
    float atten = cookie * LightFalloff(x);
#else
    // The light's matrix scales by 1 / range: x = d^2 / range^2.
    float atten = LightFalloff(dot(lightCoord.xyz, lightCoord.xyz));
#endif
#endif
#if defined(SHADOWS_CUBE) || defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
    atten *= LightShadow(vs_WORLDPOS);
#endif
    vec3 lit = _Color.rgb * _LightColor0.rgb * (max(dot(n, l), 0.0) * atten);
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
    lit *= vs_FOG;
#endif
    SV_Target0 = vec4(lit, 0.0);
}
