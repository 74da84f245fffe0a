#version 450
// A 3 x 3 box of taps reaching _Radius texels (_Texel apart) either way on
// the face plane around the direction, from mip _Level of the source: the
// reach of a wide kernel for nine fetches.
layout(location = 0) in vec3 vs_DIRECTION;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    float _Texel;
    float _Level;
    float _Scale;
    float _Radius;
};
layout(binding = 0) uniform samplerCube _MainTex;
void main()
{
    vec3 n = normalize(vs_DIRECTION);
    vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    vec3 t = normalize(cross(up, n));
    vec3 b = cross(n, t);
    float reach = _Texel * _Scale * _Radius * 0.5;
    vec4 sum = vec4(0.0);
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            sum += textureLod(_MainTex, n + (float(i) * t + float(j) * b) * reach, _Level);
    SV_Target0 = sum / 9.0;
}
