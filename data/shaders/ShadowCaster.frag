#version 450
#ifdef SHADOWS_CUBE
layout(location = 0) in vec3 vs_WORLDPOS;
layout(std140, binding = 4) uniform ZeruzShadowCasterCube
{
    vec4 _LightPositionRange;
};
#endif
layout(location = 0) out vec4 SV_Target0;
void main()
{
#ifdef SHADOWS_CUBE
    // Point lights keep the distance to the light over its range.
    SV_Target0 = vec4(length(vs_WORLDPOS - _LightPositionRange.xyz) * _LightPositionRange.w);
#else
    // Only the depth counts; colour targets of colour-encoded maps get 0.
    SV_Target0 = vec4(0.0);
#endif
}
