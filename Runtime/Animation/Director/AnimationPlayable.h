// The base of every playable that produces animation: per-node allocators,
// the dirty flags that tell the animator when to rebuild evaluation memory,
// the records handed down the tree while a pose is evaluated, and the
// animation-only traversals seen through playables of other kinds.
// Only forward declarations of the value and pose records here: the value
// arrays and the clip records each bring their own vector types.
#pragma once
#include <cstdint>

#include "Runtime/Animation/kinema/animationnoderesult.h"
#include "Runtime/Animation/kinema/memory.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class AnimationPlayable;
class AnimationClipPlayable;

namespace kinema
{
struct ValueArray;
struct ValueArrayMask;
struct ValueArrayConstant;
}  // namespace kinema

typedef kinema::animation::AnimationNodeResult AnimationNodeResult;

// The playable kind of animation nodes in the graph.
const int kAnimationPlayableKind = 0;

// Three words of bits over the human body parts, goals and IK: bit 0 the
// root, 56..59 the goals, 60 and 61 the hands.
struct AnimationBodyMask
{
    uint32_t word[3] = {0, 0, 0};
    bool Test(int bit) const { return (word[bit / 32] >> (bit % 32)) & 1u; }
    void Set(int bit, bool on)
    {
        if (on)
            word[bit / 32] |= 1u << (bit % 32);
        else
            word[bit / 32] &= ~(1u << (bit % 32));
    }
};
AnimationBodyMask FullAnimationBodyMask();

// Value types of bound values.
enum AnimationValueType
{
    kAnimationFloatValue = 1,
    kAnimationIntValue = 3,
    kAnimationPositionValue = 6,
    kAnimationRotationValue = 7,
    kAnimationScaleValue = 8,
};

// One bound value of the animator: path hash, value type (1 float, 3 int,
// 6 position, 7 rotation, 8 scale) and index into the values of that type.
struct AnimationGenericBindingEntry
{
    uint32_t pathHash = 0;
    uint32_t type = 0;
    uint32_t index = 0;
};

// One curve binding of a clip resolved against the animator's values: the
// value type and index it writes (-1 when unbound) and the offset of its
// first sampled float in the clip's output.
struct AnimationClipValueBinding
{
    int32_t type = 0;
    int32_t index = -1;
    uint32_t offset = 0;
    // An integer value fed by an object-reference curve: the curve's value
    // selects an entry of the clip's object table.
    bool objectReference = false;
    // A rotation fed by Euler-angle curves (three floats in degrees) in this
    // rotation order; -1 for a quaternion's four floats.
    int16_t eulerOrder = -1;
};

// A clip's entry in the animator's clip bindings.
struct AnimationClipBindingEntry
{
    const AnimationClip* clip = nullptr;
    const AnimationClipValueBinding* values = nullptr;
    uint32_t count = 0;
    // The clip memory copies this many constant values in place of the
    // clip's own count (0 keeps the clip's).
    int32_t curveCount = 0;
    // The instance IDs of the clip's object table, in key order.
    const int32_t* objectIDs = nullptr;
    uint32_t objectCount = 0;
};

struct AnimationEvaluationConstant
{
    int32_t generation = 1;
    const kinema::ValueArrayConstant* bindingsConstant = nullptr;
    const kinema::ValueArray* defaultValues = nullptr;
    const AnimationGenericBindingEntry* genericBindings = nullptr;
    uint32_t genericBindingCount = 0;
    // The curves that animate the animator's own parameters (class
    // Animator, not custom): id the property hash, index the float value.
    const AnimationGenericBindingEntry* parameterCurveBindings = nullptr;
    uint32_t parameterCurveBindingCount = 0;
    const AnimationClipBindingEntry* clipBindings = nullptr;
    uint32_t clipBindingCount = 0;
    // The avatar's shape as the playables read it.
    const void* avatarConstant = nullptr;
    bool avatarHasHuman = false;
    bool avatarHumanHasNodes = false;
    bool avatarHasRootBone = false;
    bool humanHasLeftHand = false;
    bool humanHasRightHand = false;
    uint32_t rootBonePathHash = 0;
    float humanScale = 1.0f;
    float transformScale[3] = {1.0f, 1.0f, 1.0f};
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    bool hasRootMotion = false;
    bool humanoid = false;
    bool noSecondPose = false;
    // The float value that carries the motion record's weight (-1 none).
    int32_t motionWeightIndex = -1;
    void* behaviourSender = nullptr;

    const AnimationClipBindingEntry* FindClipBinding(const AnimationClip* clip) const;
};

struct AnimationMotionReference
{
    int32_t layerIndex = -1;
    float time = 0.0f;
};

