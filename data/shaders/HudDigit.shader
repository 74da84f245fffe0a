# The HUD's digits and glyphs: the atlas texel times twice the tint (the
# game halves the colours it sends), blended over the frame by its alpha;
# drawn after the opaque objects, over everything, without writing depth.
Shader "Game/HudDigit"
Property _MainTex "Number Atlas" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _DigitColor "Tint" Color 0.5 0.5 0.5 0.5
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex HudDigit.vert
    Fragment HudDigit.frag
Fallback ""
