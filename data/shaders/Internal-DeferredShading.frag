#version 450
layout(location = 0) in vec4 vs_CLIP;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(binding = 1) uniform sampler2D _CameraGBufferTexture0;
// The surface normals: the G-buffer's third target, or the light pre-pass's
// normals target.
layout(binding = 2) uniform sampler2D _CameraNormalsTexture;
#ifdef SPOT
layout(binding = 3) uniform sampler2D _LightTexture0;
#endif
layout(std140, binding = 2) uniform ZeruzDeferredCamera
{
    mat4 zeruz_CameraToWorld;
};
layout(std140, binding = 3) uniform ZeruzLighting
{
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    mat4 zeruz_WorldToLight;
};
layout(std140, binding = 4) uniform ZeruzPerMaterial
{
    vec4 _LightDepthParams;
    vec4 _LightRay0;
    vec4 _LightRayU;
    vec4 _LightRayV;
    float _LightBufferHDR;
    // 1 for the light pre-pass: the buffer holds the light alone, the
    // objects' final pass multiplies their own colour in.
    float _LightPrePass;
};
#ifdef SHADOWS_SCREEN
// The directional light's cascades collected on the screen, as the target.
layout(binding = 4) uniform sampler2D _ShadowMapTexture;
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
layout(binding = 4) uniform samplerCube _ShadowMapTexture;
// Each direction's nearest caster distance over the range, as the forward
// additive pass reads it.
float LightShadow(vec3 world)
{
    vec3 v = world - _LightPositionRange.xyz;
    float d = length(v) * _LightPositionRange.w;
    float nearest = texture(_ShadowMapTexture, v).r;
    return nearest < d * _LightProjectionParams.w ? _LightShadowData.x : 1.0;
}
#elif defined(SHADOWS_DEPTH)
layout(binding = 4) uniform sampler2D _ShadowMapTexture;
float LightShadow(vec3 world)
{
    vec4 c = zeruz_WorldToShadow0 * vec4(world, 1.0);
    if (c.w <= 0.0)
        return 1.0;
    vec3 coord = c.xyz / c.w;
#ifdef ZERUZ_REVERSED_Z
    // Reversed depth: the nearer caster holds the larger value.
    return coord.z + 0.0002 >= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#else
    return coord.z - 0.0002 <= texture(_ShadowMapTexture, coord.xy).r ? 1.0 : _LightShadowData.x;
#endif
}
#endif
// 1 / (1 + 25 x) of x = d^2 / range^2, fading linearly to 0 from x = 0.64
// to the range: the forward additive pass's curve.
float LightFalloff(float x)
{
    float a = 1.0 / (1.0 + 25.0 * x);
    if (x >= 1.0)
        return 0.0;
    return x < 0.64000005 ? a : a * (1.0 - (x - 0.64000005) / 0.35999995);
}
void main()
{
    // The pixel's place on the full-screen quad, and its ray to the far
    // plane across the quad's corners.
    vec2 uv = vs_CLIP.xy / vs_CLIP.w * 0.5 + 0.5;
    vec3 ray = _LightRay0.xyz + uv.x * _LightRayU.xyz + uv.y * _LightRayV.xyz;
    // Window depth back to clip depth, then to the distance ahead.
#ifdef ZERUZ_DEPTH_ZERO_TO_ONE
    float ndc = texture(_CameraDepthTexture, uv).r;
#else
    float ndc = texture(_CameraDepthTexture, uv).r * 2.0 - 1.0;
#endif
    vec3 view;
    if (_LightDepthParams.w > 0.5)
        view = vec3(ray.xy, (_LightDepthParams.y - ndc) / _LightDepthParams.x);
    else
        view = ray * (_LightDepthParams.y / (ndc + _LightDepthParams.x) / _LightDepthParams.z);
    vec3 world = (zeruz_CameraToWorld * vec4(view, 1.0)).xyz;
    vec3 albedo = _LightPrePass > 0.5 ? vec3(1.0) : texture(_CameraGBufferTexture0, uv).rgb;
    vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
#ifdef DIRECTIONAL
    vec3 l = _WorldSpaceLightPos0.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _WorldSpaceLightPos0.xyz - world;
    vec3 l = normalize(toLight);
    vec4 lightCoord = zeruz_WorldToLight * vec4(world, 1.0);
#ifdef SPOT
    float cookie = lightCoord.z > 0.0 ? texture(_LightTexture0, lightCoord.xy / lightCoord.w + 0.5).a : 0.0;
    float x = dot(toLight, toLight) * dot(zeruz_WorldToLight[0].xyz, zeruz_WorldToLight[0].xyz);
    float atten = cookie * LightFalloff(x);
#else
    float atten = LightFalloff(dot(lightCoord.xyz, lightCoord.xyz));
#endif
#endif
#ifdef SHADOWS_SCREEN
    atten *= texture(_ShadowMapTexture, uv).r;
#endif
#if defined(SHADOWS_CUBE) || defined(SHADOWS_DEPTH)
    atten *= LightShadow(world);
#endif
    vec3 light = albedo * _LightColor0.rgb * (max(dot(n, l), 0.0) * atten);
    SV_Target0 = _LightBufferHDR > 0.5 ? vec4(light, 0.0) : vec4(exp2(-light), 1.0);
}
