# One flat colour, no lighting: the material's "_Color" as it stands.  The
# shadow caster pass writes the depth shadow maps are drawn with.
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
  Pass
    Tag LIGHTMODE SHADOWCASTER
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Keywords SHADOWS_DEPTH
    Keywords SHADOWS_CUBE
    Vertex ShadowCaster.vert
    Fragment ShadowCaster.frag
Fallback ""
