# A mirror: the renderer's two reflection probes sampled along the
# reflected view ray, blended by the probe blend factor, with box
# projection when the probe asks for it, tinted by the colour.  Drawn
# deferred it leaves the probes to the reflections pass: no albedo, the tint
# as its specular colour at full smoothness.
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
  Pass
    Tag LIGHTMODE DEFERRED
    State zTest 4
    State zWrite 1
    State culling 0
    Vertex Reflective-Mirror.vert
    Fragment Reflective-Mirror-Deferred.frag
Fallback ""
