#version 450
// The palette target's colour at the fragment's place on the screen, mixed
// towards the fog target's by f = clamp01((d - start) / range) x
// (1 - exp(-(d - start) / falloff)) x density at the view depth d.
layout(location = 0) in float vs_DEPTH;
layout(location = 1) in vec4 vs_CLIP;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    float _FogDensity;
    float _FogStart;
    float _FogInvFalloff;
    float _FogInvRange;
};
layout(binding = 0) uniform sampler2D _PaletteTarget;
layout(binding = 1) uniform sampler2D _FogTarget;
void main()
{
    float d = max(vs_DEPTH - _FogStart, 0.0);
    float f = clamp(d * _FogInvRange, 0.0, 1.0) * (1.0 - exp(-d * _FogInvFalloff)) * _FogDensity;
    vec2 screen = vs_CLIP.xy / vs_CLIP.w * 0.5 + 0.5;
    SV_Target0 = vec4(mix(texture(_PaletteTarget, screen).rgb, texture(_FogTarget, screen).rgb, clamp(f, 0.0, 1.0)), 1.0);
}
