# The layer-mask picture's replacement shader for "TransparentCutout" objects: the
# global "_MaskColor", writing depth so that nearer objects hide farther ones.
Shader "Hidden/PictureMaskCutout"
SubShader
  Tag RenderType TransparentCutout
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 1
    State culling 0
    Vertex Unlit-Color.vert
    Fragment PictureMask.frag
Fallback ""
