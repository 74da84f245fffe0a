#version 450
// What an emissive flat-coloured surface gives GI: its albedo as the
// Lambert surface's, or its emission in linear light (converted from the
// gamma colour space when the project draws in it).
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _EmissionColor;
};
layout(std140, binding = 4) uniform ZeruzMetaFragment
{
    vec4 zeruz_MetaFragmentControl;
    vec4 zeruz_OneOverOutputBoost;
    vec4 zeruz_MaxOutputValue;
    vec4 zeruz_UseLinearSpace;
};
float ToLinear(float c)
{
    if (c <= 0.04045)
        return c / 12.92;
    if (c < 1.0)
        return pow((c + 0.055) / 1.055, 2.4);
    return pow(c, 2.2);
}
void main()
{
    vec3 albedo = clamp(pow(max(_Color.rgb, vec3(0.0)), vec3(zeruz_OneOverOutputBoost.x)), vec3(0.0), vec3(zeruz_MaxOutputValue.x));
    vec3 e = max(_EmissionColor.rgb, vec3(0.0));
    if (zeruz_UseLinearSpace.x == 0.0)
        e = vec3(ToLinear(e.r), ToLinear(e.g), ToLinear(e.b));
    SV_Target0 = zeruz_MetaFragmentControl.x > 0.0 ? vec4(albedo, 1.0) : vec4(e, 1.0);
}
