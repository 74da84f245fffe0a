#include <cstring>
#include <new>

#include "Runtime/Export/Math/BindingSupport.h"
#include "Runtime/Export/Math/MathBindings.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

using math_bindings::SelfOf;

namespace
{
static_assert(sizeof(ZeruzEngine::Keyframe) == sizeof(Keyframe), "keys cross by plain copy");

struct RectOffsetRecord
{
    int32_t left, right, top, bottom;
};

// --- AnimationCurve ----------------------------------------------------------------

// Borrowed view of a managed key array: the engine only reads it during the call.
const Keyframe* KeysOf(rt::Array<ZeruzEngine::Keyframe>* keys, size_t& count)
{
    count = keys == nullptr ? 0 : static_cast<size_t>(keys->get_Length());
    return count == 0 ? nullptr : reinterpret_cast<const Keyframe*>(keys->data());
}

void* Curve_Internal_Create(rt::Array<ZeruzEngine::Keyframe>* keys)
{
    size_t count;
    const Keyframe* k = KeysOf(keys, count);
    return AnimationCurve::Create(k, count);
}

void Curve_Internal_Destroy(void* curve)
{
    if (curve != nullptr)
        AnimationCurve::Delete(static_cast<AnimationCurve*>(curve));
}

bool Curve_Internal_Equals(System::Object* self, void* other)
{
    return AnimationCurve::Equals(SelfOf<AnimationCurve>(self), static_cast<AnimationCurve*>(other));
}

float Curve_Evaluate(System::Object* self, float time) { return EvaluateCurve(*SelfOf<AnimationCurve>(self), time); }

int32_t Curve_AddKey_Internal_Injected(System::Object* self, Keyframe* key) { return AddCurveKey(*SelfOf<AnimationCurve>(self), *key); }

void Curve_RemoveKey(System::Object* self, int32_t index)
{
    AnimationCurve* curve = SelfOf<AnimationCurve>(self);
    if (index < 0 || index >= curve->GetKeyCount())
        rt::RaiseNamed("System", "IndexOutOfRangeException", "RemoveKey");
    RemoveCurveKey(*curve, index);
}

void Curve_GetKey_Injected(System::Object* self, int32_t index, Keyframe* out)
{
    AnimationCurve* curve = SelfOf<AnimationCurve>(self);
    if (index < 0 || index >= curve->GetKeyCount())
    {
        *out = Keyframe();
        rt::RaiseNamed("System", "IndexOutOfRangeException", "GetKey");
    }
    *out = curve->GetKey(index);
}

rt::Array<ZeruzEngine::Keyframe>* Curve_GetKeys(System::Object* self)
{
    AnimationCurve* curve = SelfOf<AnimationCurve>(self);
    const int count = curve->GetKeyCount();
    rt::Array<ZeruzEngine::Keyframe>* keys = rt::NewArray<ZeruzEngine::Keyframe>(count);
    if (count > 0)
        std::memcpy(static_cast<void*>(keys->data()), curve->m_Curve.data(), sizeof(Keyframe) * static_cast<size_t>(count));
    return keys;
}

void Curve_SetKeys(System::Object* self, rt::Array<ZeruzEngine::Keyframe>* keys)
{
    AnimationCurve* curve = SelfOf<AnimationCurve>(self);
    size_t count;
    const Keyframe* k = KeysOf(keys, count);
    AnimationCurve::Assign(curve, k, count);
}

int32_t Curve_get_length(System::Object* self) { return SelfOf<AnimationCurve>(self)->GetKeyCount(); }
int32_t Curve_get_preWrapMode(System::Object* self) { return GetCurvePreInfinity(*SelfOf<AnimationCurve>(self)); }
void Curve_set_preWrapMode(System::Object* self, int32_t mode) { SetCurvePreInfinity(*SelfOf<AnimationCurve>(self), mode); }
int32_t Curve_get_postWrapMode(System::Object* self) { return GetCurvePostInfinity(*SelfOf<AnimationCurve>(self)); }
void Curve_set_postWrapMode(System::Object* self, int32_t mode) { SetCurvePostInfinity(*SelfOf<AnimationCurve>(self), mode); }

// --- Gradient ----------------------------------------------------------------------

void* Gradient_Init() { return new Gradient(); }

void Gradient_Cleanup(System::Object* self)
{
    delete SelfOf<Gradient>(self);
    // The wrapper no longer owns a record.
    *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + 16) = nullptr;
}

bool Gradient_Internal_Equals(System::Object* self, void* other)
{
    Gradient* g = SelfOf<Gradient>(self);
    if (g == other)
        return true;
    return other != nullptr && *g == *static_cast<Gradient*>(other);
}

// --- RectOffset --------------------------------------------------------------------

