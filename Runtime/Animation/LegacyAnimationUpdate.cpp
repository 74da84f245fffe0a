/*
 * Updates the legacy Animation components from two linked lists, one for frame steps and one for
 * physics steps, and copies their states to and from network records. Starting the module
 * allocates the lists, fills two player-loop slots and installs the provider; stopping it takes
 * these down again. Both slot functions end in UpdateAllLegacyAnimations, which asks the time
 * manager which list is due.
 */
#include "Runtime/Animation/LegacyAnimationUpdate.h"

#include <algorithm>

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
LegacyAnimationUpdateLists* g_LegacyUpdateLists = nullptr;
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;

// With 3 states, a count of 5 becomes 3 and a count of -2 becomes 0, so the copy loops below run
// zero times on a negative count.
int32_t ClampedLegacyStateCount(Animation& animation, int32_t count)
{
    // Callers come from the network: never past the states that exist.
    const int32_t states = int32_t(animation.GetStateCount());
    return std::clamp(count, 0, states);
}
}  // namespace

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider() { return g_AnimationStateNetworkProvider; }
// Stores the pointer without freeing the previous one. Shutdown deletes whichever provider is
// installed then, so it must come from new.
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider) { g_AnimationStateNetworkProvider = provider; }

int32_t AnimationStateNetworkProvider::GetStateCount(Animation& animation) { return int32_t(animation.GetStateCount()); }

void AnimationStateNetworkProvider::WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count)
{
    count = ClampedLegacyStateCount(animation, count);
    for (int32_t i = 0; i < count; ++i)
    {
        AnimationState& state = *animation.GetStateAtIndex(size_t(i));
        AnimationStateNetworkRecord& r = records[i];
        // Clearing the whole record first also zeroes its padding bytes, so no stale memory goes
        // out with it.
        r = AnimationStateNetworkRecord{};
        r.enabled = state.GetEnabled() ? 1 : 0;
        r.weight = state.GetWeight();
        r.time = float(state.GetTime());
    }
}

void AnimationStateNetworkProvider::ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count)
{
    count = ClampedLegacyStateCount(animation, count);
    for (int32_t i = 0; i < count; ++i)
    {
        AnimationState& state = *animation.GetStateAtIndex(size_t(i));
        state.SetEnabled(records[i].enabled != 0);
        state.SetWeight(records[i].weight);
        state.SetTime(records[i].time);
    }
}

void InitializeLegacyAnimationModule()
{
    // The list pointer doubles as the started flag: a second start keeps the lists and their
    // members.
    if (g_LegacyUpdateLists != nullptr)
        return;
    g_LegacyUpdateLists = new LegacyAnimationUpdateLists();
    PlayerLoopSlot(kPlayerLoop_FixedUpdate_LegacyFixedAnimationUpdate) = &LegacyFixedAnimationUpdate;
    PlayerLoopSlot(kPlayerLoop_PreLateUpdate_LegacyAnimationUpdate) = &LegacyAnimationUpdate;
    SetAnimationStateNetworkProvider(new AnimationStateNetworkProvider());
}

void ShutdownLegacyAnimationModule()
{
    if (g_LegacyUpdateLists != nullptr)
    {
        // Components still listed keep working links of their own.
        for (LegacyAnimationListNode* head : {&g_LegacyUpdateLists->frame, &g_LegacyUpdateLists->physics})
            while (head->IsLinked())
                head->next->Unlink();
        delete g_LegacyUpdateLists;
        g_LegacyUpdateLists = nullptr;
    }
    // A slot is emptied just when it still holds this module's function; a replacement put there
    // since stays.
    if (PlayerLoopSlot(kPlayerLoop_FixedUpdate_LegacyFixedAnimationUpdate) == &LegacyFixedAnimationUpdate)
        PlayerLoopSlot(kPlayerLoop_FixedUpdate_LegacyFixedAnimationUpdate) = nullptr;
    if (PlayerLoopSlot(kPlayerLoop_PreLateUpdate_LegacyAnimationUpdate) == &LegacyAnimationUpdate)
        PlayerLoopSlot(kPlayerLoop_PreLateUpdate_LegacyAnimationUpdate) = nullptr;
    delete g_AnimationStateNetworkProvider;
    g_AnimationStateNetworkProvider = nullptr;
}

LegacyAnimationUpdateLists* GetLegacyAnimationUpdateLists() { return g_LegacyUpdateLists; }

void UpdateAllLegacyAnimations(LegacyAnimationUpdateLists& lists)
{
    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetCurTimeDouble() : 0.0;
    LegacyAnimationListNode& chosen = time != nullptr && time->IsInFixedStep() ? lists.physics : lists.frame;
    // Work through a detached copy: components leaving during their update
    // vanish from it, components joining land behind in the chosen list.
    LegacyAnimationListNode pending;
    if (chosen.IsLinked())
    {
        // Splices the whole chain over to pending by re-pointing its two end nodes, then leaves
        // the head pointing at itself as an empty list.
        pending.next = chosen.next;
        pending.previous = chosen.previous;
        chosen.next->previous = &pending;
        chosen.previous->next = &pending;
        chosen.next = chosen.previous = &chosen;
    }
    while (pending.IsLinked())
    {
        LegacyAnimationListNode* node = pending.next;
        // The node goes back before its update runs, so nothing here touches it afterwards and it
        // may unlink itself. With A, B, C pending, if A's update unlinks B, the next turn takes C.
        // Going in before the head means joining the tail, which keeps the order.
        node->InsertBefore(chosen);
        Animation::FromListNode(node)->UpdateAnimation(now);
    }
}

void LegacyAnimationUpdate()
{
    if (GetPlayerLoopIsPlaying() && g_LegacyUpdateLists != nullptr)
        UpdateAllLegacyAnimations(*g_LegacyUpdateLists);
}

// Has the same body as the frame function: the time manager's fixed-step flag picks the list, not
// the slot that made the call.
void LegacyFixedAnimationUpdate()
{
    if (GetPlayerLoopIsPlaying() && g_LegacyUpdateLists != nullptr)
        UpdateAllLegacyAnimations(*g_LegacyUpdateLists);
}
