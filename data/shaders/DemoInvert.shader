# The demo's camera filter: every colour channel c becomes 1 - c.
Shader "Demo/Invert"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex BlitCopy.vert
    Fragment DemoInvert.frag
Fallback ""
