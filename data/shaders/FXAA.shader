# Fast approximate anti-aliasing of a camera's image: edges found from the
# luma of four half-texel corner samples are blended along their direction.
Shader "Hidden/FXAA"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _FxaaFrame "Reciprocal frame" Vector 0 0 0 0
Property _FxaaFrameOpt "Reciprocal frame, 2 and 0.5 texels" Vector 0 0 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex FXAA.vert
    Fragment FXAA.frag
Fallback ""
