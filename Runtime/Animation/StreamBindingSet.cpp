/*
 * Keeps three append-only lists of handles for an animator, addressed by index: stream requests,
 * scene transforms and scene properties. Adding a stream request marks the hidden clip dirty, and
 * GetHiddenClip rebuilds it on the next call, so the clip can be bound before ResolveAll looks up
 * where each value landed. Scene properties are bound through the shared binding cache, then read
 * and written in bulk. Object event callbacks carry the set's address and blank the entries of
 * destroyed objects in place, so the other indices stay valid.
 */
#include "Runtime/Animation/StreamBindingSet.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinema/skeleton.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace animation
{
namespace
{
constexpr uint32_t kStreamHiddenClipFlags = 61;
constexpr int kStreamObjectDestroyed = 2;

void StreamWarn(const core::string& message) { DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kScriptingWarning); }

// Both hashes must match and the first match wins; the result is the position in keys, or -1. With
// keys (A, x), (A, y), (B, x), a request for (A, y) gives 1.
int32_t StreamFindKey(const StreamGenericKey* keys, size_t count, const StreamRequest& request)
{
    for (size_t i = 0; i < count; ++i)
        if (keys[i].pathHash == request.pathHash && keys[i].attributeHash == request.attributeHash)
            return static_cast<int32_t>(i);
    return -1;
}

// Keys sit at times 0 and 1, so a float request's curve runs from 0 to 1.
template<class T>
AnimationCurveTpl<T> StreamTwoKeyCurve(const T& first, const T& second)
{
    AnimationCurveTpl<T> curve;
    curve.AddKey(KeyframeTpl<T>(0.0f, first));
    curve.AddKey(KeyframeTpl<T>(1.0f, second));
    return curve;
}
}  // namespace

StreamBindingSet::~StreamBindingSet()
{
    if (m_HiddenClip != nullptr)
        DestroySingleObject(m_HiddenClip);
    m_HiddenClip = nullptr;
    // The callbacks hold this as their user pointer, so they must be gone before the set's memory
    // is.
    UnregisterCallbacks();
}

int StreamBindingSet::AddStreamRequest(const StreamRequest& request)
{
    m_Requests.push_back(request);
    // The caller's copy may carry old results; the handle counts as unresolved until ResolveAll
    // runs.
    m_Requests.back().valueIndex = -1;
    m_Requests.back().skeletonNode = -1;
    m_ClipDirty = true;
    return static_cast<int>(m_Requests.size() - 1);
}

int StreamBindingSet::AddSceneTransform(Transform* transform)
{
    StreamSceneTransform entry;
    entry.transform = transform;
    // A null transform still takes a slot, so the returned index is valid, but it gets no access
    // and no callback.
    if (transform != nullptr)
    {
        entry.access = transform->GetTransformAccess();
        Object::AddEventCallback(transform, &StreamBindingSet::OnObjectEvent, this);
    }
    m_Transforms.push_back(entry);
    return static_cast<int>(m_Transforms.size() - 1);
}

int StreamBindingSet::AddSceneProperty(Transform& target, const GenericBinding& binding, Object* owner)
{
    StreamSceneProperty entry;
    entry.binding = binding;
    entry.target = &target;
    entry.owner = owner;
    m_Properties.push_back(entry);
    // Rebinds every scene property, not just the new one, so the new handle is usable on return.
    RefreshSceneHandles();
    return static_cast<int>(m_Properties.size() - 1);
}

AnimationClip* StreamBindingSet::GetHiddenClip()
{
    // The clip object is created once and refilled in place, so its pointer stays the same across
    // rebuilds. Without requests nothing is created and the result is null.
    if (!m_Requests.empty() && m_ClipDirty)
    {
        if (m_HiddenClip == nullptr)
        {
            m_HiddenClip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            m_HiddenClip->SetHideFlags(kStreamHiddenClipFlags);
        }
        BuildStreamBindingClip(*m_HiddenClip);
        m_ClipDirty = false;
    }
    return m_HiddenClip;
}

