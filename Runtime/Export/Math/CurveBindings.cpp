// Implementations behind the curve, gradient and rect-offset wrappers: each
// wrapper's first field holds the address of its native record, and every
// instance call on a wrapper without one raises ArgumentNullException
// "_zeruz_self".
#include <cstring>
#include <new>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Gradient.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace
{
// KeysOf reinterprets managed keys as engine keys and Curve_GetKeys copies them back as bytes.
// Only the size is checked here, so a change to the field order of either struct must be matched
// in the other by hand.
static_assert(sizeof(ZeruzEngine::Keyframe) == sizeof(Keyframe), "keys cross by plain copy");

// The native side of a rect-offset wrapper. It is allocated by RectOffset_InternalCreate with all
// four edges at zero and freed by RectOffset_InternalDestroy.
struct RectOffsetRecord
{
    int32_t left, right, top, bottom;
};

// The managed array type of the key struct; its elements are viewed as engine keys through KeysOf.
typedef rt::Array<ZeruzEngine::Keyframe> ManagedKeys;

// The record of self, then the work; the exception is raised after it.
template<class T, class Body>
auto OnRecord(ScriptingObjectPtr self, Body&& body)
{
    // BindingCall supplies the slot and raises whatever is left in it once this lambda has
    // returned. The lambda's return type is deduced, so both returns below must have the same
    // type.
    return BindingCall([&](ScriptingExceptionPtr* exception) {
        T* record = BindingSelfRecord<T>(self, exception);
        // decltype does not evaluate its operand, so naming the result type is fine even while the
        // record is null.
        typedef decltype(body(*record, exception)) Result;
        // A missing record skips the body and yields a zero or null value. The script does not see
        // that value, because BindingSelfRecord has filled the slot and BindingCall raises it.
        if (record == nullptr)
            return Result();
        return body(*record, exception);
    });
}

// Borrowed view of a managed key array: the engine only reads it during the call.
const Keyframe* KeysOf(ManagedKeys* keys, size_t& count)
{
    // A null array and an empty one come out the same, as a null pointer with count 0. The
    // returned pointer belongs to the managed array and must not be kept past the call.
    count = keys == nullptr ? 0 : static_cast<size_t>(keys->get_Length());
    return count == 0 ? nullptr : reinterpret_cast<const Keyframe*>(keys->data());
}

// --- AnimationCurve ----------------------------------------------------------------

void* Curve_Internal_Create(ManagedKeys* keys)
{
    // There is no self yet, so this runs outside OnRecord and returns the new record's address for
    // the wrapper to hold. That record is later released through Curve_Internal_Destroy.
    size_t count;
    const Keyframe* k = KeysOf(keys, count);
    return AnimationCurve::Create(k, count);
}

// Takes the record's address rather than the wrapper, so a null address is simply ignored instead
// of raising an exception.
void Curve_Internal_Destroy(void* curve)
{
    if (curve != nullptr)
        AnimationCurve::Delete(static_cast<AnimationCurve*>(curve));
}

// Only self is resolved from a wrapper. `other` is already a native address and is handed to the
// comparison as it is, null included.
int32_t Curve_Internal_Equals(ScriptingObjectPtr self, void* other)
{
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) {
        return BindingBoolResult(AnimationCurve::Equals(&c, static_cast<AnimationCurve*>(other)));
    });
}

float Curve_Evaluate(ScriptingObjectPtr self, float time)
{
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) { return EvaluateCurve(c, time); });
}

int32_t Curve_AddKey_Internal_Injected(ScriptingObjectPtr self, Keyframe* key)
{
    // The key is read through the caller's pointer, as for the other struct arguments of
    // "_Injected" calls, and the result of AddCurveKey is returned unchanged.
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) { return static_cast<int32_t>(AddCurveKey(c, *key)); });
}

void Curve_RemoveKey(ScriptingObjectPtr self, int32_t index)
{
    OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr* exception) {
        // With 3 keys the valid indices are 0 to 2; -1 or 3 fills the slot and leaves the curve
        // unchanged.
        if (index < 0 || index >= c.GetKeyCount())
            *exception = CreateIndexOutOfRangeException("RemoveKey");
        else
            RemoveCurveKey(c, index);
        // A placeholder that gives OnRecord a value to return; the wrapper function discards it.
        return 0;
    });
}

