// The leaf of an animation graph: one clip sampled at the playable's local
// time into the node result it is given, with its root values, its human
// pose for humanoid rigs, and the clip's events of the frame.
#pragma once
#include "Runtime/Animation/Director/AnimationPlayable.h"

namespace kinema
{
struct ClipMuscleConstant;
struct ClipMemory;
struct ClipOutput;
struct ClipRootMotionPose;
}  // namespace kinema

struct StateMachineMemory;

// The clip time of a normalized time: the cycle offsets added, looping
// clips wrapped (reverse playback wraps into the clip) and non-looping ones
// clamped, mirrored for negative speed, then mapped into [start, stop].
struct AnimationClipTime
{
    float clipTime = 0.0f;
    float normalizedTime = 0.0f;
    float cycles = 0.0f;
};
AnimationClipTime ComputeAnimationClipTime(const kinema::ClipMuscleConstant& constant, float normalizedTime, bool reverse, float cycleOffset,
                                           float speed);

class AnimationClipPlayable : public AnimationPlayable
{
public:
    const char* GetScriptingClassName() const override { return "AnimationClipPlayable"; }
    AnimationClipPlayable() = default;
    ~AnimationClipPlayable() override;

    void SetTime(double time) override;
    void AdvanceTime(double delta) override;
    Object* GetSourceObject() const override;

    void EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void CollectAnimationClips(dynamic_array<const AnimationClip*>& clips) override;
    void CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void DeallocateMemory() override;
    void SetPreviousEventWeight(float weight) override { m_PreviousEventWeight = weight; }

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    void SetSpeedMultiplier(float speed) { m_SpeedMultiplier = speed; }
    float GetSpeedMultiplier() const { return m_SpeedMultiplier; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    bool GetMirror() const { return m_Mirror; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    float GetCycleOffset() const { return m_CycleOffset; }
    void SetWriteDefaultValues(bool on) { m_WriteDefaultValues = on; }
    void SetApplyFootIK(bool on) { m_ApplyFootIK = on; }
    bool GetApplyFootIK() const { return m_ApplyFootIK; }
    void SetApplyPlayableIK(bool on) { m_ApplyPlayableIK = on; }
    void SetNormalizedTimePair(float previous, float current)
    {
        m_NormalizedTimes[0] = previous;
        m_NormalizedTimes[1] = current;
    }
    const float* GetNormalizedTimePair() const { return m_NormalizedTimes; }
    void SetStateTransition(const AnimationStateTransitionInfo* transition) { m_StateTransition = transition; }
    void SetStateMemory(StateMachineMemory* memory) { m_StateMemory = memory; }
    AnimationStateInfo& GetStateInfo() { return m_StateInfo; }
    void SetPreviousLocalTime(double time) { m_PreviousLocalTime = time; }
    double GetPreviousLocalTime() const { return m_PreviousLocalTime; }
    float GetLastNormalizedTime() const { return m_LastNormalizedTime; }
    const kinema::ClipMuscleConstant* GetMuscleConstant() const { return m_MuscleConstant; }

    // The clip's length in seconds, 0 without a clip.
    float GetClipLength() const;

private:
    void WriteWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationNodeResult& result, bool rootPass);
    void EvaluateRootMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, float time, float previous,
                            AnimationNodeResult& result);

    // The clip's runtime records, from the block allocator in one chunk.
    const kinema::ClipMuscleConstant* m_MuscleConstant = nullptr;
    const AnimationClipBindingEntry* m_Binding = nullptr;
    kinema::ClipMemory* m_ClipMemory = nullptr;
    kinema::ClipOutput* m_ClipOutput = nullptr;
    kinema::ClipMemory* m_PreviousClipMemory = nullptr;
    kinema::ClipOutput* m_PreviousClipOutput = nullptr;
    // The clip's root this evaluation: its motion frame and which of its
    // position and rotation the clip moves.
    kinema::ClipRootMotionPose* m_RootMotionPose = nullptr;
    float m_LastNormalizedTime = 0.0f;
    bool m_RootPassDone = false;

    double m_PreviousLocalTime = 0.0;
    float m_PreviousEventWeight = 0.0f;
    float m_SpeedMultiplier = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_WriteDefaultValues = true;
    float m_NormalizedTimes[2] = {-1.0f, -1.0f};
    StateMachineMemory* m_StateMemory = nullptr;
    const AnimationStateTransitionInfo* m_StateTransition = nullptr;
    AnimationStateInfo m_StateInfo;
    AnimationClip* m_Clip = nullptr;
    bool m_ApplyFootIK = true;
    bool m_HasMuscleCurves = false;
    bool m_HasRootMotionCurves = false;
    bool m_RootBound = false;
    bool m_ApplyPlayableIK = false;
};
