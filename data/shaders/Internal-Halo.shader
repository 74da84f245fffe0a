# Light halos: the vertex colour times the falloff texture's alpha, added
# to what is there, never writing depth.  The falloff is the render
# settings' global "_HaloFalloff" (the built-in halo texture unless the
# settings name one): a material property of that name would hide it.
Shader "Hidden/Internal-Halo"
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
