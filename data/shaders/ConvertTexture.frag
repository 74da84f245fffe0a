#version 450
// One face of a cube map ("_faceIndex", +X -X +Y -Y +Z -Z) drawn texel for
// texel into the same face of the target: the quad's coordinates are turned
// into the direction of that face's texel.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    float _faceIndex;
};
layout(binding = 0) uniform samplerCube _MainTex;
void main()
{
    float sc = vs_TEXCOORD0.x * 2.0 - 1.0;
    float tc = vs_TEXCOORD0.y * 2.0 - 1.0;
    int face = int(_faceIndex + 0.5);
    vec3 direction;
    if (face == 0)
        direction = vec3(1.0, -tc, -sc);
    else if (face == 1)
        direction = vec3(-1.0, -tc, sc);
    else if (face == 2)
        direction = vec3(sc, 1.0, tc);
    else if (face == 3)
        direction = vec3(sc, -1.0, -tc);
    else if (face == 4)
        direction = vec3(sc, -tc, 1.0);
    else
        direction = vec3(-sc, -tc, -1.0);
    SV_Target0 = texture(_MainTex, direction);
}
