#version 450
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
};
void main()
{
    SV_Target0 = _Color;
}
