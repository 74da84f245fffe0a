#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
layout(std140, binding = 3) uniform ZeruzGIDebugView
{
    vec4 _Decode_HDR;
    float _ConvertToLinearSpace;
    float _Exposure;
};
void main()
{
    vec4 c = texture(_MainTex, vs_TEXCOORD0);
    vec3 rgb = c.rgb;
    if (_Decode_HDR.x > 0.0)
        rgb *= _Decode_HDR.x * pow(c.a, _Decode_HDR.y);
    rgb *= exp2(_Exposure);
    // Linear values shown on a gamma target.
    if (_ConvertToLinearSpace > 0.5)
        rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / 2.2));
    SV_Target0 = vec4(rgb, 1.0);
}
