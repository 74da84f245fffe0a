#version 450
// The game view: the camera's image, read shifted by the sum of the three
// displacements (in pixels) while they are on, then the overlay texture
// stretched over the whole view and blended over it by its alpha.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    vec4 _MainTex_TexelSize;
    vec4 _DisplaceA;
    vec4 _DisplaceB;
    vec4 _DisplaceC;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _OverlayTex;
void main()
{
    vec2 uv = vs_TEXCOORD0;
#ifdef GAMEVIEW_DISPLACE_ON
    uv += (_DisplaceA.xy + _DisplaceB.xy + _DisplaceC.xy) * _MainTex_TexelSize.xy;
#endif
    vec3 c = texture(_MainTex, uv).rgb;
#ifdef GAMEVIEW_OVERLAY_ON
    vec4 o = texture(_OverlayTex, vs_TEXCOORD0);
    c = mix(c, o.rgb, o.a);
#endif
    SV_Target0 = vec4(c, 1.0);
}
