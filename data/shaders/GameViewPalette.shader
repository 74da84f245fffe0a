# A pass of the game-view effects into its small target (see
# GameViewPalette.frag).
Shader "Hidden/GameView/Palette"
Property _MainTex "Source" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _PaletteTexQ "Palette blend texture" Texture 2D black
Property _PaletteTexR "Palette pulse texture" Texture 2D black
Property _PassTex "Pass texture" Texture 2D black
Property _PaletteBlend "Palette blend" Float 0
Property _PalettePulse "Palette pulse" Float 0
Property _PassValue "Pass value" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex GameViewPass.vert
    Fragment GameViewPalette.frag
Fallback ""
