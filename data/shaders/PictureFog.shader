# The fog picture's shader: a flat colour fogged by the render settings'
# mode (linear, exponential or squared exponential) over the depth along
# the view direction.
Shader "Pictures/Fog"
Property _Color "Color" Color 1 1 1 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Keywords
    Keywords FOG_LINEAR
    Keywords FOG_EXP
    Keywords FOG_EXP2
    Vertex PictureFog.vert
    Fragment PictureFog.frag
Fallback ""
