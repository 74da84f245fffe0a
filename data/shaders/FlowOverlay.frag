#version 450
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    float _Fade;
};
void main()
{
    // The fade amount is the overlay's cover: the flow writes a ramp's
    // alpha into it, and a level fade's colour keeps its own alpha apart.
    SV_Target0 = vec4(_Color.rgb, clamp(_Fade, 0.0, 1.0));
}