void StreamBindingSet::BuildStreamBindingClip(AnimationClip& clip)
{
    clip.ClearCurves();
    for (const StreamRequest& r : m_Requests)
    {
        // bindingKind has two meanings, so the class is tested first: 1 means position for a
        // Transform, but is read as a bind type for any other class. The continue below keeps
        // Transform requests out of the switch.
        if (r.boundClass == TypeOf<Transform>())
        {
            if (r.bindingKind == kStreamPosition)
                clip.AddPositionCurve(StreamTwoKeyCurve(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), r.name);
            else if (r.bindingKind == kStreamRotation)
                clip.AddRotationCurve(StreamTwoKeyCurve(Quaternionf(0, 0, 0, 1), Quaternionf(1, 1, 1, 1)), r.name);
            else if (r.bindingKind == kStreamScale)
                clip.AddScaleCurve(StreamTwoKeyCurve(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), r.name);
            continue;
        }
        switch (r.bindingKind)
        {
            case kBindFloat:
            case kBindFloatToBool:
            case kBindGameObjectActive:
            case kBindFloatToInt:
            case kBindFloatToEnum:
                clip.AddFloatCurve(StreamTwoKeyCurve(0.0f, 1.0f), r.name, r.boundClass, r.propertyName, r.scriptInstanceID);
                break;
            case kBindScriptObjectReference:
            {
                // Two keys, as the other kinds have; the references themselves
                // are never played.
                PPtrCurve curve;
                curve.path = r.name;
                curve.attribute = r.propertyName;
                curve.classID = r.boundClass;
                curve.script.m_InstanceID = r.scriptInstanceID;
                for (float time : {0.0f, 1.0f})
                {
                    PPtrKeyframe key;
                    key.time = time;
                    curve.curve.push_back(key);
                }
                clip.AddPPtrCurve(curve);
                break;
            }
            default:
                break;
        }
    }
    // Comes last, once the curves of all requests have been added.
    clip.BuildRuntimeClip();
}

void StreamBindingSet::ResolveAll(const StreamBindingSources& sources)
{
    for (StreamRequest& r : m_Requests)
    {
        // Indices from an earlier rebind may point at other values now; a request that fails to
        // resolve is left at -1.
        r.valueIndex = -1;
        ResolveStreamHandle(r, sources);
    }
    RefreshSceneHandles();
}

void StreamBindingSet::ResolveStreamHandle(StreamRequest& r, const StreamBindingSources& sources)
{
    if (r.boundClass == TypeOf<Transform>())
    {
        if (sources.skeleton == nullptr)
        {
            StreamWarn("Could not resolve '" + r.name +
                "' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.");
            return;
        }
        // Transform values take two steps: path hash to skeleton node, then node to value index.
        // If the path is node 4 and positionIndex[4] is 7, valueIndex becomes 7.
        r.skeletonNode = kinema::skeleton::SkeletonFindNode(sources.skeleton, r.pathHash);
        if (r.skeletonNode < 0)
        {
            StreamWarn("Could not resolve '" + r.name + "' because it is not a child Transform in the Animator hierarchy.");
            return;
        }
        const int32_t* table = nullptr;
        switch (r.bindingKind)
        {
            case kStreamPosition:
                table = sources.positionIndex;
                break;
            case kStreamRotation:
            // Euler and quaternion requests share the node's one rotation value.
            case kStreamEulerRotation:
                table = sources.rotationIndex;
                break;
            case kStreamScale:
                table = sources.scaleIndex;
                break;
            default:
                StreamWarn("Could not resolve '" + r.name + "' for property " + r.propertyName);
                return;
        }
        // A missing table leaves the request unresolved without a warning.
        r.valueIndex = table != nullptr ? table[r.skeletonNode] : -1;
        return;
    }
    // The index counts within the table searched, so 3 among the floats and 3 among the ints are
    // different values. A key that isn't found gives -1 silently, unlike the Transform failures
    // above.
    switch (r.bindingKind)
    {
        case kBindFloat:
        case kBindFloatToBool:
        case kBindGameObjectActive:
        case kBindFloatToInt:
            r.valueIndex = StreamFindKey(sources.floats, sources.floatCount, r);
            break;
        case kBindScriptObjectReference:
            r.valueIndex = StreamFindKey(sources.objects, sources.objectCount, r);
            break;
        case kBindFloatToEnum:
            r.valueIndex = StreamFindKey(sources.ints, sources.intCount, r);
            break;
        default:
            break;
    }
}

