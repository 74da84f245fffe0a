// Native implementations behind the managed Transform and RectTransform:
// pose, matrices, point and direction mapping, hierarchy, path lookup, the
// changed flag and the rectangle's layout values.  Every instance call
// raises the empty NullReferenceException for a null or destroyed receiver
// before it does anything else.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/ScriptBindingChecks/TransformBindingChecks.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The body runs only with a live receiver; the exception slot is raised after it.
template<class T, class Body>
void WithSelf(ScriptingObjectPtr self, Body&& body)
{
    // BindingSelf fills the exception slot when the receiver is null or destroyed. The body is
    // then skipped, so output parameters stay unwritten and input pointers are not read.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (T* t = BindingSelf<T>(self, exception))
            body(*t);
    });
}

// The counterpart of WithSelf for calls that return a value: none is what comes back when there is
// no live receiver. Callers with a pointer result spell out R, since a bare nullptr would
// otherwise be deduced as std::nullptr_t.
template<class T, class R, class Body>
R WithSelfResult(ScriptingObjectPtr self, R none, Body&& body)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        T* t = BindingSelf<T>(self, exception);
        // The lambda's declared return type R converts the body's result and none to one type.
        return t != nullptr ? body(*t) : none;
    });
}

// Used by the anchoredPosition getter in place of the plain accessor. Reading before
// ApplyPendingMoves could return the value from before the last move.
Vector2f AnchoredPositionUpToDate(UI::RectTransform& r)
{
    // A move of the node (or of its parents) waiting to be turned into
    // layout values is applied first.
    r.ApplyPendingMoves();
    return r.GetAnchoredPosition();
}
}  // namespace

// Pose getters and setters: one struct by address each.
#define ZERUZ_TRANSFORM_GET(Class, Native, Name, Type, Expr)                                         \
    static void Class##_##Name(ScriptingObjectPtr self, Type* out)                                   \
    {                                                                                                \
        WithSelf<Native>(self, [&](Native& t) { *out = Expr; });                                     \
    }                                                                                                \
    ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine." #Class "::" #Name, Class##_##Name)
// Class is the managed class name and Native the C++ type; they differ for RectTransform and
// UI::RectTransform. With Transform, set_position_Injected and SetPosition, this defines
// Transform_set_position_Injected, which calls t.SetPosition(*value), and registers it as
// ZeruzEngine.Transform::set_position_Injected. value is read only inside the body, so not at all
// for a dead receiver.
#define ZERUZ_TRANSFORM_SET(Class, Native, Name, Type, Call)                                         \
    static void Class##_##Name(ScriptingObjectPtr self, Type* value)                                 \
    {                                                                                                \
        WithSelf<Native>(self, [&](Native& t) { t.Call(*value); });                                  \
    }                                                                                                \
    ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine." #Class "::" #Name, Class##_##Name)
// Maps one vector through a method of Transform: reads in, writes out. The class is fixed, so the
// macro serves Transform alone. For a dead receiver out keeps whatever the caller had in it.
#define ZERUZ_TRANSFORM_MAP(Name, Call)                                                              \
    static void Transform_##Name(ScriptingObjectPtr self, Vector3f* in, Vector3f* out)               \
    {                                                                                                \
        WithSelf<Transform>(self, [&](Transform& t) { *out = t.Call(*in); });                        \
    }                                                                                                \
    ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::" #Name, Transform_##Name)

// A getter's last argument is a whole expression on t, the name of the lambda parameter inside the
// macro, so renaming that parameter breaks each getter below. A setter's last argument is a bare
// method name that the macro calls on t. The lossy scale, both matrices and the rect have a getter
// only. Each name has to match the managed extern method, because it becomes part of the
// registered string.
ZERUZ_TRANSFORM_GET(Transform, Transform, get_position_Injected, Vector3f, t.GetPosition())
ZERUZ_TRANSFORM_SET(Transform, Transform, set_position_Injected, Vector3f, SetPosition)
ZERUZ_TRANSFORM_GET(Transform, Transform, get_localPosition_Injected, Vector3f, t.GetLocalPosition())
ZERUZ_TRANSFORM_SET(Transform, Transform, set_localPosition_Injected, Vector3f, SetLocalPosition)
ZERUZ_TRANSFORM_GET(Transform, Transform, get_rotation_Injected, Quaternionf, t.GetRotation())
ZERUZ_TRANSFORM_SET(Transform, Transform, set_rotation_Injected, Quaternionf, SetRotation)
ZERUZ_TRANSFORM_GET(Transform, Transform, get_localRotation_Injected, Quaternionf, t.GetLocalRotation())
ZERUZ_TRANSFORM_SET(Transform, Transform, set_localRotation_Injected, Quaternionf, SetLocalRotation)
ZERUZ_TRANSFORM_GET(Transform, Transform, get_localScale_Injected, Vector3f, t.GetLocalScale())
ZERUZ_TRANSFORM_SET(Transform, Transform, set_localScale_Injected, Vector3f, SetLocalScale)
ZERUZ_TRANSFORM_GET(Transform, Transform, get_lossyScale_Injected, Vector3f, t.GetWorldScaleLossy())
ZERUZ_TRANSFORM_GET(Transform, Transform, get_worldToLocalMatrix_Injected, Matrix4x4f, t.GetWorldToLocalMatrix())
ZERUZ_TRANSFORM_GET(Transform, Transform, get_localToWorldMatrix_Injected, Matrix4x4f, t.GetLocalToWorldMatrix())
ZERUZ_TRANSFORM_MAP(TransformPoint_Injected, TransformPoint)
ZERUZ_TRANSFORM_MAP(InverseTransformPoint_Injected, InverseTransformPoint)
ZERUZ_TRANSFORM_MAP(TransformDirection_Injected, TransformDirection)
ZERUZ_TRANSFORM_MAP(InverseTransformDirection_Injected, InverseTransformDirection)

