/*
 * Blends the outputs of its input playables layer by layer, with a weight, an additive flag and
 * masks for each layer. One record per input port holds the settings, and changing the port count
 * or the masks marks the playable for allocation, where skeleton masks are turned into per-value
 * masks. Evaluation runs a root pass and a pose pass through one shared routine, which does
 * nothing unless the allocated memory matches the current port count. A lone non-additive input is
 * evaluated straight into the caller's result. Otherwise inputs are blended in port order, each
 * one seeing the result of those before it as its reference pose.
 */
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"

#include <new>

#include "Runtime/Animation/Director/AnimationPoseBlend.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace
{
kinema::TransformIndex LayerRootIndex(const AnimationEvaluationConstant& c)
{
    kinema::TransformIndex root;
    root.position = c.rootPositionIndex;
    root.rotation = c.rootRotationIndex;
    root.scale = c.rootScaleIndex;
    return root;
}

// Maps a binding's type and index to its byte in the value mask. An index past that type's count,
// or a type not listed, gives null, so the caller must test the pointer before writing.
uint8_t* LayerMaskEntry(kinema::ValueArrayMask& mask, uint32_t type, uint32_t index)
{
    switch (type)
    {
        case kinema::kFloatType:
            return index < mask.m_FloatCount ? &mask.m_FloatValues[index] : nullptr;
        case kinema::kIntType:
            return index < mask.m_IntCount ? &mask.m_IntValues[index] : nullptr;
        case kinema::kPositionType:
            return index < mask.m_PositionCount ? &mask.m_PositionValues[index] : nullptr;
        case kinema::kQuaternionType:
            return index < mask.m_QuaternionCount ? &mask.m_QuaternionValues[index] : nullptr;
        case kinema::kScaleType:
            return index < mask.m_ScaleCount ? &mask.m_ScaleValues[index] : nullptr;
        default:
            return nullptr;
    }
}
}  // namespace

// The evaluation memory and the skeleton masks are freed separately, because DeallocateMemory
// leaves the masks alone: they are layer settings and must outlive a reallocation.
AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    DeallocateMemory();
    for (AnimationLayerInfo& layer : m_Layers)
        DestroySkeletonMask(layer);
}

// Frees the layer's own copy, the element array before the struct that points to it. The pointer
// is nulled at the end, so OnDestroy and the destructor can both call this on the same layer.
void AnimationLayerMixerPlayable::DestroySkeletonMask(AnimationLayerInfo& layer)
{
    if (layer.skeletonMask == nullptr)
        return;
    if (layer.skeletonMask->elements != nullptr)
        m_HeapAllocator.Deallocate(layer.skeletonMask->elements);
    m_HeapAllocator.Deallocate(layer.skeletonMask);
    layer.skeletonMask = nullptr;
}

// Keeps one record per input port. The setters call it first, so a port added through another path
// still has a record before it is indexed.
void AnimationLayerMixerPlayable::EnsureLayerCount()
{
    const size_t count = static_cast<size_t>(GetInputCount());
    if (m_Layers.size() == count)
        return;
    // Records cut off by a smaller count own heap masks, which must be freed before the resize
    // drops the only pointers to them. Going from 4 ports to 2 frees the masks of records 2 and 3.
    for (size_t i = count; i < m_Layers.size(); ++i)
        DestroySkeletonMask(m_Layers[i]);
    m_Layers.resize_initialized(count, AnimationLayerInfo());
    // The per-layer results and value masks are sized by port count, so a new count needs new
    // ones.
    MarkNeedsAllocation(*this);
}

void AnimationLayerMixerPlayable::SetInputCount(int count)
{
    Playable::SetInputCount(count);
    EnsureLayerCount();
}

void AnimationLayerMixerPlayable::SetInputWeight(int port, float weight)
{
    EnsureLayerCount();
    Playable::SetInputWeight(port, weight);
    EnsureLayerCount();
    // The record follows the port, so a refused weight is refused here too.
    if (port >= 0 && port < GetLayerCount() && weight >= 0.0f)
        m_Layers[port].weight = weight;
}

