# The camera's depth-normals texture, drawn as a replacement shader chosen
# by the objects' "RenderType" tag: the view-space normal in red and green
# (stereographic, scaled by 1 / 1.7777) and the distance over the far plane
# in blue and green-blue as two 8-bit halves.  Objects of other render types
# are not drawn and leave the clear value (a normal facing the camera at
# the far plane).
Shader "Hidden/Internal-DepthNormalsTexture"
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 1
    State culling 2
    Vertex Internal-DepthNormalsTexture.vert
    Fragment Internal-DepthNormalsTexture.frag
Fallback ""
