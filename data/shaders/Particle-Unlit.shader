# Particles as the renderer writes them: each quad in its vertex colour
# times a tint, blended over what is behind it by its alpha, after the
# opaque objects and without writing depth.
Shader "Particles/Unlit"
Property _Color "Tint" Color 1 1 1 1
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 4
    State zWrite 0
    State culling 0
    Vertex Particle-Unlit.vert
    Fragment Particle-Unlit.frag
Fallback ""
