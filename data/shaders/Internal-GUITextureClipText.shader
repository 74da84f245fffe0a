# Immediate-mode GUI text: the glyph texture's alpha times the vertex colour
# and the tint, masked by the clip texture, blended over what is there.
Shader "Hidden/Internal-GUITextureClipText"
Property _MainTex "Font Texture" Texture 2D white
Property _Color "Text Color" Color 1 1 1 1
SubShader
  Tag Queue Overlay
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-GUITextureClipText.vert
    Fragment Internal-GUITextureClipText.frag
Fallback ""
