// The component that animates a game object's hierarchy and properties from
// an animator controller: it owns a playable graph with the controller's
// playable behind an animation output, binds the controller's animation set
// to the scene, and is stepped by the batch update in the director's
// animation phases or by hand.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Director/Core/HPlayable.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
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
struct AnimationSet;
namespace animation
{
struct AnimatorBindingSet;
class StreamBindingSet;
struct AvatarTransformBindings;
}
namespace kinema
{
struct AvatarConstant;
struct ValueArray;
struct xform;
namespace skeleton
{
template<class T>
struct SkeletonPoseT;
typedef SkeletonPoseT<xform> SkeletonPose;
}
namespace animation
{
struct MotionRecord;
struct AvatarWorkspace;
struct AvatarOutput;
struct AvatarMemory;
}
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

// The root motion of the last root pass, in world space: the animator's
// pose when the step began, the motion's deltas and speeds, and the pose the
// motion takes it to.
struct AnimatorRootMotion
{
    Vector3f deltaPosition;
    Quaternionf deltaRotation;
    Vector3f velocity;
    Vector3f angularVelocity;
    Vector3f rootPosition;
    Quaternionf rootRotation;
    Vector3f rootScale{1.0f, 1.0f, 1.0f};
    Vector3f targetPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
};

// The record of "OnAnimatorMoveBuiltin": the physics body that takes the
// motion sets handled and moves itself.  Laid out as the physics module reads
// it.
struct AnimatorMoveBuiltinData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    bool handled = false;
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
    // The local skeleton pose this step evaluated, relative to the animator
    // (its first node the identity); null when no pose was evaluated.
    const kinema::skeleton::SkeletonPose* GetEvaluatedSkeletonLocalPose() const { return m_SkeletonPoseEvaluated ? m_SkeletonLocalPose : nullptr; }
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
    // Root motion of the step on the main thread: "OnAnimatorMove", the
    // behaviours' "OnStateMove", else the built-in motion when applied; then
    // the root's animated values where no motion was applied.
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    // "OnAnimatorIK" with the layer, then the behaviours' "OnStateIK" of it.
    void SendOnAnimatorIK(int layer);
    // Whether IK pass i runs: a layer i with its IK pass set in a controller
    // playable, or pass 0 when a playable of the last pose pass asked for IK.
    bool IsIKPassActive(int pass) const;
    // The passes the evaluation pass sends "OnAnimatorIK" for.
    int GetIKPassCount() const;
    const AnimatorRootMotion& GetRootMotion() const { return m_RootMotion; }

    // The recorder: mode 0 none, 1 playback, 2 recording.  Recording keeps
    // frameCount frames (0: all); playback takes the state at a recorded
    // time.
    void StartRecording(int32_t frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    void SetPlaybackTime(float time);
    float GetPlaybackTime() const { return m_PlaybackTime; }
    float GetRecorderStartTime() const;
    float GetRecorderStopTime() const;
    int GetRecorderMode() const { return m_RecorderMode; }
    const AvatarPlayback& GetRecorder() const { return m_Recorder; }
    // Playback, or recording run backwards.
    bool IsInRecorderPlayback() const { return m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f); }
    // A job still reading this animator's data (a skin-matrix job): the
    // animator waits for it before it steps or frees its data; the job's
    // owner schedules after it and stores its own job in it.
    JobWaitHandle& GetJobFence() { return m_JobFence; }
    void WaitForJobFence();
    // Whether the bound outputs' sources are paused by culling.
    bool AreOutputsPausedByCulling() const { return !m_CullingPaused.empty(); }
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
    // With fromEvaluation, the value the animator's curves gave a
    // curve-driven parameter in the last evaluation: 8 without such curves,
    // 4 when none drives this id.
    int GetFloat(int32_t id, float& value, bool fromEvaluation);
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
    // The animator's world pose before the root pass.
    void StoreRootPose();
    // The frame results of the root pass's motion.
    void ComputeRootMotion(const kinema::animation::MotionRecord* motion);
    // Blends one output's motion over the motion so far by its weight.
    static void BlendOutputMotion(kinema::animation::MotionRecord& motion, const kinema::animation::MotionRecord& source, float weight);
    void WriteTransforms();
    // Without a transform hierarchy: bindings against the avatar's skeleton
    // and the exposed transforms under the animator.
    animation::AnimatorBindingSet* CreateSkeletonBindings(const AnimationSet& set, Transform& root);
    void FreeSkeletonBindings();
    void WriteExposedTransforms(uint64_t interest);
    // A humanoid's retarget: workspace, output and bone bindings; the pose
    // pass's human pose onto the skeleton, then onto the bones.
    bool CreateHumanoidData(Transform& root);
    void FreeHumanoidData();
    void RetargetHumanPose();
    // The humanoid IK-and-end work: with the end pass on, the output's human
    // pose onto the skeleton (no script sets IK goals here, so the IK step
    // leaves it as it is), waiting for the bone write.
    void EndHumanoidPass();
    // After an IK pass's callbacks: the pass's activity decides whether the
    // IK-and-end work runs again and the bones are written again, undoing
    // what the callbacks did to them.
    void RunIKPassEnd(bool active, uint64_t interest);
    void WriteHumanBones(uint64_t interest);
    // Recorder hooks of the step.
    void PrepareRecorderInput(float delta);
    void SeekPlayback(float time);
    void PlaybackControllerTime(float delta);
    void RecordFrame(float delta);
    void SyncRecorderHold();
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
    bool m_PlayableIK = false;
    // Set when the last root-motion step moved the root (by script,
    // behaviour or the built-in motion): its animated position and rotation
    // are then not written.
    bool m_RootMotionApplied = false;
    AvatarPlayback m_Recorder;
    int m_RecorderMode = 0;
    float m_PendingPlaybackDelta = 0.0f;
    float m_PlaybackTime = -1.0f;
    // What a frame records beside the controller: the animator's root.
    kinema::animation::AvatarMemory* m_AvatarMemory = nullptr;
    JobWaitHandle m_JobFence;
    // The source playables culling paused (and resumes), by handle.
    std::vector<HPlayable> m_CullingPaused;
    AnimatorRootMotion m_RootMotion;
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
    std::vector<std::vector<int32_t>> m_ClipObjectIDs;
    int32_t m_AvatarRoot = 0;
    animation::AvatarTransformBindings* m_ExposedBindings = nullptr;
    kinema::animation::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    kinema::animation::AvatarOutput* m_AvatarOutput = nullptr;
    animation::AvatarTransformBindings* m_HumanBindings = nullptr;
    bool m_Humanoid = false;
    bool m_HumanPosePending = false;  // the write-pending state
    // The avatar output's first-IK state (what an IK step with goals would
    // take; none is set here) and end-pass state.
    bool m_IKFirstPass = false;
    bool m_IKEndPass = false;
    kinema::skeleton::SkeletonPose* m_SkeletonLocalPose = nullptr;
    kinema::skeleton::SkeletonPose* m_SkeletonGlobalPose = nullptr;
    // The skeleton poses hold this step's evaluation (not set while culled).
    bool m_SkeletonPoseEvaluated = false;
    // The transform the root values of the bindings belong to.
    Transform* m_BoundRoot = nullptr;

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
    // In the avatar's user list while bound with it, so a change or the
    // avatar's destruction clears the evaluation data that point into it.
    DependentLink m_AvatarLink;
};

void RegisterAnimatorClass();
JobWaitHandle& GetAnimatorJobFence(Animator& animator);
