# A sequence's fade cover: its colour, faded by the fade value, blended
# over the frame; drawn after the opaque objects, over everything, without
# writing depth.
Shader "Game/FadeCover"
Property _Color "Colour" Color 0 0 0 1
Property _Fade "Fade" Float 0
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
    Vertex FadeCover.vert
    Fragment FadeCover.frag
Fallback ""
