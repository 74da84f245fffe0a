# Collects a directional light's cascaded shadow map into a screen-sized
# mask.  A quad over the unit square carries, per corner, its texture
# coordinate in the camera depth texture and its ray to the far plane in
# camera space; each pixel's position is the ray scaled by the pixel's
# distance (the far-plane point moved to that distance for orthographic
# cameras), found from its depth through the device projection's depth terms
# (_ShadowDepthParams), and looked up in the cascade holding it.  The mask holds how much
# of the light reaches the pixel, faded out towards the shadow distance.
# Pass 0 compares one sample, the soft pass the mean of four.  The last two
# passes serve projections set by hand, whose depth may vary across the view
# as well: they find the distance along the pixel's ray through the device
# projection's depth and w rows (_ShadowProjectionZ, _ShadowProjectionW).
Shader "Hidden/Internal-ScreenSpaceShadows"
Property _ShadowDepthParams "Depth terms" Vector 0 0 1 0
Property _ShadowProjectionZ "Projection depth row" Vector 0 0 1 0
Property _ShadowProjectionW "Projection w row" Vector 0 0 0 1
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords
    Keywords SHADOWS_SINGLE_CASCADE
    Vertex Internal-ScreenSpaceShadows.vert
    Fragment Internal-ScreenSpaceShadows.frag
  Pass
    Tag LIGHTMODE ALWAYS
    Tag ShadowmapFilter PCF_SOFT
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords SHADOWS_SOFT
    Keywords SHADOWS_SOFT SHADOWS_SINGLE_CASCADE
    Vertex Internal-ScreenSpaceShadows.vert
    Fragment Internal-ScreenSpaceShadows.frag
  Pass
    Tag LIGHTMODE ALWAYS
    Tag ShadowmapFilter HardShadow_FORCE_INV_PROJECTION_IN_PS
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords ZERUZ_SHADOW_PROJECTION_ROWS
    Keywords ZERUZ_SHADOW_PROJECTION_ROWS SHADOWS_SINGLE_CASCADE
    Vertex Internal-ScreenSpaceShadows.vert
    Fragment Internal-ScreenSpaceShadows.frag
  Pass
    Tag LIGHTMODE ALWAYS
    Tag ShadowmapFilter PCF_SOFT_FORCE_INV_PROJECTION_IN_PS
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords ZERUZ_SHADOW_PROJECTION_ROWS SHADOWS_SOFT
    Keywords ZERUZ_SHADOW_PROJECTION_ROWS SHADOWS_SOFT SHADOWS_SINGLE_CASCADE
    Vertex Internal-ScreenSpaceShadows.vert
    Fragment Internal-ScreenSpaceShadows.frag
Fallback ""
