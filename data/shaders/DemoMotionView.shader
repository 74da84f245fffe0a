# The camera's motion-vector texture shown in colour: red and green are
# 0.5 + 16 x the motion's x and y (texture units per frame), blue 0.5.
Shader "Demo/MotionView"
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex BlitCopy.vert
    Fragment DemoMotionView.frag
Fallback ""
