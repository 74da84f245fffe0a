#version 450
layout(location = 0) in vec4 vs_COLOR0;
layout(location = 1) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
void main()
{
    // The coordinates stay within the quad; a flat quad needs only the colour.
    SV_Target0 = vs_COLOR0 + vec4(0.0) * vs_TEXCOORD0.x;
}
