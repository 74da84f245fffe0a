// The component that animates a game object's hierarchy and properties from
// an animator controller: it owns a playable graph with the controller's
// playable behind an animation output, binds the controller's animation set
// to the scene, and is stepped by the batch update in the director's
// animation phases or by hand.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"

class Avatar;
struct AnimationSet;
class AnimatorControllerPlayable;
class PlayableGraph;
class RuntimeAnimatorController;
class Transform;
struct AnimatorTransitionInfo;
namespace animation
{
struct AnimatorBindingSet;
class StreamBindingSet;
}
namespace kinema
{
struct AvatarConstant;
struct ValueArray;
}  // namespace kinema

// Phase bits of the main-thread sections.
enum AnimatorPhaseBits : int
{
    kAnimatorPhaseRootMotion = 2,
    kAnimatorPhaseIK = 4,
    kAnimatorPhaseEvents = 8,
    kAnimatorPhaseFinalUpdate = 16,
    kAnimatorPhaseRebindAll = 64,
};

class Animator : public Behaviour, public AnimationPlayableOutputTarget
{
    ZERUZ_OBJECT_TYPE(Animator)
    ZERUZ_DECLARE_TRANSFER(Animator)
public:
    explicit Animator(MemLabelId label);
    ~Animator() override;

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;

    // AnimationPlayableOutputTarget
    void AddPlayableOutput(AnimationPlayableOutput* output) override;
    void RemovePlayableOutput(AnimationPlayableOutput* output) override;
    int GetOutputUpdateMode() const override { return m_UpdateMode; }
    void ApplyOutputChanges(AnimationPlayableOutput& output, int sourcePort) override;
    Object* GetOutputTargetObject() override { return this; }

