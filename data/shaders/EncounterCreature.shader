# The track encounter's creature: one flat colour, no lighting.  Its
# renderer's block colours it ("_Glow", blended over "_Color" by its
# alpha, so a clear block leaves the material's colour) and flashes it
# white while "_Textured" is 1.
Shader "Game/EncounterCreature"
Property _Color "Color" Color 1 1 1 1
Property _Glow "Stage colour" Color 0 0 0 0
Property _Textured "Flash" Float 0
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zWrite 1
    State culling 0
    Vertex Unlit-Color.vert
    Fragment EncounterCreature.frag
Fallback ""