ZERUZ_TRANSFORM_GET(RectTransform, UI::RectTransform, get_rect_Injected, Rectf, t.GetRect())
ZERUZ_TRANSFORM_GET(RectTransform, UI::RectTransform, get_anchorMin_Injected, Vector2f, t.GetAnchorMin())
ZERUZ_TRANSFORM_SET(RectTransform, UI::RectTransform, set_anchorMin_Injected, Vector2f, SetAnchorMin)
ZERUZ_TRANSFORM_GET(RectTransform, UI::RectTransform, get_anchorMax_Injected, Vector2f, t.GetAnchorMax())
ZERUZ_TRANSFORM_SET(RectTransform, UI::RectTransform, set_anchorMax_Injected, Vector2f, SetAnchorMax)
ZERUZ_TRANSFORM_GET(RectTransform, UI::RectTransform, get_anchoredPosition_Injected, Vector2f, AnchoredPositionUpToDate(t))
ZERUZ_TRANSFORM_SET(RectTransform, UI::RectTransform, set_anchoredPosition_Injected, Vector2f, SetAnchoredPosition)
ZERUZ_TRANSFORM_GET(RectTransform, UI::RectTransform, get_sizeDelta_Injected, Vector2f, t.GetSizeDelta())
ZERUZ_TRANSFORM_SET(RectTransform, UI::RectTransform, set_sizeDelta_Injected, Vector2f, SetSizeDelta)
ZERUZ_TRANSFORM_GET(RectTransform, UI::RectTransform, get_pivot_Injected, Vector2f, t.GetPivot())
ZERUZ_TRANSFORM_SET(RectTransform, UI::RectTransform, set_pivot_Injected, Vector2f, SetPivot)

#undef ZERUZ_TRANSFORM_GET
#undef ZERUZ_TRANSFORM_SET
#undef ZERUZ_TRANSFORM_MAP

namespace
{
// Passes both values to the transform in a single call, rather than going through the two separate
// setters.
void Transform_SetPositionAndRotation_Injected(ScriptingObjectPtr self, Vector3f* position, Quaternionf* rotation)
{
    // Both pointers are dereferenced inside the body, hence only once the receiver is known to be
    // live.
    WithSelf<Transform>(self, [&](Transform& t) { t.SetPositionAndRotation(*position, *rotation); });
}

// The angle is in radians, about a world axis.
void Transform_RotateAroundInternal_Injected(ScriptingObjectPtr self, Vector3f* axis, float angle)
{
    WithSelf<Transform>(self, [&](Transform& t) { t.RotateAround(*axis, angle); });
}

// Looks from the node's position toward the target; a target within
// 0.00001 of the position leaves the rotation as it is.
void Transform_Internal_LookAt_Injected(ScriptingObjectPtr self, Vector3f* target, Vector3f* up)
{
    WithSelf<Transform>(self, [&](Transform& t) { t.LookAt(*target, *up); });
}

// Returns null for a node without a parent as well as for a dead receiver; only the raised
// exception tells the two apart.
ScriptingObjectPtr Transform_GetParent(ScriptingObjectPtr self)
{
    // The lambda yields the native pointer, and the conversion to a managed object happens outside
    // the binding call.
    Transform* parent = WithSelfResult<Transform, Transform*>(self, nullptr, [](Transform& t) { return t.GetParent(); });
    return BindingObjectResult(parent);
}

// A null or destroyed parent means no parent.
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, int32_t worldPositionStays)
{
    // The parent goes through BindingOptionalObject, which takes no exception slot, while the
    // receiver goes through the check that raises. The lookup sits inside the body, so a dead
    // receiver is reported before the parent is looked at. Any nonzero worldPositionStays counts
    // as true.
    WithSelf<Transform>(self, [&](Transform& t) { TransformSetParent(t, BindingOptionalObject<Transform>(parent), worldPositionStays != 0); });
}

