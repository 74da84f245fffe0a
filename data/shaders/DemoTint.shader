# The tinted quad fixture's shader: the texture times the tint colour,
# opaque, drawn from both sides.
Shader "Demo/Tint"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _Color "Tint" Color 1 1 1 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex DemoTint.vert
    Fragment DemoTint.frag
Fallback ""
