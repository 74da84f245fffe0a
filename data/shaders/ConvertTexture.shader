# Texture format conversion: the source drawn into a target of the new format.
Shader "Hidden/ConvertTexture"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex BlitCopy.vert
    Fragment BlitCopy.frag
Fallback ""
