// The two update lists of the legacy Animation components (frame and
// physics step), the player-loop systems that walk them, and the provider
// through which networking reads and writes a component's state records.
// Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/Animation/Animation.h"

struct LegacyAnimationUpdateLists
{
    LegacyAnimationListNode frame;
    LegacyAnimationListNode physics;
};

// 12 bytes per state, in state order.
struct AnimationStateNetworkRecord
{
    uint8_t enabled;
    uint8_t padding[3];
    float weight;
    float time;
};
static_assert(sizeof(AnimationStateNetworkRecord) == 12, "network state records are 12 bytes");

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    virtual int32_t GetStateCount(Animation& animation) = 0;
    virtual void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) = 0;
    virtual void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) = 0;
};

// Count, write and read, each count clamped to the animation's states.
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int32_t GetStateCount(Animation& animation) override;
    void WriteStates(Animation& animation, AnimationStateNetworkRecord* records, int32_t count) override;
    void ReadStates(Animation& animation, const AnimationStateNetworkRecord* records, int32_t count) override;
};

// The engine's slot, null before the module starts and after it stops.
IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider);

void InitializeLegacyAnimationModule();
void ShutdownLegacyAnimationModule();
// Null while the module is not started.
LegacyAnimationUpdateLists* GetLegacyAnimationUpdateLists();

void LegacyAnimationUpdate();
void LegacyFixedAnimationUpdate();
void UpdateAllLegacyAnimations(LegacyAnimationUpdateLists& lists);
