# The front end's pulsing backdrops: the texture times the first pulse
# colour, faded by the fade value, blended over the frame; drawn after the
# opaque objects without writing depth.
Shader "Game/MenuBackdrop"
Property _MainTex "Texture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _PulseColorA "Pulse colour" Color 1 1 1 1
Property _Fade "Fade" Float 1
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
    Vertex MenuBackdrop.vert
    Fragment MenuBackdrop.frag
Fallback ""
