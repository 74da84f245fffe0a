# The layer mask's replacement shader for "Opaque" objects: the global
# "_MaskColor" whatever the object's material, writing depth so that nearer
# objects hide farther ones.
Shader "Hidden/LayerMask/Opaque"
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 1
    State culling 0
    Vertex Unlit-Color.vert
    Fragment PictureMask.frag
Fallback ""
