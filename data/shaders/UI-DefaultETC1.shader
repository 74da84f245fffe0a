# The canvas shader for textures whose alpha lives in a second texture
# (_AlphaTex, red channel); otherwise as "UI/Default".
Shader "UI/DefaultETC1"
Property _MainTex "Sprite Texture" Texture 2D white
Property _AlphaTex "Alpha Texture" Texture 2D white
Property _Color "Tint" Color 1 1 1 1
Property _TextureSampleAdd "Sample Add" Vector 0 0 0 0 Flags 1
Property _ClipRect "Clip Rect" Vector -32767 -32767 32767 32767 Flags 1
Property _UseClipRect "Use Clip Rect" Float 0 Flags 1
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
    Keywords
    Keywords ZERUZ_UI_CLIP_RECT
    Vertex UI-Default.vert
    Fragment UI-DefaultETC1.frag
Fallback ""