// Releases the skeleton masks while the playable is torn down, ahead of the base class. The
// records stay, with null mask pointers.
void AnimationLayerMixerPlayable::OnDestroy()
{
    for (AnimationLayerInfo& layer : m_Layers)
        DestroySkeletonMask(layer);
    AnimationPlayable::OnDestroy();
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* source, int port, int sourceOutputPort)
{
    const bool connected = AnimationPlayable::ConnectInput(source, port, sourceOutputPort);
    if (connected)
    {
        EnsureLayerCount();
        // An appended port starts at full weight; its record says so too.
        const int last = GetInputCount() - 1;
        if (port == -1 && last >= 0)
            m_Layers[last].weight = GetInputWeight(last);
    }
    return connected;
}

// Writes the record only and leaves the port weight as it is. Process blends by port weight, while
// CollectAnimationEvents uses the record to decide whether a layer is heard.
void AnimationLayerMixerPlayable::SetLayerWeightInfo(int index, float weight)
{
    EnsureLayerCount();
    if (index >= 0 && index < GetLayerCount())
        m_Layers[index].weight = weight;
}

void AnimationLayerMixerPlayable::SetLayerAdditive(int index, bool additive)
{
    EnsureLayerCount();
    if (index >= 0 && index < GetLayerCount())
        m_Layers[index].additive = additive;
}

// Stores the body mask by value and the skeleton mask as a deep copy, so the caller keeps
// ownership of what it passed. A null skeleton mask removes the layer's current one.
void AnimationLayerMixerPlayable::SetLayerMasks(int index, const AnimationBodyMask& bodyMask, const AnimationSkeletonMask* skeletonMask)
{
    EnsureLayerCount();
    if (index < 0 || index >= GetLayerCount())
        return;
    AnimationLayerInfo& layer = m_Layers[index];
    layer.bodyMask = bodyMask;
    DestroySkeletonMask(layer);
    if (skeletonMask != nullptr)
    {
        AnimationSkeletonMask* copy = new (m_HeapAllocator.Allocate(sizeof(AnimationSkeletonMask), alignof(AnimationSkeletonMask))) AnimationSkeletonMask();
        copy->count = skeletonMask->count;
        if (copy->count > 0)
        {
            copy->elements = static_cast<AnimationSkeletonMaskElement*>(
                m_HeapAllocator.Allocate(sizeof(AnimationSkeletonMaskElement) * copy->count, alignof(AnimationSkeletonMaskElement)));
            for (uint32_t i = 0; i < copy->count; ++i)
                copy->elements[i] = skeletonMask->elements[i];
        }
        layer.skeletonMask = copy;
    }
    // The value masks and root flags are derived from the skeleton mask in AllocateMemory, so a
    // new mask has no effect on them until that runs again.
    MarkNeedsAllocation(*this);
}

// The pointer leads into m_Layers and must not be kept across a change of the port count, which
// can move the records.
AnimationLayerInfo* AnimationLayerMixerPlayable::GetLayerInfo(int index)
{
    return index >= 0 && index < GetLayerCount() ? &m_Layers[index] : nullptr;
}

const kinema::ValueArrayMask* AnimationLayerMixerPlayable::GetLayerValueMask(int index) const
{
    // Checked against the count taken at allocation, not the number of records, since the two
    // differ between a port change and the next allocation.
    return m_LayerMasks != nullptr && index >= 0 && static_cast<uint32_t>(index) < m_LayerMaskCount ? m_LayerMasks[index] : nullptr;
}

bool AnimationLayerMixerPlayable::LayerAffectsRoot(int index) const
{
    return m_AffectsRoot != nullptr && index >= 0 && static_cast<uint32_t>(index) < m_LayerMaskCount && m_AffectsRoot[index];
}

