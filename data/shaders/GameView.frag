#version 450
// The game view: the camera's image, read shifted by the sum of the three
// displacements (in pixels) while they are on and by the session's screen
// waves, then the overlay texture stretched over the whole view and
// blended over it by its alpha.
//
// A wave entry A = (centre x, centre y x aspect, ring radius, strength),
// B = (strength scale, 1 / ring half-width, 1, 1), in view units across
// (y scaled by the aspect, so rings are round): a pixel at distance r from
// the centre reads the image pushed outward along its direction by
// strength x scale x max(0, 1 - |r - radius| x B.y).  Entries past the
// last drawn wave are zero and shift nothing.  The rings cost every pixel
// four square roots and divisions, so only the GAMEVIEW_WAVES_ON variant
// reads them: the session turns that global keyword on while it draws a
// wave and off when none is left.
//
// Last, the whole view fades toward _TintColor (the game-view effects'
// global, unless a level set the material's own) by _Fade (0 leaves the
// picture as it is, 1 shows only the colour), so a level can wash the
// screen over for a moment, as a kill's flash does.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    vec4 _MainTex_TexelSize;
    vec4 _DisplaceA;
    vec4 _DisplaceB;
    vec4 _DisplaceC;
    vec4 _ScreenWaveParamsA[4];
    vec4 _ScreenWaveParamsB[4];
    float _ScreenWaveAspect;
    float _Fade;
    vec4 _TintColor;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _OverlayTex;
void main()
{
    vec2 uv = vs_TEXCOORD0;
#ifdef GAMEVIEW_DISPLACE_ON
    uv += (_DisplaceA.xy + _DisplaceB.xy + _DisplaceC.xy) * _MainTex_TexelSize.xy;
#endif
#ifdef GAMEVIEW_WAVES_ON
    vec2 p = vec2(vs_TEXCOORD0.x, vs_TEXCOORD0.y * _ScreenWaveAspect);
    vec2 shift = vec2(0.0);
    for (int i = 0; i < 4; ++i)
    {
        vec4 a = _ScreenWaveParamsA[i];
        vec4 b = _ScreenWaveParamsB[i];
        vec2 d = p - a.xy;
        float r = length(d);
        float ring = max(0.0, 1.0 - abs(r - a.z) * b.y);
        shift += d / max(r, 1e-5) * (a.w * b.x * ring);
    }
    uv += vec2(shift.x, shift.y / max(_ScreenWaveAspect, 1e-5));
#endif
    vec3 c = texture(_MainTex, uv).rgb;
#ifdef GAMEVIEW_OVERLAY_ON
    vec4 o = texture(_OverlayTex, vs_TEXCOORD0);
    c = mix(c, o.rgb, o.a);
#endif
    c = mix(c, _TintColor.rgb, clamp(_Fade, 0.0, 1.0));
    SV_Target0 = vec4(c, 1.0);
}
