# Copies of a depth-format texture into colour.
Shader "Hidden/BlitCopyDepth"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Vertex BlitCopy.vert
    Fragment BlitCopyDepth.frag
Fallback ""
