#version 450
layout(location = 0) in vec3 vs_WORLDPOS;
layout(location = 1) in vec3 vs_NORMAL0;
// No albedo and no light of its own: all it shows is what the reflections
// pass finds in the probes, times the tint.
layout(location = 0) out vec4 SV_Target0;
layout(location = 1) out vec4 SV_Target1;
layout(location = 2) out vec4 SV_Target2;
layout(location = 3) out vec4 SV_Target3;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    float _LightBufferHDR;
};
void main()
{
    SV_Target0 = vec4(0.0, 0.0, 0.0, 1.0);
    SV_Target1 = vec4(_Color.rgb, 1.0);
    SV_Target2 = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 1.0);
    // The light buffer starts dark: 0 with HDR, else its encoding 2^-0.
    SV_Target3 = _LightBufferHDR > 0.5 ? vec4(0.0) : vec4(1.0);
}
