#version 450
layout(location = 0) in vec4 vs_NORMALDEPTH;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    vec3 n = normalize(vs_NORMALDEPTH.xyz);
    vec2 normal = n.xy / max(n.z + 1.0, 1e-4) / 1.7777 * 0.5 + 0.5;
    // The depth in two 8-bit halves: the coarse part, then what is left.
    vec2 depth = fract(vec2(1.0, 255.0) * clamp(vs_NORMALDEPTH.w, 0.0, 0.999));
    depth.x -= depth.y / 255.0;
    SV_Target0 = vec4(normal, depth);
}
