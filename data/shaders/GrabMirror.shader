# The grab-pass fixture: a quad whose left half is red and right half blue,
# a grab of it, then the quad again showing the grab mirrored left to right
# with green 0.5 added. Positions are the target's 0..1 rectangle.
Shader "Hidden/GrabMirror"
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex GrabMirror.vert
    Fragment GrabMirrorSplit.frag
  GrabPass
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex GrabMirror.vert
    Fragment GrabMirror.frag
Fallback ""
