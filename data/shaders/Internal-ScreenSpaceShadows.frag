#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) in vec3 vs_RAY;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(binding = 1) uniform sampler2D _ShadowMapTexture;
layout(std140, binding = 2) uniform ZeruzScreenSpaceShadows
{
    mat4 zeruz_CameraToWorld;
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
layout(std140, binding = 3) uniform ZeruzPerMaterial
{
    vec4 _ShadowDepthParams;
    vec4 _ShadowProjectionZ;
    vec4 _ShadowProjectionW;
};
// The map holds depth, compared here, so devices without compare samplers
// read it alike.
float CollectTap(vec3 coord)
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
void main()
{
    // Window depth back to clip depth, then to the distance ahead.
    // The depth texture is a render texture, drawn through the flipped
    // projection: its rows run as the mask's do.
    vec2 depthUV = vs_TEXCOORD0;
#ifdef ZERUZ_DEPTH_ZERO_TO_ONE
    float ndc = texture(_CameraDepthTexture, depthUV).r;
#else
    float ndc = texture(_CameraDepthTexture, depthUV).r * 2.0 - 1.0;
#endif
    vec3 view;
#ifdef ZERUZ_SHADOW_PROJECTION_ROWS
    // The point t along the ray (camera space looks down -z) whose projected
    // depth is the stored one: t (Z.along - ndc W.along) = ndc W.w - Z.w.
    vec4 along = vec4(vs_RAY.xy, -vs_RAY.z, 0.0);
    float t = (ndc * _ShadowProjectionW.w - _ShadowProjectionZ.w) / (dot(_ShadowProjectionZ, along) - ndc * dot(_ShadowProjectionW, along));
    view = vs_RAY * t;
#else
    if (_ShadowDepthParams.w > 0.5)
        view = vec3(vs_RAY.xy, (_ShadowDepthParams.y - ndc) / _ShadowDepthParams.x);
    else
        view = vs_RAY * (_ShadowDepthParams.y / (ndc + _ShadowDepthParams.x) / _ShadowDepthParams.z);
#endif
    vec4 world = zeruz_CameraToWorld * vec4(view, 1.0);
    float depth = view.z;
#ifdef SHADOWS_SINGLE_CASCADE
    vec4 c = zeruz_WorldToShadow0 * world;
#else
    // The cascade whose slice of the view holds the point.
    vec4 inside = step(_LightSplitsNear, vec4(depth)) * step(vec4(depth), _LightSplitsFar);
    vec4 c = zeruz_WorldToShadow0 * world;
    if (inside.y > 0.0 && inside.x == 0.0)
        c = zeruz_WorldToShadow1 * world;
    else if (inside.z > 0.0 && inside.x + inside.y == 0.0)
        c = zeruz_WorldToShadow2 * world;
    else if (inside.w > 0.0 && inside.x + inside.y + inside.z == 0.0)
        c = zeruz_WorldToShadow3 * world;
#endif
    vec3 coord = c.xyz / c.w;
    float s = 1.0;
#ifdef ZERUZ_REVERSED_Z
    if (coord.z > 0.0)
#else
    if (coord.z < 1.0)
#endif
    {
#ifdef SHADOWS_SOFT
        s = 0.25 * (CollectTap(coord + _ShadowOffsets0.xyz) + CollectTap(coord + _ShadowOffsets1.xyz) + CollectTap(coord + _ShadowOffsets2.xyz) +
                    CollectTap(coord + _ShadowOffsets3.xyz));
#else
        s = CollectTap(coord);
#endif
    }
    float shadow = mix(_LightShadowData.x, 1.0, s);
    // Shadows fade out over the last fifth of the shadow distance.
    float fade = clamp(depth * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    SV_Target0 = vec4(clamp(shadow + fade, 0.0, 1.0));
}
