# A base pass in "_Color" and an additive per-light pass in "_AddColor"; with
# no per-pixel lights only the base pass draws.
Shader "Unlit/ForwardPasses"
Property _Color "Color" Color 1 1 1 1
Property _AddColor "Add Color" Color 0 0 0 0
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE FORWARDBASE
    State zTest 4
    State zWrite 1
    State culling 0
    Vertex Unlit-Color.vert
    Fragment Unlit-Color.frag
  Pass
    Tag LIGHTMODE FORWARDADD
    State srcBlend 1
    State destBlend 1
    State zTest 3
    State zWrite 0
    State culling 0
    Vertex Unlit-Color.vert
    Fragment Unlit-AddColor.frag
Fallback ""
