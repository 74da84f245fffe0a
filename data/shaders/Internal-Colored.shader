# Vertex colours times a tint, with blending, depth and culling taken from
# the material's properties.  Fog (linear, exponential or exponential
# squared) scales the colour by the share it leaves.
Shader "Hidden/Internal-Colored"
Property _Color "Color" Color 1 1 1 1
Property _SrcBlend "SrcBlend" Float 5 Flags 1
Property _DstBlend "DstBlend" Float 10 Flags 1
Property _ZWrite "ZWrite" Float 1 Flags 1
Property _ZTest "ZTest" Float 4 Flags 1
Property _Cull "Cull" Float 0 Flags 1
SubShader
  Tag Queue Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend [_SrcBlend]
    State destBlend [_DstBlend]
    State zWrite [_ZWrite]
    State zTest [_ZTest]
    State culling [_Cull]
    Keywords
    Keywords FOG_LINEAR
    Keywords FOG_EXP
    Keywords FOG_EXP2
    Vertex Internal-Colored.vert
    Fragment Internal-Colored.frag
Fallback ""
