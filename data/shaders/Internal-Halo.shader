# Light halos: the vertex colour times the falloff texture's alpha, added
# to what is there, never writing depth.
Shader "Hidden/Internal-Halo"
Property _HaloFalloff "Falloff" Texture 2D white
SubShader
  Tag Queue Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 1
    State destBlend 1
    State zTest 4
    State zWrite 0
    State culling 0
    Vertex Internal-Halo.vert
    Fragment Internal-Halo.frag
Fallback ""
