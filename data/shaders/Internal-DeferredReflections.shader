# Deferred reflections.  Pass 0 draws one reflection cube into the
# reflections target over the pixels of a probe's box (or everywhere for the
# default reflection): each pixel finds its surface from the depth along its
# ray, reflects the view about the G-buffer normal, samples the cube (box
# projected when the probe asks, blurrier mips for rougher surfaces) and
# scales it by the G-buffer specular colour; alpha is the pixel's weight,
# fading from 1 inside the box to 0 at the blend distance beyond it, which
# the blend codes the loop gives use to lay probes over each other.  Pass 1
# adds the reflections to the light buffer: 2^-reflection multiplied in
# without HDR, added with HDR.
Shader "Hidden/Internal-DeferredReflections"
Property _LightDepthParams "Depth terms" Vector 0 0 1 0
Property _LightCameraVP0 "Camera view-projection row 0" Vector 1 0 0 0
Property _LightCameraVP1 "Camera view-projection row 1" Vector 0 1 0 0
Property _LightCameraVP2 "Camera view-projection row 2" Vector 0 0 1 0
Property _LightCameraVP3 "Camera view-projection row 3" Vector 0 0 0 1
Property _LightRay0 "Corner ray" Vector 0 0 1 0
Property _LightRayU "Ray across" Vector 0 0 0 0
Property _LightRayV "Ray up" Vector 0 0 0 0
Property _SrcBlend "Source blend" Float 1
Property _DstBlend "Destination blend" Float 0
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend [_SrcBlend]
    State destBlend [_DstBlend]
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords
    Vertex Internal-DeferredLight.vert
    Fragment Internal-DeferredReflections.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State srcBlend [_SrcBlend]
    State destBlend [_DstBlend]
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex Internal-ScreenSpaceShadows.vert
    Fragment Internal-DeferredReflectionsApply.frag
Fallback ""
