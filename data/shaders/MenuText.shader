# The front end's glyph texts: the menu colour in the font texture's
# coverage, faded by the menu alpha, blended over the frame; drawn after
# the opaque objects, over everything, without writing depth.
Shader "Game/MenuText"
Property _MainTex "Font Texture" Texture 2D white
Property _MenuColor "Text Color" Color 1 1 1 1
Property _MenuAlpha "Alpha" Float 1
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
    Fragment MenuText.frag
Fallback ""
