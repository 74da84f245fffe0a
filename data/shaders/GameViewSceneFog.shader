# A flat colour under the game view's fog: the fog target's colour, mixed
# in by the view depth through the fog globals the game-view effects set
# each frame (none of them is a property, so the globals reach the pass).
Shader "Game/GameViewFog"
Property _Color "Color" Color 1 1 1 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex GameViewSceneFog.vert
    Fragment GameViewSceneFog.frag
Fallback ""
