#version 450
layout(location = 0) in vec3 vs_DIRECTION;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    float _value;
    float _Level;
};
layout(binding = 0) uniform samplerCube _TexA;
layout(binding = 1) uniform samplerCube _TexB;
void main()
{
    SV_Target0 = mix(textureLod(_TexA, vs_DIRECTION, _Level), textureLod(_TexB, vs_DIRECTION, _Level), _value);
}
