#version 450
layout(location = 0) in float vs_FOG;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
};
layout(std140, binding = 3) uniform ZeruzPerFrame
{
    vec4 zeruz_FogColor;
};
void main()
{
    SV_Target0 = vec4(mix(zeruz_FogColor.rgb, _Color.rgb, vs_FOG), _Color.a);
}
