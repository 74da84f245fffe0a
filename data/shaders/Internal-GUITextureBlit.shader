# Immediate-mode GUI textures copied without blending: the texture times
# the vertex colour, its alpha masked by the clip texture.
Shader "Hidden/Internal-GUITextureBlit"
Property _MainTex "Texture" Texture 2D white
Property _ManualTex2SRGB "Manual sRGB" Float 0
SubShader
  Tag Queue Overlay
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-GUITextureClip.vert
    Fragment Internal-GUITextureClip.frag
Fallback ""
