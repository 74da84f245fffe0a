/*
 * Copies curve values between the script struct and the native MinMaxCurve. Reading from a script
 * copies the managed curve's native keys into the native object's own curves, then rebuilds its
 * optimised form; writing back allocates a managed object around a fresh native copy. Neither
 * direction leaves the two sides sharing a curve, so a later edit on one does not reach the other.
 */
#include "Runtime/Misc/ModuleGlue/ParticleCurveConversion.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// The managed curve class and the offset of its native pointer.
struct ManagedCurveClass
{
    ScriptingClassPtr klass = nullptr;
    // Stays negative when the class or its field is missing; callers test this before touching an
    // object.
    int nativeOffset = -1;
};

ManagedCurveClass FindManagedCurveClass()
{
    ManagedCurveClass found;
    found.klass = GetScriptingClass("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "AnimationCurve");
    if (found.klass != nullptr)
    {
        if (ScriptingFieldPtr field = ScriptingClassGetField(found.klass, "m_Ptr"))
            found.nativeOffset = ScriptingFieldGetOffset(field);
    }
    return found;
}

// Returns a reference into the managed object's memory, so the same helper serves for reading the
// pointer and for storing it.
AnimationCurve*& NativeSlot(ScriptingObjectPtr managed, int offset)
{
    return *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(managed) + offset);
}

const AnimationCurve* NativeOf(ScriptingObjectPtr managed)
{
    if (managed == nullptr)
        return nullptr;
    const ManagedCurveClass curveClass = FindManagedCurveClass();
    // The class check comes before the read because the offset only means something inside a curve
    // object; on another class it would reinterpret unrelated bytes as a pointer.
    if (curveClass.nativeOffset < 0 || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(managed), curveClass.klass))
        return nullptr;
    return NativeSlot(managed, curveClass.nativeOffset);
}

void CopyFromScriptCurve(ScriptingObjectPtr managed, AnimationCurve& destination)
{
    if (const AnimationCurve* source = NativeOf(managed))
    {
        destination = *source;
        return;
    }
    // A null or unusable managed curve becomes a single key of value 1 at time 0, not an empty
    // curve.
    const Keyframe one(0.0f, 1.0f);
    destination.Assign(&one, 1);
    destination.InvalidateCache();
}

// A new managed curve holding a new copy of the native curve; null (with a
// log line) when the scripting API has no curve class.
ScriptingObjectPtr NewScriptCurve(const AnimationCurve* source)
{
    const ManagedCurveClass curveClass = FindManagedCurveClass();
    if (curveClass.nativeOffset < 0)
    {
        ErrorString("ZeruzEngine.AnimationCurve is not available: the curve could not be handed to the script");
        return nullptr;
    }
    ScriptingObjectPtr managed = ScriptingObjectNew(curveClass.klass);
    // Made as the curve bindings make curves: the managed curve's finalizer
    // gives it back through them.  A throwing copy gives the memory back
    // before the exception leaves.
    AnimationCurve* copy = AnimationCurve::Create(nullptr, 0);
    if (source != nullptr)
    {
        try
        {
            *copy = *source;
        }
        catch (...)
        {
            AnimationCurve::Delete(copy);
            throw;
        }
    }
    // The pointer is stored only after the copy has succeeded, so a throwing copy never leaves the
    // managed object pointing at deleted memory.
    NativeSlot(managed, curveClass.nativeOffset) = copy;
    return managed;
}
}

void MinMaxCurveFromScript(const ScriptMinMaxCurve& script, MinMaxCurve& native)
{
    // The kernels know four modes; anything else is taken as two constants,
    // which is how its fields are read below.
    const bool known = script.mode >= kMinMaxCurveConstant && script.mode <= kMinMaxCurveTwoConstants;
    const uint16_t mode = known ? static_cast<uint16_t>(script.mode) : static_cast<uint16_t>(kMinMaxCurveTwoConstants);
    // The mode is set before the switch fills in the fields belonging to it.
    native.SetState(mode);
    switch (mode)
    {
    case kMinMaxCurveConstant:
        native.SetScalar(script.constantMax);
        break;
    case kMinMaxCurveCurve:
        CopyFromScriptCurve(script.maxCurve, native.EditMaxCurve());
        native.SetScalar(script.curveMultiplier);
        break;
    case kMinMaxCurveTwoCurves:
        CopyFromScriptCurve(script.minCurve, native.EditMinCurve());
        CopyFromScriptCurve(script.maxCurve, native.EditMaxCurve());
        native.SetScalar(script.curveMultiplier);
        break;
    default:
        native.SetMinScalar(script.constantMin);
        native.SetScalar(script.constantMax);
        break;
    }
    // Must come last: BuildCurves takes no arguments and works from the curves and scalars stored
    // above.
    native.SetOptimized(native.BuildCurves());
}

void MinMaxCurveToScript(const MinMaxCurve& native, ScriptMinMaxCurve& script)
{
    script.mode = native.GetState();
    switch (native.GetState())
    {
    case kMinMaxCurveTwoConstants:
        script.constantMin = native.GetMinScalar();
        script.constantMax = native.GetScalar();
        break;
    case kMinMaxCurveConstant:
        // Constant mode clears the minimum instead of leaving it: a native scalar of 5 gives
        // constantMin 0 and constantMax 5.
        script.constantMin = 0.0f;
        script.constantMax = native.GetScalar();
        break;
    case kMinMaxCurveCurve:
        script.curveMultiplier = native.GetScalar();
        // If no managed curve can be made, the script keeps the reference it already had.
        if (ScriptingObjectPtr curve = NewScriptCurve(native.GetMaxCurve()))
            script.maxCurve = curve;
        break;
    case kMinMaxCurveTwoCurves:
        script.curveMultiplier = native.GetScalar();
        if (ScriptingObjectPtr curve = NewScriptCurve(native.GetMinCurve()))
            script.minCurve = curve;
        if (ScriptingObjectPtr curve = NewScriptCurve(native.GetMaxCurve()))
            script.maxCurve = curve;
        break;
    default:
        break;
    }
}
