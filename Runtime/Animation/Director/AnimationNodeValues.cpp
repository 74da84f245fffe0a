/*
 * Fills the value arrays of a node result from sampled clip floats, or from a reference pose when
 * a leaf has no clip, and marks in the value mask what was written. Root position, rotation and
 * scale belong to the root pass and the other values to the generic one, and both passes can write
 * into the same result. PostProcessClipValues has to follow WriteClipValues on the same binding,
 * because it adjusts only entries whose mask is set. Value indices may be -1 for something
 * unbound, so they are range-checked before an array is touched.
 */
#include "Runtime/Animation/Director/AnimationNodeValues.h"

#include <cmath>

#include "Runtime/Animation/kinema/clipvalues.h"
#include "Runtime/Animation/kinema/valuearray.h"

namespace animationnode
{
namespace
{
// False for the -1 of an unbound value, so a caller can index the array right after it. With a
// count of 3, indices 0 to 2 pass and 3 fails.
inline bool NodeValueInRange(int32_t index, uint32_t count)
{
    return index >= 0 && static_cast<uint32_t>(index) < count;
}

// The mask entry of a value of the type, null when the type has none.
uint8_t* NodeMaskEntry(kinema::ValueArrayMask& mask, int type, int index)
{
    // Each type has its own array and count, so index 4 can be valid for a position and out of
    // range for a float.
    switch (type)
    {
        case kinema::kPositionType:
            return NodeValueInRange(index, mask.m_PositionCount) ? &mask.m_PositionValues[index] : nullptr;
        case kinema::kQuaternionType:
            return NodeValueInRange(index, mask.m_QuaternionCount) ? &mask.m_QuaternionValues[index] : nullptr;
        case kinema::kScaleType:
            return NodeValueInRange(index, mask.m_ScaleCount) ? &mask.m_ScaleValues[index] : nullptr;
        case kinema::kFloatType:
            return NodeValueInRange(index, mask.m_FloatCount) ? &mask.m_FloatValues[index] : nullptr;
        case kinema::kIntType:
            return NodeValueInRange(index, mask.m_IntCount) ? &mask.m_IntValues[index] : nullptr;
        default:
            return nullptr;
    }
}

// Hamilton product a * b with components in x, y, z, w order: as a rotation, b applies first and
// then a, so swapping the arguments changes the result. The product is not normalized here.
kinema::float4 NodeQuatMultiply(const kinema::float4& a, const kinema::float4& b)
{
    return kinema::float4{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
}  // namespace

void ClearValueMask(AnimationNodeResult& result)
{
    if (result.m_ValueMask != nullptr)
        kinema::ClearMask(*result.m_ValueMask);
}

bool IsRootValue(const AnimationEvaluationConstant& c, int type, int index)
{
    // Indices are counted per type, so the type has to match too: position 0 may be the root while
    // rotation 0 belongs to another transform. Floats and ints never count as root values.
    return (type == kinema::kPositionType && index == c.rootPositionIndex) || (type == kinema::kQuaternionType && index == c.rootRotationIndex) ||
           (type == kinema::kScaleType && index == c.rootScaleIndex);
}

void ClearRootMask(const AnimationEvaluationConstant& c, AnimationNodeResult& result)
{
    // The mask is dereferenced without the null test that ClearValueMask makes, so the result must
    // have one.
    kinema::TransformIndex root;
    root.position = c.rootPositionIndex;
    root.rotation = c.rootRotationIndex;
    root.scale = c.rootScaleIndex;
    kinema::ClearTransformMask(root, *result.m_ValueMask);
}

void WriteClipValues(const float* sampled, const AnimationClipBindingEntry& binding, const AnimationEvaluationConstant& constant,
                     const AnimationEvaluationInput& input, const kinema::ValueArray* defaultSource, bool writeDefaults, bool roots, bool generic,
                     AnimationNodeResult& result)
{
    kinema::ValueArray& values = *result.m_Values;
    kinema::ValueArrayMask& mask = *result.m_ValueMask;
    // Defaults go in before the clip's values, so that the clip overwrites them wherever it has a
    // curve. The mask is left alone here: a value that got only its default is not marked as
    // written.
    if (writeDefaults && defaultSource != nullptr)
    {
        kinema::TransformIndex rootIndex;
        rootIndex.position = constant.rootPositionIndex;
        rootIndex.rotation = constant.rootRotationIndex;
        rootIndex.scale = constant.rootScaleIndex;
        if (generic && !roots)
        {
            // The root values of the root pass stay; only the rest is filled.
            kinema::float4 kept[3] = {};
            // CopyValues is given the whole array, root entries included, so these are set aside
            // and put back afterwards. A root index of -1 has no entry to keep.
            const bool has[3] = {NodeValueInRange(rootIndex.position, values.m_PositionCount),
                                 NodeValueInRange(rootIndex.rotation, values.m_QuaternionCount),
                                 NodeValueInRange(rootIndex.scale, values.m_ScaleCount)};
            if (has[0])
                kept[0] = values.m_PositionValues[rootIndex.position];
            if (has[1])
                kept[1] = values.m_QuaternionValues[rootIndex.rotation];
            if (has[2])
                kept[2] = values.m_ScaleValues[rootIndex.scale];
            kinema::CopyValues(*defaultSource, values);
            if (has[0])
                values.m_PositionValues[rootIndex.position] = kept[0];
            if (has[1])
                values.m_QuaternionValues[rootIndex.rotation] = kept[1];
            if (has[2])
                values.m_ScaleValues[rootIndex.scale] = kept[2];
        }
        else if (generic)
            kinema::CopyValues(*defaultSource, values);
        else if (roots)
            kinema::CopyTransform(rootIndex, *defaultSource, values);
    }
    // One switch a value: its mask entry, whether it is a root value and
    // whether the filter lets it through all follow from its type.
    const kinema::ValueArrayMask* filter = input.valueFilter;
    // Nothing here resets the mask: values that the clip does not bind keep both their content and
    // their earlier mask entry.
    for (uint32_t i = 0; i < binding.count; ++i)
    {
        const AnimationClipValueBinding& b = binding.values[i];
        const float* f = sampled + b.offset;
        const int32_t index = b.index;
        // A value of the root is written by the root pass only; any other by
        // the generic pass, where the filter (past its end: all) allows it.
        auto skip = [&](bool root, uint32_t filterCount, const uint8_t* filterEntries) {
            // With roots alone only root values pass, with generic alone only the others, and with
            // both everything passes except what the filter holds at 0. The filter is not asked
            // about root values.
            if (root)
                return !roots;
            return !generic || (filter != nullptr && NodeValueInRange(index, filterCount) && filterEntries[index] == 0);
        };
        switch (b.type)
        {
            case kinema::kPositionType:
                // The range test has to come first: an unbound index of -1 would otherwise equal a
                // missing root index of -1 and be taken for the root.
                if (!NodeValueInRange(index, mask.m_PositionCount) ||
                    skip(index == constant.rootPositionIndex, filter ? filter->m_PositionCount : 0, filter ? filter->m_PositionValues.Get() : nullptr))
                    continue;
                values.m_PositionValues[index] = kinema::float4{f[0], f[1], f[2], 0.0f};
                mask.m_PositionValues[index] = 1;
                break;
            case kinema::kScaleType:
                if (!NodeValueInRange(index, mask.m_ScaleCount) ||
                    skip(index == constant.rootScaleIndex, filter ? filter->m_ScaleCount : 0, filter ? filter->m_ScaleValues.Get() : nullptr))
                    continue;
                // The fourth component is not sampled; it is fixed at 1 for a scale and at 0 for a
                // position.
                values.m_ScaleValues[index] = kinema::float4{f[0], f[1], f[2], 1.0f};
                mask.m_ScaleValues[index] = 1;
                break;
            case kinema::kQuaternionType:
                if (!NodeValueInRange(index, mask.m_QuaternionCount) ||
                    skip(index == constant.rootRotationIndex, filter ? filter->m_QuaternionCount : 0, filter ? filter->m_QuaternionValues.Get() : nullptr))
                    continue;
                // Euler curves supply three floats, so f[3] is read only for a quaternion; for
                // Euler angles it would lie past the value's own samples. A sampled quaternion
                // need not have unit length, hence the normalization.
                values.m_QuaternionValues[index] = b.eulerOrder >= 0 ? kinema::QuaternionFromEulerDegrees(f[0], f[1], f[2], b.eulerOrder)
                                                                     : kinema::NormalizeQuaternion(kinema::float4{f[0], f[1], f[2], f[3]});
                mask.m_QuaternionValues[index] = 1;
                break;
            case kinema::kFloatType:
                if (!NodeValueInRange(index, mask.m_FloatCount) || skip(false, filter ? filter->m_FloatCount : 0, filter ? filter->m_FloatValues.Get() : nullptr))
                    continue;
                values.m_FloatValues[index] = f[0];
                mask.m_FloatValues[index] = 1;
                break;
            // For an object reference the float is truncated to a table key: with three objects,
            // 2.0 selects objectIDs[2], while 3.0 and -1.0 both give 0. A plain int is truncated
            // as well, so 1.9 becomes 1.
            case kinema::kIntType:
                if (!NodeValueInRange(index, mask.m_IntCount) || skip(false, filter ? filter->m_IntCount : 0, filter ? filter->m_IntValues.Get() : nullptr))
                    continue;
                // An object reference's key is its entry of the object table;
                // a value outside the table refers to nothing.
                values.m_IntValues[index] = !b.objectReference                                  ? static_cast<int32_t>(f[0])
                                            : f[0] >= 0.0f && f[0] < float(binding.objectCount) ? binding.objectIDs[size_t(f[0])]
                                                                                                : 0;
                // Set for a key outside the table too, so the resulting 0 counts as a written
                // value.
                mask.m_IntValues[index] = 1;
                break;
            default:
                break;
        }
    }
}

void RootPassWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, bool writeDefaults,
                         AnimationNodeResult& result)
{
    ResetAnimationNodeMotion(result);
    if (constant.hasRootMotion || input.evaluateValues)
        kinema::ClearMask(*result.m_ValueMask);
    if (writeDefaults || input.referencePose == nullptr)
        return;
    kinema::TransformIndex root;
    root.position = constant.rootPositionIndex;
    root.rotation = constant.rootRotationIndex;
    root.scale = constant.rootScaleIndex;
    // The root values are copied without being marked in the mask.
    kinema::CopyTransform(root, *input.referencePose, *result.m_Values);
    if (input.evaluateValues)
    {
        if (input.valueFilter != nullptr)
            kinema::CopyFloatMask(*input.valueFilter, *result.m_ValueMask);
        kinema::ValueArray& values = *result.m_Values;
        const kinema::ValueArray& reference = *input.referencePose;
        // Stops at the smaller of the two counts, since the reference pose may hold fewer ints.
        // Neither the filter nor the mask is consulted for them.
        for (uint32_t i = 0; i < values.m_IntCount && i < reference.m_IntCount; ++i)
            values.m_IntValues[i] = reference.m_IntValues[i];
    }
}

void PosePassWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, bool writeDefaults,
                         AnimationNodeResult& result)
{
    kinema::ValueArrayMask& mask = *result.m_ValueMask;
    if (writeDefaults || input.referencePose == nullptr)
    {
        kinema::ClearMask(mask);
        return;
    }
    // The mask must be final before the copy below, which takes it as its selection. It starts
    // full, then loses the root entries, which the root pass has handled, and last the filter is
    // applied to the floats.
    kinema::FillMask(mask, 1);
    ClearRootMask(constant, result);
    if (input.valueFilter != nullptr)
        kinema::CopyFloatMask(*input.valueFilter, mask);
    kinema::CopyValuesMasked(*input.referencePose, *result.m_Values, mask);
}

bool ReadWrittenFloat(const AnimationNodeResult& result, int index, float& value)
{
    // On false, value keeps what the caller put there, so it can be preset with a fallback. The
    // mask is indexed under the value array's count, which requires both to be built with the same
    // counts.
    if (!NodeValueInRange(index, result.m_Values->m_FloatCount) || !result.m_ValueMask->m_FloatValues[index])
        return false;
    value = result.m_Values->m_FloatValues[index];
    return true;
}

void WriteRootPosition(const AnimationEvaluationConstant& constant, const float* p, AnimationNodeResult& result)
{
    const int32_t i = constant.rootPositionIndex;
    // An animator without a root position has index -1 and is left unchanged.
    if (!NodeValueInRange(i, result.m_Values->m_PositionCount))
        return;
    result.m_Values->m_PositionValues[i] = kinema::float4{p[0], p[1], p[2], 0.0f};
    result.m_ValueMask->m_PositionValues[i] = 1;
}

void WriteRootRotation(const AnimationEvaluationConstant& constant, const float* q, AnimationNodeResult& result)
{
    const int32_t i = constant.rootRotationIndex;
    if (!NodeValueInRange(i, result.m_Values->m_QuaternionCount))
        return;
    // Takes x, y, z, w and normalizes, so the caller may pass a rotation that has drifted from
    // unit length.
    result.m_Values->m_QuaternionValues[i] = kinema::NormalizeQuaternion(kinema::float4{q[0], q[1], q[2], q[3]});
    result.m_ValueMask->m_QuaternionValues[i] = 1;
}

void PostProcessClipValues(const float* start, const float* stop, const AnimationClipBindingEntry& binding, bool additive, bool loopBlend,
                           float normalizedTime, AnimationNodeResult& result)
{
    kinema::ValueArray& values = *result.m_Values;
    kinema::ValueArrayMask& mask = *result.m_ValueMask;
    // The values are changed in place, so a second call with the same samples would apply the
    // offset and the loop correction twice.
    for (uint32_t i = 0; i < binding.count; ++i)
    {
        const AnimationClipValueBinding& b = binding.values[i];
        // A value that the pass or the filter held back has no mask entry set. Adjusting it would
        // shift a default or an older value that never came from this clip.
        const uint8_t* written = NodeMaskEntry(mask, b.type, b.index);
        if (written == nullptr || !*written)
            continue;
        const float* s = start + b.offset;
        const float* e = stop + b.offset;
        switch (b.type)
        {
            case kinema::kPositionType:
            case kinema::kScaleType:
            {
                kinema::float4& v = b.type == kinema::kPositionType ? values.m_PositionValues[b.index] : values.m_ScaleValues[b.index];
                float* f = &v.x;
                for (int k = 0; k < 3; ++k)
                {
                    if (additive)
                        f[k] -= s[k];
                    // Spreads the gap between the clip's ends over its length, so that the end
                    // meets the start. With start 1, stop 3 and a sample of 2 at time 0.5 the
                    // result is 2 + 0.5 * (1 - 3) = 1; at time 1 the sample 3 becomes 1, the start
                    // value. The correction depends on the two ends only, so it also holds after
                    // the additive subtraction.
                    if (loopBlend)
                        f[k] += normalizedTime * (s[k] - e[k]);
                }
                break;
            }
            case kinema::kQuaternionType:
            {
                kinema::float4& q = values.m_QuaternionValues[b.index];
                if (additive)
                {
                    const kinema::float4 first = b.eulerOrder >= 0 ? kinema::QuaternionFromEulerDegrees(s[0], s[1], s[2], b.eulerOrder)
                                                                   : kinema::float4{s[0], s[1], s[2], s[3]};
                    // Multiplying by the conjugate of the first rotation on the left leaves the
                    // turn since the start: 30 degrees at the start and 50 now about the same axis
                    // give 20. The first rotation is not normalized when it comes from a
                    // quaternion curve; normalizing the product removes its length.
                    q = kinema::NormalizeQuaternion(NodeQuatMultiply(kinema::float4{-first.x, -first.y, -first.z, first.w}, q));
                }
                break;
            }
            case kinema::kFloatType:
                if (additive)
                    values.m_FloatValues[b.index] -= s[0];
                if (loopBlend)
                    values.m_FloatValues[b.index] += normalizedTime * (s[0] - e[0]);
                break;
            // Ints and object references keep their sampled value, as neither a difference nor a
            // blend of object keys has a meaning.
            default:
                break;
        }
    }
}
}  // namespace animationnode