// Copied by value when a node changes it for its inputs.
struct AnimationEvaluationInput
{
    bool evaluateValues = false;
    const kinema::ValueArrayMask* valueFilter = nullptr;
    const AnimationMotionReference* motionReference = nullptr;
    bool additive = false;
    const AnimationBodyMask* bodyMask = nullptr;
    bool evaluateHumanoid = false;
    bool applyRootMotion = false;
    const kinema::ValueArray* defaultValuesOverride = nullptr;
    const kinema::ValueArray* referencePose = nullptr;
    int32_t frameIndex = 0;
};

struct AnimationEvaluationOutput
{
    AnimationNodeResult* result = nullptr;
    bool footIK = false;
    bool playableIK = false;
};

// State information of the state that plays a clip.
struct AnimationStateInfo
{
    uint32_t nameHash = 0;
    uint32_t pathHash = 0;
    uint32_t fullPathHash = 0;
    float normalizedTime = 0.0f;
    float duration = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    uint32_t tagHash = 0;
    int32_t loop = 0;
};

// What a state machine records of a transition for the clip playables of
// the state that is left.
struct AnimationStateTransitionInfo
{
    float speedMultiplier = 1.0f;
    bool inTransition = false;
    float transitionStartTime = 0.0f;
    float transitionDuration = 0.0f;
    bool fixedDuration = false;
};

// One clip's events to fire this frame.
struct AnimationEventRecord
{
    const AnimationClip* clip = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
    AnimationStateInfo state;
    int32_t instanceID = 0;
    float weight = 0.0f;
    float playbackSpeed = 1.0f;
    bool fire = true;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    void PrepareFrame(const PlayableVisit&) override {}
    void OnDestroy() override;
    bool ConnectInput(Playable* source, int port, int sourceOutputPort) override;
    void DisconnectOutput(int port) override;
    // Scripts see each kind through its own handle value class.
    ScriptingClassPtr GetPlayableType() const override;
    virtual const char* GetScriptingClassName() const { return nullptr; }

    virtual void AllocateMemoryForward(const AnimationEvaluationConstant& constant) { AllocateMemory(constant); }
    virtual void EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output);
    virtual void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output);
    virtual void CollectAnimationClips(dynamic_array<const AnimationClip*>& clips);
    virtual void InitializePose(const AnimationEvaluationConstant& constant, const AnimationNodeResult* result);
    virtual void CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    virtual void AllocateMemory(const AnimationEvaluationConstant& constant);
    virtual void DeallocateMemory();
    virtual bool IsTopologyDirty() const;
    virtual void SetPreviousEventWeight(float) {}

    bool IsMemoryAllocated() const { return m_MemoryAllocated; }
    bool NeedsAllocation() const { return m_NeedsAllocation; }
    bool IsSubtreeDirty() const { return m_SubtreeDirty; }
    void SetSubtreeDirty(bool on) { m_SubtreeDirty = on; }
    bool HasTopologyDirtyFlag() const { return m_TopologyDirty; }
    void SetTopologyDirty(bool on) { m_TopologyDirty = on; }
    bool IsStateChanged() const { return m_StateChanged; }
    void SetStateChanged(bool on) { m_StateChanged = on; }
    void SetNeedsAllocationFlag() { m_NeedsAllocation = true; }
    kinema::memory::HeapAllocator& GetHeapAllocator() { return m_HeapAllocator; }
    kinema::memory::BlockAllocator& GetBlockAllocator() { return m_BlockAllocator; }

protected:
    kinema::memory::HeapAllocator m_HeapAllocator;
    kinema::memory::BlockAllocator m_BlockAllocator;
    bool m_TopologyDirty = false;
    bool m_StateChanged = false;
    bool m_NeedsAllocation = false;
    bool m_SubtreeDirty = false;
    bool m_MemoryAllocated = false;
    int32_t m_InstanceIDReference = 0;
};

// The class's memory from the director's label, registered with the graph.
template<class T>
T* CreateAnimationPlayable(PlayableGraph& graph)
{
    T* playable = ZERUZ_NEW(T, kMemDirector);
    graph.AddPlayable(playable);
    return playable;
}

// The animation playable feeding the input, seen through playables of other
// kinds (their input at the connection's source output port).
AnimationPlayable* FindAnimationInput(const Playable& playable, int input);
// Towards the outputs while the path is a single chain of the kind.
Playable* FindEvaluationRoot(Playable& playable, int kind);
void MarkNeedsAllocation(AnimationPlayable& playable);
// Connection that leaves both ends' topology clean: a playable's private
// wiring that must not make its animator rebuild.
bool ConnectInternal(Playable* source, Playable* destination, int sourcePort, int destinationPort);

void CreateEvaluationInputMasks(AnimationEvaluationInput& input, const AnimationEvaluationConstant& constant, RuntimeBaseAllocator& alloc);
void DestroyEvaluationInputMasks(AnimationEvaluationInput& input, RuntimeBaseAllocator& alloc);

// The animator's memory life cycle of one tree: every node freed and
// allocated again depth first, then the pose initialised from the root.
void RebuildAnimationPlayableMemory(AnimationPlayable& root, const AnimationEvaluationConstant& constant);
