# The layer mask's replacement shader for "TransparentCutout" objects, in
# the same colour and depth as the opaque one.
Shader "Hidden/LayerMask/Cutout"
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
