# The front end's screen quad: the menu's rendered picture, shown through
# two textured masks while a screen wipe runs, blended over what lies
# behind it (see MenuWipe.frag).  The masks cost every pixel of the screen
# three more reads, so only the variant with MENU_WIPE_RUNNING, which the
# front end enables while a wipe runs, reads them.
Shader "Game/MenuWipe"
Property _MainTex "Menu picture" Texture 2D white
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _WipeMaskA "First mask" Texture 2D white
Property _WipeMaskB "Second mask" Texture 2D white
Property _WipeRamp "Ramp" Texture 2D white
Property _WipeProgress "Progress" Float 0
Property _WipeReverse "Reverse" Float 1
Property _WipeAPosX "First mask x" Float 0
Property _WipeAPosY "First mask y" Float 0
Property _WipeASizeX "First mask width" Float 1
Property _WipeASizeY "First mask height" Float 1
Property _WipeAAngle "First mask angle" Float 0
Property _WipeBPosX "Second mask x" Float 0
Property _WipeBPosY "Second mask y" Float 0
Property _WipeBSizeX "Second mask width" Float 0
Property _WipeBSizeY "Second mask height" Float 0
Property _WipeBAngle "Second mask angle" Float 0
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
    Keywords
    Keywords MENU_WIPE_RUNNING
    Vertex MenuWipe.vert
    Fragment MenuWipe.frag
Fallback ""
