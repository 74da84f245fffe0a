# The canvas elements' shader: the texture (an alpha-only texture reads as
# white through _TextureSampleAdd) times the vertex colour, blended by its
# alpha; with ZERUZ_UI_CLIP_RECT fragments outside _ClipRect are dropped.
# Depth is tested by the global the overlay drawing sets (8 always, 4 less
# or equal) and never written.  The stencil properties let masks write and
# test stencil bits (the UI package's stencil material cache sets them).
Shader "UI/Default"
Property _MainTex "Sprite Texture" Texture 2D white
Property _Color "Tint" Color 1 1 1 1
Property _TextureSampleAdd "Sample Add" Vector 0 0 0 0 Flags 1
Property _ClipRect "Clip Rect" Vector -32767 -32767 32767 32767 Flags 1
Property _UseClipRect "Use Clip Rect" Float 0 Flags 1
Property _StencilComp "Stencil Comparison" Float 8
Property _Stencil "Stencil ID" Float 0
Property _StencilOp "Stencil Operation" Float 0
Property _StencilWriteMask "Stencil Write Mask" Float 255
Property _StencilReadMask "Stencil Read Mask" Float 255
Property _ColorMask "Color Mask" Float 15
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State zWrite 0
    State zTest [zeruz_GUIZTestMode]
    State culling 0
    State stencilRef [_Stencil]
    State stencilComp [_StencilComp]
    State stencilPass [_StencilOp]
    State stencilReadMask [_StencilReadMask]
    State stencilWriteMask [_StencilWriteMask]
    State colMask [_ColorMask]
    Keywords
    Keywords ZERUZ_UI_CLIP_RECT
    Vertex UI-Default.vert
    Fragment UI-Default.frag
Fallback ""
