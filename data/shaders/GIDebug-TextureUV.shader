# A GI system texture drawn over the unit quad of the debug view, decoded
# (RGBM when the decode's first value is positive), scaled by 2^exposure and
# shown in gamma when its values are linear.
Shader "Hidden/GIDebug/TextureUV"
Property _MainTex "Texture" Texture 2D white
Property _StaticUV1 "Static UV1" Float 0
Property _Decode_HDR "Decode" Vector -1 1 0 0
Property _ConvertToLinearSpace "Convert" Float 0
Property _Exposure "Exposure" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex GIDebug-TextureUV.vert
    Fragment GIDebug-TextureUV.frag
Fallback ""
