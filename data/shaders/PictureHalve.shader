# The camera-stack picture's filter: every colour channel halved, so an
# HDR value above 1 shows below it.
Shader "Hidden/PictureHalve"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex BlitCopy.vert
    Fragment PictureHalve.frag
Fallback ""
