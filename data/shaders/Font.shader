# Text: the glyph texture's alpha times the vertex colour and the tint,
# blended over what is behind it; drawn after the opaque objects without
# writing depth, both faces (text meshes may be mirrored).
Shader "GUI/Text Shader"
Property _MainTex "Font Texture" Texture 2D white
Property _Color "Text Color" Color 1 1 1 1
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 4
    State zWrite 0
    State culling 0
    Vertex Font.vert
    Fragment Font.frag
Fallback ""
