# The level's backdrop behind everything the game camera draws: the game
# view's palette target across the screen, under the game view's fog at the
# backdrop's depth (the fog globals and the two targets the game-view
# effects publish each frame; none is a property, so the globals reach the
# pass).
Shader "Game/LevelBackdrop"
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    State zTest 4
    State zWrite 1
    Vertex GameViewSceneFog.vert
    Fragment LevelBackdrop.frag
Fallback ""
