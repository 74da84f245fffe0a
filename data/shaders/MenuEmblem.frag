#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _EmblemRows;
    vec4 _Reveal;
    float _Cutoff;
    float _Blend;
};
layout(binding = 0) uniform sampler2D _EmblemTex;
void main()
{
    // The part's phase runs 0 to 1 over the beat: the band dims from its
    // full colour to half of it, then comes back at once.
    vec4 colour = texture(_EmblemTex, vs_TEXCOORD0);
    colour.rgb *= 1.0 - 0.5 * clamp(_Cutoff, 0.0, 1.0);
    SV_Target0 = colour;
}
