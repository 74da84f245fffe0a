#version 450
// A box of (2 _Radius + 1)^2 taps around the direction, _Texel apart on the
// face plane, from mip _Level of the source.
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
    int r = int(_Radius);
    vec4 sum = vec4(0.0);
    float count = 0.0;
    for (int i = -r; i <= r; ++i)
        for (int j = -r; j <= r; ++j)
        {
            vec3 d = n + (float(i) * t + float(j) * b) * (_Texel * _Scale);
            sum += textureLod(_MainTex, d, _Level);
            count += 1.0;
        }
    SV_Target0 = sum / count;
}
