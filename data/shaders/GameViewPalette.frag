#version 450
// The game view's palette: the source blended towards the first extra
// texture by the blend value, plus the second one scaled by the beat pulse.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    float _PaletteBlend;
    float _PalettePulse;
    float _PassValue;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _PaletteTexQ;
layout(binding = 2) uniform sampler2D _PaletteTexR;
void main()
{
    vec4 base = mix(texture(_MainTex, vs_TEXCOORD0), texture(_PaletteTexQ, vs_TEXCOORD0), _PaletteBlend);
    SV_Target0 = clamp(base + texture(_PaletteTexR, vs_TEXCOORD0) * _PalettePulse, 0.0, 1.0);
}
