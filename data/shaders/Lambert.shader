# Diffuse (Lambert) lighting of a flat colour.  The base pass adds the main
# directional light, the ambient spherical harmonics and up to four vertex
# lights; each further light adds its own pass, a point or spot light
# falling off with the light attenuation curve, a directional one (with
# its cookie, or its shadows) undimmed by distance.  Fog (linear, exponential or
# exponential squared) fades the base colour to the fog colour and the
# additive light to nothing.  A lightmapped object
# takes its indirect light from its lightmap instead of the ambient, a
# realtime-lightmapped one from its realtime GI atlas; a
# probe-lit one reads the probes' blend through the same SH values.  The
# shadow caster pass writes the depth shadow maps are drawn with; the
# deferred pass writes the surface into the G-buffer; the light pre-pass's
# base pass writes its normal and its final pass takes the light buffer's
# light in place of the main light's; the motion-vector pass writes the
# object's own motion; the meta pass gives realtime GI its albedo.  The main
# light's shadows come from its map, or from the screen-space mask its
# cascades were collected into; probe-lit objects keep their hard shadows
# through the variants that name both.
Shader "Lit/Lambert"
Property _Color "Main Color" Color 1 1 1 1
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE FORWARDBASE
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Keywords FOG_LINEAR
    Keywords FOG_EXP
    Keywords FOG_EXP2
    Keywords VERTEXLIGHT_ON
    Keywords VERTEXLIGHT_ON FOG_LINEAR
    Keywords VERTEXLIGHT_ON FOG_EXP
    Keywords VERTEXLIGHT_ON FOG_EXP2
    Keywords LIGHTMAP_ON
    Keywords LIGHTMAP_ON FOG_LINEAR
    Keywords LIGHTMAP_ON FOG_EXP
    Keywords LIGHTMAP_ON FOG_EXP2
    Keywords DYNAMICLIGHTMAP_ON
    Keywords DYNAMICLIGHTMAP_ON FOG_LINEAR
    Keywords DYNAMICLIGHTMAP_ON FOG_EXP
    Keywords DYNAMICLIGHTMAP_ON FOG_EXP2
    Keywords LIGHTPROBE_SH
    Keywords LIGHTPROBE_SH FOG_LINEAR
    Keywords LIGHTPROBE_SH FOG_EXP
    Keywords LIGHTPROBE_SH FOG_EXP2
    Keywords SHADOWS_DEPTH
    Keywords SHADOWS_DEPTH FOG_LINEAR
    Keywords SHADOWS_DEPTH FOG_EXP
    Keywords SHADOWS_DEPTH FOG_EXP2
    Keywords SHADOWS_DEPTH VERTEXLIGHT_ON
    Keywords SHADOWS_DEPTH VERTEXLIGHT_ON FOG_LINEAR
    Keywords SHADOWS_DEPTH VERTEXLIGHT_ON FOG_EXP
    Keywords SHADOWS_DEPTH VERTEXLIGHT_ON FOG_EXP2
    Keywords SHADOWS_DEPTH SHADOWS_SOFT
    Keywords SHADOWS_DEPTH SHADOWS_SOFT FOG_LINEAR
    Keywords SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP
    Keywords SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP2
    Keywords SHADOWS_DEPTH SHADOWS_SOFT VERTEXLIGHT_ON
    Keywords SHADOWS_DEPTH SHADOWS_SOFT VERTEXLIGHT_ON FOG_LINEAR
    Keywords SHADOWS_DEPTH SHADOWS_SOFT VERTEXLIGHT_ON FOG_EXP
    Keywords SHADOWS_DEPTH SHADOWS_SOFT VERTEXLIGHT_ON FOG_EXP2
    Keywords SHADOWS_SCREEN
    Keywords SHADOWS_SCREEN FOG_LINEAR
    Keywords SHADOWS_SCREEN FOG_EXP
    Keywords SHADOWS_SCREEN FOG_EXP2
    Keywords SHADOWS_SCREEN VERTEXLIGHT_ON
    Keywords SHADOWS_SCREEN VERTEXLIGHT_ON FOG_LINEAR
    Keywords SHADOWS_SCREEN VERTEXLIGHT_ON FOG_EXP
    Keywords SHADOWS_SCREEN VERTEXLIGHT_ON FOG_EXP2
    Keywords SHADOWS_SCREEN SHADOWS_SOFT
    Keywords SHADOWS_SCREEN SHADOWS_SOFT FOG_LINEAR
    Keywords SHADOWS_SCREEN SHADOWS_SOFT FOG_EXP
    Keywords SHADOWS_SCREEN SHADOWS_SOFT FOG_EXP2
    Keywords SHADOWS_SCREEN SHADOWS_SOFT VERTEXLIGHT_ON
    Keywords SHADOWS_SCREEN SHADOWS_SOFT VERTEXLIGHT_ON FOG_LINEAR
    Keywords SHADOWS_SCREEN SHADOWS_SOFT VERTEXLIGHT_ON FOG_EXP
    Keywords SHADOWS_SCREEN SHADOWS_SOFT VERTEXLIGHT_ON FOG_EXP2
    Keywords SHADOWS_DEPTH LIGHTPROBE_SH
    Keywords SHADOWS_DEPTH LIGHTPROBE_SH FOG_LINEAR
    Keywords SHADOWS_DEPTH LIGHTPROBE_SH FOG_EXP
    Keywords SHADOWS_DEPTH LIGHTPROBE_SH FOG_EXP2
    Keywords SHADOWS_SCREEN LIGHTPROBE_SH
    Keywords SHADOWS_SCREEN LIGHTPROBE_SH FOG_LINEAR
    Keywords SHADOWS_SCREEN LIGHTPROBE_SH FOG_EXP
    Keywords SHADOWS_SCREEN LIGHTPROBE_SH FOG_EXP2
    Vertex Lambert.vert
    Fragment Lambert.frag
  Pass
    Tag LIGHTMODE FORWARDADD
    State srcBlend 1
    State destBlend 1
    State srcBlendAlpha 0
    State destBlendAlpha 1
    State zTest 4
    State zWrite 0
    State culling 2
    Keywords POINT
    Keywords POINT FOG_LINEAR
    Keywords POINT FOG_EXP
    Keywords POINT FOG_EXP2
    Keywords SPOT
    Keywords SPOT FOG_LINEAR
    Keywords SPOT FOG_EXP
    Keywords SPOT FOG_EXP2
    Keywords POINT SHADOWS_CUBE
    Keywords POINT SHADOWS_CUBE FOG_LINEAR
    Keywords POINT SHADOWS_CUBE FOG_EXP
    Keywords POINT SHADOWS_CUBE FOG_EXP2
    Keywords POINT SHADOWS_CUBE SHADOWS_SOFT
    Keywords POINT SHADOWS_CUBE SHADOWS_SOFT FOG_LINEAR
    Keywords POINT SHADOWS_CUBE SHADOWS_SOFT FOG_EXP
    Keywords POINT SHADOWS_CUBE SHADOWS_SOFT FOG_EXP2
    Keywords SPOT SHADOWS_DEPTH
    Keywords SPOT SHADOWS_DEPTH FOG_LINEAR
    Keywords SPOT SHADOWS_DEPTH FOG_EXP
    Keywords SPOT SHADOWS_DEPTH FOG_EXP2
    Keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT
    Keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT FOG_LINEAR
    Keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP
    Keywords SPOT SHADOWS_DEPTH SHADOWS_SOFT FOG_EXP2
    Keywords DIRECTIONAL
    Keywords DIRECTIONAL FOG_LINEAR
    Keywords DIRECTIONAL FOG_EXP
    Keywords DIRECTIONAL FOG_EXP2
    Keywords DIRECTIONAL_COOKIE
    Keywords DIRECTIONAL_COOKIE FOG_LINEAR
    Keywords DIRECTIONAL_COOKIE FOG_EXP
    Keywords DIRECTIONAL_COOKIE FOG_EXP2
    Keywords DIRECTIONAL SHADOWS_SCREEN
    Keywords DIRECTIONAL SHADOWS_SCREEN FOG_LINEAR
    Keywords DIRECTIONAL SHADOWS_SCREEN FOG_EXP
    Keywords DIRECTIONAL SHADOWS_SCREEN FOG_EXP2
    Keywords DIRECTIONAL SHADOWS_DEPTH
    Keywords DIRECTIONAL SHADOWS_DEPTH FOG_LINEAR
    Keywords DIRECTIONAL SHADOWS_DEPTH FOG_EXP
    Keywords DIRECTIONAL SHADOWS_DEPTH FOG_EXP2
    Vertex Lambert.vert
    Fragment Lambert-Add.frag
  Pass
    Tag LIGHTMODE DEFERRED
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Keywords LIGHTMAP_ON
    Keywords LIGHTPROBE_SH
    Vertex Lambert.vert
    Fragment Lambert-Deferred.frag
  Pass
    Tag LIGHTMODE PREPASSBASE
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Vertex Lambert.vert
    Fragment Lambert-PrePassBase.frag
  Pass
    Tag LIGHTMODE PREPASSFINAL
    State zTest 4
    State zWrite 0
    State culling 2
    Keywords
    Keywords FOG_LINEAR
    Keywords FOG_EXP
    Keywords FOG_EXP2
    Keywords LIGHTMAP_ON
    Keywords LIGHTMAP_ON FOG_LINEAR
    Keywords LIGHTMAP_ON FOG_EXP
    Keywords LIGHTMAP_ON FOG_EXP2
    Keywords LIGHTPROBE_SH
    Keywords LIGHTPROBE_SH FOG_LINEAR
    Keywords LIGHTPROBE_SH FOG_EXP
    Keywords LIGHTPROBE_SH FOG_EXP2
    Vertex Lambert.vert
    Fragment Lambert-PrePassFinal.frag
  Pass
    Tag LIGHTMODE MOTIONVECTORS
    State zTest 4
    State zWrite 0
    State culling 2
    Vertex Internal-MotionVectorsObject.vert
    Fragment Internal-MotionVectorsObject.frag
  Pass
    Tag LIGHTMODE SHADOWCASTER
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Keywords SHADOWS_DEPTH
    Keywords SHADOWS_CUBE
    Vertex ShadowCaster.vert
    Fragment ShadowCaster.frag
  Pass
    Tag LIGHTMODE META
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords
    Vertex Meta.vert
    Fragment MetaLambert.frag
Fallback ""
