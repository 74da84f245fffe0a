# A monitor on the stage's set showing the stage camera's layer mask, the
# global "_StageFogMask" the stage camera hands its shaders, over the
# monitor's face as a picture (no property, so the global reaches the pass).
Shader "Game/StageMaskMonitor"
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex StageMaskMonitor.vert
    Fragment StageMaskMonitor.frag
Fallback ""
