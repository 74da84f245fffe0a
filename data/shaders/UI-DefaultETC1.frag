#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 1) in vec2 vs_TEXCOORD0;
layout(location = 2) in vec4 vs_POSITION1;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _TextureSampleAdd;
    vec4 _ClipRect;
    float _UseClipRect;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _AlphaTex;
void main()
{
    vec4 texel = texture(_MainTex, vs_TEXCOORD0);
    texel.a = texture(_AlphaTex, vs_TEXCOORD0).r;
    vec4 colour = (texel + _TextureSampleAdd) * vs_COLOR0;
#ifdef ZERUZ_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, vs_POSITION1.xy) * step(vs_POSITION1.xy, _ClipRect.zw);
    if (_UseClipRect != 0.0 && inside.x * inside.y == 0.0)
        discard;
#endif
    SV_Target0 = colour;
}
