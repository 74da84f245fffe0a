# One flat colour, no lighting: the material's "_Color" as it stands.
Shader "Unlit/Color"
Property _Color "Color" Color 1 1 1 1
Property _ZTest "ZTest" Float 4 Flags 1
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest [_ZTest]
    State zWrite 1
    State culling 0
    Vertex Unlit-Color.vert
    Fragment Unlit-Color.frag
Fallback ""
