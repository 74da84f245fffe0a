// Layers: input 0 is the base and every further input is laid over the pose
// so far, overriding or adding, limited by its skeleton mask (which bound
// values it may touch) and its body mask (which body parts), weighted by
// its input weight.
#pragma once
#include "Runtime/Animation/Director/AnimationPlayable.h"

struct AnimationSkeletonMaskElement
{
    uint32_t pathHash = 0;
    float weight = 0.0f;
};

struct AnimationSkeletonMask
{
    uint32_t count = 0;
    AnimationSkeletonMaskElement* elements = nullptr;
};

struct AnimationLayerInfo
{
    AnimationSkeletonMask* skeletonMask = nullptr;
    AnimationBodyMask bodyMask = FullAnimationBodyMask();
    float weight = 0.0f;
    bool additive = false;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    const char* GetScriptingClassName() const override { return "AnimationLayerMixerPlayable"; }
    AnimationLayerMixerPlayable() = default;
    ~AnimationLayerMixerPlayable() override;

    void SetInputCount(int count) override;
    void SetInputWeight(int port, float weight) override;
    void OnDestroy() override;
    bool ConnectInput(Playable* source, int port, int sourceOutputPort) override;
    void EvaluateRootPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output) override;
    void CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight) override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void DeallocateMemory() override;

    void EnsureLayerCount();
    void SetLayerWeightInfo(int index, float weight);
    void SetLayerAdditive(int index, bool additive);
    void SetLayerMasks(int index, const AnimationBodyMask& bodyMask, const AnimationSkeletonMask* skeletonMask);
    AnimationLayerInfo* GetLayerInfo(int index);
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    // The values layer i may write, once allocated.
    const kinema::ValueArrayMask* GetLayerValueMask(int index) const;
    bool LayerAffectsRoot(int index) const;
    // Layer i's own pose of the last evaluation (null before allocation).
    const AnimationNodeResult* GetLayerResult(int index) const
    {
        return index >= 0 && size_t(index) < m_LayerResults.size() ? m_LayerResults[size_t(index)] : nullptr;
    }

private:
    enum LayerPass
    {
        kLayerRootPass,
        kLayerPosePass
    };
    void Process(LayerPass pass, const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output);
    void DestroySkeletonMask(AnimationLayerInfo& layer);

    dynamic_array<AnimationNodeResult*> m_LayerResults{kMemDynamicArray};
    kinema::ValueArrayMask** m_LayerMasks = nullptr;
    uint32_t m_LayerMaskCount = 0;
    bool* m_AffectsRoot = nullptr;
    kinema::ValueArray* m_ReferencePose = nullptr;
    dynamic_array<AnimationLayerInfo> m_Layers{kMemDynamicArray};
};
