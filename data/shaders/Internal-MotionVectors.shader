# Motion vectors: each pixel's motion in texture units, this frame's
# position minus last frame's, each as clip (x, y) / w * 0.5.  Pass 0 draws
# an object: its vertices through this frame's view-projection and world
# matrix against last frame's (_PreviousVP, _PreviousM, and with
# "_HasLastPositionData" the vertex's last position in TEXCOORD4); "_ForceNoMotion"
# writes none.  Passes 1 and 2 give the camera's own motion over the whole
# view: over a quad on the unit square, each pixel's clip position from its
# window depth in the camera depth texture goes back into the world through
# this frame's view-projection (_NonJitteredVP, inverted per corner) and is
# seen through last frame's (_PreviousVP).  Pass 2 also writes that depth,
# for a motion texture with a depth buffer of its own; pass 1 leaves the camera target's depth as it is.
Shader "Hidden/Internal-MotionVectors"
SubShader
  Pass
    Tag LIGHTMODE MOTIONVECTORS
    State zTest 4
    State zWrite 0
    State culling 2
    Vertex Internal-MotionVectorsObject.vert
    Fragment Internal-MotionVectorsObject.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-MotionVectorsCamera.vert
    Fragment Internal-MotionVectorsCamera.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 1
    State culling 0
    Vertex Internal-MotionVectorsCamera.vert
    Fragment Internal-MotionVectorsCamera.frag
Fallback ""
