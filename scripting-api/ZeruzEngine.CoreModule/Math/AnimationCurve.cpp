#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

#include "scripting-api/ZeruzEngine.CoreModule/Math/InternalCall.h"

namespace ZeruzEngine
{
void* AnimationCurve::Internal_Create(rt::Ref<KeyframeArray> keys)
{
    typedef void* (*Fn)(KeyframeArray*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::Internal_Create")(keys.Get());
}

void AnimationCurve::Internal_Destroy(void* ptr)
{
    typedef void (*Fn)(void*);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::Internal_Destroy")(ptr);
}

bool AnimationCurve::Internal_Equals(void* other)
{
    typedef int32_t (*Fn)(AnimationCurve*, void*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::Internal_Equals")(this, other) != 0;
}

void AnimationCurve::Ctor(rt::Ref<KeyframeArray> keys) { m_Ptr = Internal_Create(keys); }
void AnimationCurve::Ctor() { m_Ptr = Internal_Create(nullptr); }

AnimationCurve::~AnimationCurve()
{
    // The address is handed over as it is: the engine ignores zero.  A
    // finaliser has no caller to raise to.
    try
    {
        Internal_Destroy(m_Ptr);
    }
    catch (...)
    {
    }
}

float AnimationCurve::Evaluate(float time)
{
    typedef float (*Fn)(AnimationCurve*, float);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::Evaluate")(this, time);
}

rt::Ref<KeyframeArray> AnimationCurve::get_keys()
{
    typedef KeyframeArray* (*Fn)(AnimationCurve*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::GetKeys")(this);
}

void AnimationCurve::set_keys(rt::Ref<KeyframeArray> keys)
{
    typedef void (*Fn)(AnimationCurve*, KeyframeArray*);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::SetKeys")(this, keys.Get());
}

int32_t AnimationCurve::AddKey(Keyframe key)
{
    typedef int32_t (*Fn)(AnimationCurve*, Keyframe*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::AddKey_Internal_Injected")(this, &key);
}

void AnimationCurve::RemoveKey(int32_t index)
{
    typedef void (*Fn)(AnimationCurve*, int32_t);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::RemoveKey")(this, index);
}

Keyframe AnimationCurve::GetKey(int32_t index)
{
    typedef void (*Fn)(AnimationCurve*, int32_t, Keyframe*);
    Keyframe ret;
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::GetKey_Injected")(this, index, &ret);
    return ret;
}

int32_t AnimationCurve::get_length()
{
    typedef int32_t (*Fn)(AnimationCurve*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::get_length")(this);
}

int32_t AnimationCurve::get_preWrapMode()
{
    typedef int32_t (*Fn)(AnimationCurve*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::get_preWrapMode")(this);
}

void AnimationCurve::set_preWrapMode(int32_t mode)
{
    typedef void (*Fn)(AnimationCurve*, int32_t);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::set_preWrapMode")(this, mode);
}

int32_t AnimationCurve::get_postWrapMode()
{
    typedef int32_t (*Fn)(AnimationCurve*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::get_postWrapMode")(this);
}

void AnimationCurve::set_postWrapMode(int32_t mode)
{
    typedef void (*Fn)(AnimationCurve*, int32_t);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.AnimationCurve::set_postWrapMode")(this, mode);
}

namespace
{
rt::Ref<AnimationCurve> TwoKeyCurve(float timeStart, float valueStart, float timeEnd, float valueEnd, bool linear)
{
    rt::Ref<KeyframeArray> keys;
    if (timeStart == timeEnd)
    {
        keys = rt::NewArray<Keyframe>(1);
        (*keys)[0] = Keyframe(timeStart, valueStart);
    }
    else
    {
        float slope = linear ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
        keys = rt::NewArray<Keyframe>(2);
        (*keys)[0] = Keyframe(timeStart, valueStart, 0.0f, slope);
        (*keys)[1] = Keyframe(timeEnd, valueEnd, slope, 0.0f);
    }
    return rt::New<AnimationCurve>(keys);
}
}  // namespace

rt::Ref<AnimationCurve> AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    return TwoKeyCurve(timeStart, valueStart, timeEnd, valueEnd, true);
}

rt::Ref<AnimationCurve> AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    return TwoKeyCurve(timeStart, valueStart, timeEnd, valueEnd, false);
}

bool AnimationCurve::Equals(rt::Ref<AnimationCurve> other)
{
    if (other.Get() == nullptr)
        return false;
    if (other.Get() == this)
        return true;
    if (m_Ptr == other->m_Ptr)
        return true;
    return Internal_Equals(other->m_Ptr);
}

bool AnimationCurve::Equals(const System::Object* obj) const
{
    if (obj == nullptr)
        return false;
    if (obj == this)
        return true;
    if (obj->rt_class != rt_class)
        return false;
    auto* other = const_cast<AnimationCurve*>(static_cast<const AnimationCurve*>(obj));
    return const_cast<AnimationCurve*>(this)->Equals(rt::Ref<AnimationCurve>(other));
}

// --- Gradient ----------------------------------------------------------------------

void* Gradient::Init()
{
    typedef void* (*Fn)();
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Gradient::Init")();
}

void Gradient::Cleanup()
{
    typedef void (*Fn)(Gradient*);
    ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Gradient::Cleanup")(this);
}

bool Gradient::Internal_Equals(void* other)
{
    typedef int32_t (*Fn)(Gradient*, void*);
    return ZERUZ_MATH_ICALL(Fn, "ZeruzEngine.Gradient::Internal_Equals")(this, other) != 0;
}

void Gradient::Ctor() { m_Ptr = Init(); }

Gradient::~Gradient()
{
    // An object whose constructor never ran has no record; Cleanup would
    // raise on it, and a finaliser has no caller to raise to.
    if (m_Ptr == nullptr)
        return;
    try
    {
        Cleanup();
    }
    catch (...)
    {
    }
}

bool Gradient::Equals(rt::Ref<Gradient> other)
{
    if (other.Get() == nullptr)
        return false;
    if (other.Get() == this)
        return true;
    if (m_Ptr == other->m_Ptr)
        return true;
    return Internal_Equals(other->m_Ptr);
}

bool Gradient::Equals(const System::Object* obj) const
{
    if (obj == nullptr)
        return false;
    if (obj == this)
        return true;
    if (obj->rt_class != rt_class)
        return false;
    auto* other = const_cast<Gradient*>(static_cast<const Gradient*>(obj));
    return const_cast<Gradient*>(this)->Equals(rt::Ref<Gradient>(other));
}
}  // namespace ZeruzEngine
