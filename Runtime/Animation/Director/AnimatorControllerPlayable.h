// The playable that runs an animator controller: it owns the controller's
// per-animator records (memory, workspace, goto requests), builds a private
// subgraph from the controller's layers (a layer mixer; per layer a
// state-machine mixer over two blend-tree playables and a pose playable),
// steps every state machine in its prepare and drives those mixers from the
// step's records, answers parameter, layer, state and goto requests, and
// owns the state machine behaviour instances its state machines message.
#pragma once
#include <cstdint>

#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

class RuntimeAnimatorController;
class AnimationLayerMixerPlayable;
class AnimationStateMachineMixerPlayable;
class Object;

namespace kinema
{
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
struct StateMachineMixerRecord;
}  // namespace kinema

// Status codes of the parameter accessors.
enum AnimatorParameterStatus : int
{
    kParameterOK = 1,
    kParameterTypeMismatch = 2,
    kParameterDoesNotExist = 4,
    kParameterControllerInvalid = 8,
    kParameterIsControlledByCurve = 16,
};

// Which state of a layer GetAnimatorStateInfo reports.
enum AnimatorStateInfoSlot : int
{
    kCurrentStateInfo = 0,
    kNextStateInfo = 1,
    kExitStateInfo = 2,
    kInterruptedStateInfo = 3,
};

struct AnimatorTransitionInfo
{
    uint32_t fullPathHash = 0;
    uint32_t userNameHash = 0;
    uint32_t nameHash = 0;
    bool anyState = false;
    int32_t transitionType = 0;
    bool hasFixedDuration = false;
    float duration = 0.0f;
    float normalizedTime = 0.0f;
};

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    const char* GetScriptingClassName() const override { return "AnimatorControllerPlayable"; }
    // Kept by the base while the memory is parked.
    class Memory
    {
    public:
        virtual ~Memory() = default;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    bool CanEvaluateInJob() const override { return m_JobSafe; }
    void PrepareFrame(const PlayableVisit& visit) override;
    Object* GetSourceObject() const override;
    void OnDestroy() override;
    void EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void CollectAnimationClips(dynamic_array<const AnimationClip*>& clips) override;
    void InitializePose(const AnimationEvaluationConstant& constant, const AnimationNodeResult* result) override;
    void CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables) override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void DeallocateMemory() override;

    void InstantiateBehaviours();
    void DestroyBehaviourInstances();

    // Parameters by name hash; the AnimatorParameterStatus codes.
    int GetFloat(uint32_t id, float& value) const;
    int SetFloat(uint32_t id, float value);
    int GetInteger(uint32_t id, int32_t& value) const;
    int SetInteger(uint32_t id, int32_t value);
    int GetBool(uint32_t id, bool& value) const;
    int SetBool(uint32_t id, bool value);
    int ResetTrigger(uint32_t id) { return SetBool(id, false); }
    int SetTrigger(uint32_t id) { return SetBool(id, true); }

    // IStateMachineBehaviourSender
    // A parked memory is a blob of the same layout: it stays readable and
    // writable, and what is written to it survives the restore.
    bool IsValid() const override { return m_ControllerMemory != nullptr; }
    bool HasBehaviours() const override { return !m_BehaviourInstances.empty(); }
    const dynamic_array<int32_t>& GetBehaviourInstances() const override { return m_BehaviourInstances; }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override;

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    void RebuildController();

    int GetLayerCount() const;
    int GetLayerIndexByName(const char* name) const;
    bool IsValidLayerIndex(int index) const;
    float GetLayerWeight(int index) const;
    void SetLayerWeight(int index, float weight);
    bool IsInTransition(int layer) const;
    bool GetAnimatorStateInfo(int layer, int which, AnimationStateInfo& info) const;
    bool GetAnimatorTransitionInfo(int layer, AnimatorTransitionInfo& info) const;
    // A time offset of -infinity means none was given.
    bool RequestGotoState(int layer, uint32_t stateID, bool fixedTime, float timeOffset, float duration, float transitionTime);
    bool CrossFade(int layer, uint32_t stateID, float timeOffset, float duration, float transitionTime)
    {
        return RequestGotoState(layer, stateID, false, timeOffset, duration, transitionTime);
    }
    bool CrossFadeInFixedTime(int layer, uint32_t stateID, float timeOffset, float duration, float transitionTime)
    {
        return RequestGotoState(layer, stateID, true, timeOffset, duration, transitionTime);
    }

    // Parks the memory in one blob while the animator is disabled with its
    // state kept; the blob stays owned by this playable.
    void SaveControllerMemory();
    bool HasSavedControllerMemory() const { return m_SavedMemorySize != 0; }
    void RestoreControllerMemory();
    void RebindStateClips();
    // A recorded frame's state machines, parameters and layer weights into
    // the live memory; the next step rebinds the state playables.
    void RestoreRecordedFrame(const kinema::ControllerMemory& frame);
    // While held, frame steps leave the state machines to the recorder.
    void SetStateMachinesHeld(bool held);
    void AdvanceStartUpStage();
    // One step of every state machine (the prepare's work).
    void UpdateControllerStateMachines(float delta);

    // The owner the behaviours are told about and errors are logged against,
    // and the animator's data the context hands on.
    void SetOwner(Object* owner) { m_BehaviourContext.owner = owner; }
    void SetAnimatorData(void* data) { m_BehaviourContext.animatorData = data; }
    StateMachineBehaviourDispatchContext& GetBehaviourContext() { return m_BehaviourContext; }

    const kinema::ControllerConstant* GetControllerConstant() const { return m_ControllerConstant; }
    kinema::ControllerMemory* GetControllerMemory() const { return m_ControllerMemory; }
    kinema::ControllerWorkspace* GetControllerWorkspace() const { return m_ControllerWorkspace; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t synchronizedLayer) const;
    const int32_t* GetParameterCurveMap() const { return m_ParameterCurveMap; }
    int32_t GetExtraWord() const { return m_ExtraWord; }

