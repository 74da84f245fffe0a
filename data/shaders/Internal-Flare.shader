# Lens flares: the flare texture times the vertex colour, added to what is
# there, over everything.
Shader "Hidden/Internal-Flare"
Property _FlareTexture "Flare" Texture 2D black
SubShader
  Tag Queue Overlay
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 1
    State destBlend 1
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-Halo.vert
    Fragment Internal-Flare.frag
Fallback ""
