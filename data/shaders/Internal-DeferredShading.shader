# Deferred shading.  Pass 0 adds one light to the light buffer, drawn as a
# quad over the unit square or as the light's volume mesh; each pixel finds
# its G-buffer coordinate from its clip position and its ray to the far
# plane in camera space across the quad's corners; its position comes from
# the G-buffer depth along its ray, its surface from the albedo and normal targets, and the light from the
# same values and falloff the forward additive pass reads, shadowed by the
# main light's screen-space mask or a local light's own map.  Without HDR the
# light buffer holds 2^-light and each light multiplies it (blend DstColor,
# Zero); with HDR the light is added.  Pass 1 decodes the light buffer into
# the camera target.
Shader "Hidden/Internal-DeferredShading"
Property _LightDepthParams "Depth terms" Vector 0 0 1 0
Property _LightCameraVP0 "Camera view-projection row 0" Vector 1 0 0 0
Property _LightCameraVP1 "Camera view-projection row 1" Vector 0 1 0 0
Property _LightCameraVP2 "Camera view-projection row 2" Vector 0 0 1 0
Property _LightCameraVP3 "Camera view-projection row 3" Vector 0 0 0 1
Property _LightRay0 "Corner ray" Vector 0 0 1 0
Property _LightRayU "Ray across" Vector 0 0 0 0
Property _LightRayV "Ray up" Vector 0 0 0 0
Property _SrcBlend "Source blend" Float 1
Property _DstBlend "Destination blend" Float 1
Property _LightPrePass "Light alone" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend [_SrcBlend]
    State destBlend [_DstBlend]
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
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-ScreenSpaceShadows.vert
    Fragment Internal-DeferredFinal.frag
Fallback ""
