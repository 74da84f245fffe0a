# The 2D mode's backdrop: six texture layers, each tiled by its own scale
# and offset ("_LayerNST"); the first two tinted by the two pulsing colours
# and added, the other four laid over them by their alpha.  A sphere
# (centre and radius in world units) keeps its inside at full light and
# its outside at half; then the fade, and the tint over all by its alpha.
Shader "Game/Level2DBackground"
Property _Layer0Tex "Layer 0" Texture 2D black
Property _Layer1Tex "Layer 1" Texture 2D black
Property _Layer2Tex "Layer 2" Texture 2D black
Property _Layer3Tex "Layer 3" Texture 2D black
Property _Layer4Tex "Layer 4" Texture 2D black
Property _Layer5Tex "Layer 5" Texture 2D black
Property _Layer0ST "Layer 0 scale and offset" Vector 1 1 0 0
Property _Layer1ST "Layer 1 scale and offset" Vector 1 1 0 0
Property _Layer2ST "Layer 2 scale and offset" Vector 1 1 0 0
Property _Layer3ST "Layer 3 scale and offset" Vector 1 1 0 0
Property _Layer4ST "Layer 4 scale and offset" Vector 1 1 0 0
Property _Layer5ST "Layer 5 scale and offset" Vector 1 1 0 0
Property _ColorA "Colour A" Color 1 1 1 1
Property _ColorB "Colour B" Color 1 1 1 1
Property _Fade "Fade" Float 1
Property _Tint "Tint" Color 0 0 0 0
Property _SphereMaskCentre "Sphere mask centre" Vector 0 0 0 0
Property _SphereMaskRadius "Sphere mask radius" Float 100000
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zWrite 1
    State culling 0
    Vertex Level2DBackground.vert
    Fragment Level2DBackground.frag
Fallback ""
