#version 450
layout(location = 0) in vec3 vs_DIRECTION;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    float _Level;
};
layout(binding = 0) uniform samplerCube _MainTex;
void main()
{
    SV_Target0 = textureLod(_MainTex, vs_DIRECTION, _Level);
}
