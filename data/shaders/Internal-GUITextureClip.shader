# Immediate-mode GUI backgrounds and images: the texture times the vertex
# colour, masked by the clip texture over the visible rect, blended by
# alpha, never depth-tested.
Shader "Hidden/Internal-GUITextureClip"
Property _MainTex "Texture" Texture 2D white
Property _ManualTex2SRGB "Manual sRGB" Float 0
SubShader
  Tag Queue Overlay
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-GUITextureClip.vert
    Fragment Internal-GUITextureClip.frag
Fallback ""