// When self has no record the body does not run, so `out` is left unwritten; the default key is
// stored only for a bad index on a live curve.
void Curve_GetKey_Injected(ScriptingObjectPtr self, int32_t index, Keyframe* out)
{
    OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr* exception) {
        if (index < 0 || index >= c.GetKeyCount())
        {
            // The default key is written before the exception arrives.
            *out = Keyframe();
            *exception = CreateIndexOutOfRangeException("GetKey");
        }
        else
            *out = c.GetKey(index);
        return 0;
    });
}

// Returns a new array holding a copy of the keys, so editing its elements does not alter the curve
// until they are passed to Curve_SetKeys. A curve without keys gives an empty array, not null.
ManagedKeys* Curve_GetKeys(ScriptingObjectPtr self)
{
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) {
        const int count = c.GetKeyCount();
        ManagedKeys* keys = rt::NewArray<ZeruzEngine::Keyframe>(count);
        // The block copy relies on m_Curve storing its keys contiguously and on the size equality
        // asserted at the top. It is skipped when there is nothing to copy.
        if (count > 0)
            std::memcpy(static_cast<void*>(keys->data()), c.m_Curve.data(), sizeof(Keyframe) * static_cast<size_t>(count));
        return keys;
    });
}

// Replaces the whole key set. A null array reaches Assign as count 0, exactly like an empty one,
// and raises no exception here.
void Curve_SetKeys(ScriptingObjectPtr self, ManagedKeys* keys)
{
    OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) {
        size_t count;
        const Keyframe* k = KeysOf(keys, count);
        AnimationCurve::Assign(&c, k, count);
        return 0;
    });
}

int32_t Curve_get_length(ScriptingObjectPtr self)
{
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) { return static_cast<int32_t>(c.GetKeyCount()); });
}
// The wrap mode crosses as a plain integer; any mapping to or from the curve's own setting happens
// in the pre- and post-infinity helpers.
int32_t Curve_get_preWrapMode(ScriptingObjectPtr self)
{
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) { return static_cast<int32_t>(GetCurvePreInfinity(c)); });
}
void Curve_set_preWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) {
        // The mode is passed on without a range check at this level.
        SetCurvePreInfinity(c, mode);
        return 0;
    });
}
int32_t Curve_get_postWrapMode(ScriptingObjectPtr self)
{
    return OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) { return static_cast<int32_t>(GetCurvePostInfinity(c)); });
}
void Curve_set_postWrapMode(ScriptingObjectPtr self, int32_t mode)
{
    OnRecord<AnimationCurve>(self, [&](AnimationCurve& c, ScriptingExceptionPtr*) {
        SetCurvePostInfinity(c, mode);
        return 0;
    });
}

// --- Gradient ----------------------------------------------------------------------

void* Gradient_Init() { return new Gradient(); }

// Unlike the curve's destroy call this takes the wrapper itself, because it must also clear the
// address stored there. After it, any instance call on the same wrapper, including another
// Cleanup, raises ArgumentNullException.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    OnRecord<Gradient>(self, [&](Gradient& g, ScriptingExceptionPtr*) {
        delete &g;
        // The wrapper no longer owns a record: a second release finds none.
        void* none = nullptr;
        // The offset 16 must agree with GetFirstFieldPointer, which reads the same field. If the
        // two differed, the wrapper would keep the deleted address and later calls would use it.
        std::memcpy(reinterpret_cast<char*>(self) + 16, &none, sizeof none);
        return 0;
    });
}

int32_t Gradient_Internal_Equals(ScriptingObjectPtr self, void* other)
{
    return OnRecord<Gradient>(self, [&](Gradient& g, ScriptingExceptionPtr*) {
        // The same record is equal without comparing contents. Otherwise a null `other` gives 0
        // before it can be dereferenced, and two distinct gradients are compared by value.
        if (&g == other)
            return 1;
        return BindingBoolResult(other != nullptr && g == *static_cast<Gradient*>(other));
    });
}

