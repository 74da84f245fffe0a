# Drawn in place of every shader that cannot run: plain magenta.
Shader "Hidden/InternalErrorShader"
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 1
    State culling 2
    Vertex Internal-ErrorShader.vert
    Fragment Internal-ErrorShader.frag
Fallback ""