// Builds the per-layer results, value masks and root flags for the current port count. It returns
// at once if memory is already allocated, so a rebuild needs DeallocateMemory first.
void AnimationLayerMixerPlayable::AllocateMemory(const AnimationEvaluationConstant& c)
{
    if (m_MemoryAllocated)
        return;
    EnsureLayerCount();
    const uint32_t n = static_cast<uint32_t>(GetInputCount());
    if (m_LayerResults.size() != n)
    {
        for (AnimationNodeResult* r : m_LayerResults)
            kinema::animation::DestroyAnimationNodeResult(r, m_HeapAllocator);
        m_LayerResults.resize_uninitialized(n);
        for (uint32_t i = 0; i < n; ++i)
            m_LayerResults[i] = kinema::animation::CreateAnimationNodeResult(c.bindingsConstant, c.humanoid, c.noSecondPose, m_HeapAllocator);
    }
    m_ReferencePose = kinema::CreateValueArray(c.bindingsConstant, m_HeapAllocator);
    m_LayerMaskCount = n;
    // With no inputs both arrays stay null, which the accessors and DeallocateMemory check for.
    m_LayerMasks = n > 0 ? static_cast<kinema::ValueArrayMask**>(m_HeapAllocator.Allocate(sizeof(kinema::ValueArrayMask*) * n, alignof(void*))) : nullptr;
    m_AffectsRoot = n > 0 ? static_cast<bool*>(m_HeapAllocator.Allocate(n, 1)) : nullptr;
    for (uint32_t i = 0; i < n; ++i)
    {
        m_AffectsRoot[i] = true;
        if (c.defaultValues != nullptr)
            kinema::CopyValues(*c.defaultValues, *m_LayerResults[i]->m_Values);
        kinema::ValueArrayMask* mask = kinema::CreateValueArrayMask(c.bindingsConstant, m_HeapAllocator);
        // Everything starts enabled, so values without a generic binding are left unmasked by the
        // loop below.
        kinema::FillMask(*mask, 1);
        m_LayerMasks[i] = mask;
        const AnimationSkeletonMask* skeleton = m_Layers[i].skeletonMask;
        const bool masked = skeleton != nullptr && skeleton->count > 0;
        for (uint32_t b = 0; b < c.genericBindingCount; ++b)
        {
            const AnimationGenericBindingEntry& binding = c.genericBindings[b];
            bool enabled = true;
            // Float bindings are not tested against the skeleton mask and stay enabled on a masked
            // layer.
            if (masked && binding.type != kinema::kFloatType)
            {
                enabled = false;
                // One matching element with positive weight is enough. With elements A at weight 1
                // and B at weight 0, a rotation bound to A is enabled and one bound to B or to an
                // unlisted path is disabled. A binding with path hash 0 matches any element, so
                // here A enables it.
                for (uint32_t e = 0; e < skeleton->count && !enabled; ++e)
                    enabled = skeleton->elements[e].weight > 0.0f && (binding.pathHash == 0 || binding.pathHash == skeleton->elements[e].pathHash);
            }
            if (uint8_t* entry = LayerMaskEntry(*mask, binding.type, binding.index))
                *entry = enabled ? 1 : 0;
        }
        // Layer 0 affects the root whatever its mask. A masked layer above it does so only if the
        // avatar has a root bone, has no human with nodes, and the first element for that bone has
        // positive weight.
        if (i > 0 && masked)
        {
            m_AffectsRoot[i] = false;
            if (c.avatarHasRootBone && !(c.avatarHasHuman && c.avatarHumanHasNodes))
                for (uint32_t e = 0; e < skeleton->count; ++e)
                    if (skeleton->elements[e].pathHash == c.rootBonePathHash)
                    {
                        m_AffectsRoot[i] = skeleton->elements[e].weight > 0.0f;
                        break;
                    }
        }
    }
    AnimationPlayable::AllocateMemory(c);
}

// Pointers and counts are reset as they are freed, so this can run again, or with nothing
// allocated, without freeing twice.
void AnimationLayerMixerPlayable::DeallocateMemory()
{
    for (uint32_t i = 0; i < m_LayerMaskCount; ++i)
        kinema::DestroyValueArrayMask(m_LayerMasks[i], m_HeapAllocator);
    if (m_LayerMasks != nullptr)
        m_HeapAllocator.Deallocate(m_LayerMasks);
    if (m_AffectsRoot != nullptr)
        m_HeapAllocator.Deallocate(m_AffectsRoot);
    m_LayerMasks = nullptr;
    m_AffectsRoot = nullptr;
    m_LayerMaskCount = 0;
    if (m_ReferencePose != nullptr)
        kinema::DestroyValueArray(m_ReferencePose, m_HeapAllocator);
    m_ReferencePose = nullptr;
    for (AnimationNodeResult* r : m_LayerResults)
        kinema::animation::DestroyAnimationNodeResult(r, m_HeapAllocator);
    m_LayerResults.clear();
    AnimationPlayable::DeallocateMemory();
}

