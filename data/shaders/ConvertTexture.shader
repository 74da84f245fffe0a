# Texture format conversion of cube maps: each face of the source drawn into
# the same face of a target of the new format ("_faceIndex" picks the face).
Shader "Hidden/ConvertTexture"
Property _MainTex "Cube" Texture Cube white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex ConvertTexture.vert
    Fragment ConvertTexture.frag
Fallback ""
