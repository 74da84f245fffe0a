#version 450
// The global mask colour, whatever the object's own material says.
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MaskColor;
};
void main()
{
    SV_Target0 = _MaskColor;
}
