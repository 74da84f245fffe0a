#version 450
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _Glow;
    float _Textured;
};
void main()
{
    vec3 c = mix(_Color.rgb, _Glow.rgb, clamp(_Glow.a, 0.0, 1.0));
    SV_Target0 = vec4(mix(c, vec3(1.0), clamp(_Textured, 0.0, 1.0)), 1.0);
}
