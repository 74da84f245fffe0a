#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) in vec3 vs_RAY;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraReflectionsTexture;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    float _LightBufferHDR;
};
// The light buffer holds 2^-light without HDR: the reflection multiplies
// in as 2^-reflection; with HDR it is added.
void main()
{
    vec3 r = texture(_CameraReflectionsTexture, vs_TEXCOORD0).rgb;
    SV_Target0 = _LightBufferHDR > 0.5 ? vec4(r, 0.0) : vec4(exp2(-r), 1.0);
}
