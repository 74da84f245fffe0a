#version 450
// What a flat-coloured surface gives GI: its albedo (boosted, kept below
// the solver's maximum) or no emission.
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
};
layout(std140, binding = 4) uniform ZeruzMetaFragment
{
    vec4 zeruz_MetaFragmentControl;
    vec4 zeruz_OneOverOutputBoost;
    vec4 zeruz_MaxOutputValue;
};
void main()
{
    vec3 albedo = clamp(pow(max(_Color.rgb, vec3(0.0)), vec3(zeruz_OneOverOutputBoost.x)), vec3(0.0), vec3(zeruz_MaxOutputValue.x));
    SV_Target0 = zeruz_MetaFragmentControl.x > 0.0 ? vec4(albedo, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
