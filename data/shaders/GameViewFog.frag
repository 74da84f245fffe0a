#version 450
// The game view's fog target: the fog texture's colour with the fog value
// as its strength, held back where the fog mask texture is opaque.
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
layout(binding = 1) uniform sampler2D _PassTex;
void main()
{
    SV_Target0 = vec4(texture(_MainTex, vs_TEXCOORD0).rgb, _PassValue * (1.0 - texture(_PassTex, vs_TEXCOORD0).a));
}
