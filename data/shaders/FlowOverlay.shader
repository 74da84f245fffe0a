# The flow's full-view overlay: its colour blended over the frame by the
# fade amount alone (a ramp's alpha or a level fade's progress), the
# target's own alpha kept; drawn after the opaque objects without testing
# or writing depth, so an unfaded overlay leaves the frame as it was.
Shader "Game/FlowOverlay"
Property _Color "Colour" Color 0 0 0 0
Property _Fade "Fade" Float 0
SubShader
  Tag Queue Transparent
  Tag RenderType Transparent
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 5
    State destBlend 10
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex FadeCover.vert
    Fragment FlowOverlay.frag
Fallback ""
