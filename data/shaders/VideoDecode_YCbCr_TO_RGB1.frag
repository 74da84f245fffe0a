#version 450
// Planar Y, Cb and Cr (one channel each, chroma at half size) to opaque RGB.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
layout(binding = 1) uniform sampler2D _SecondTex;
layout(binding = 2) uniform sampler2D _ThirdTex;
// The software conversion's 6-bit fixed-point YCbCr to RGB on 0..255
// sample values: the floor of the quotient is the arithmetic shift, so the
// result matches the CPU conversion.
vec3 VideoYCbCrToRGB(float y, float cb, float cr)
{
    float Y = floor(y * 255.0 + 0.5), U = floor(cb * 255.0 + 0.5), V = floor(cr * 255.0 + 0.5);
    vec3 rgb = vec3(floor((74.0 * Y + 102.0 * V - 14240.0) / 64.0), floor((74.0 * Y - 25.0 * U - 52.0 * V + 8672.0) / 64.0),
                    floor((74.0 * Y + 127.0 * U - 17440.0) / 64.0));
    return clamp(rgb, 0.0, 255.0) / 255.0;
}
void main()
{
    vec2 uv = vs_TEXCOORD0;
    SV_Target0 = vec4(VideoYCbCrToRGB(texture(_MainTex, uv).a, texture(_SecondTex, uv).a, texture(_ThirdTex, uv).a), 1.0);
}
