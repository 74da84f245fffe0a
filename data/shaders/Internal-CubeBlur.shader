# A reflection probe cube filter drawn face by face into a cube render
# texture: no depth, no culling, no blending.
Shader "Hidden/CubeBlur"
Property _MainTex "Cube" Texture Cube black
Property _Texel "Texel" Float 0
Property _Level "Level" Float 0
Property _Scale "Scale" Float 1
Property _Radius "Radius" Float 3
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-CubeFilter.vert
    Fragment Internal-CubeBlur.frag
Fallback ""
