# Textures drawn straight to the screen: the texture times the vertex
# colour (scaled by _VertexColorScale: the splash screen gives its quads
# half their colour and scales them back by 2), blended by alpha over what
# is there, never depth-tested.
Shader "Hidden/Internal-GUITexture"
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
