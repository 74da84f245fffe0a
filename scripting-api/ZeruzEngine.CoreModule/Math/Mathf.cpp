/*
 * Implements the scalar math helpers, mostly as thin wrappers over the C++ library with the
 * scripting API's own rules for rounding, saturation and tolerance. The int conversions round in
 * double first and then pass through one saturating cast. Epsilon is computed once at start-up
 * from the MathfInternal values and feeds the lower limit in Approximately. PerlinNoise alone
 * leaves the work to the engine. SmoothDamp keeps no state of its own: the caller holds the
 * velocity between calls.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngineInternal
{
volatile float MathfInternal::FloatMinNormal = 1.17549435e-38f;
volatile float MathfInternal::FloatMinDenormal = 1.4e-45f;
// Read once, when Epsilon is initialised; changing it later does not alter Epsilon.
bool MathfInternal::IsFlushToZeroEnabled = true;
}  // namespace ZeruzEngineInternal

namespace ZeruzEngine
{
namespace
{
float InitialEpsilon()
{
    using ZeruzEngineInternal::MathfInternal;
    return MathfInternal::IsFlushToZeroEnabled ? MathfInternal::FloatMinNormal : MathfInternal::FloatMinDenormal;
}

// Conversion of a rounded value to int: out-of-range values saturate, NaN
// gives 0.
int32_t SaturatingToInt(double d)
{
    // NaN is the only value unequal to itself, and it would pass both range tests below.
    if (d != d)
        return 0;
    // Casting an out-of-range double to int is undefined in C++, so the limits are handled before
    // the cast: 3e9 gives 2147483647.
    if (d >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

// Nearest integral value with halves to even, on the widened argument.
double RoundHalfEven(double d)
{
    // modf splits off the fraction with the sign of d, so an exact half shows up as 0.5 or -0.5.
    // 2.5 splits into 2 and 0.5 and stays at the even 2; 3.5 goes to 4, and -3.5 to -4.
    double i;
    double r = std::modf(d, &i);
    if (d >= 0.0)
    {
        if (r == 0.5)
            return std::fmod(i, 2.0) == 0.0 ? i : i + 1.0;
        // Adding 0.5 is exact in double for a float just below one half, which therefore rounds to
        // 0; in single precision the sum would round up to 1.
        return std::floor(d + 0.5);
    }
    if (r == -0.5)
        return std::fmod(i, 2.0) == 0.0 ? i : i - 1.0;
    return std::ceil(d - 0.5);
}
}  // namespace

float Mathf::Epsilon = InitialEpsilon();

int32_t FloatHash(float f)
{
    // Copying the bytes reads the pattern without breaking the aliasing rules; 1.0f gives
    // 0x3F800000.
    int32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float Mathf::Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
float Mathf::Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
float Mathf::Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
float Mathf::Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
float Mathf::Atan(float f) { return static_cast<float>(std::atan(static_cast<double>(f))); }
float Mathf::Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
float Mathf::Pow(float f, float p) { return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p))); }

float Mathf::Log(float f, float p)
{
    double q = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
    // Log of 1 to a base below 1 divides 0 by a negative number, which yields -0.
    if (q == 0.0)
        q = 0.0;  // -0 becomes +0
    return static_cast<float>(q);
}

float Mathf::Sqrt(float f) { return std::sqrt(f); }

float Mathf::Abs(float f)
{
    return std::fabs(f);
}

int32_t Mathf::Abs(int32_t v)
{
    // Wraps: the most negative int stays itself.
    return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

float Mathf::Ceil(float f) { return std::ceil(f); }
float Mathf::Floor(float f) { return std::floor(f); }
int32_t Mathf::CeilToInt(float f) { return SaturatingToInt(std::ceil(static_cast<double>(f))); }
int32_t Mathf::FloorToInt(float f) { return SaturatingToInt(std::floor(static_cast<double>(f))); }
float Mathf::Round(float f) { return static_cast<float>(RoundHalfEven(static_cast<double>(f))); }
int32_t Mathf::RoundToInt(float f) { return SaturatingToInt(RoundHalfEven(static_cast<double>(f))); }

float Mathf::InverseLerp(float a, float b, float value)
{
    // Avoids dividing by zero on an empty range. A reversed range works: a = 20, b = 10, value =
    // 15 gives -5 / -10 = 0.5.
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    // The cubic is flat at both ends; t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
    float s = 3.0f * t * t - 2.0f * t * t * t;
    return to * s + from * (1.0f - s);
}

bool Mathf::Approximately(float a, float b)
{
    float absA = Abs(a);
    float absB = Abs(b);
    float tolerance = (absA > absB ? absA : absB) * 0.000001f;
    // Near zero the relative tolerance vanishes, and because the final comparison is strict, 0
    // would not even match 0 without this floor.
    float floor = Epsilon * 8.0f;
    float limit = tolerance > floor ? tolerance : floor;
    return Abs(b - a) < limit;
}

float Mathf::SmoothDamp(float current, float target, float* currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A rational approximation of e to the power -x; at x = 1 it gives about 0.3683 against
    // 0.3679.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float goal = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring reacts to, and so the speed. The working target is moved to
    // match, while goal keeps the real one for the overshoot test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (*currentVelocity + omega * change) * deltaTime;
    float output = target + (change + temp) * exp;
    // True when the step reaches or passes goal from either side, in which case the result lands
    // exactly on it.
    if ((goal - current > 0.0f) == (output > goal))
    {
        output = goal;
        *currentVelocity = (output - goal) / deltaTime;
    }
    else
        *currentVelocity = (*currentVelocity - omega * temp) * exp;
    return output;
}

float Mathf::Repeat(float t, float length)
{
    // Floor rather than truncation makes negative input wrap upwards: t = -1, length = 3 gives -1
    // + 3 = 2. The clamp absorbs rounding that would leave the range.
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}

float Mathf::PerlinNoise(float x, float y)
{
    typedef float (*Fn)(float, float);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Mathf::PerlinNoise(System.Single,System.Single)")(x, y);
}
}  // namespace ZeruzEngine
