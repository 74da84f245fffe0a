# The world position of every opaque pixel of a stereo cube face, for the
# omni-directional stereo view: drawn as a replacement shader chosen by the
# objects' "RenderType" tag into a float texture; objects of other render
# types are not drawn and leave the clear value (0, 0, 0, 1).
Shader "Hidden/Internal-ODSWorldTexture"
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 1
    State culling 2
    Vertex Internal-ODSWorldTexture.vert
    Fragment Internal-ODSWorldTexture.frag
Fallback ""