// --- RectOffset --------------------------------------------------------------------

void* RectOffset_InternalCreate() { return new RectOffsetRecord{0, 0, 0, 0}; }
// Deleting a null pointer does nothing, so no check is needed.
void RectOffset_InternalDestroy(void* p) { delete static_cast<RectOffsetRecord*>(p); }

// Generates one getter and one setter per edge by pasting the field name: `left` produces
// RectOffset_get_left and RectOffset_set_left. The argument must therefore be both a member of
// RectOffsetRecord and the suffix used in the registrations below.
#define RECT_OFFSET_FIELD(field)                                                                                     \
    int32_t RectOffset_get_##field(ScriptingObjectPtr self)                                                          \
    {                                                                                                                \
        return OnRecord<RectOffsetRecord>(self, [&](RectOffsetRecord& r, ScriptingExceptionPtr*) { return r.field; }); \
    }                                                                                                                \
    void RectOffset_set_##field(ScriptingObjectPtr self, int32_t v)                                                  \
    {                                                                                                                \
        OnRecord<RectOffsetRecord>(self, [&](RectOffsetRecord& r, ScriptingExceptionPtr*) {                          \
            r.field = v;                                                                                             \
            return 0;                                                                                                \
        });                                                                                                          \
    }
RECT_OFFSET_FIELD(left)
RECT_OFFSET_FIELD(right)
RECT_OFFSET_FIELD(top)
RECT_OFFSET_FIELD(bottom)
#undef RECT_OFFSET_FIELD

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    return OnRecord<RectOffsetRecord>(self, [&](RectOffsetRecord& r, ScriptingExceptionPtr*) {
        // Adding as unsigned makes overflow wrap, where signed overflow would be undefined:
        // 2147483647 + 1 comes out as -2147483648. Negative edges still add up normally, so 3 and
        // -5 give -2.
        return static_cast<int32_t>(static_cast<uint32_t>(r.left) + static_cast<uint32_t>(r.right));
    });
}
int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    return OnRecord<RectOffsetRecord>(self, [&](RectOffsetRecord& r, ScriptingExceptionPtr*) {
        // Wraps in the same way as the horizontal sum.
        return static_cast<int32_t>(static_cast<uint32_t>(r.top) + static_cast<uint32_t>(r.bottom));
    });
}
}  // namespace

// Each entry ties a managed method name to its function. The functions have internal linkage, so
// they have to be registered in this file, and a new one stays unreachable from scripts until it
// has an entry. The string must match the managed declaration exactly, including the "_Injected"
// suffix where structs travel by pointer.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::Internal_Create", Curve_Internal_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::Internal_Destroy", Curve_Internal_Destroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::Internal_Equals", Curve_Internal_Equals)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::Evaluate", Curve_Evaluate)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::AddKey_Internal_Injected", Curve_AddKey_Internal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::RemoveKey", Curve_RemoveKey)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::GetKey_Injected", Curve_GetKey_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::GetKeys", Curve_GetKeys)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::SetKeys", Curve_SetKeys)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::get_length", Curve_get_length)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::get_preWrapMode", Curve_get_preWrapMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::set_preWrapMode", Curve_set_preWrapMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::get_postWrapMode", Curve_get_postWrapMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.AnimationCurve::set_postWrapMode", Curve_set_postWrapMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gradient::Init", Gradient_Init)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gradient::Cleanup", Gradient_Cleanup)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Gradient::Internal_Equals", Gradient_Internal_Equals)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::InternalCreate", RectOffset_InternalCreate)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::InternalDestroy", RectOffset_InternalDestroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::get_left", RectOffset_get_left)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::set_left", RectOffset_set_left)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::get_right", RectOffset_get_right)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::set_right", RectOffset_set_right)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::get_top", RectOffset_get_top)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::set_top", RectOffset_set_top)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::get_bottom", RectOffset_get_bottom)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::set_bottom", RectOffset_set_bottom)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::get_horizontal", RectOffset_get_horizontal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectOffset::get_vertical", RectOffset_get_vertical)