void StreamBindingSet::RefreshTransformAccesses()
{
    // Takes each access afresh from its live transform; slots that are null or were blanked by
    // OnObjectEvent are skipped.
    for (StreamSceneTransform& t : m_Transforms)
        if (t.transform != nullptr)
            t.access = t.transform->GetTransformAccess();
}

void StreamBindingSet::RefreshSceneHandles()
{
    RefreshTransformAccesses();
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (StreamSceneProperty& p : m_Properties)
    {
        // OnObjectEvent clears target when the bound object is destroyed, so such a handle is not
        // bound again.
        if (p.target == nullptr)
            continue;
        // Starts from an empty binding so that nothing of the previous one survives the new
        // lookup.
        p.bound = BoundCurve();
        cache.BindValue(p.binding, *p.target, p.bound);
        if (p.callbacksRegistered)
            continue;
        p.callbacksRegistered = true;
        // Owner and bound object can be the same, or be shared by several properties; the check
        // keeps it to one callback per object and set.
        for (Object* o : {p.owner, p.bound.targetObject})
            if (o != nullptr && !Object::HasEventCallback(o, &StreamBindingSet::OnObjectEvent, this))
                Object::AddEventCallback(o, &StreamBindingSet::OnObjectEvent, this);
    }
}

void StreamBindingSet::ReadSceneProperties()
{
    // Replaces value even while writePending is set, so pending writes have to go out through
    // WriteSceneProperties before the next read. Entries that fail the test keep their last value.
    for (StreamSceneProperty& p : m_Properties)
        if (p.bound.bindType > 4 && p.bound.targetObject != nullptr)
            p.value = GetBoundCurveFloatValue(p.bound);
}

void StreamBindingSet::WriteSceneProperties()
{
    for (StreamSceneProperty& p : m_Properties)
        if (p.bound.bindType > 4 && p.writePending && p.bound.targetObject != nullptr)
        {
            SetBoundCurveFloatValue(p.bound, p.value);
            // Cleared only after the value is written, so a write to an unbound property stays
            // pending.
            p.writePending = false;
        }
    // Marks every live scene transform as changed, whether or not a job wrote to it, as the
    // entries have no pending flag.
    for (StreamSceneTransform& t : m_Transforms)
        if (t.transform != nullptr)
            t.transform->SetHasChanged(true);
}

void StreamBindingSet::UnregisterCallbacks()
{
    for (StreamSceneTransform& t : m_Transforms)
        if (t.transform != nullptr)
            Object::RemoveEventCallback(t.transform, &StreamBindingSet::OnObjectEvent, this);
    for (StreamSceneProperty& p : m_Properties)
        for (Object* o : {p.owner, p.bound.targetObject})
            if (o != nullptr && Object::HasEventCallback(o, &StreamBindingSet::OnObjectEvent, this))
                Object::RemoveEventCallback(o, &StreamBindingSet::OnObjectEvent, this);
}

void StreamBindingSet::OnObjectEvent(void* user, Object* object, int eventKind)
{
    if (eventKind != kStreamObjectDestroyed || object == nullptr)
        return;
    // user is the set given at registration; the function is static because the callback takes a
    // plain function pointer.
    StreamBindingSet& set = *static_cast<StreamBindingSet*>(user);
    for (StreamSceneTransform& t : set.m_Transforms)
        if (t.transform == object)
            t = StreamSceneTransform();
    for (StreamSceneProperty& p : set.m_Properties)
    {
        if (p.owner == object)
            p.owner = nullptr;
        // Dropping the binding stops reads and writes from reaching the destroyed object, and
        // later reads of the handle see 0.
        if (p.bound.targetObject == object)
        {
            p.bound = BoundCurve();
            p.target = nullptr;
            p.value = 0.0f;
        }
    }
}
}  // namespace animation
