# The default lit material: a tinted texture lit by one directional light
# (diffuse) plus a constant ambient term.
Shader "Standard"
Property _Color "Color" Color 1 1 1 1
Property _MainTex "Albedo" Texture 2D white
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE FORWARDBASE
    State zTest 4
    State zWrite 1
    State culling 2
    Vertex Standard.vert
    Fragment Standard.frag
Fallback ""
