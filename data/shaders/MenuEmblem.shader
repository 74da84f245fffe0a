# The title's segmented emblem: each part shows its band of the emblem's
# picture (the rows "_EmblemRows" names, bottom and top), darkened towards
# half as its own beat phase ("_Cutoff", the part's staggered phase)
# rises, blended over the frame; drawn after the opaque objects without
# writing depth.
Shader "Game/MenuEmblem"
Property _EmblemTex "Emblem" Texture 2D white
Property _EmblemRows "Band rows (bottom, top)" Vector 0 1 0 0
Property _Reveal "Reveal" Vector 0.5 0.5 0.25 0.25
Property _Cutoff "Phase" Float 0
Property _Blend "Progress" Float 0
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
    Vertex MenuEmblem.vert
    Fragment MenuEmblem.frag
Fallback ""
