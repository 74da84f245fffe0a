// Nodes that combine other animation playables: the weighted mixer, the
// blend-tree node driven by a state, the per-layer state-machine mixer with
// its snapshot input, and the node that outputs a stored pose.
#pragma once
#include <type_traits>
#include <typeinfo>

#include "Runtime/Animation/Director/AnimationPlayable.h"

namespace kinema
{
struct ValueArrayWeight;
struct BlendTreeConstant;
struct BlendTreeInput;
struct BlendTreeOutput;
struct BlendTreeWorkspace;
}  // namespace kinema

class AnimationPosePlayable;

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    const char* GetScriptingClassName() const override { return "AnimationMixerPlayable"; }
    AnimationMixerPlayable() = default;
    ~AnimationMixerPlayable() override;

    bool ConnectInput(Playable* source, int port, int sourceOutputPort) override;
    void EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void DeallocateMemory() override;

protected:
    enum MixerPass
    {
        kMixerRootPass,
        kMixerPosePass
    };
    void Process(MixerPass pass, const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output);

    kinema::ValueArrayWeight* m_WeightSums = nullptr;
    kinema::ValueArrayMask* m_SavedMask = nullptr;
    AnimationNodeResult* m_InputResult = nullptr;
    dynamic_array<float> m_ActiveWeights{kMemAnimation};
    dynamic_array<AnimationPlayable*> m_ActiveInputs{kMemAnimation};
};

class AnimationBlendTreePlayable final : public AnimationMixerPlayable
{
public:
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = false;
    float m_StateSpeed = 1.0f;
    uint32_t m_BoundClipCount = 0;
    const AnimationStateTransitionInfo* m_StateMemory = nullptr;
};

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    int32_t m_SnapshotPort = 2;
    bool m_SnapshotClear = false;
};

class AnimationPosePlayable final : public AnimationPlayable
{
public:
    const char* GetScriptingClassName() const override { return "AnimationPosePlayable"; }
    ~AnimationPosePlayable() override;
    void EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void InitializePose(const AnimationEvaluationConstant& constant, const AnimationNodeResult* result) override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void DeallocateMemory() override;

    AnimationNodeResult* GetPose() const { return m_Pose; }
    bool m_CaptureRequested = false;
    bool m_UseDefaults = false;
    bool m_FootIK = false;

private:
    AnimationNodeResult* m_Pose = nullptr;
};

// What a blend-tree node takes of the state that plays it.
struct AnimationBlendTreeState
{
    uint32_t nameHash = 0;
    uint32_t pathHash = 0;
    uint32_t fullPathHash = 0;
    uint32_t tagHash = 0;
    int32_t loop = 0;
    bool ikOnFeet = false;
    bool writeDefaultValues = true;
    float speed = 1.0f;
};

// The blend-tree operations a state machine drives.
void CreateClipInputs(AnimationBlendTreePlayable& tree, PlayableGraph& graph, int count);
// Weights and times of the tree's clip inputs for the state's frame; true
// when any clip input carries weight.
bool BlendTreeUpdateClipTimes(AnimationBlendTreePlayable& tree, float duration, float speedMultiplier, bool hasTimeParameter, float normalizedTime,
                              float stateNormalizedTime, float previousNormalizedTime);
// Leaf i of the tree (in node order) plays clips[leaf clip index] on clip
// input i; clip inputs past the leaves (all but the last, the pose) are
// emptied.
void BlendTreeBindClips(AnimationBlendTreePlayable& tree, const kinema::BlendTreeConstant& constant, const AnimationBlendTreeState& state,
                        AnimationClip* const* clips, uint32_t clipCount);
// The tree evaluated at the blend values: the weighted leaves, at most the
// bound clip count of them, give their clip inputs weight, speed, mirror
// and cycle offset.
void BlendTreeApplyWeights(AnimationBlendTreePlayable& tree, const kinema::BlendTreeConstant& constant, const kinema::BlendTreeInput& input,
                           kinema::BlendTreeOutput& output, kinema::BlendTreeWorkspace& workspace, bool stateMirror, float stateCycleOffset);
void BlendTreeSetSnapshotInput(AnimationBlendTreePlayable& tree, bool on);

// The playable as one of the final kinds above, or null: a type test, since
// a final class has no kinds below it for a cast to search.
template<class T>
T* AnimationPlayableAs(AnimationPlayable* p)
{
    static_assert(std::is_final_v<T>, "only a final kind is matched by its exact type");
    return p != nullptr && typeid(*p) == typeid(T) ? static_cast<T*>(p) : nullptr;
}
AnimationPlayable* GetStatePlayable(AnimationStateMachineMixerPlayable& mixer, bool current);
AnimationPlayable* GetSnapshotPlayable(AnimationStateMachineMixerPlayable& mixer);
void SetSnapshotPort(AnimationStateMachineMixerPlayable& mixer, int port);
void TakeSnapshot(AnimationStateMachineMixerPlayable& mixer, bool footIK, bool clear);
void ClearSnapshot(AnimationStateMachineMixerPlayable& mixer);
void ClearSnapshotIfActive(AnimationStateMachineMixerPlayable& mixer, bool request, bool footIK);
