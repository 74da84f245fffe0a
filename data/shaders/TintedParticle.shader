# A level's tinted particles: each quad in its vertex colour times its
# material's colour and twice the level's shared tint (stored halved, so
# the default grey leaves the colour as it is), blended over what is
# behind it by its alpha, after the opaque objects and without writing
# depth.
Shader "Game/TintedParticle"
Property _Color "Colour" Color 1 1 1 1
Property _TintColor "Tint" Color 0.5 0.5 0.5 0.5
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
    Vertex TintedParticle.vert
    Fragment TintedParticle.frag
Fallback ""
