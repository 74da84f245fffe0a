// The hierarchy half of the managed Transform (re-parenting, root, siblings,
// path lookup, the changed flag) and the rect transform's driven-properties
// event.  Nothing here touches the math value types, so the core module
// carries it without them.
#include <atomic>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/TransformCalls.h"

namespace ZeruzEngine
{
using namespace TransformCalls;
namespace
{
typedef void* ObjectFn(void*);
typedef void VoidFn(void*);
typedef void SetIntFn(void*, int32_t);
// Booleans cross this boundary as int32_t in both directions: arguments are sent as 1 or 0, and
// results are turned back into bool with != 0.
typedef int32_t BoolFn(void*);
typedef void SetBoolFn(void*, int32_t);
typedef int32_t BoolObjectFn(void*, void*);
typedef void SetParentFn(void*, void*, int32_t);
typedef void* FindFn(void*, System::String*, int32_t);

const char kRectParentAdvice[] =
    "A RectTransform was re-parented through the parent property, which keeps its world pose. Call SetParent(parent, false) "
    "instead to keep its local layout values.";
}  // namespace

rt::Ref<Transform> Transform::get_parent()
{
    return AsTransform(ZERUZ_INTERNAL_CALL(ObjectFn, "ZeruzEngine.Transform::GetParent()")(Self(this)));
}

// Makes the same engine call as get_parent, so both report the same parent.
rt::Ref<Transform> Transform::get_parentInternal()
{
    return AsTransform(ZERUZ_INTERNAL_CALL(ObjectFn, "ZeruzEngine.Transform::GetParent()")(Self(this)));
}

// The warning is advice and does not stop the change: a RectTransform is still re-parented, with
// its world pose kept.
void Transform::set_parent(rt::Ref<Transform> value)
{
    // Exactly the rect transform class: a subclass of it is not warned.
    if (rt_class == rt::ClassOf<RectTransform>())
        Debug::LogWarning(rt::Ref<System::Object>(rt::NewString(kRectParentAdvice)), rt::Ref<Object>(this));
    SetParent(value, true);
}

// Re-parents exactly as the parent property does, but skips the RectTransform check and its
// warning.
void Transform::set_parentInternal(rt::Ref<Transform> value)
{
    SetParent(value, true);
}

void Transform::SetParent(rt::Ref<Transform> parent)
{
    SetParent(parent, true);
}

// The other parent setters end here. True asks the engine to keep the world pose, so the local
// values change; false keeps the local values, so the object may move in the world.
void Transform::SetParent(rt::Ref<Transform> parent, bool worldPositionStays)
{
    ZERUZ_INTERNAL_CALL(SetParentFn, "ZeruzEngine.Transform::SetParent(ZeruzEngine.Transform,System.Boolean)")(
        Self(this), Arg(parent), worldPositionStays ? 1 : 0);
}

rt::Ref<Transform> Transform::get_root()
{
    return AsTransform(ZERUZ_INTERNAL_CALL(ObjectFn, "ZeruzEngine.Transform::GetRoot()")(Self(this)));
}

void Transform::SetAsFirstSibling()
{
    ZERUZ_INTERNAL_CALL(VoidFn, "ZeruzEngine.Transform::SetAsFirstSibling()")(Self(this));
}

void Transform::SetSiblingIndex(int32_t index)
{
    ZERUZ_INTERNAL_CALL(SetIntFn, "ZeruzEngine.Transform::SetSiblingIndex(System.Int32)")(Self(this), index);
}

bool Transform::IsChildOf(rt::Ref<Transform> parent)
{
    return ZERUZ_INTERNAL_CALL(BoolObjectFn, "ZeruzEngine.Transform::IsChildOf(ZeruzEngine.Transform)")(
               Self(this), Arg(parent)) != 0;
}

bool Transform::get_hasChanged()
{
    return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Transform::get_hasChanged()")(Self(this)) != 0;
}

void Transform::set_hasChanged(bool value)
{
    ZERUZ_INTERNAL_CALL(SetBoolFn, "ZeruzEngine.Transform::set_hasChanged(System.Boolean)")(Self(this), value ? 1 : 0);
}

// The search starts from the transform argument, not from this object, which is why the receiver
// slot is filled with Arg(transform).
rt::Ref<Transform> Transform::FindRelativeTransformWithPath(rt::Ref<Transform> transform, rt::Ref<System::String> path, bool isActiveOnly)
{
    return AsTransform(ZERUZ_INTERNAL_CALL(FindFn,
                                           "ZeruzEngine.Transform::FindRelativeTransformWithPath(ZeruzEngine.Transform,System.String,"
                                           "System.Boolean)")(Arg(transform), path.Get(), isActiveOnly ? 1 : 0));
}

// A null name is raised here under the managed parameter name, before the engine sees it. The
// search then starts at this transform.
rt::Ref<Transform> Transform::Find(rt::Ref<System::String> name)
{
    if (name.Get() == nullptr)
        Api::RaiseArgumentNull("name");
    // Inactive children are found too.
    return FindRelativeTransformWithPath(rt::Ref<Transform>(this), name, false);
}

// Null while no handler is registered. The functions below reach it through std::atomic_ref, and a
// plain read or write beside them would be a data race.
rt::Ref<RectTransformReapplyDrivenProperties> RectTransform::reapplyDrivenProperties;

namespace
{
// Combines or removes a handler and stores the result by compare-and-swap,
// retrying while another thread changed the field in between.
void ExchangeReapplyHandler(RectTransformReapplyDrivenProperties* value, bool add)
{
    // Delegates are combined into a new value rather than edited in place, so the whole update
    // rests on swapping one reference. If two threads add A and B to an empty field, the loser of
    // the swap sees the winner's A and retries, storing A and B together.
    typedef rt::Ref<RectTransformReapplyDrivenProperties> Handler;
    std::atomic_ref<Handler> field(RectTransform::reapplyDrivenProperties);
    Handler seen = field.load(std::memory_order_acquire);
    for (;;)
    {
        System::Delegate* combined = add ? Delegates::Combine(seen.Get(), value) : Delegates::Remove(seen.Get(), value);
        // Checked before the store, so a delegate of another class raises and leaves the field as
        // it was. Null passes, because removing the last handler leaves nothing to store.
        if (combined != nullptr && combined->rt_class != rt::ClassOf<RectTransformReapplyDrivenProperties>())
            Api::RaiseInvalidCast("Specified cast is not valid.");
        // On failure this call reloads seen with the current field, so the next round combines
        // with fresh data. The weak form may also fail for no reason, which costs one more round.
        if (field.compare_exchange_weak(seen, Handler(static_cast<RectTransformReapplyDrivenProperties*>(combined)),
                                        std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}
}  // namespace

void RectTransform::add_reapplyDrivenProperties(rt::Ref<RectTransformReapplyDrivenProperties> value)
{
    ExchangeReapplyHandler(value.Get(), true);
}

void RectTransform::remove_reapplyDrivenProperties(rt::Ref<RectTransformReapplyDrivenProperties> value)
{
    ExchangeReapplyHandler(value.Get(), false);
}

void RectTransform::SendReapplyDrivenProperties(rt::Ref<RectTransform> driven)
{
    // One load serves both the null test and the call, so a handler removed by another thread in
    // between cannot turn into a null call. That handler may still receive this one notification.
    rt::Ref<RectTransformReapplyDrivenProperties> handler =
        std::atomic_ref<rt::Ref<RectTransformReapplyDrivenProperties>>(reapplyDrivenProperties).load(std::memory_order_acquire);
    if (handler.Get() != nullptr)
        handler->Invoke(driven);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::RectTransform)
ZERUZ_REGISTER(ZeruzEngine::RectTransformReapplyDrivenProperties)
ZERUZ_REGISTER(ZeruzEngine::DrivenRectTransformTracker)
