# The game view: the game camera's image shown on the screen, shifted by
# the effects' displacements and under their overlay (see GameView.frag).
Shader "Game/GameView"
Property _MainTex "Game view" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _OverlayTex "Overlay" Texture 2D black
Property _DisplaceA "Displacement 1" Vector 0 0 0 0
Property _DisplaceB "Displacement 2" Vector 0 0 0 0
Property _DisplaceC "Displacement 3" Vector 0 0 0 0
Property _Fade "Fade" Float 0
# The fade colour (_TintColor) is no property of the material: the level's
# game-view effects publish it as a global each frame, and a material
# property would hide it behind its own default.  A level that sets the
# colour on the material (a kill's flash) still overrides it.
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords
    Keywords GAMEVIEW_DISPLACE_ON
    Keywords GAMEVIEW_OVERLAY_ON
    Keywords GAMEVIEW_DISPLACE_ON GAMEVIEW_OVERLAY_ON
    Keywords GAMEVIEW_WAVES_ON
    Keywords GAMEVIEW_DISPLACE_ON GAMEVIEW_WAVES_ON
    Keywords GAMEVIEW_OVERLAY_ON GAMEVIEW_WAVES_ON
    Keywords GAMEVIEW_DISPLACE_ON GAMEVIEW_OVERLAY_ON GAMEVIEW_WAVES_ON
    Vertex GameView.vert
    Fragment GameView.frag
Fallback ""
