// The animator controller asset: the compiled state machine constant in the
// asset's own allocator, the clips it plays, the table turning the
// constant's name ids back into names, the state machine behaviours with
// the states they belong to, and its threading flag.  Clip changes reach
// the controller's users as "OnDidModifyAnimatorController".
#pragma once
#include <cstdint>
#include <map>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/kinema/memory.h"

// Builds the clip binding set of a controller from its resolved clips (null
// entries where a reference does not resolve), in the controller's
// allocator.  Installed by the animation-set code; without one no set is
// built.
typedef AnimationSet* (*ControllerClipBindingBuilder)(const dynamic_array<AnimationClip*>& clips, RuntimeBaseAllocator& alloc);
void SetControllerClipBindingBuilder(ControllerClipBindingBuilder builder);

class AnimatorController : public RuntimeAnimatorController
{
    ZERUZ_OBJECT_TYPE(AnimatorController)
    ZERUZ_DECLARE_TRANSFER(AnimatorController)
public:
    explicit AnimatorController(MemLabelId label);
    ~AnimatorController() override;

    void CleanupBeforeDestroy() override;
    // Links to the clips' user lists and builds the clip binding set, once.
    void AwakeFromLoad(int awakeMode) override;

    const kinema::ControllerConstant* GetControllerConstant(bool forEvaluation = false) const override;
    AnimationSet* GetAnimationSet() const override { return m_ClipBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override { return m_AnimationClips; }
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<StateMachineBehaviourRef>& GetStateMachineBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    const dynamic_array<AnimationClipOverride>* GetOverrideClipPairs() const override { return nullptr; }
    dynamic_array<PPtr<AnimationClip>> GetClipsToLink() const override;

    // For builders: the constant is made in the controller's allocator and
    // its byte size recorded, so readers reserve it in one piece.
    kinema::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    void SetController(kinema::ControllerConstant* constant, uint32_t byteSize);
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    std::map<uint32_t, core::string>& GetTOS() { return m_TOS; }
    dynamic_array<PPtr<AnimationClip>>& GetAnimationClipsForWrite() { return m_AnimationClips; }
    dynamic_array<StateMachineBehaviourRef>& GetStateMachineBehavioursForWrite() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescriptionForWrite() { return m_StateMachineBehaviourVectorDescription; }
    void SetMultiThreadedStateMachine(bool on) { m_MultiThreadedStateMachine = on; }

private:
    // Back to the state of a controller never read.
    void ClearController();
    kinema::ControllerConstant* EnsureController(size_t reserveLimit);

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    kinema::memory::ChainedAllocator m_Allocator;
    kinema::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    AnimationSet* m_ClipBindings = nullptr;
    std::map<uint32_t, core::string> m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<StateMachineBehaviourRef> m_StateMachineBehaviours{kMemDynamicArray};
};

void RegisterAnimatorControllerClass();
