# The HUD's glyph texts: the tint in the font texture's coverage, blended
# over the frame; drawn after the opaque objects, over everything, without
# writing depth.
Shader "Game/HudText"
Property _MainTex "Font Texture" Texture 2D white
Property _Color "Text Color" Color 1 1 1 1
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
    Vertex HudText.vert
    Fragment HudText.frag
Fallback ""