void AnimationLayerMixerPlayable::CollectAnimationEvents(dynamic_array<AnimationEventRecord>& events, float weight)
{
    for (int i = 0; i < GetInputCount() && i < GetLayerCount(); ++i)
    {
        // Written as a negated comparison so that a NaN weight is skipped too. A layer that passes
        // scales the incoming weight by its port weight: 0.5 coming in with a port weight of 0.4
        // hands 0.2 to the input.
        if (!(m_Layers[i].weight > 0.0f))
            continue;
        if (AnimationPlayable* p = FindAnimationInput(*this, i))
            p->CollectAnimationEvents(events, weight * GetInputWeight(i));
    }
}

void AnimationLayerMixerPlayable::EvaluateRootPass(const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input,
                                                   AnimationEvaluationOutput& output)
{
    Process(kLayerRootPass, c, input, output);
}

void AnimationLayerMixerPlayable::EvaluatePosePass(const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input,
                                                   AnimationEvaluationOutput& output)
{
    Process(kLayerPosePass, c, input, output);
}

// Runs one pass over the layers. The root pass handles motion, the root transform and float
// values; the pose pass blends the full value set and the human poses.
void AnimationLayerMixerPlayable::Process(LayerPass pass, const AnimationEvaluationConstant& c, const AnimationEvaluationInput& input,
                                          AnimationEvaluationOutput& output)
{
    // Ports may have changed since allocation, and the arrays below are indexed by port, so on a
    // mismatch the output is left untouched.
    if (!m_MemoryAllocated || m_LayerMaskCount != static_cast<uint32_t>(GetInputCount()) || GetLayerCount() != GetInputCount())
        return;
    AnimationNodeResult& out = *output.result;
    const kinema::TransformIndex root = LayerRootIndex(c);
    // An override given for this evaluation takes the place of the shared defaults. If neither
    // exists, the value blends further down are skipped.
    const kinema::ValueArray* defaults = input.defaultValuesOverride != nullptr ? input.defaultValuesOverride : c.defaultValues;

    // With one plain layer there is nothing to blend, so the port weight is not read here and the
    // input runs at full strength.
    if (GetInputCount() == 1 && !m_Layers[0].additive)
    {
        AnimationPlayable* p = FindAnimationInput(*this, 0);
        if (p == nullptr)
            return;
        AnimationNodeResult& layer = *m_LayerResults[0];
        AnimationEvaluationInput layerInput = input;
        layerInput.additive = false;
        layerInput.bodyMask = &m_Layers[0].bodyMask;
        // The layer's own stored values act as the reference, which is why both passes copy the
        // output back into the layer result.
        layerInput.referencePose = layer.m_Values;
        if (pass == kLayerRootPass)
        {
            p->EvaluateRootPass(c, layerInput, output);
            if (input.evaluateHumanoid)
                animationpose::CopyMotion(layer, out, input.bodyMask);
            if (c.hasRootMotion || input.evaluateValues)
                kinema::AndMask(*m_LayerMasks[0], *out.m_ValueMask);
            if (c.hasRootMotion)
            {
                kinema::CopyTransform(root, *out.m_Values, *layer.m_Values);
                kinema::CopyTransformMask(root, *out.m_ValueMask, *layer.m_ValueMask);
            }
            if (input.evaluateValues)
            {
                kinema::CopyValues(*out.m_Values, *layer.m_Values);
                kinema::CopyMask(*out.m_ValueMask, *layer.m_ValueMask);
            }
        }
        else
        {
            p->EvaluatePosePass(c, layerInput, output);
            kinema::AndMask(*m_LayerMasks[0], *out.m_ValueMask);
            kinema::CopyValuesMasked(*out.m_Values, *layer.m_Values, *out.m_ValueMask);
            // The bits are merged, not copied, so values already marked in the layer's mask, such
            // as those from the root pass, stay marked.
            kinema::OrMask(*out.m_ValueMask, *layer.m_ValueMask);
            if (c.humanoid)
            {
                animationpose::CopyHumanPoses(layer, out, nullptr);
                out.m_HumanPoseWritten = true;
            }
        }
        return;
    }

    if (pass == kLayerRootPass)
        ResetAnimationNodeMotion(out);
    else
        ResetAnimationNodeHumanPoses(out);
    kinema::ClearMask(*out.m_ValueMask);
    // The output starts from the kept reference pose with an empty mask, so a value no layer
    // writes still holds something defined by that pose.
    kinema::CopyValues(*out.m_Values, *m_ReferencePose);
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(i);
        AnimationPlayable* p = FindAnimationInput(*this, i);
        // A skipped layer adds neither values nor mask bits. The negated test also drops a NaN
        // weight.
        if (!(w > 0.0f) || p == nullptr || p->GetDelay() > 0.0)
            continue;
        const AnimationLayerInfo& info = m_Layers[i];
        // Folds what the lower layers have written so far into the reference pose before this
        // layer is evaluated against it. For the first layer the mask is still empty and nothing
        // is copied.
        kinema::CopyValuesMasked(*out.m_Values, *m_ReferencePose, *out.m_ValueMask);
        AnimationEvaluationInput layerInput = input;
        layerInput.additive = info.additive;
        layerInput.bodyMask = &info.bodyMask;
        layerInput.referencePose = m_ReferencePose;
        AnimationNodeResult& layer = *m_LayerResults[i];
        AnimationEvaluationOutput layerOutput;
        layerOutput.result = &layer;
        if (pass == kLayerRootPass)
        {
            p->EvaluateRootPass(c, layerInput, layerOutput);
            // The layer's mask must be applied before any blend, since the blends read the layer
            // result's mask to choose the values they touch.
            kinema::AndMask(*m_LayerMasks[i], *layer.m_ValueMask);
            if (c.hasRootMotion)
            {
                const bool mayMoveRoot = c.humanoid ? (info.bodyMask.Test(0) && m_AffectsRoot[i]) : m_AffectsRoot[i];
                // A layer is held back only when root motion is applied and it may not move the
                // root. A humanoid layer with body mask entry 0 off is therefore left out with
                // applyRootMotion on, but blended with it off.
                if (!(input.applyRootMotion && !mayMoveRoot) && defaults != nullptr)
                    kinema::BlendTransform(root, *defaults, *layer.m_Values, *layer.m_ValueMask, info.additive, *out.m_Values, *out.m_ValueMask, w);
            }
            if (input.evaluateValues && defaults != nullptr)
                kinema::BlendFloatValues(*defaults, *layer.m_Values, *layer.m_ValueMask, info.additive, *out.m_Values, *out.m_ValueMask, w);
            if (animationpose::PassOnePose(layer))
            {
                if (input.evaluateHumanoid && !info.additive && m_AffectsRoot[i])
                    animationpose::LerpMotion(out, layer, &info.bodyMask, w);
                // The flag is passed up even when the motion blend above was skipped, as for an
                // additive layer.
                animationpose::SetPassOnePose(out, true);
            }
        }
        else
        {
            p->EvaluatePosePass(c, layerInput, layerOutput);
            kinema::AndMask(*m_LayerMasks[i], *layer.m_ValueMask);
            if (defaults != nullptr)
                kinema::BlendValues(*defaults, *layer.m_Values, *layer.m_ValueMask, info.additive, *out.m_Values, *out.m_ValueMask, w);
            if (c.humanoid)
            {
                // One layer asking for IK is enough. layerOutput is created anew for each layer,
                // so a request does not leak into the next one.
                output.footIK = output.footIK || layerOutput.footIK;
                output.playableIK = output.playableIK || layerOutput.playableIK;
                if (layer.m_HumanPoseWritten)
                {
                    // Works on a copy, so the stored layer mask keeps its hand entries. Entries 60
                    // and 61 stay set only if the avatar also has the matching hand.
                    AnimationBodyMask mask = info.bodyMask;
                    mask.Set(60, mask.Test(60) && c.humanHasLeftHand);
                    mask.Set(61, mask.Test(61) && c.humanHasRightHand);
                    animationpose::BlendHumanPoses(out, layer, mask, info.additive, w);
                    out.m_HumanPoseWritten = true;
                }
            }
        }
    }
}
