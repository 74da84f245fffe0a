# Diffuse (Lambert) lighting of a flat colour with an emission colour added,
# lit by the main directional light and the ambient or the realtime GI atlas;
# its meta pass gives GI its albedo and its emission.
Shader "Lit/LambertEmissive"
Property _Color "Main Color" Color 1 1 1 1
Property _EmissionColor "Emission" Color 0 0 0 1
SubShader
  Tag RenderType Opaque
  Pass
    Tag LIGHTMODE FORWARDBASE
    State zTest 4
    State zWrite 1
    State culling 2
    Keywords
    Keywords DYNAMICLIGHTMAP_ON
    Keywords LIGHTPROBE_SH
    Vertex Lambert.vert
    Fragment LambertEmissive.frag
  Pass
    Tag LIGHTMODE META
    State zTest 8
    State zWrite 0
    State culling 0
    Keywords
    Vertex Meta.vert
    Fragment MetaEmissive.frag
Fallback ""
