# Clears by drawing: a quad over the unit square under the full-screen
# orthographic projection, in the clear colour per vertex.  Pass n clears
# what the clear flags n name: bit 0 colour, bit 1 depth (at the far plane),
# bit 2 stencil.
Shader "Hidden/Internal-Clear"
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    State colMask 0
    State stencilRef [_Stencil]
    State stencilWriteMask 0
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    State colMask 15
    State stencilRef [_Stencil]
    State stencilWriteMask 0
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    State colMask 0
    State stencilRef [_Stencil]
    State stencilWriteMask 0
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    State colMask 15
    State stencilRef [_Stencil]
    State stencilWriteMask 0
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    State colMask 0
    State stencilRef [_Stencil]
    State stencilWriteMask 255
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    State colMask 15
    State stencilRef [_Stencil]
    State stencilWriteMask 255
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    State colMask 0
    State stencilRef [_Stencil]
    State stencilWriteMask 255
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    State colMask 15
    State stencilRef [_Stencil]
    State stencilWriteMask 255
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
Fallback ""
