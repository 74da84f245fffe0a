#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"

#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "tests/Runtime/Animation/Director/AnimationPlayableTestRig.h"

namespace animplaytest
{
Rig::Rig(int floats, int positions, bool humanoid) : impl(new Impl())
{
    kinema::ValueArrayConstant* c = kinema::CreateUniformValueArrayConstant(kinema::kFloatType, uint32_t(floats + positions), impl->alloc);
    for (int i = 0; i < positions; ++i)
        c->m_ValueArray[floats + i] = kinema::ValueConstant{0, kinema::kPositionType, uint32_t(i)};
    impl->valueConstant = c;
    kinema::ValueArray* defaults = kinema::CreateValueArray(c, impl->alloc);
    for (int i = 0; i < floats; ++i)
    {
        defaults->m_FloatValues[i] = 100.0f + float(i);
        impl->generic.push_back({RigPathHash("f" + std::to_string(i)), kinema::kFloatType, uint32_t(i)});
    }
    for (int i = 0; i < positions; ++i)
    {
        defaults->m_PositionValues[i] = kinema::float4{100.0f + float(i), 0.0f, 0.0f, 0.0f};
        impl->generic.push_back({RigPathHash("p" + std::to_string(i)), kinema::kPositionType, uint32_t(i)});
    }
    impl->defaults = defaults;
    constant.bindingsConstant = c;
    constant.defaultValues = defaults;
    constant.genericBindings = impl->generic.data();
    constant.genericBindingCount = uint32_t(impl->generic.size());
    constant.humanoid = humanoid;
    result = kinema::animation::CreateAnimationNodeResult(c, humanoid, false, impl->alloc);
    graph = CreateGraph("animation playables");
}

Rig::~Rig()
{
    DestroyGraphNow(graph);
    kinema::animation::DestroyAnimationNodeResult(result, impl->alloc);
    kinema::DestroyValueArray(impl->defaults, impl->alloc);
    kinema::DestroyValueArrayConstant(impl->valueConstant, impl->alloc);
    impl->DestroyClips();
}

void Rig::Evaluate(AnimationPlayable& root, const AnimationEvaluationInput* given)
{
    // A root marks no one above it: its own flag asks for the rebuild.
    if (root.IsTopologyDirty() || root.IsSubtreeDirty() || root.NeedsAllocation() || !root.IsMemoryAllocated())
        RebuildAnimationPlayableMemory(root, constant);
    AnimationEvaluationInput input;
    input.evaluateValues = true;
    if (given != nullptr)
        input = *given;
    AnimationEvaluationOutput output;
    output.result = result;
    root.EvaluateRootPass(constant, input, output);
    root.EvaluatePosePass(constant, input, output);
    footIK = output.footIK;
    playableIK = output.playableIK;
}

float Rig::Float(int i) const
{
    return result->m_Values->m_FloatValues[i];
}

bool Rig::FloatWritten(int i) const
{
    return result->m_ValueMask->m_FloatValues[i] != 0;
}

float Rig::PositionX(int i) const
{
    return result->m_Values->m_PositionValues[i].x;
}

bool Rig::PositionWritten(int i) const
{
    return result->m_ValueMask->m_PositionValues[i] != 0;
}

void Rig::FillResult(float value)
{
    kinema::ValueArray& v = *result->m_Values;
    for (uint32_t i = 0; i < v.m_FloatCount; ++i)
        v.m_FloatValues[i] = value;
    for (uint32_t i = 0; i < v.m_PositionCount; ++i)
        v.m_PositionValues[i] = kinema::float4{value, value, value, 0.0f};
    kinema::FillMask(*result->m_ValueMask, 1);
}

void DestroyGraphNow(PlayableGraph* graph)
{
    DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
}
}  // namespace animplaytest
