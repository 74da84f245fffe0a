// The evaluation half of the blend tree fuzz target: an accepted tree is
// evaluated at blend values taken from the input, with every parameter id
// the tree names bound.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace
{
// Cycles through seven lengths from 0 to 3, so zero-length clips occur too: clip 7 gives 0 and
// clip 9 gives 1.
float FuzzedBlendTreeClipLength(const kinema::AnimationSetBindings&, uint32_t clip)
{
    return float(clip % 7) * 0.5f;
}
}  // namespace

void EvaluateFuzzedBlendTree(const kinema::BlendTreeConstant& tree, const uint8_t* data, size_t size)
{
    using namespace kinema;
    memory::HeapAllocator heap(kMemAnimation);
    std::vector<uint32_t> ids;
    // Gathers the ids in node order and keeps duplicates, so an id named by two nodes gets two
    // entries in the value array.
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& n = *tree.m_NodeArray[i];
        ids.push_back(n.m_BlendEventID);
        ids.push_back(n.m_BlendEventYID);
        if (const BlendDirectDataConstant* d = n.m_BlendDirectData.Get())
            for (uint32_t k = 0; k < d->m_ChildBlendEventIDCount; ++k)
                ids.push_back(d->m_ChildBlendEventIDArray[k]);
    }
    ValueArrayConstant* params = CreateUniformValueArrayConstant(kFloatType, uint32_t(ids.size()), heap);
    // Entry i takes ids[i], which works because the constant was created with one float per
    // collected id.
    for (uint32_t i = 0; i < params->m_Count; ++i)
        params->m_ValueArray[i].m_ID = ids[i];
    ValueArray* values = CreateValueArray(params, heap);
    for (uint32_t i = 0; i < values->m_FloatCount; ++i)
    {
        // Copying into a signed byte gives blend values on both sides of zero: 0x80 becomes -128 /
        // 32 = -4, and 0x7F becomes 3.96875. The index wraps when there are more values than input
        // bytes, and the size test keeps the remainder from dividing by zero.
        int8_t b = 0;
        if (size > 0)
            std::memcpy(&b, data + (i % size), 1);
        values->m_FloatValues[i] = float(b) / 32.0f;
    }
    BlendTreeInput* input = CreateBlendTreeInput(heap);
    // The input holds plain pointers to params and values, so both must outlive the evaluation.
    input->m_BlendValueConstant = params;
    input->m_BlendValues = values;
    // Output is sized by the leaves and the workspace by the nodes, both taken from the tree being
    // evaluated.
    BlendTreeOutput* output = CreateBlendTreeOutput(GetBlendTreeLeafCount(tree), heap);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeCount, heap);
    AnimationSetBindings* bindings = CreateAnimationSetBindings(16, 8, heap);
    EvaluateBlendTree(tree, *input, *output, *workspace, bindings, FuzzedBlendTreeClipLength);
    volatile float sink = output->m_Duration;
    // The leaf list ends at the first kBlendTreeNoIndex or, when full, at m_MaxLeafCount; the
    // count is tested first so the array is not read past its end.
    for (uint32_t i = 0; i < output->m_MaxLeafCount && output->m_LeafInfoArray[i].m_ClipIndex != kBlendTreeNoIndex; ++i)
        sink = sink + output->m_LeafInfoArray[i].m_Weight;
    (void)sink;
    // Releases everything in the reverse order of creation, through the heap that made it.
    DestroyAnimationSetBindings(bindings, heap);
    DestroyBlendTreeWorkspace(workspace, heap);
    DestroyBlendTreeOutput(output, heap);
    DestroyBlendTreeInput(input, heap);
    DestroyValueArray(values, heap);
    DestroyValueArrayConstant(params, heap);
}
