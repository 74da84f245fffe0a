# The game's 2D screen effects: the texture's tile (scale and offset in
# "_MainTex_ST") times twice the tint, which the effects store halved,
# blended over everything behind them by its alpha, whatever its depth.
Shader "Game/Effect2D"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Tile" Vector 1 1 0 0
Property _TintColor "Tint" Color 0.5 0.5 0.5 0.5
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
    Vertex Effect2D.vert
    Fragment Effect2D.frag
Fallback ""
