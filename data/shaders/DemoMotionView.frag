#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraMotionVectorsTexture;
void main()
{
    vec2 motion = texture(_CameraMotionVectorsTexture, vs_TEXCOORD0).rg;
    SV_Target0 = vec4(clamp(0.5 + 16.0 * motion, 0.0, 1.0), 0.5, 1.0);
}
