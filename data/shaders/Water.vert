#version 450
// The water grid displaced by the wave surface the game rides on: two
// travelling waves fading out around the player plus the relief texture's
// alpha over its zone rectangle.  The steps and their order are those of
// the game's own height query so that both agree per vertex.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out float vs_HEIGHT;
layout(location = 1) out vec3 vs_WORLD;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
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
layout(binding = 0) uniform sampler2D _ReliefTex;

float ReliefSample(ivec2 cell)
{
    // Texels hold whole bytes, so alpha * 255 is the game's grid byte.
    return floor(texelFetch(_ReliefTex, cell, 0).a * 255.0 + 0.5) / 255.0;
}

float WaveHeight(vec3 p)
{
    vec2 d = _WaveCentre.xz - p.xz;
    float fall = 1.0 - clamp(length(d) / _WaveRadius, 0.0, 1.0);
    float a = (sin(p.x * _WaveFrequencyAX + _WavePhase + p.z * _WaveFrequencyAZ) + 1.0) * 0.5 * _WaveAmplitudeA * fall;
    float b = (cos(p.x * _WaveFrequencyBX + _WavePhase + p.z * _WaveFrequencyBZ) + 1.0) * 0.5 * _WaveAmplitudeB * fall;
    vec3 rel = vec3(p.x - _ReliefCentre.x, -_ReliefCentre.y, p.z - _ReliefCentre.z);
    float u = clamp(dot(_ReliefRight.xyz, rel) / _ReliefHalfWidth, -1.0, 1.0);
    float v = clamp(dot(_ReliefForward.xyz, rel) / _ReliefHalfLength, -1.0, 1.0);
    vec2 size = vec2(textureSize(_ReliefTex, 0));
    vec2 pos = vec2((u + 1.0) * 0.5, (v + 1.0) * 0.5) * size;
    ivec2 last = ivec2(size) - 1;
    ivec2 c0 = clamp(ivec2(pos), ivec2(0), last);
    ivec2 c1 = min(c0 + 1, last);
    vec2 f = clamp(pos - vec2(c0), 0.0, 1.0);
    float top = mix(ReliefSample(c0), ReliefSample(ivec2(c1.x, c0.y)), f.x);
    float bottom = mix(ReliefSample(ivec2(c0.x, c1.y)), ReliefSample(c1), f.x);
    return a + b + mix(top, bottom, f.y) * _ReliefScale;
}

void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    float h = WaveHeight(world.xyz);
    world.y += h;
    vs_HEIGHT = h;
    vs_WORLD = world.xyz;
    gl_Position = zeruz_MatrixVP * world;
}
