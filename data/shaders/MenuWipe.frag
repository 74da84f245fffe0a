#version 450
// Each mask covers a rectangle of the screen: centred on its position
// (fractions of the screen from the lower left corner), its size in
// screen fractions, turned by its angle in degrees; inside it the mask
// texture's alpha, outside nothing.  The ramp, read at the masks' larger
// cover, shapes the edge.  With reverse set the picture shows where the
// masks cover and lets what lies behind the quad (the carousel's pages)
// through elsewhere; without it the other way round.  Only while the
// progress runs between its ends do the masks apply: at rest the whole
// picture shows.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) in vec2 vs_TEXCOORD1;
layout(location = 2) in vec2 vs_TEXCOORD2;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    float _WipeProgress;
    float _WipeReverse;
    float _WipeAPosX;
    float _WipeAPosY;
    float _WipeASizeX;
    float _WipeASizeY;
    float _WipeAAngle;
    float _WipeBPosX;
    float _WipeBPosY;
    float _WipeBSizeX;
    float _WipeBSizeY;
    float _WipeBAngle;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _WipeMaskA;
layout(binding = 2) uniform sampler2D _WipeMaskB;
layout(binding = 3) uniform sampler2D _WipeRamp;

// The mask's alpha at a point of its rectangle (from the vertex stage),
// nothing outside it.
float Cover(sampler2D mask, vec2 local)
{
    if (local.x < 0.0 || local.y < 0.0 || local.x > 1.0 || local.y > 1.0)
        return 0.0;
    return texture(mask, local).a;
}

void main()
{
    vec4 picture = texture(_MainTex, vs_TEXCOORD0);
#ifdef MENU_WIPE_RUNNING
    // The front end enables the variant only while the progress runs
    // between its ends; at rest the masks are not read at all and the whole
    // picture shows.
    float running = step(0.0001, _WipeProgress) * step(_WipeProgress, 0.9999);
    float cover = max(Cover(_WipeMaskA, vs_TEXCOORD1), Cover(_WipeMaskB, vs_TEXCOORD2));
    cover *= texture(_WipeRamp, vec2(cover, 0.5)).a;
    float shown = _WipeReverse > 0.5 ? cover : 1.0 - cover;
    SV_Target0 = vec4(picture.rgb, mix(1.0, shown, running));
#else
    SV_Target0 = vec4(picture.rgb, 1.0);
#endif
}
