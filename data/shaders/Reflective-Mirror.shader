# A mirror: the renderer's two reflection probes sampled along the
# reflected view ray, blended by the probe blend factor, with box
# projection when the probe asks for it, tinted by the colour.
Shader "Reflective/Mirror"
Property _Color "Tint" Color 1 1 1 1
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE FORWARDBASE
    State zTest 4
    State zWrite 1
    State culling 0
    Vertex Reflective-Mirror.vert
    Fragment Reflective-Mirror.frag
Fallback ""
