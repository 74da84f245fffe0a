# The stage scenery picture's presenter shader: the texture scaled by the
# brightness and reveal amounts, plus the tint colour; opaque, drawn from
# both sides.
Shader "Stage/Presenter"
Property _MainTex "Texture" Texture 2D white
Property _TintColor "Tint" Color 0 0 0 1
Property _Brightness "Brightness" Float 1
Property _Reveal "Reveal" Float 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex StagePresenter.vert
    Fragment StagePresenter.frag
Fallback ""
