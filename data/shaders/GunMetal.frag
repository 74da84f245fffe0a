#version 450
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _Glow;
};
void main()
{
    SV_Target0 = vec4(mix(_Color.rgb, _Glow.rgb, clamp(_Glow.a, 0.0, 1.0)), _Color.a);
}
