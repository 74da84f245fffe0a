#version 450
// The console form of the fast approximate anti-aliasing algorithm: luma
// from four corner samples half a texel away decides whether the pixel is
// on an edge; on one, two taps along the edge direction (half a texel and
// up to two texels away) are averaged, falling back to the inner pair when
// the wide pair leaves the local luma range.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    vec4 _FxaaFrame;
    vec4 _FxaaFrameOpt;
};
layout(binding = 0) uniform sampler2D _MainTex;

const float kEdgeSharpness = 8.0;
const float kEdgeThreshold = 0.125;
const float kEdgeThresholdMin = 0.05;

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec2 pos = vs_TEXCOORD0;
    vec2 half_texel = _FxaaFrameOpt.zw;
    vec2 two_texels = _FxaaFrameOpt.xy;
    float lumaNw = Luma(texture(_MainTex, pos + vec2(-half_texel.x, -half_texel.y)).rgb);
    float lumaSw = Luma(texture(_MainTex, pos + vec2(-half_texel.x, half_texel.y)).rgb);
    float lumaNe = Luma(texture(_MainTex, pos + vec2(half_texel.x, -half_texel.y)).rgb) + 1.0 / 384.0;
    float lumaSe = Luma(texture(_MainTex, pos + vec2(half_texel.x, half_texel.y)).rgb);
    vec4 rgbyM = texture(_MainTex, pos);
    float lumaM = Luma(rgbyM.rgb);

    float lumaMax = max(max(lumaNe, lumaSe), max(lumaNw, lumaSw));
    float lumaMin = min(min(lumaNe, lumaSe), min(lumaNw, lumaSw));
    float lumaMaxScaledClamped = max(kEdgeThresholdMin, lumaMax * kEdgeThreshold);
    float lumaMinM = min(lumaMin, lumaM);
    float lumaMaxM = max(lumaMax, lumaM);
    if (lumaMaxM - lumaMinM < lumaMaxScaledClamped)
    {
        SV_Target0 = rgbyM;
        return;
    }
    float dirSwMinusNe = lumaSw - lumaNe;
    float dirSeMinusNw = lumaSe - lumaNw;
    vec2 dir1 = normalize(vec2(dirSwMinusNe + dirSeMinusNw, dirSwMinusNe - dirSeMinusNw));
    vec4 rgbyN1 = texture(_MainTex, pos - dir1 * half_texel);
    vec4 rgbyP1 = texture(_MainTex, pos + dir1 * half_texel);
    float dirAbsMinTimesC = min(abs(dir1.x), abs(dir1.y)) * kEdgeSharpness;
    vec2 dir2 = clamp(dir1 / dirAbsMinTimesC, vec2(-2.0), vec2(2.0));
    vec4 rgbyN2 = texture(_MainTex, pos - dir2 * two_texels);
    vec4 rgbyP2 = texture(_MainTex, pos + dir2 * two_texels);
    vec4 rgbyA = rgbyN1 + rgbyP1;
    vec4 rgbyB = (rgbyN2 + rgbyP2) * 0.25 + rgbyA * 0.25;
    float lumaB = Luma(rgbyB.rgb);
    if (lumaB < lumaMin || lumaB > lumaMax)
        rgbyB.rgb = rgbyA.rgb * 0.5;
    SV_Target0 = vec4(rgbyB.rgb, rgbyM.a);
}
