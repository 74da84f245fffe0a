#version 450
// The water's tint lightened toward the crests, relative to the two waves'
// combined peak so that calm water stays dark.
layout(location = 0) in float vs_HEIGHT;
layout(location = 1) in vec3 vs_WORLD;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _WaveCentre;
    vec4 _WaveBody;
    vec4 _ReliefCentre;
    vec4 _ReliefForward;
    vec4 _ReliefRight;
    float _WavePhase;
    float _WaveAmplitudeA;
    float _WaveAmplitudeB;
    float _WaveRadius;
    float _WaveSpare;
    float _WaveFrequencyAX;
    float _WaveFrequencyAZ;
    float _WaveFrequencyBX;
    float _WaveFrequencyBZ;
    float _ReliefHalfWidth;
    float _ReliefScale;
    float _ReliefHalfLength;
};
void main()
{
    float peak = max(_WaveAmplitudeA + _WaveAmplitudeB + _ReliefScale, 1e-4);
    float crest = clamp(vs_HEIGHT / peak, 0.0, 1.0);
    SV_Target0 = vec4(mix(_Color.rgb, vec3(1.0), crest * 0.8), 1.0);
}
