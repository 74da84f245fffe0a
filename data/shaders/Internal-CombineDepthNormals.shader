# The deferred paths' depth-normals texture, combined from their buffers:
# each pixel's world normal (the G-buffer's target 2, or the light
# pre-pass's normals, both published as the camera's normals) turned into
# the view and encoded as the depth-normals shader encodes it
# (stereographic, scaled by 1 / 1.7777, in red and green), and its distance
# over the far plane from the camera depth texture through the device
# projection's depth terms (_CombineDepthParams: z row's z and w, far,
# orthographic) as two 8-bit halves.  Pixels without geometry keep the
# clear value.
Shader "Hidden/Internal-CombineDepthNormals"
Property _MainTex_ST "Scale and offset" Vector 1 1 0 0
Property _CombineDepthParams "Depth terms" Vector 0 0 1 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex BlitCopy.vert
    Fragment Internal-CombineDepthNormals.frag
Fallback ""
