# A renderer drawn flat in its lightmap space over the debug view's
# texture: its second (static) or third (realtime) UV set through the
# lightmap scale and offset becomes its position, in one colour.
Shader "Hidden/GIDebug/UV1sAsPositions"
Property _Color "Color" Color 1 1 1 1
Property _StaticUV1 "Static UV1" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex GIDebug-UV1sAsPositions.vert
    Fragment Unlit-Color.frag
Fallback ""
