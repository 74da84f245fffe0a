// A controller that plays another controller's state machines with some of
// its clips replaced.  Every query is answered from the base controller with
// the overrides applied; changes of the base or of a clip reach this
// controller's own users as "OnDidModifyAnimatorController".
#pragma once
#include <cstdint>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinema/memory.h"

class AnimatorOverrideController : public RuntimeAnimatorController
{
    ZERUZ_OBJECT_TYPE(AnimatorOverrideController)
    ZERUZ_DECLARE_TRANSFER(AnimatorOverrideController)
public:
    explicit AnimatorOverrideController(MemLabelId label);
    ~AnimatorOverrideController() override;

    void CleanupBeforeDestroy() override;
    // Links into the base controller's users, tells its own users and
    // builds the bindings when there are none.
    void AwakeFromLoad(int awakeMode) override;

    const kinema::ControllerConstant* GetControllerConstant(bool forEvaluation = false) const override;
    // Built on first use.
    AnimationSet* GetAnimationSet() const override;
    // The base controller's clips with the overrides applied.
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override;
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<StateMachineBehaviourRef>& GetStateMachineBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override;
    bool GetMultiThreadedStateMachine() const override;
    const dynamic_array<AnimationClipOverride>* GetOverrideClipPairs() const override { return &m_Clips; }
    // Per distinct base clip, in ascending id order: the override of its
    // first pair (even an empty one), 0 when it has none.
    dynamic_array<PPtr<AnimationClip>> GetClipsToLink() const override;

    AnimationSet* BuildBindings();
    void ClearCaches();
    // The base or a clip changed: drops the caches and bindings and tells
    // this controller's users.
    void BaseOrClipChanged();

    PPtr<RuntimeAnimatorController>& GetBaseController() { return m_Controller; }
    dynamic_array<AnimationClipOverride>& GetClipsForWrite() { return m_Clips; }

private:
    // The base controller when it resolves and is not being asked already
    // (a cycle of overrides answers as if it had no base).
    RuntimeAnimatorController* ResolveBase() const;
    const dynamic_array<PPtr<AnimationClip>>& OriginalClips() const;

    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips{kMemDynamicArray};
    mutable AnimationSet* m_AnimationSet = nullptr;
    mutable kinema::memory::HeapAllocator m_Allocator;
    DependentLink m_BaseLink;
    mutable dynamic_array<PPtr<AnimationClip>> m_OriginalClips{kMemDynamicArray};
    mutable dynamic_array<PPtr<AnimationClip>> m_OverrideClips{kMemDynamicArray};
    mutable bool m_Asking = false;
    bool m_Relaying = false;
    // The neutral answers of a controller without a base.
    dynamic_array<StateMachineBehaviourRef> m_NoBehaviours{kMemDynamicArray};
    StateMachineBehaviourVectorDescription m_NoDescription;

    friend class AnimatorOverrideAsking;
};

// Told of every change of an override controller (after its animators), so
// that the controller's script side can run its change callback.
typedef void (*OverrideControllerChangedHook)(AnimatorOverrideController& controller);
void SetOverrideControllerChangedHook(OverrideControllerChangedHook hook);


void RegisterAnimatorOverrideControllerClass();
