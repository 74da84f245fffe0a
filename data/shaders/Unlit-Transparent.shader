# The flat colour blended over what is behind it by its alpha (the target's
# own alpha is kept); drawn after the opaque objects, farthest first,
# without writing depth.
Shader "Unlit/Transparent"
Property _Color "Color" Color 1 1 1 0.5
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 4
    State zWrite 0
    State culling 0
    Vertex Unlit-Color.vert
    Fragment Unlit-Color.frag
Fallback ""
