# The front end's quads and digits: the texture (scaled and offset to a
# cell of an atlas) times the menu colour, faded by the menu alpha, blended
# over the frame; drawn after the opaque objects without writing depth.
Shader "Game/MenuQuad"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _MenuColor "Colour" Color 1 1 1 1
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
    Vertex MenuQuad.vert
    Fragment MenuQuad.frag
Fallback ""
