// The scripting faces of the engine's float curve and colour gradient: each
// managed object holds only the address of its native record, made by its
// constructor and released by its finaliser; every operation on a curve is
// an internal call except the straight-line and ease-in-out builders and
// equality.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace ZeruzEngine
{
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    int32_t m_WeightedMode;
    float m_InWeight;
    float m_OutWeight;

    Keyframe() : m_Time(0), m_Value(0), m_InTangent(0), m_OutTangent(0), m_WeightedMode(0), m_InWeight(0), m_OutWeight(0) {}
    Keyframe(float time, float value) : Keyframe(time, value, 0.0f, 0.0f) {}
    Keyframe(float time, float value, float inTangent, float outTangent)
        : m_Time(time), m_Value(value), m_InTangent(inTangent), m_OutTangent(outTangent), m_WeightedMode(0), m_InWeight(0), m_OutWeight(0)
    {
    }

    float get_time() const { return m_Time; }
    void set_time(float v) { m_Time = v; }
    float get_value() const { return m_Value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float v) { m_InTangent = v; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float v) { m_OutTangent = v; }

    ZERUZ_STRUCT(Keyframe, ZERUZ_CORE_MODULE, "ZeruzEngine", "Keyframe", false)
    {
        b.Field("m_Time", &Keyframe::m_Time, rt::kFieldPrivate)
            .Field("m_Value", &Keyframe::m_Value, rt::kFieldPrivate)
            .Field("m_InTangent", &Keyframe::m_InTangent, rt::kFieldPrivate)
            .Field("m_OutTangent", &Keyframe::m_OutTangent, rt::kFieldPrivate)
            .Field("m_WeightedMode", &Keyframe::m_WeightedMode, rt::kFieldPrivate)
            .Field("m_InWeight", &Keyframe::m_InWeight, rt::kFieldPrivate)
            .Field("m_OutWeight", &Keyframe::m_OutWeight, rt::kFieldPrivate);
    }
};
static_assert(sizeof(Keyframe) == 28, "the engine's key layout");

typedef rt::Array<Keyframe> KeyframeArray;

struct AnimationCurve : System::Object
{
    void* m_Ptr;

    void Ctor(rt::Ref<KeyframeArray> keys);
    void Ctor();
    ~AnimationCurve() override;  // the finaliser

    float Evaluate(float time);
    rt::Ref<KeyframeArray> get_keys();
    void set_keys(rt::Ref<KeyframeArray> keys);
    int32_t AddKey(Keyframe key);
    void RemoveKey(int32_t index);
    Keyframe get_Item(int32_t index) { return GetKey(index); }
    Keyframe GetKey(int32_t index);
    int32_t get_length();
    int32_t get_preWrapMode();
    void set_preWrapMode(int32_t mode);
    int32_t get_postWrapMode();
    void set_postWrapMode(int32_t mode);

    static rt::Ref<AnimationCurve> Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static rt::Ref<AnimationCurve> EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    bool Equals(rt::Ref<AnimationCurve> other);
    bool Equals(const System::Object* obj) const override;
    int32_t GetHashCode() const override { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_Ptr)); }

    static void* Internal_Create(rt::Ref<KeyframeArray> keys);
    static void Internal_Destroy(void* ptr);
    bool Internal_Equals(void* other);

    ZERUZ_CLASS(AnimationCurve, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "AnimationCurve")
    {
        b.Field("m_Ptr", &AnimationCurve::m_Ptr, rt::kFieldPrivate)
            .Ctor<static_cast<void (AnimationCurve::*)()>(&AnimationCurve::Ctor)>()
            .Finalizer()
            .Flags(rt::kClassSerializable);
    }
};

struct Gradient : System::Object
{
    void* m_Ptr;

    void Ctor();
    ~Gradient() override;  // the finaliser

    bool Equals(rt::Ref<Gradient> other);
    bool Equals(const System::Object* obj) const override;
    int32_t GetHashCode() const override { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(m_Ptr)); }

    static void* Init();
    void Cleanup();
    bool Internal_Equals(void* other);

    ZERUZ_CLASS(Gradient, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Gradient")
    {
        b.Field("m_Ptr", &Gradient::m_Ptr, rt::kFieldPrivate).Ctor<&Gradient::Ctor>().Finalizer().Flags(rt::kClassSerializable);
    }
};
}  // namespace ZeruzEngine
