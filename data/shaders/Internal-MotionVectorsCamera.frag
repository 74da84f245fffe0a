#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) flat in vec4 vs_INVERSE0;
layout(location = 2) flat in vec4 vs_INVERSE1;
layout(location = 3) flat in vec4 vs_INVERSE2;
layout(location = 4) flat in vec4 vs_INVERSE3;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(std140, binding = 2) uniform ZeruzMotionCamera
{
    mat4 _NonJitteredVP;
    mat4 _PreviousVP;
};
void main()
{
    // The pixel's clip position from its window depth, back to the world
    // and through last frame's view-projection.
    float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;
    vec4 clip = vec4(vs_TEXCOORD0 * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 world = mat4(vs_INVERSE0, vs_INVERSE1, vs_INVERSE2, vs_INVERSE3) * clip;
    world /= world.w;
    vec4 previous = _PreviousVP * world;
    SV_Target0 = vec4((clip.xy - previous.xy / previous.w) * 0.5, 0.0, 1.0);
    gl_FragDepth = depth;
}
