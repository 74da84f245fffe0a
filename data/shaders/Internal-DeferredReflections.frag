#version 450
layout(location = 0) in vec4 vs_CLIP;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
// Specular colour with smoothness in alpha, and the normals.
layout(binding = 1) uniform sampler2D _CameraGBufferTexture1;
layout(binding = 2) uniform sampler2D _CameraGBufferTexture2;
layout(binding = 3) uniform samplerCube zeruz_SpecCube0;
layout(std140, binding = 2) uniform ZeruzDeferredCamera
{
    mat4 zeruz_CameraToWorld;
};
layout(std140, binding = 3) uniform ZeruzReflectionProbe
{
    vec4 _WorldSpaceCameraPos;
    vec4 zeruz_SpecCube0_HDR;
    vec4 zeruz_SpecCube0_BoxMin;
    vec4 zeruz_SpecCube0_BoxMax;
    vec4 zeruz_SpecCube0_ProbePosition;
    // w: the blend distance beyond the box.
    vec4 zeruz_SpecCube1_ProbePosition;
};
layout(std140, binding = 4) uniform ZeruzPerMaterial
{
    vec4 _LightDepthParams;
    vec4 _LightRay0;
    vec4 _LightRayU;
    vec4 _LightRayV;
};
// The cube's decode values: scale, alpha exponent, and whether alpha
// carries the range.
vec3 DecodeProbe(vec4 c, vec4 decode)
{
    float a = decode.w == 1.0 ? c.a : 1.0;
    return c.rgb * decode.x * pow(a, decode.y);
}
void main()
{
    vec2 uv = vs_CLIP.xy / vs_CLIP.w * 0.5 + 0.5;
    vec3 ray = _LightRay0.xyz + uv.x * _LightRayU.xyz + uv.y * _LightRayV.xyz;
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
    vec4 spec = texture(_CameraGBufferTexture1, uv);
    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    vec3 dir = reflect(normalize(world - _WorldSpaceCameraPos.xyz), n);
    // The default reflection's box is unbounded: clamped, so that no
    // infinity meets a zero below.
    vec3 boxMin = max(zeruz_SpecCube0_BoxMin.xyz, vec3(-1e30));
    vec3 boxMax = min(zeruz_SpecCube0_BoxMax.xyz, vec3(1e30));
    if (zeruz_SpecCube0_ProbePosition.w > 0.0)
    {
        // Followed to the box, then seen from the probe's centre.
        vec3 safe = mix(vec3(1e-6), dir, greaterThan(abs(dir), vec3(1e-6)));
        vec3 far = max((boxMax - world) / safe, (boxMin - world) / safe);
        dir = world + dir * min(min(far.x, far.y), far.z) - zeruz_SpecCube0_ProbePosition.xyz;
    }
    float rough = 1.0 - spec.a;
    vec3 c = DecodeProbe(textureLod(zeruz_SpecCube0, dir, rough * (1.7 - 0.7 * rough) * 6.0), zeruz_SpecCube0_HDR);
    vec3 outside = max(max(boxMin - world, world - boxMax), vec3(0.0));
    float weight = 1.0 - clamp(max(outside.x, max(outside.y, outside.z)) / max(zeruz_SpecCube1_ProbePosition.w, 0.001), 0.0, 1.0);
    SV_Target0 = vec4(c * spec.rgb, weight);
}
