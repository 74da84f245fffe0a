#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 0) out vec4 SV_Target0;
// One block for the tint and the probe values the renderer is handed.
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _WorldSpaceCameraPos;
    vec4 zeruz_SpecCube0_HDR;
    vec4 zeruz_SpecCube0_BoxMax;
    vec4 zeruz_SpecCube0_BoxMin;
    vec4 zeruz_SpecCube0_ProbePosition;
    vec4 zeruz_SpecCube1_HDR;
    vec4 zeruz_SpecCube1_BoxMax;
    vec4 zeruz_SpecCube1_BoxMin;
    vec4 zeruz_SpecCube1_ProbePosition;
};
layout(binding = 0) uniform samplerCube zeruz_SpecCube0;
layout(binding = 1) uniform samplerCube zeruz_SpecCube1;

// With box projection the ray is followed from the surface to the probe's
// box and the cube is sampled towards that point from the probe's centre.
vec3 BoxProjected(vec3 dir, vec4 probePosition, vec4 boxMin, vec4 boxMax)
{
    if (probePosition.w <= 0.0)
        return dir;
    vec3 safe = mix(vec3(1e-6), dir, greaterThan(abs(dir), vec3(1e-6)));
    vec3 toMax = (boxMax.xyz - vs_WORLDPOS) / safe;
    vec3 toMin = (boxMin.xyz - vs_WORLDPOS) / safe;
    vec3 far = max(toMax, toMin);
    float t = min(min(far.x, far.y), far.z);
    return vs_WORLDPOS + dir * t - probePosition.xyz;
}

// The probe texture's decode values: scale, alpha exponent, and whether
// alpha carries the range.
vec3 DecodeProbe(vec4 c, vec4 decode)
{
    float a = decode.w == 1.0 ? c.a : 1.0;
    return c.rgb * decode.x * pow(a, decode.y);
}

void main()
{
    vec3 view = normalize(vs_WORLDPOS - _WorldSpaceCameraPos.xyz);
    vec3 dir = reflect(view, normalize(vs_NORMAL0));
    vec3 c0 = DecodeProbe(texture(zeruz_SpecCube0, BoxProjected(dir, zeruz_SpecCube0_ProbePosition, zeruz_SpecCube0_BoxMin, zeruz_SpecCube0_BoxMax)),
                          zeruz_SpecCube0_HDR);
    // The blend factor rides in the first box's w: the weight of probe 0.
    float blend = zeruz_SpecCube0_BoxMin.w;
    vec3 c = c0;
    if (blend < 0.99999)
    {
        vec3 c1 = DecodeProbe(texture(zeruz_SpecCube1, BoxProjected(dir, zeruz_SpecCube1_ProbePosition, zeruz_SpecCube1_BoxMin, zeruz_SpecCube1_BoxMax)),
                              zeruz_SpecCube1_HDR);
        c = mix(c1, c0, blend);
    }
    SV_Target0 = vec4(c * _Color.rgb, 1.0);
}
