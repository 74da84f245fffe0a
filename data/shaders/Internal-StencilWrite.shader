# Marks pixels in the stencil only: the caller turns colour writes off and
# sets the stencil, depth and culling it needs.
Shader "Hidden/Internal-StencilWrite"
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zWrite 0
    State culling 0
    Vertex Internal-DeferredLight.vert
    Fragment Internal-StencilWrite.frag
Fallback ""
