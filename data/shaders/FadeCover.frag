#version 450
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    float _Fade;
};
void main()
{
    SV_Target0 = vec4(_Color.rgb, _Color.a * clamp(_Fade, 0.0, 1.0));
}
