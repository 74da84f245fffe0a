# A reflection probe cube filter drawn face by face into a cube render
# texture: no depth, no culling, no blending.
Shader "Hidden/CubeBlend"
Property _TexA "Cube A" Texture Cube black
Property _TexB "Cube B" Texture Cube black
Property _value "Blend" Float 0
Property _Level "Level" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-CubeFilter.vert
    Fragment Internal-CubeBlend.frag
Fallback ""
