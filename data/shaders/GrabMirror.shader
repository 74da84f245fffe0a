# The grab-pass fixture: a mesh red where its object x is below 0 and blue
# elsewhere, a grab of it, then the mesh again showing the grab mirrored
# left to right on the screen, with green 0.5.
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
