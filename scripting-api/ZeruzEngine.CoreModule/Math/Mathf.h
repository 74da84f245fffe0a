// Scalar float and int helpers of the scripting API, single precision with
// ordered comparisons (a comparison with NaN is false), evaluated in the
// order written.  The trigonometric, power and logarithm helpers widen to
// double and round back.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"

#ifndef ZERUZ_CORE_MODULE
#define ZERUZ_CORE_MODULE "ZeruzEngine.CoreModule.dll"
#endif

namespace ZeruzEngineInternal
{
struct MathfInternal : System::Object
{
    static volatile float FloatMinNormal;
    static volatile float FloatMinDenormal;
    static bool IsFlushToZeroEnabled;
    ZERUZ_CLASS(MathfInternal, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngineInternal", "MathfInternal") {}
};
}  // namespace ZeruzEngineInternal

namespace ZeruzEngine
{
inline constexpr float kDeg2Rad = 0.0174532924f;
inline constexpr float kRad2Deg = 57.2957802f;

struct Mathf : System::Object
{
    // The smallest normal float while denormals flush to zero (always here).
    static float Epsilon;

    static float Sin(float f);
    static float Cos(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan(float f);
    static float Atan2(float y, float x);
    static float Pow(float f, float p);
    static float Log(float f, float p);
    static float Sqrt(float f);
    static float Abs(float f);
    static int32_t Abs(int32_t v);
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Ceil(float f);
    static float Floor(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static float Round(float f);
    static int32_t RoundToInt(float f);
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max) { return value < min ? min : (value > max ? max : value); }
    // The upper bound is taken as the smaller of 1 and the value, so NaN stays NaN.
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : (1.0f < value ? 1.0f : value); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float InverseLerp(float a, float b, float value);
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    static float SmoothDamp(float current, float target, float* currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
    static float Repeat(float t, float length);
    static float PerlinNoise(float x, float y);

    ZERUZ_CLASS(Mathf, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Mathf")
    {
        b.StaticField("Epsilon", &Mathf::Epsilon, rt::kFieldPublic | rt::kFieldInitOnly);
    }
};

// Float equality of the exact Equals members: NaN equals NaN, 0 equals -0.
inline bool FloatEqualsExact(float a, float b)
{
    return a == b || (a != a && b != b);
}
// The float's bit pattern read as a signed int.
int32_t FloatHash(float f);
}  // namespace ZeruzEngine
