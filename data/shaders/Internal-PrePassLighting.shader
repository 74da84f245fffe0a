# The light pre-pass: each light adds its share into the light buffer,
# drawn as a quad over the unit square or as its volume mesh, from the
# camera depth and the normals target; the objects' final pass multiplies
# their colour in.  Pass 0 (LDR) keeps 2^-light, each light multiplying the
# buffer that starts white; pass 1 (HDR) adds the light to a black one.
Shader "Hidden/Internal-PrePassLighting"
Property _LightDepthParams "Depth terms" Vector 0 0 1 0
Property _LightCameraVP0 "Camera view-projection row 0" Vector 1 0 0 0
Property _LightCameraVP1 "Camera view-projection row 1" Vector 0 1 0 0
Property _LightCameraVP2 "Camera view-projection row 2" Vector 0 0 1 0
Property _LightCameraVP3 "Camera view-projection row 3" Vector 0 0 0 1
Property _LightRay0 "Corner ray" Vector 0 0 1 0
Property _LightRayU "Ray across" Vector 0 0 0 0
Property _LightRayV "Ray up" Vector 0 0 0 0
Property _LightPrePass "Light alone" Float 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 2
    State destBlend 0
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords DIRECTIONAL
    Keywords POINT
    Keywords SPOT
    Keywords DIRECTIONAL SHADOWS_SCREEN
    Keywords DIRECTIONAL SHADOWS_SCREEN SHADOWS_SOFT
    Keywords POINT SHADOWS_CUBE
    Keywords POINT SHADOWS_CUBE SHADOWS_SOFT
    Keywords SPOT SHADOWS_DEPTH
    Keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT
    Vertex Internal-DeferredLight.vert
    Fragment Internal-DeferredShading.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend 1
    State destBlend 1
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords DIRECTIONAL
    Keywords POINT
    Keywords SPOT
    Keywords DIRECTIONAL SHADOWS_SCREEN
    Keywords DIRECTIONAL SHADOWS_SCREEN SHADOWS_SOFT
    Keywords POINT SHADOWS_CUBE
    Keywords POINT SHADOWS_CUBE SHADOWS_SOFT
    Keywords SPOT SHADOWS_DEPTH
    Keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT
    Vertex Internal-DeferredLight.vert
    Fragment Internal-DeferredShading.frag
Fallback ""
