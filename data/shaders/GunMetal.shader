# The rider's guns: one flat colour, no lighting.  The player's gun blocks
# write the glow ("_Glow"), drawn over "_Color" by its alpha, so a clear
# glow leaves the material's colour.  The shadow caster pass is the flat
# colour's own.
Shader "Game/GunMetal"
Property _Color "Color" Color 1 1 1 1
Property _Glow "Glow" Color 0 0 0 0
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zWrite 1
    State culling 0
    Vertex Unlit-Color.vert
    Fragment GunMetal.frag
  Pass
    Tag LIGHTMODE SHADOWCASTER
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Keywords SHADOWS_DEPTH
    Keywords SHADOWS_CUBE
    Vertex ShadowCaster.vert
    Fragment ShadowCaster.frag
Fallback ""
