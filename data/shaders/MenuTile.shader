# The front end's picture tiles: one cell of a 3 x 3 picture sheet (the
# cell's scale and offset), brightened by the emblem colour the front end
# adds and faded by its fade, blended over the frame; drawn after the
# opaque objects without writing depth.
Shader "Game/MenuTile"
Property _TileTex "Picture sheet" Texture 2D white
Property _TileCell "Cell scale and offset" Vector 1 1 0 0
Property _EmissionColor "Added colour" Color 0 0 0 0
Property _ScoreGlow "Fade" Float 1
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
    Vertex MenuTile.vert
    Fragment MenuTile.frag
Fallback ""
