/*
 * Plays legacy clips by blending a list of states, each with its own time, weight and layer.
 * States are built from the clip list on first demand; cross-fades change their weights, and
 * queued plays wait as clones until the running states are nearly over. UpdateAnimation advances
 * the states, deletes the marked ones, starts queued clones and samples the pose. m_States owns
 * the states, clones included, while m_Queue only points at some of them, so the two must change
 * together. Updates come through a place in an update list, which renderer visibility can take
 * away.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Runtime/Animation/LegacyAnimationUpdate.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Transform/Transform.h"

RuntimeTypeRecord Animation::s_TypeRecord;

namespace
{
double LegacyAnimationTimeNow()
{
    // Without a time manager the clock reads 0, so states can still be created.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}

// A watched renderer became visible (0), invisible (1) or is going away (2).
void LegacyAnimationRendererEvent(void* user, Object* sender, int event)
{
    // The user pointer is the component that CollectRenderers passed when it added the callback.
    if (Renderer* renderer = dynamic_cast<Renderer*>(sender))
        static_cast<Animation*>(user)->OnRendererEvent(*renderer, event);
}

bool LegacyStopsEveryLayer(int32_t mode) { return (mode & kStopAll) != 0; }

void LogLegacyNotAttached(const AnimationState& state, int32_t context)
{
    const core::string text = Format(
        "The animation state %s could not be played because it is not attached to the animation component!\n"
        "You have to provide an animation state that is attached to the same animation component.",
        state.GetName().c_str());
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, context);
}
}  // namespace

Animation::Animation(MemLabelId label) : Behaviour(label) { m_ListNode.owner = this; }

Animation::~Animation()
{
    DestroyStates();
    m_ListNode.Unlink();
}

Animation* Animation::FromListNode(LegacyAnimationListNode* node)
{
    return node->owner;
}

// Queue entries point at clones owned by m_States, so the queue is emptied along with it. A second
// call finds both empty and does nothing, which lets the destructor repeat it after
// CleanupBeforeDestroy.
void Animation::DestroyStates()
{
    for (AnimationState* s : m_States)
        delete s;
    m_States.clear();
    m_Queue.clear();
    m_ActiveCount = 0;
}

void Animation::CleanupBeforeDestroy()
{
    DestroyStates();
    m_ListNode.Unlink();
    // The callbacks carry a pointer to this component, so they have to be removed before it goes.
    ReleaseRenderers();
    FreeBoundCurves();
    Behaviour::CleanupBeforeDestroy();
}

void Animation::Reset()
{
    Behaviour::Reset();
    Stop();
    m_Animation = PPtr<AnimationClip>();
    m_Animations.clear();
    m_WrapMode = 0;
    m_PlayAutomatically = true;
    m_AnimatePhysics = false;
    m_CullingType = kCullingAlwaysAnimate;
}

void Animation::Deactivate(int operation)
{
    Stop();
    FreeBoundCurves();
    Behaviour::Deactivate(operation);
}

void Animation::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    // Loading may have changed the culling type, so the old callbacks are dropped and renderers
    // are gathered again only if the new type needs them. With no states yet, EnsureStates does it
    // later.
    ReleaseRenderers();
    if (m_CullingType == kCullingBasedOnRenderers && !m_States.empty())
        CollectRenderers();
    if ((awakeMode & 0xD) != 0 && m_PlayAutomatically && GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive() && IsWorldPlaying())
        Play(kStopAll);
}

// Works out the list membership afresh: it unlinks first and links again only if the conditions
// hold, so it also serves to take the component off a list. A playing world requires it to be
// enabled, to have states, and to be visible or always animated; otherwise an active game object
// is enough.
void Animation::AddToManager()
{
    m_ListNode.Unlink();
    LegacyAnimationUpdateLists* lists = GetLegacyAnimationUpdateLists();
    GameObject* go = GetGameObjectPtr();
    if (lists == nullptr || go == nullptr || !go->IsActive())
        return;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || m_States.empty() || !(m_Visible || m_CullingType == kCullingAlwaysAnimate))
            return;
        m_ListNode.InsertBefore(m_AnimatePhysics ? lists->physics : lists->frame);
    }
    else
        m_ListNode.InsertBefore(lists->frame);
}

void Animation::RemoveFromManager() { m_ListNode.Unlink(); }

// Builds the states on first use and does nothing while any exist. Missing and non-legacy clips
// are skipped, so state indices need not match those of m_Animations.
void Animation::EnsureStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    const double now = LegacyAnimationTimeNow();
    for (const PPtr<AnimationClip>& ref : m_Animations)
    {
        AnimationClip* clip = dynamic_cast<AnimationClip*>(Object::IDToPointer(ref.m_InstanceID));
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            const core::string text = Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(),
                GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : GetName());
            DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kScriptingWarning, clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        // The clip's own wrap mode wins; the component's is used only where the clip's is 0.
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, now);
        m_States.push_back(state);
    }
    if (m_States.empty())
        return;
    // Visibility has to be known before AddToManager, which reads m_Visible to decide on the list.
    if (m_CullingType == kCullingBasedOnRenderers)
        CollectRenderers();
    m_Dirty |= kRebind;
    AddToManager();
}

AnimationState* Animation::GetState(const core::string& name)
{
    EnsureStates();
    for (AnimationState* s : m_States)
        if (s->GetName() == name)
            return s;
    return nullptr;
}

AnimationState* Animation::GetState(const AnimationClip* clip)
{
    EnsureStates();
    for (AnimationState* s : m_States)
        if (s->GetClip() == clip)
            return s;
    return nullptr;
}

AnimationState* Animation::GetStateAtIndex(size_t i)
{
    EnsureStates();
    return i < m_States.size() ? m_States[i] : nullptr;
}

size_t Animation::GetStateCount()
{
    EnsureStates();
    return m_States.size();
}

// Compares addresses only, so a pointer to a state already deleted may be asked about.
bool Animation::IsStateOfThis(const AnimationState* state) const
{
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

// Finds the default clip among the states, building them if need be. False means there is no
// default clip or it is not in the list.
bool Animation::Play(int32_t mode)
{
    AnimationClip* clip = dynamic_cast<AnimationClip*>(Object::IDToPointer(m_Animation.m_InstanceID));
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        DebugStringToFile("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__, kLog, GetInstanceID());
        return false;
    }
    Play(*state, mode);
    return true;
}

void Animation::Play(AnimationState& state, int32_t mode)
{
    // A queued play becomes a clone that waits for the states of its own layer; other modes start
    // at once with a zero fade and clear the queue.
    if (mode == kPlayQueued)
        QueueCrossFade(state, false, kStopSameLayer, 0.0f);
    else
        CrossFade(state, mode, true, 0.0f);
}

void Animation::CrossFade(const core::string& name, float fadeLength, int32_t mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        const core::string text = Format(
            "The animation state %s could not be played because it couldn't be found!\n"
            "Please attach an animation clip with the name '%s' or call this function only for existing animations.",
            name.c_str(), name.c_str());
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    CrossFade(*state, mode, true, fadeLength);
}

// Brings the target to weight 1 and the other states to 0, either on its layer or on all layers,
// depending on the mode. States on layers not affected keep running. clearQueue is false when
// ProcessQueue calls, because that loop is walking m_Queue itself.
void Animation::CrossFade(AnimationState& target, int32_t mode, bool clearQueue, float fadeLength)
{
    // Lengths of 0.001 or less, zero and negative ones included, switch weights at once and never
    // reach Fade.
    const bool instant = fadeLength <= 0.001f;
    const bool everyLayer = LegacyStopsEveryLayer(mode);
    bool found = false;
    for (AnimationState* s : m_States)
    {
        if (!everyLayer && s->GetLayer() != target.GetLayer())
            continue;
        if (s == &target)
        {
            s->SetEnabled(true);
            if (instant)
            {
                s->SetWeight(1.0f);
                // Clears what an earlier fade left behind, which could otherwise go on changing
                // the weight or stop the state just started.
                s->SetFlag(AnimationState::kFading | AnimationState::kStopWhenFaded | AnimationState::kFadeOutBegun, false);
            }
            else
                s->Fade(false, 1.0f, fadeLength);
            s->SetFadeOutLength(fadeLength);
            found = true;
        }
        else if (instant)
        {
            s->Stop();
            s->SetWeight(0.0f);
        }
        else
            s->Fade(true, 0.0f, fadeLength);
    }
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].clone;
            if (everyLayer || clone->GetLayer() == target.GetLayer())
            {
                clone->Stop();
                // Clones dropped from the queue are only marked. They are still in m_States, and
                // UpdateAnimation deletes them there.
                clone->SetFlag(AnimationState::kAutoDestroy | AnimationState::kMarkedForDestroy, true);
                m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    // The target was not among the states, yet the others on the affected layers have already been
    // stopped or faded by now.
    if (!found)
        LogLegacyNotAttached(target, GetInstanceID());
}

// Plays a copy, so the same clip can run again while the original state is still playing. The
// returned clone belongs to m_States and is deleted by an update once marked, so callers must not
// keep it for good.
AnimationState* Animation::QueueCrossFade(AnimationState& state, bool playNow, int32_t mode, float fadeLength)
{
    if (!IsStateOfThis(&state))
    {
        LogLegacyNotAttached(state, GetInstanceID());
        return nullptr;
    }
    AnimationState* clone = new AnimationState();
    clone->InitAsClone(state, LegacyAnimationTimeNow());
    clone->SetFlag(AnimationState::kAutoDestroy, true);
    m_States.push_back(clone);
    m_Dirty |= kResort;
    // A clone played now never enters m_Queue; otherwise the clearing in CrossFade would mark it
    // for deletion as soon as it started.
    if (playNow)
        CrossFade(*clone, mode, true, fadeLength);
    else
        m_Queue.push_back(LegacyQueuedState{mode, fadeLength, clone});
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* s : m_States)
        s->Stop();
    // Clones still waiting in the queue never play now: the next update
    // deletes them, as a cross-fade that clears the queue does.
    for (const LegacyQueuedState& entry : m_Queue)
        entry.clone->SetFlag(AnimationState::kAutoDestroy | AnimationState::kMarkedForDestroy, true);
    m_Queue.clear();
}

// The longest time left among enabled states, on one layer or on all. A state at 1.7 with its
// range ending at 2.0 gives 0.3; speed is not taken into account. With nothing playing the result
// is 0, so a queued entry starts at the next update.
float Animation::RemainingTime(int32_t layer, bool allLayers) const
{
    float remaining = 0.0f;
    for (const AnimationState* s : m_States)
    {
        if (!s->GetEnabled() || (!allLayers && s->GetLayer() != layer))
            continue;
        // Other wrap modes have no end to wait for, so infinity holds back queue entries for as
        // long as such a state is enabled.
        if (s->GetWrapMode() != kWrapModeDefault && s->GetWrapMode() != kWrapModeOnce)
            return INFINITY;
        remaining = std::max(remaining, float(double(s->GetRange().second) - s->GetTime()));
    }
    return remaining;
}

// Starts the entries whose fade would cover the time that is left: with 0.25 remaining, a fade of
// 0.3 starts and one of 0.2 waits. Returns true if anything started, so that the caller samples.
bool Animation::ProcessQueue()
{
    bool started = false;
    // Negative means not computed yet. RemainingTime never returns less than 0, so the two cannot
    // be confused.
    float layerRemaining = -1.0f;
    float allRemaining = -1.0f;
    int32_t cachedLayer = 0;
    for (size_t i = 0; i < m_Queue.size();)
    {
        const LegacyQueuedState entry = m_Queue[i];
        float remaining;
        if (entry.playMode != kStopAll)
        {
            const int32_t layer = entry.clone->GetLayer();
            if (layerRemaining < 0.0f || layer != cachedLayer)
            {
                layerRemaining = RemainingTime(layer, false);
                cachedLayer = layer;
            }
            remaining = layerRemaining;
        }
        else
        {
            if (allRemaining < 0.0f)
                allRemaining = RemainingTime(0, true);
            remaining = allRemaining;
        }
        if (remaining <= entry.fadeLength)
        {
            CrossFade(*entry.clone, entry.playMode, false, entry.fadeLength);
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            // The clone just started changes what is left to play, so later entries must measure
            // again. This is what makes several queued clips play in turn and not all together.
            layerRemaining = allRemaining = -1.0f;
            started = true;
        }
        else
            ++i;
    }
    return started;
}

void Animation::SyncLayer(int32_t layer)
{
    float weightSum = 0.0f, speedSum = 0.0f, timeSum = 0.0f;
    for (AnimationState* s : m_States)
    {
        if (!s->GetEnabled() || s->GetLayer() != layer)
            continue;
        const float w = std::max(s->GetWeight(), 0.0f);
        const float length = s->GetRange().second;
        // Written as a negation so that NaN is skipped along with zero and negative lengths, which
        // cannot be divided by.
        if (!(length > 0.0f))
            continue;
        weightSum += w;
        speedSum += w * s->GetSpeed() / length;
        timeSum += w * float(s->GetTime()) / length;
    }
    // With practically no weight there is no average to take, and the states keep their own time
    // and speed.
    if (!(weightSum > 1e-4f))
        return;
    for (AnimationState* s : m_States)
    {
        if (!s->GetEnabled() || s->GetLayer() != layer)
            continue;
        const float length = s->GetRange().second;
        s->SetEffectiveSpeed(speedSum / weightSum * length);
        const double time = double(timeSum / weightSum * length);
        s->SetTime(time);
    }
}

// One step in a fixed order: align synced layers, advance and clean up the states, start queued
// clones, then sample. The queue comes after the advance so that it sees this step's times; a
// clone it starts is first advanced in the next step.
void Animation::UpdateAnimation(double globalTime)
{
    for (int32_t layer : m_SyncLayers)
        SyncLayer(layer);

    std::vector<AnimationState*> stopped;
    bool needsSample = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* s = m_States[i];
        // States marked for destruction are kept out of this list, since they are deleted a few
        // lines below and the list is used again after the loop.
        if (s->GetEnabled() && s->Update(globalTime, this) && !s->HasFlag(AnimationState::kMarkedForDestroy))
            stopped.push_back(s);
        if (s->GetClip() != nullptr && s->GetEnabled() && s->GetWeight() > 1e-4f)
            needsSample = true;
        m_Dirty |= s->TakeDirtyBits();
        if (s->HasFlag(AnimationState::kMarkedForDestroy))
        {
            // The queue may still point at this state, so its entries go before the delete;
            // ProcessQueue would otherwise follow a dangling pointer.
            for (size_t q = 0; q < m_Queue.size();)
                if (m_Queue[q].clone == s)
                    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(q));
                else
                    ++q;
            delete s;
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
            m_Dirty |= kResort;
            m_ActiveCount = 0;
            continue;
        }
        ++i;
    }
    if (ProcessQueue())
        needsSample = true;

    // A state that ran out is shown once more at its final time.
    struct Saved
    {
        float weight;
        float wrapped;
    };
    // Filled in the same order as stopped, so index k refers to the same state in both when the
    // values are put back.
    std::vector<Saved> saved;
    saved.reserve(stopped.size());
    for (AnimationState* s : stopped)
    {
        saved.push_back(Saved{s->GetWeight(), s->GetWrappedTime()});
        // Just above the 1e-4 that the loop above requires for sampling, so the final pose counts
        // but has hardly any share next to states of normal weight.
        s->SetWeight(1.001e-4f);
        s->SetWrappedTimeRaw(s->GetStopWrappedTime());
        s->SetFlag(AnimationState::kEnabled, true);
        needsSample = true;
    }
    if (needsSample)
        Sample();
    // Weight and time return to what they were before the extra sample, and the state ends up
    // disabled.
    for (size_t k = 0; k < stopped.size(); ++k)
    {
        stopped[k]->SetWeight(saved[k].weight);
        stopped[k]->SetWrappedTimeRaw(saved[k].wrapped);
        stopped[k]->SetFlag(AnimationState::kEnabled, false);
    }
}

// Listens to one renderer on each object of the hierarchy, the component's own included, and then
// computes the starting visibility. Old callbacks are released first so that none is added twice.
void Animation::CollectRenderers()
{
    ReleaseRenderers();
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (root == nullptr)
        return;
    std::vector<Transform*> stack{root};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (Renderer* r = t->GetGameObjectPtr()->QueryComponent<Renderer>())
        {
            m_Renderers.push_back(r);
            Object::AddEventCallback(r, &LegacyAnimationRendererEvent, this);
        }
        const dynamic_array<Transform*>& children = t->GetChildren();
        // Children are pushed last to first, so the stack hands them out in their natural order.
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back(children[i]);
    }
    RecomputeVisibility();
}

void Animation::ReleaseRenderers()
{
    for (Renderer* r : m_Renderers)
        Object::RemoveEventCallback(r, &LegacyAnimationRendererEvent, this);
    m_Renderers.clear();
}

void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (Renderer* r : m_Renderers)
        if (r->IsInScene() && r->IsVisibleFlagSet())
            visible = true;
    m_Visible = visible;
}

// In a playing world the list membership follows visibility. A component that has just come back
// on a list is updated immediately, so it does not show the pose from before it was hidden.
void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_ListNode.IsLinked();
    AddToManager();
    if (!wasListed && m_ListNode.IsLinked())
        UpdateAnimation(LegacyAnimationTimeNow());
}

void Animation::OnRendererEvent(Renderer& renderer, int event)
{
    if (event == 0)
    {
        // One visible renderer is enough, so the others need not be checked.
        SetVisible(true);
        return;
    }
    if (event == 2)
    {
        // A renderer that is going away must leave the list before visibility is computed, or it
        // would be read once more. The last element fills the gap, as order does not matter here.
        auto at = std::find(m_Renderers.begin(), m_Renderers.end(), &renderer);
        if (at != m_Renderers.end())
        {
            *at = m_Renderers.back();
            m_Renderers.pop_back();
        }
    }
    const bool before = m_Visible;
    RecomputeVisibility();
    if (m_Visible != before)
        SetVisible(m_Visible);
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Align();
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Data of that version holds a bool in place of the culling type; it is translated before
        // m_CullingType itself is transferred.
        if (transfer.IsOldVersion(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
        }
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
    {
        // Stored values 2 and 3 are folded into renderer-based culling, as the rest of the code
        // tests only for that type and for always animating.
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingBasedOnRenderers;
    }
}
ZERUZ_IMPLEMENT_TRANSFER(Animation)

namespace
{
// Class start-up and shutdown: the clip hook, the update lists with the
// network provider, and the renames of older stored fields.
void AnimationClassStartup()
{
    // Start-up may run more than once in a process, but the renames are registered only the first
    // time; the hook and the module are set up on each run.
    static bool s_RenamesRegistered = false;
    if (!s_RenamesRegistered)
    {
        s_RenamesRegistered = true;
        RegisterSerializedFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
        RegisterSerializedFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    }
    InstallLegacyAnimationClipHook();
    InitializeLegacyAnimationModule();
}

void AnimationClassShutdown()
{
    RemoveLegacyAnimationClipHook();
    ShutdownLegacyAnimationModule();
}
}  // namespace

void RegisterAnimationClass()
{
    static uint32_t s_RegisteredIn = 0;
    // The static remembers the earlier registration, so repeated calls return here.
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Animation::s_TypeRecord, {"Animation", "", 111, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<Animation>,
        sizeof(Animation), "Animation", &AnimationClassStartup, nullptr, &AnimationClassShutdown);
}
