#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _TileCell;
    vec4 _EmissionColor;
    float _ScoreGlow;
};
layout(binding = 0) uniform sampler2D _TileTex;
void main()
{
    // The emblem colour is added (a clear colour leaves the picture as it
    // is); the fade scales the picture's own alpha.
    vec4 colour = texture(_TileTex, vs_TEXCOORD0);
    colour.rgb += _EmissionColor.rgb * _EmissionColor.a;
    colour.a *= _ScoreGlow;
    SV_Target0 = colour;
}