    void Rebind(bool writeDefaults);
    bool EnsureBound();
    void ClearObject();
    void SyncGraphPhase();
    // Manual step: binds when needed, runs both passes, enabled or not (the
    // component's own per-frame update stays visible beside it).
    using Behaviour::Update;
    void Update(float delta);
    // The batch of every output of a phase; also the manual and catch-up steps.
    static void BatchUpdate(const std::vector<AnimationPlayableOutput*>& outputs, bool runStateMachines, bool runEvaluation, bool manual);
    // Sends the state messages of the last step (the bits of mask) to the
    // behaviours of every layer, or of one layer (-1: all); true when a
    // behaviour handled one.
    bool SendStateMachineMessages(uint32_t mask, int layer);
    // Fires the animation events the last step collected, in order, while
    // the animator stays bound; then forgets them.
    void FireAnimationEvents();
    bool GetFireEvents() const { return m_FireEvents; }
    void SetFireEvents(bool on) { m_FireEvents = on; }

    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool on) { m_ApplyRootMotion = on; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool on);
    bool GetKeepAnimatorControllerStateOnDisable() const { return m_KeepAnimatorControllerStateOnDisable; }
    void SetKeepAnimatorControllerStateOnDisable(bool on);
    float GetSpeed() const { return m_Speed; }
    // Without a recorder a speed that is not above 0 (NaN too) is kept as 0;
    // the controller playable takes the kept value.
    void SetSpeed(float speed);
    bool IsBound() const { return m_Bound; }
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);

    PlayableGraph* GetGraph() const;
    AnimationPlayableOutput* GetOutput() const;
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    const std::vector<AnimationPlayableOutput*>& GetBoundOutputs() const { return m_BoundOutputs; }
    const std::vector<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }

    // Script controls.  Parameter setters reach every controller playable and
    // or their status codes (64 without a bound output, 0 with outputs but no
    // controller playable); queries read the first.
    static int32_t StringToHash(const char* name);
    int SetFloat(int32_t id, float value);
    int SetBool(int32_t id, bool value);
    int SetTrigger(int32_t id);
    int ResetTrigger(int32_t id);
    int GetFloat(int32_t id, float& value) const;
    int GetBool(int32_t id, bool& value) const;
    // The text a status code selects (2, 4 and 16 only), naming the
    // parameter; empty for every other code.
    static core::string ParameterErrorText(int status, const char* name);
    static core::string ParameterErrorText(int status, int32_t id);
    int GetLayerCount() const;
    int GetLayerIndex(const char* name) const;
    void SetLayerWeight(int layer, float weight);
    bool IsInTransition(int layer) const;
    bool GetAnimatorStateInfo(int layer, int which, AnimationStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    bool GotoState(int layer, int32_t stateID, float timeOffset, float duration, float transitionTime);
    bool GotoStateInFixedTime(int layer, int32_t stateID, float timeOffset, float duration, float transitionTime);
    bool IsHuman() const;
    // The transform of an engine human bone (0..54), null when the avatar is
    // not human, the bone is not mapped or nothing is bound to it.
    Transform* GetBoneTransform(int32_t humanBone);
    bool HasBoundPlayables() const { return !m_BoundOutputs.empty(); }
    const animation::AnimatorBindingSet* GetBindingSet() const { return m_BindingSet; }
    // The animation-job handles, made on first use; every rebind resolves
    // them against the new bindings.
    animation::StreamBindingSet& GetStreamBindings();
    // The set the bindings were built from: the controller's own, or with
    // animation-job handles the controller's clips and the handles' clip.
    const AnimationSet* GetBoundAnimationSet() const;
    const kinema::ValueArray* GetDefaultValues() const { return m_DefaultValues; }
    int GetPhaseFlags() const { return m_PhaseFlags; }
    int GetBindingsGeneration() const { return m_BindingsGeneration; }

    // Renderers under the game object whose visibility decides culling.
    void RegisterCullingRenderers();
    void UnregisterCullingRenderers();
    static void OnRendererEvent(void* animator, Object* renderer, int eventKind);

    // Engine message handlers (public for the class initialiser).
    void OnControllerModified();
    void OnOverrideClipModified();
    void OnMotionModified(bool deleted);
    void OnAvatarModified();

private:
    friend struct AnimatorBatch;
    void CreateBindings();
    bool CreateAvatarData();
    void CreateGraph();
    void CreateControllerPlayable();
    void BuildGenericBindings();
    void BuildEvaluationConstant();
    void InitializePlayables();
    void ClearBindings();
    void ReleaseControllerPlayable();
    void DestroyGraph();
    void WriteDefaultValues();
    void CollectControllerPlayables();
    void ApplyCullingToOutputs();
    Transform* FindAvatarRootTransform();
    void FreeEvaluationConstant();
    bool ComputeVisibility() const;
    void EvaluateOutputs(bool rootPass);
    void WriteTransforms();
    void FinishUpdate();
    void ResolveStreamBindings();
    void DestroyStreamBindings();
    const AnimationSet* ChooseAnimationSet(RuntimeAnimatorController* controller);
    void FreeOwnedAnimationSet();

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int m_CullingMode = 0;
    int m_UpdateMode = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_KeepAnimatorControllerStateOnDisable = false;

    bool m_Bound = false;
    bool m_Visible = false;
    bool m_FirstUpdate = true;
    int m_PhaseFlags = 0;
    // The last batch collection that took this animator.
    uint32_t m_BatchMark = 0;
    float m_Speed = 1.0f;
    bool m_FireEvents = true;
    // The animation events of the current step.
    dynamic_array<AnimationEventRecord> m_StepEvents{kMemDynamicArray};
    int m_BindingsGeneration = 1;
    kinema::memory::HeapAllocator m_Allocator;
    // The default avatar's blobs, released at once.
    kinema::memory::ChainedAllocator m_AvatarAllocator;

    // Evaluation data.
    kinema::AvatarConstant* m_DefaultAvatar = nullptr;
    const kinema::AvatarConstant* m_AvatarConstant = nullptr;
    animation::AnimatorBindingSet* m_BindingSet = nullptr;
    kinema::ValueArray* m_DefaultValues = nullptr;
    kinema::ValueArray* m_KeptDefaultValues = nullptr;
    AnimationNodeResult* m_Result = nullptr;
    std::vector<AnimationNodeResult*> m_OutputResults;
    AnimationEvaluationConstant m_EvaluationConstant;
    std::vector<AnimationGenericBindingEntry> m_GenericEntries;
    std::vector<AnimationGenericBindingEntry> m_ParameterCurveEntries;
    std::vector<std::vector<AnimationClipValueBinding>> m_ClipValues;
    std::vector<AnimationClipBindingEntry> m_ClipEntries;
    int32_t m_AvatarRoot = 0;

    HPlayableGraph m_Graph;
    AnimationPlayableOutput* m_OutputPtr = nullptr;
    HPlayableOutput m_Output;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    std::vector<AnimationPlayableOutput*> m_BoundOutputs;
    std::vector<AnimatorControllerPlayable*> m_ControllerPlayables;
    int m_MaxLayerCount = 0;
    std::vector<int32_t> m_CullingRenderers;
    animation::StreamBindingSet* m_StreamBindings = nullptr;
    AnimationSet* m_OwnedAnimationSet = nullptr;
    // In the controller's user list while the controller playable exists.
    DependentLink m_ControllerLink;
};

void RegisterAnimatorClass();
