# A reflection probe cube filter drawn face by face into a cube render
# texture: no depth, no culling, no blending.
Shader "Hidden/CubeCopy"
Property _MainTex "Cube" Texture Cube black
Property _Level "Level" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-CubeFilter.vert
    Fragment Internal-CubeCopy.frag
Fallback ""