ScriptingObjectPtr Transform_GetRoot(ScriptingObjectPtr self)
{
    // Same shape as GetParent: the native pointer comes out of the checked call first and is
    // converted afterwards.
    Transform* root = WithSelfResult<Transform, Transform*>(self, nullptr, [](Transform& t) { return t.GetRoot(); });
    return BindingObjectResult(root);
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    // The count is narrowed to the 32-bit integer the managed property returns; 0 is also the
    // result for a dead receiver.
    return WithSelfResult<Transform, int32_t>(self, 0, [](Transform& t) { return static_cast<int32_t>(t.GetChildCount()); });
}

// Uses BindingCall directly because TransformGetChild needs the exception slot along with the
// index, and WithSelfResult does not pass that slot to its body. One slot serves both checks: if
// the receiver fails, the child lookup does not run and cannot replace the first exception.
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform* child = BindingCall([&](ScriptingExceptionPtr* exception) -> Transform* {
        Transform* t = BindingSelf<Transform>(self, exception);
        return t != nullptr ? TransformGetChild(*t, index, exception) : nullptr;
    });
    // child is null when the receiver was refused, and the null goes through the same conversion
    // as a found child.
    return BindingObjectResult(child);
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    // Position 0 is the front of the parent's child list, so this is SetSiblingIndex with a fixed
    // index.
    WithSelf<Transform>(self, [](Transform& t) { t.SetSiblingIndex(0); });
}

// An index past the last position, or a negative one, moves the node to
// the last position.
void Transform_SetSiblingIndex(ScriptingObjectPtr self, int32_t index)
{
    WithSelf<Transform>(self, [&](Transform& t) { t.SetSiblingIndex(index); });
}

// The receiver is tested first, then the parent.
int32_t Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // This call does not use WithSelf: the checks raise on the spot. t and p are dereferenced at
    // the end without another test, so each raise has to leave the function.
    Transform* t = BindingSelfOrRaise<Transform>(self);
    // The cached pointer is cast without a type check, so the managed declaration has to type this
    // argument as Transform. Unlike in SetParent, a missing parent is an error here and raises
    // ArgumentNullException.
    Transform* p = static_cast<Transform*>(GetCachedPtrFromScriptingWrapper(parent));
    if (p == nullptr)
        RaiseScriptingException(CreateArgumentNullException("parent"));
    return BindingBoolResult(TransformIsChildOf(*t, *p));
}

int32_t Transform_get_hasChanged(ScriptingObjectPtr self)
{
    // The flag is only read here; clearing it takes an explicit call to the setter below with 0.
    return WithSelfResult<Transform, int32_t>(self, 0, [](Transform& t) { return BindingBoolResult(t.GetHasChanged()); });
}

void Transform_set_hasChanged(ScriptingObjectPtr self, int32_t value)
{
    // Managed booleans arrive as 32-bit integers, so the comparison makes any nonzero value true.
    WithSelf<Transform>(self, [&](Transform& t) { t.SetHasChanged(value != 0); });
}

// Segments split at "/", ".." steps to the parent, a leading "/" starts at
// the scene roots; a null path finds nothing.
ScriptingObjectPtr Transform_FindRelativeTransformWithPath(ScriptingObjectPtr transform, ScriptingStringPtr path, int32_t isActiveOnly)
{
    // Raises at once for a dead receiver, before the path string is touched; t is used below
    // without a further test.
    Transform* t = BindingSelfOrRaise<Transform>(transform);
    // Stays null for a null path as well as for a path that matches nothing, so the caller gets
    // null in both cases and no exception.
    Transform* found = nullptr;
    {
        // p belongs to text, so the search has to run while text is in scope. The inner block ends
        // that scope before the result is converted. With the path "../Door" the search steps to
        // the parent and looks for Door there.
        ScriptingStringArgument text(path);
        if (const char* p = text.ToCString())
            found = t->FindRelativeTransformWithPath(p, isActiveOnly != 0);
    }
    return BindingObjectResult(found);
}
}  // namespace

// These functions are registered by hand because their parameters do not fit the get, set and map
// macros above. Each string has to match the managed declaration exactly, and a changed parameter
// list has to be changed on both sides.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::SetPositionAndRotation_Injected", Transform_SetPositionAndRotation_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::RotateAroundInternal_Injected", Transform_RotateAroundInternal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::Internal_LookAt_Injected", Transform_Internal_LookAt_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::GetParent", Transform_GetParent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::SetParent", Transform_SetParent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::GetRoot", Transform_GetRoot)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::get_childCount", Transform_get_childCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::GetChild", Transform_GetChild)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::SetAsFirstSibling", Transform_SetAsFirstSibling)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::SetSiblingIndex", Transform_SetSiblingIndex)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::IsChildOf", Transform_IsChildOf)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::get_hasChanged", Transform_get_hasChanged)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::set_hasChanged", Transform_set_hasChanged)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Transform::FindRelativeTransformWithPath", Transform_FindRelativeTransformWithPath)
