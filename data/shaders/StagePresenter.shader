# The presenter shader of the stage scenery picture and of the game's sky
# screen: the texture scaled by the brightness and reveal amounts, plus the
# tint colour; opaque, drawn from both sides, and writing depth as opaque
# objects do, so a backdrop drawn after it stays behind it.
Shader "Stage/Presenter"
Property _MainTex "Texture" Texture 2D white
Property _TintColor "Tint" Color 0 0 0 1
Property _Brightness "Brightness" Float 1
Property _Reveal "Reveal" Float 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 1
    State culling 0
    Vertex StagePresenter.vert
    Fragment StagePresenter.frag
Fallback ""