void* RectOffset_InternalCreate() { return new RectOffsetRecord{0, 0, 0, 0}; }
void RectOffset_InternalDestroy(void* p) { delete static_cast<RectOffsetRecord*>(p); }
int32_t RectOffset_get_left(System::Object* self) { return SelfOf<RectOffsetRecord>(self)->left; }
void RectOffset_set_left(System::Object* self, int32_t v) { SelfOf<RectOffsetRecord>(self)->left = v; }
int32_t RectOffset_get_right(System::Object* self) { return SelfOf<RectOffsetRecord>(self)->right; }
void RectOffset_set_right(System::Object* self, int32_t v) { SelfOf<RectOffsetRecord>(self)->right = v; }
int32_t RectOffset_get_top(System::Object* self) { return SelfOf<RectOffsetRecord>(self)->top; }
void RectOffset_set_top(System::Object* self, int32_t v) { SelfOf<RectOffsetRecord>(self)->top = v; }
int32_t RectOffset_get_bottom(System::Object* self) { return SelfOf<RectOffsetRecord>(self)->bottom; }
void RectOffset_set_bottom(System::Object* self, int32_t v) { SelfOf<RectOffsetRecord>(self)->bottom = v; }
int32_t RectOffset_get_horizontal(System::Object* self)
{
    RectOffsetRecord* r = SelfOf<RectOffsetRecord>(self);
    return static_cast<int32_t>(static_cast<uint32_t>(r->left) + static_cast<uint32_t>(r->right));
}
int32_t RectOffset_get_vertical(System::Object* self)
{
    RectOffsetRecord* r = SelfOf<RectOffsetRecord>(self);
    return static_cast<int32_t>(static_cast<uint32_t>(r->top) + static_cast<uint32_t>(r->bottom));
}

template<class F>
void Register(const char* name, F function)
{
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}
}  // namespace

void RegisterCurveBindings()
{
    Register("ZeruzEngine.AnimationCurve::Internal_Create", &Curve_Internal_Create);
    Register("ZeruzEngine.AnimationCurve::Internal_Destroy", &Curve_Internal_Destroy);
    Register("ZeruzEngine.AnimationCurve::Internal_Equals", &Curve_Internal_Equals);
    Register("ZeruzEngine.AnimationCurve::Evaluate", &Curve_Evaluate);
    Register("ZeruzEngine.AnimationCurve::AddKey_Internal_Injected", &Curve_AddKey_Internal_Injected);
    Register("ZeruzEngine.AnimationCurve::RemoveKey", &Curve_RemoveKey);
    Register("ZeruzEngine.AnimationCurve::GetKey_Injected", &Curve_GetKey_Injected);
    Register("ZeruzEngine.AnimationCurve::GetKeys", &Curve_GetKeys);
    Register("ZeruzEngine.AnimationCurve::SetKeys", &Curve_SetKeys);
    Register("ZeruzEngine.AnimationCurve::get_length", &Curve_get_length);
    Register("ZeruzEngine.AnimationCurve::get_preWrapMode", &Curve_get_preWrapMode);
    Register("ZeruzEngine.AnimationCurve::set_preWrapMode", &Curve_set_preWrapMode);
    Register("ZeruzEngine.AnimationCurve::get_postWrapMode", &Curve_get_postWrapMode);
    Register("ZeruzEngine.AnimationCurve::set_postWrapMode", &Curve_set_postWrapMode);
    Register("ZeruzEngine.Gradient::Init", &Gradient_Init);
    Register("ZeruzEngine.Gradient::Cleanup", &Gradient_Cleanup);
    Register("ZeruzEngine.Gradient::Internal_Equals", &Gradient_Internal_Equals);
    Register("ZeruzEngine.RectOffset::InternalCreate", &RectOffset_InternalCreate);
    Register("ZeruzEngine.RectOffset::InternalDestroy", &RectOffset_InternalDestroy);
    Register("ZeruzEngine.RectOffset::get_left", &RectOffset_get_left);
    Register("ZeruzEngine.RectOffset::set_left", &RectOffset_set_left);
    Register("ZeruzEngine.RectOffset::get_right", &RectOffset_get_right);
    Register("ZeruzEngine.RectOffset::set_right", &RectOffset_set_right);
    Register("ZeruzEngine.RectOffset::get_top", &RectOffset_get_top);
    Register("ZeruzEngine.RectOffset::set_top", &RectOffset_set_top);
    Register("ZeruzEngine.RectOffset::get_bottom", &RectOffset_get_bottom);
    Register("ZeruzEngine.RectOffset::set_bottom", &RectOffset_set_bottom);
    Register("ZeruzEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal);
    Register("ZeruzEngine.RectOffset::get_vertical", &RectOffset_get_vertical);
}
