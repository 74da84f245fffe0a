/*
 * Plays another controller's state machine with some of its clips replaced. The constant, names,
 * behaviours and threading flag are forwarded to the base, while the clip lists and the animation
 * set are built here on demand and cached. A base may lead back to this controller, so each
 * forwarded query runs under a mark that makes ResolveBase answer null on re-entry. ResolveBase
 * must therefore be called before the mark is set. When the base or a clip changes, the caches are
 * dropped first and the users are told afterwards.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord AnimatorOverrideController::s_TypeRecord;

// Marks the controller as being asked for the length of one forwarded
// query, so that a base that leads back to it is not asked again.
class AnimatorOverrideAsking
{
public:
    // Remembers whether the mark was already set. Only the outermost guard clears it, so a nested
    // guard that ends early does not reopen the controller while the outer query is still running.
    explicit AnimatorOverrideAsking(const AnimatorOverrideController& c) : m_Controller(c), m_Owner(!c.m_Asking) { c.m_Asking = true; }
    ~AnimatorOverrideAsking()
    {
        if (m_Owner)
            m_Controller.m_Asking = false;
    }
    AnimatorOverrideAsking(const AnimatorOverrideAsking&) = delete;
    AnimatorOverrideAsking& operator=(const AnimatorOverrideAsking&) = delete;
    bool First() const { return m_Owner; }

private:
    const AnimatorOverrideController& m_Controller;
    bool m_Owner;
};

namespace
{
Object* CreateAnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    void* memory = NewWithLabel(sizeof(AnimatorOverrideController), label, 8, __FILE__, __LINE__);
    return new (memory) AnimatorOverrideController(label);
}

// The base or a clip changed: what was built from them goes, and the
// animators playing this controller rebind.
void AnimatorOverrideControllerChanged(void* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->BaseOrClipChanged();
}

void AnimatorOverrideControllerClassInit()
{
    MessageHandler& handler = MessageHandler::Get();
    // All three messages have the same effect here. A change of the base controller and a change
    // or deletion of a clip each make the cached lists and the set out of date.
    for (const MessageIdentifier* m : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion})
        handler.RegisterMessageCallback(TypeOf<AnimatorOverrideController>(), *m, &AnimatorOverrideControllerChanged, nullptr);
}

OverrideControllerChangedHook s_OverrideControllerChangedHook = nullptr;

void AnimatorOverrideControllerTellScripts(AnimatorOverrideController& controller)
{
    // The hook is optional; without one the change reaches only the users in the engine.
    if (s_OverrideControllerChangedHook != nullptr)
        s_OverrideControllerChangedHook(controller);
}

// Returns null both for a reference that finds no object and for one that finds an object of
// another type, so the cast is made only on a real clip.
AnimationClip* AnimatorOverrideResolveClip(const PPtr<AnimationClip>& ref)
{
    Object* o = InstanceIDToObject(ref.m_InstanceID);
    return o != nullptr && o->IsDerivedFromType(TypeOf<AnimationClip>()) ? static_cast<AnimationClip*>(o) : nullptr;
}
}  // namespace

void SetOverrideControllerChangedHook(OverrideControllerChangedHook hook)
{
    s_OverrideControllerChangedHook = hook;
}

void RegisterAnimatorOverrideControllerClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterRuntimeAnimatorControllerClass();
    RegisterObjectClass(&AnimatorOverrideController::s_TypeRecord,
                        {"AnimatorOverrideController", "", 221, TypeOf<RuntimeAnimatorController>(), false, false},
                        &CreateAnimatorOverrideController, sizeof(AnimatorOverrideController), "Animation", &AnimatorOverrideControllerClassInit);
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label)
    : RuntimeAnimatorController(label), m_Allocator(label), m_BaseLink(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The body runs before the members are destroyed, so m_Allocator still exists to take the set
    // back.
    DestroyAnimationSet(m_AnimationSet, m_Allocator);
}

void AnimatorOverrideController::CleanupBeforeDestroy()
{
    // Leaves the base's user list, so that the base does not send its changes to an object that is
    // going away.
    Unlink(m_BaseLink);
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

// Finds the base anew from its instance id at every call, so no pointer to a destroyed base is
// kept. Null means no usable base: the reference is unresolved, of another type or this controller
// itself, or a query is already under way.
RuntimeAnimatorController* AnimatorOverrideController::ResolveBase() const
{
    if (m_Asking)
        return nullptr;
    Object* o = InstanceIDToObject(m_Controller.m_InstanceID);
    if (o == nullptr || o == this || !o->IsDerivedFromType(TypeOf<RuntimeAnimatorController>()))
        return nullptr;
    return static_cast<RuntimeAnimatorController*>(o);
}

void AnimatorOverrideController::AwakeFromLoad(int awakeMode)
{
    (void)awakeMode;
    // Joining the base's user list is what brings the base's change messages to BaseOrClipChanged.
    if (RuntimeAnimatorController* base = ResolveBase())
        LinkSingle(base->GetUserList(), m_BaseLink);
    NotifyUsers(kOnDidModifyAnimatorController);
    AnimatorOverrideControllerTellScripts(*this);
    // A listener told just above may already have asked for the animation set and so had it built.
    // The test avoids building it a second time and destroying the one that listener received.
    if (m_AnimationSet == nullptr)
        BuildBindings();
}

const kinema::ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool forEvaluation) const
{
    // The order matters in all the forwarding queries: the guard on the next line sets m_Asking,
    // after which ResolveBase would return null for the first query too.
    RuntimeAnimatorController* base = ResolveBase();
    AnimatorOverrideAsking asking(*this);
    return base != nullptr ? base->GetControllerConstant(forEvaluation) : nullptr;
}

AnimationSet* AnimatorOverrideController::GetAnimationSet() const
{
    // The set is built at the first request after a change. During a forwarded query no build is
    // started, since the base could not be resolved then, and the result may be null.
    if (m_AnimationSet == nullptr && !m_Asking)
        const_cast<AnimatorOverrideController*>(this)->BuildBindings();
    return m_AnimationSet;
}

// Gives the clips in the base's order and number, duplicates included, so the indices in the
// base's constant still fit. With base clips A, B, A and an override of A by X the list is X, B,
// X. The reference is to the cache, whose contents go at the next ClearCaches.
const dynamic_array<PPtr<AnimationClip>>& AnimatorOverrideController::GetAnimationClips() const
{
    if (!m_OverrideClips.empty())
        return m_OverrideClips;
    RuntimeAnimatorController* base = ResolveBase();
    if (base == nullptr)
        return m_OverrideClips;
    AnimatorOverrideAsking asking(*this);
    const dynamic_array<PPtr<AnimationClip>>& clips = base->GetAnimationClips();
    m_OverrideClips.reserve(clips.size());
    for (const PPtr<AnimationClip>& clip : clips)
    {
        PPtr<AnimationClip> use = clip;
        for (const AnimationClipOverride& pair : m_Clips)
        {
            // Pairs are matched by instance id, and the first pair for a clip decides. Later pairs
            // for the same original are not looked at.
            if (pair.m_OriginalClip.m_InstanceID != clip.m_InstanceID)
                continue;
            // An override that does not resolve plays the original.
            if (AnimatorOverrideResolveClip(pair.m_OverrideClip) != nullptr)
                use = pair.m_OverrideClip;
            break;
        }
        m_OverrideClips.push_back(use);
    }
    return m_OverrideClips;
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorOverrideController::OriginalClips() const
{
    if (!m_OriginalClips.empty())
        return m_OriginalClips;
    RuntimeAnimatorController* base = ResolveBase();
    if (base == nullptr)
        return m_OriginalClips;
    AnimatorOverrideAsking asking(*this);
    const dynamic_array<PPtr<AnimationClip>>& clips = base->GetAnimationClips();
    m_OriginalClips.assign(clips.begin(), clips.end());
    // Sorting brings equal ids together, which std::unique needs. Ids 7, 3, 7 become 3, 7, 7 and
    // then 3, 7, so this list does not follow the base's clip order.
    std::sort(m_OriginalClips.begin(), m_OriginalClips.end(),
              [](const PPtr<AnimationClip>& a, const PPtr<AnimationClip>& b) { return a.m_InstanceID < b.m_InstanceID; });
    auto last = std::unique(m_OriginalClips.begin(), m_OriginalClips.end(),
                            [](const PPtr<AnimationClip>& a, const PPtr<AnimationClip>& b) { return a.m_InstanceID == b.m_InstanceID; });
    // std::unique only moves the kept entries to the front; the cut removes what is left behind
    // them. The list can only shrink here, so no uninitialized entry appears.
    m_OriginalClips.resize_uninitialized(size_t(last - m_OriginalClips.begin()));
    return m_OriginalClips;
}

// Returns one entry for each distinct original: the override of its first matching pair, or an
// empty reference if it has no pair. Unlike GetAnimationClips, it does not test whether the
// override resolves and does not fall back to the original.
dynamic_array<PPtr<AnimationClip>> AnimatorOverrideController::GetClipsToLink() const
{
    const dynamic_array<PPtr<AnimationClip>>& originals = OriginalClips();
    dynamic_array<PPtr<AnimationClip>> clips(kMemDynamicArray);
    clips.reserve(originals.size());
    for (const PPtr<AnimationClip>& original : originals)
    {
        PPtr<AnimationClip> use;
        for (const AnimationClipOverride& pair : m_Clips)
            if (pair.m_OriginalClip.m_InstanceID == original.m_InstanceID)
            {
                use = pair.m_OverrideClip;
                break;
            }
        clips.push_back(use);
    }
    return clips;
}

core::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    RuntimeAnimatorController* base = ResolveBase();
    AnimatorOverrideAsking asking(*this);
    return base != nullptr ? base->StringFromID(id) : core::string();
}

const dynamic_array<StateMachineBehaviourRef>& AnimatorOverrideController::GetStateMachineBehaviours() const
{
    RuntimeAnimatorController* base = ResolveBase();
    AnimatorOverrideAsking asking(*this);
    // A reference has to be returned even without a base, so an empty member stands in; a local
    // list would be gone on return.
    return base != nullptr ? base->GetStateMachineBehaviours() : m_NoBehaviours;
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetBehaviourDescription() const
{
    RuntimeAnimatorController* base = ResolveBase();
    AnimatorOverrideAsking asking(*this);
    return base != nullptr ? base->GetBehaviourDescription() : m_NoDescription;
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = ResolveBase();
    AnimatorOverrideAsking asking(*this);
    return base != nullptr && base->GetMultiThreadedStateMachine();
}

void AnimatorOverrideController::BaseOrClipChanged()
{
    // Overrides that name each other as base would pass the change round
    // for ever.
    if (m_Relaying)
        return;
    m_Relaying = true;
    // The caches go before anyone is told, because a listener may ask for the clips or the set at
    // once and must not get the old ones. If A has base B and B has base A, a change in A goes to
    // B and back to A, where m_Relaying ends it.
    ClearCaches();
    NotifyUsers(kOnDidModifyAnimatorController);
    AnimatorOverrideControllerTellScripts(*this);
    m_Relaying = false;
}

void AnimatorOverrideController::ClearCaches()
{
    m_OriginalClips.clear();
    m_OverrideClips.clear();
    // The set is freed here, so a pointer from an earlier GetAnimationSet is no longer valid after
    // this call.
    DestroyAnimationSet(m_AnimationSet, m_Allocator);
    m_AnimationSet = nullptr;
}

AnimationSet* AnimatorOverrideController::BuildBindings()
{
    ClearCaches();
    RuntimeAnimatorController* base = ResolveBase();
    bool hasConstant = false;
    if (base != nullptr)
    {
        // The inner block ends the mark before GetAnimationClips is called below. That call
        // resolves the base again, and with the mark still set it would get null and an empty clip
        // list.
        AnimatorOverrideAsking asking(*this);
        hasConstant = base->GetControllerConstant(true) != nullptr;
    }
    if (!hasConstant)
    {
        // Without a base constant there is no state machine to override, so the pairs are dropped
        // and no set is made.
        m_Clips.clear();
        m_Clips.shrink_to_fit();
        return nullptr;
    }
    RelinkClipUsers();
    // The set is built from the clips with overrides applied and lies in this controller's
    // allocator, apart from the base's own set.
    m_AnimationSet = CreateAnimationSetFromReferences(GetAnimationClips(), m_Allocator);
    return m_AnimationSet;
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // Only the base reference and the pairs are stored. The clip lists and the animation set are
    // derived from them and are made again after loading.
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips", kAlignBytesFlag);
}

ZERUZ_IMPLEMENT_TRANSFER(AnimatorOverrideController)
