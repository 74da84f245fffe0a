# The flow's banner parts: the texture (offset to an icon cell for the
# sign) times the colour, faded by the alpha, blended over the frame;
# drawn after the opaque objects without writing depth.
Shader "Game/BannerPart"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _Color "Colour" Color 1 1 1 1
Property _Alpha "Alpha" Float 1
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex BannerPart.vert
    Fragment BannerPart.frag
Fallback ""