private:
    struct MixerTable
    {
        AnimationStateMachineMixerPlayable** mixers = nullptr;
        uint32_t count = 0;
    };

    void BindControllerConstant();
    void DestroyControllerRecords();
    void BuildControllerGraph();
    void ReleaseControllerGraph();
    void ApplyLayerWeights();
    void BuildTimingWeights(uint32_t stateMachine, float* weights, uint32_t count) const;
    void FillStateMachineInput(uint32_t stateMachine, float delta, float speed, const float* weights, void* input);
    void ApplyMixerRecords(uint32_t stateMachine);
    bool ResolveGotoState(int& layer, uint32_t stateID) const;
    // True when every clip node the step rebound has its memory again.
    bool ReallocateBoundClips();
    enum class ParameterKind { Float, Int, Bool };
    // Status code; on kParameterOK, index is the slot in the value array of that kind.
    int ResolveParameter(uint32_t id, ParameterKind kind, bool forWrite, uint32_t& index) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_MemoryObject;
    const kinema::ControllerConstant* m_ControllerConstant = nullptr;
    kinema::ControllerInput* m_ControllerInput = nullptr;
    kinema::ControllerMemory* m_ControllerMemory = nullptr;
    kinema::ControllerWorkspace* m_ControllerWorkspace = nullptr;
    uint64_t m_SavedMemorySize = 0;
    dynamic_array<int32_t> m_BehaviourInstances{kMemDynamicArray};
    StateMachineBehaviourDispatchContext m_BehaviourContext;
    // The animator's constant the tree was allocated with (null before).
    const AnimationEvaluationConstant* m_EvaluationConstant = nullptr;
    int32_t* m_ParameterCurveMap = nullptr;
    uint32_t m_ParameterCurveMapCount = 0;
    kinema::ValueArray* m_DefaultValues = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    dynamic_array<const AnimationClip*> m_ClipReferences{kMemAnimation};
    MixerTable* m_MixerTables = nullptr;
    uint32_t m_MixerTableCount = 0;
    bool m_JobSafe = true;
    // A step bound new clips to the trees' clip inputs.
    bool m_ClipsRebound = false;
    int32_t m_ExtraWord = 3;
    // Clips of the controller's animation set, by clip index.
    dynamic_array<AnimationClip*> m_SetClips{kMemAnimation};
    // The layer a transition record belongs to, per synchronized mixer.
    dynamic_array<AnimationStateTransitionInfo> m_TransitionInfos{kMemAnimation};
    dynamic_array<uint32_t> m_BoundStates{kMemAnimation};
};

