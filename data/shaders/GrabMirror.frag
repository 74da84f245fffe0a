#version 450
layout(location = 0) in float vs_OBJECTX;
layout(location = 1) in vec4 vs_CLIP;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _GrabTexture;
void main()
{
    // The grab at the horizontally mirrored point of the screen.
    vec2 screen = vs_CLIP.xy / vs_CLIP.w * 0.5 + 0.5;
    vec4 grabbed = texture(_GrabTexture, vec2(1.0 - screen.x, screen.y));
    SV_Target0 = vec4(grabbed.r, 0.5, grabbed.b, 1.0);
}
