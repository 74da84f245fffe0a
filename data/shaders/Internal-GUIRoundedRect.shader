# Rounded rectangles of the immediate-mode GUI: drawn like the GUI texture,
# the rectangle, border and corner properties set beside it.
Shader "Hidden/Internal-GUIRoundedRect"
Property _MainTex "Texture" Texture 2D white
Property _ManualTex2SRGB "Manual sRGB" Float 0
Property _VertexColorScale "Vertex colour scale" Float 1
SubShader
  Tag Queue Overlay
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-GUITexture.vert
    Fragment Internal-GUITexture.frag
Fallback ""
