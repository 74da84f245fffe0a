# Writes a depth target from a texture's first channel.
Shader "Hidden/BlitToDepth"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    Vertex BlitCopy.vert
    Fragment BlitToDepth.frag
Fallback ""
