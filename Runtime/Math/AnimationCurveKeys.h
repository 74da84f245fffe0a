// Animation-curve key types and the key-level operations on them: linear
// tangents, weighted-segment detection and baking of weighted segments into
// plain ones.  The curve here holds the keys, wrap modes, rotation order and
// evaluation caches; evaluating a curve is the animation code's service and
// reaches this library through SetCurveEvaluator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

enum WeightedMode
{
    kWeightedModeNone = 0,
    kWeightedModeIn = 1,
    kWeightedModeOut = 2,
    kWeightedModeBoth = 3,
};

inline constexpr float kDefaultKeyWeight = 1.0f / 3.0f;

template<class T>
inline T MakeUniform(float v);
template<>
inline float MakeUniform<float>(float v) { return v; }
template<>
inline Vector3f MakeUniform<Vector3f>(float v) { return Vector3f(v, v, v); }
template<>
inline Quaternionf MakeUniform<Quaternionf>(float v) { return Quaternionf(v, v, v, v); }

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;
    int32_t weightedMode;
    T inWeight;
    T outWeight;

    KeyframeTpl()
        : time(0.0f), value(MakeUniform<T>(0.0f)), inSlope(MakeUniform<T>(0.0f)), outSlope(MakeUniform<T>(0.0f)),
          weightedMode(kWeightedModeNone), inWeight(MakeUniform<T>(kDefaultKeyWeight)), outWeight(MakeUniform<T>(kDefaultKeyWeight))
    {
    }
    KeyframeTpl(float t, const T& v) : KeyframeTpl()
    {
        time = t;
        value = v;
    }

    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
        transfer.Transfer(weightedMode, "weightedMode");
        transfer.Transfer(inWeight, "inWeight");
        transfer.Transfer(outWeight, "outWeight");
    }
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 28 && sizeof(KeyframeTpl<Vector3f>) == 68 && sizeof(KeyframeTpl<Quaternionf>) == 88,
              "key layouts are packed 32-bit fields");

template<class T>
struct AnimationCurveTpl
{
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyArray;

    // One evaluated segment: valid for time <= t < timeEnd, value
    // coeff[3] + d * (coeff[2] + d * (coeff[1] + d * coeff[0])), d = t - time.
    struct Cache
    {
        float time = std::numeric_limits<float>::infinity();
        int index = 0;
        float timeEnd = 0.0f;
        T coeff[4] = {MakeUniform<T>(0.0f), MakeUniform<T>(0.0f), MakeUniform<T>(0.0f), MakeUniform<T>(0.0f)};
        void Invalidate()
        {
            time = std::numeric_limits<float>::infinity();
            index = 0;
        }
    };

    Cache m_Cache;
    Cache m_ClampCache;
    KeyArray m_Curve;
    int32_t m_PreInfinity = 2;
    int32_t m_PostInfinity = 2;
    int32_t m_RotationOrder = 4;

    AnimationCurveTpl() : m_Curve(kMemDynamicArray) {}

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    Keyframe& GetKey(int i) { return m_Curve[i]; }
    const Keyframe& GetKey(int i) const { return m_Curve[i]; }
    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }
    // Replaces the keys; keys with an infinite or NaN time or value are
    // dropped and the rest sorted by time (stable, so equal times keep order).
    void Assign(const Keyframe* keys, size_t count);
    void StripInvalidKeys();
    void Sort();
    // Keys (every field), wrap modes and rotation order.
    bool operator==(const AnimationCurveTpl& o) const;

    // Evaluation and editing, defined with the evaluation code.  Evaluate
    // applies the wrap modes through the given record (the curve's own cache
    // when null); EvaluateClamp clamps both ends and needs at least one key.
    T Evaluate(float t, Cache* cache = nullptr);
    T EvaluateClamp(float t, Cache* cache = nullptr);
    T EvaluateWithoutCache(float t) const;
    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;
    // Inserts in time order; -1 (nothing inserted) when a key with exactly
    // that time exists.  Both caches are invalidated either way.
    int AddKey(const Keyframe& key);
    // Index must be in [0, count).
    void RemoveKey(int index);
    // Removes the keys at positions [first, last).
    void RemoveKeys(int first, int last);
    // Stretches the curve along time: times multiplied, slopes divided.
    void ScaleTime(float factor);
    // Wrap modes as the scripting API numbers them.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    int GetPreInfinity() const;
    int GetPostInfinity() const;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", kAlignBytesFlag);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(m_RotationOrder, "m_RotationOrder");
        if (transfer.IsReading())
            InvalidateCache();
    }

    // Scripting-side life cycle of float curves.
    static AnimationCurveTpl* Create(const Keyframe* keys, size_t count);
    static void Assign(AnimationCurveTpl* curve, const Keyframe* keys, size_t count);
    static void Delete(AnimationCurveTpl* curve);
    // Same object, or both present and equal.
    static bool Equals(const AnimationCurveTpl* a, const AnimationCurveTpl* b);
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// Curve evaluation, provided by the animation code.  Until one is installed
// BakeWeightedCurveSegments cannot sample and refuses to bake.
template<class T>
using CurveEvaluateFunction = T (*)(const AnimationCurveTpl<T>& curve, float time);
void SetCurveEvaluator(CurveEvaluateFunction<float> f);
void SetCurveEvaluator(CurveEvaluateFunction<Vector3f> f);
void SetCurveEvaluator(CurveEvaluateFunction<Quaternionf> f);

// Key i's out slope and key i+1's in slope become the slope of the straight
// line between them; nothing happens when key i+1 does not exist.
template<class T>
void SetLinearTangent(AnimationCurveTpl<T>& curve, int i);
void SetLinearTangents(AnimationCurve& curve);

template<class T>
bool IsWeightedCurve(const AnimationCurveTpl<T>& curve);

// Keys a bake of the curve at the rate would hold (0 when nothing is
// weighted), counted without baking, so a caller can refuse a bake whose
// frames would be out of proportion to the stored keys.
template<class T>
uint64_t CountBakedWeightedKeys(const AnimationCurveTpl<T>& curve, float sampleRate);

// Rebuilds weighted segments as keys sampled at the rate with linear
// tangents.  Returns whether any segment was weighted; only then is the
// destination replaced by a complete copy.
template<class T>
bool BakeWeightedCurveSegments(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float sampleRate);
