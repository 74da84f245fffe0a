# Clears by drawing: full-screen geometry in clip space with the clear
# colour per vertex; one pass for colour, depth and stencil together.
Shader "Hidden/Internal-Clear"
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    State colMask [_ColorMask]
    State stencilRef [_Stencil]
    State stencilWriteMask 255
    Vertex Internal-Clear.vert
    Fragment Internal-Clear.frag
Fallback ""
