/*
 * Turns a clip's authored curves into the runtime constant the animator evaluates. The Add
 * functions classify a curve as streamed, dense or constant, then store a pointer to it and a
 * binding in that group of the ClipBuildRecord. CountClipBuildValues runs after them, sizing the
 * groups and resolving muscle slots to value indices, and AssembleClipMuscleConstant then relies
 * on those totals to allocate and fill the three clips. The record only borrows the curves, so
 * they must stay alive and unmoved until assembly is done. Counting and assembly walk the curve
 * kinds in one shared order, and changing it in one place alone would misplace values.
 */
#include "Runtime/Animation/AnimationClipBuild.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/kinema/clipbuilder.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
float ClipBuildSquaredLength(const Vector3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float ClipBuildSquaredLength(const Quaternionf& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }
Vector3f ClipBuildDifference(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
// Compares component by component, so q and -q count as different values although they describe
// the same rotation.
Quaternionf ClipBuildDifference(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
bool ClipBuildFinite(float v) { return std::isfinite(v); }
bool ClipBuildFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool ClipBuildFinite(const Quaternionf& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Reports whether the curve can be replaced by its first key's value. The limits are on squared
// lengths, so 1e-12 means a length of 1e-6. At least one key is required, because key 0 is read
// before the loop.
template<class T>
bool ClipBuildKeysFlat(const AnimationCurveTpl<T>& curve)
{
    const T& first = curve.GetKey(0).value;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const auto& key = curve.GetKey(i);
        // NaN tangents fail these comparisons, so stepped keys are never flat.
        if (!(ClipBuildSquaredLength(key.inSlope) <= 1e-12f) || !(ClipBuildSquaredLength(key.outSlope) <= 1e-12f))
            return false;
        // Measured against the first key rather than the previous one, so a slow drift made of
        // tiny steps still ends up as not flat. A NaN value fails the negated comparison too.
        if (!(ClipBuildSquaredLength(ClipBuildDifference(key.value, first)) <= 1e-12f))
            return false;
    }
    return true;
}

// Scalar counterpart of the template above, comparing absolute values directly against 1e-6. It
// also needs at least one key.
bool ClipBuildKeysFlat(const AnimationCurve& curve)
{
    const float first = curve.GetKey(0).value;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const Keyframe& key = curve.GetKey(i);
        if (!(std::fabs(key.value - first) <= 1e-6f) || !(std::fabs(key.inSlope) <= 1e-6f) || !(std::fabs(key.outSlope) <= 1e-6f))
            return false;
    }
    return true;
}

// Picks the group by estimated size, after the cases that leave no choice. The two byte figures
// are the cost of one streamed key and of one dense frame for the curve's value type. The order of
// the tests matters: empty curves go first because the later steps read key 0.
template<class T>
int ClipBuildClassify(const AnimationCurveTpl<T>& curve, float sampleRate, bool forceStream, float streamedKeyBytes, float denseFrameBytes)
{
    if (curve.GetKeyCount() == 0)
        return kClipGroupRejected;
    const std::pair<float, float> range = curve.GetRange();
    // A range with an infinite or NaN end is refused even when the values are flat, which keeps
    // such times out of the size estimate and the dense frame span.
    if (!std::isfinite(range.first) || !std::isfinite(range.second))
        return kClipGroupRejected;
    // Tested before forceStream, so a flat curve becomes constant even when the caller asks for
    // streaming.
    if (ClipBuildKeysFlat(curve))
        return kClipGroupConstant;
    const auto& first = curve.GetKey(0);
    // A non-finite tangent marks a stepped key, and stepped curves are streamed. Looking at the
    // first key here settles many of them early; the loop below checks the rest.
    const bool firstStepped = !ClipBuildFinite(first.inSlope) || !ClipBuildFinite(first.outSlope);
    const float streamedSize = float(curve.GetKeyCount()) * streamedKeyBytes;
    const float denseSize = (range.second - range.first) * sampleRate * denseFrameBytes;
    // For a Vector3 curve lasting 1 s at 60 samples per second, dense costs 60 * 12 = 720 bytes.
    // With 12 keys or more, streaming costs 720 or above and loses; with 11 keys it costs 660 and
    // wins. A tie goes to dense.
    if (forceStream || firstStepped || streamedSize < denseSize)
        return kClipGroupStreamed;
    const float frame = 1.0f / sampleRate;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const auto& key = curve.GetKey(i);
        if (!ClipBuildFinite(key.inSlope) || !ClipBuildFinite(key.outSlope))
            return kClipGroupStreamed;
        // Keys closer together than one frame would be lost by sampling, so the curve is streamed.
        // The 5e-4 s slack absorbs rounding in key times: at 60 samples per second a frame is
        // about 0.01667 s, so a gap of 0.0163 s still passes while 0.010 s does not.
        if (i > 0 && std::fabs(key.time - curve.GetKey(i - 1).time) - frame < -5e-4f)
            return kClipGroupStreamed;
    }
    return kClipGroupDense;
}

GenericBinding ClipBuildTransformBinding(const core::string& path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = HashClipBindingPath(path);
    binding.attribute = attribute;
    binding.typeID = kClipBuildTransformTypeID;
    return binding;
}

// Adds to the group's totals without resetting them, so the caller zeroes both first. valuesEach
// is the number of floats one curve of this kind occupies.
template<class Curve>
void ClipBuildCountList(const std::vector<Curve>& curves, uint32_t valuesEach, ClipBuildGroup& group)
{
    group.curveCount += uint32_t(curves.size());
    group.valueCount += uint32_t(curves.size()) * valuesEach;
}
}  // namespace

// The time range starts inverted, so that the first min/max widening replaces both ends. An index
// of -1 means that no curve drives that muscle slot.
ClipBuildRecord::ClipBuildRecord()
    : startTime(std::numeric_limits<float>::infinity()), stopTime(-std::numeric_limits<float>::infinity())
{
    for (int32_t& index : indexArray)
        index = -1;
}

int ClassifyVector3Curve(const AnimationCurveVec3& curve, float sampleRate, bool forceStream)
{
    return ClipBuildClassify(curve, sampleRate, forceStream, 60.0f, 12.0f);
}

int ClassifyQuaternionCurve(const AnimationCurveQuat& curve, float sampleRate, bool forceStream)
{
    return ClipBuildClassify(curve, sampleRate, forceStream, 76.0f, 16.0f);
}

int ClassifyFloatCurve(const AnimationCurve& curve, float sampleRate, bool forceStream)
{
    return ClipBuildClassify(curve, sampleRate, forceStream, 28.0f, 4.0f);
}

uint32_t HashClipBindingPath(const core::string& path)
{
    // The binding keeps only this checksum of the path's bytes, not the text, so the comparison is
    // exact in case and spelling and two paths with equal checksums cannot be told apart.
    return Crc32End(Crc32Feed(Crc32Begin(), path.c_str(), path.size()));
}

// Curve and binding are pushed together or not at all. Bindings keep the order of the calls, while
// values are laid out by kind, so within a group the two line up only if curves are added as
// positions, rotations, eulers, scales, floats, then object references.
void AddPositionCurve(ClipBuildRecord& record, const Vector3Curve& curve, bool forceStream)
{
    const int group = ClassifyVector3Curve(curve.curve, record.sampleRate, forceStream);
    if (group == kClipGroupRejected)
        return;
    record.groups[group].positionCurves.push_back(&curve.curve);
    record.groups[group].bindings.push_back(ClipBuildTransformBinding(curve.path, kBindTransformPosition));
}

void AddEulerCurve(ClipBuildRecord& record, const Vector3Curve& curve, int rotationOrder, bool forceStream)
{
    const int group = ClassifyVector3Curve(curve.curve, record.sampleRate, forceStream);
    if (group == kClipGroupRejected)
        return;
    GenericBinding binding = ClipBuildTransformBinding(curve.path, kBindTransformEuler);
    // The three angles mean nothing without their order of application, so it travels in the
    // binding's custom type, narrowed to 8 bits.
    binding.customType = uint8_t(rotationOrder);
    record.groups[group].eulerCurves.push_back(&curve.curve);
    record.groups[group].bindings.push_back(binding);
}

void AddRotationCurve(ClipBuildRecord& record, const QuaternionCurve& curve, bool forceStream)
{
    const int group = ClassifyQuaternionCurve(curve.curve, record.sampleRate, forceStream);
    if (group == kClipGroupRejected)
        return;
    record.groups[group].rotationCurves.push_back(&curve.curve);
    record.groups[group].bindings.push_back(ClipBuildTransformBinding(curve.path, kBindTransformRotation));
}

void AddScaleCurve(ClipBuildRecord& record, const Vector3Curve& curve, bool forceStream)
{
    const int group = ClassifyVector3Curve(curve.curve, record.sampleRate, forceStream);
    if (group == kClipGroupRejected)
        return;
    record.groups[group].scaleCurves.push_back(&curve.curve);
    record.groups[group].bindings.push_back(ClipBuildTransformBinding(curve.path, kBindTransformScale));
}

void AddFloatCurve(ClipBuildRecord& record, const AnimationCurve& curve, const GenericBinding& binding, bool forceStream)
{
    // Transform data must come through the typed functions above, which know how many floats a
    // curve takes. A generic curve aimed at it is dropped with a warning.
    if (binding.typeID == kClipBuildTransformTypeID)
    {
        WarningString("Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
        return;
    }
    const int group = ClassifyFloatCurve(curve, record.sampleRate, forceStream);
    if (group == kClipGroupRejected)
        return;
    int32_t animatorIndex = -1;
    // An animator curve's attribute is already its slot index.
    if (binding.typeID == kClipBuildAnimatorTypeID && binding.customType == kClipBuildAnimatorCurveCustomType &&
        binding.attribute < uint32_t(kinema::ClipMuscleConstant::kMuscleSlotCount))
        animatorIndex = int32_t(binding.attribute);
    record.groups[group].floatCurves.push_back(&curve);
    // Pushed for every accepted float curve, with -1 for those outside the muscle slots, because
    // CountClipBuildValues reads this list by the same index as floatCurves.
    record.groups[group].floatCurveAnimatorIndex.push_back(animatorIndex);
    record.groups[group].bindings.push_back(binding);
}

// Object references cannot be interpolated, so they skip classification and always go to the
// streamed group as stepped keys. Empty curves and Transform bindings are dropped silently.
void AddPPtrCurve(ClipBuildRecord& record, const PPtrCurve& curve, const GenericBinding& binding)
{
    if (curve.curve.empty() || binding.typeID == kClipBuildTransformTypeID)
        return;
    record.groups[kClipGroupStreamed].pptrCurves.push_back(&curve);
    record.groups[kClipGroupStreamed].bindings.push_back(binding);
}

// Must run after the last curve is added and before assembly. Returns false when there is nothing
// to build; a clip with events but no values still returns true.
bool CountClipBuildValues(ClipBuildRecord& record)
{
    uint32_t valuesBefore = 0;
    record.totalCurveCount = 0;
    record.totalValueCount = 0;
    for (ClipBuildGroup& group : record.groups)
    {
        group.curveCount = 0;
        group.valueCount = 0;
        ClipBuildCountList(group.positionCurves, 3, group);
        ClipBuildCountList(group.rotationCurves, 4, group);
        ClipBuildCountList(group.eulerCurves, 3, group);
        ClipBuildCountList(group.scaleCurves, 3, group);
        for (size_t i = 0; i < group.floatCurves.size(); ++i)
        {
            const int32_t slot = group.floatCurveAnimatorIndex[i];
            // The index counts floats across all groups, not curves. With two positions and one
            // rotation ahead of it in the first group, a float curve gets 2 * 3 + 4 = 10. If two
            // curves name the same slot, the one counted last wins.
            if (slot >= 0 && slot < kinema::ClipMuscleConstant::kMuscleSlotCount)
                record.indexArray[slot] = int32_t(valuesBefore + group.valueCount);
            ++group.curveCount;
            ++group.valueCount;
        }
        // Object-reference curves come after the floats and take one value each, the index of the
        // current object, matching the column order used in assembly.
        ClipBuildCountList(group.pptrCurves, 1, group);
        valuesBefore += group.valueCount;
        record.totalCurveCount += group.curveCount;
        record.totalValueCount += group.valueCount;
    }
    return record.hasEvents || record.totalValueCount != 0;
}

namespace
{
void ClipBuildWriteConstant(float*& out, const Vector3f& v)
{
    *out++ = v.x;
    *out++ = v.y;
    *out++ = v.z;
}

void ClipBuildWriteConstant(float*& out, const Quaternionf& q)
{
    *out++ = q.x;
    *out++ = q.y;
    *out++ = q.z;
    *out++ = q.w;
}
}  // namespace

void AssembleClipMuscleConstant(ClipBuildRecord& record, kinema::ClipMuscleConstant& constant, RuntimeBaseAllocator& alloc,
    AnimationClipBindingConstant& bindings)
{
    bindings.genericBindings.clear();
    bindings.pptrCurveMapping.clear();
    // Flattened group by group, in the same group order that CountClipBuildValues uses for its
    // value indices.
    for (const ClipBuildGroup& group : record.groups)
        for (const GenericBinding& binding : group.bindings)
            bindings.genericBindings.push_back(binding);

    kinema::ResetClipMuscleConstant(constant, alloc);
    kinema::Clip& clip = *constant.m_Clip;

    // Streamed: every transform and float curve, then the object-reference
    // curves as stepped indices into the clip's object list.
    const ClipBuildGroup& streamed = record.groups[kClipGroupStreamed];
    // Created and finished even when no curve is streamed, unlike the dense and constant parts,
    // which are skipped when empty. The column count comes from CountClipBuildValues, and the
    // running index below must end exactly there.
    kinema::StreamedClipBuilder* builder = kinema::StreamedClipBuilder::Create(int32_t(streamed.valueCount), 64);
    int32_t index = 0;
    for (const AnimationCurveVec3* c : streamed.positionCurves) { builder->AddVector3Curve(index, *c); index += 3; }
    for (const AnimationCurveQuat* c : streamed.rotationCurves) { builder->AddQuaternionCurve(index, *c); index += 4; }
    for (const AnimationCurveVec3* c : streamed.eulerCurves) { builder->AddVector3Curve(index, *c); index += 3; }
    for (const AnimationCurveVec3* c : streamed.scaleCurves) { builder->AddVector3Curve(index, *c); index += 3; }
    for (const AnimationCurve* c : streamed.floatCurves) { builder->AddFloatCurve(index, *c); index += 1; }
    for (const PPtrCurve* c : streamed.pptrCurves)
    {
        std::vector<float> times, values;
        for (const PPtrKeyframe& key : c->curve)
        {
            times.push_back(key.time);
            // The key stores its position in the object list, which is shared by all object curves
            // and is not deduplicated. A first curve with two keys stores 0 and 1, and the next
            // one continues from 2.
            values.push_back(float(bindings.pptrCurveMapping.size()));
            bindings.pptrCurveMapping.push_back(key.value);
        }
        builder->AddConstantKeys(index, times.data(), values.data(), times.size());
        index += 1;
    }
    kinema::StreamedClipBuilder::Finish(*builder, clip.m_StreamedClip, alloc);
    kinema::StreamedClipBuilder::Destroy(builder);

    // Dense: sampled over the clip's range at its sample rate.
    ClipBuildGroup& dense = record.groups[kClipGroupDense];
    if (dense.valueCount != 0)
    {
        // The frames span the dense curves' own keys: a far event or
        // object-reference key widens the clip's range, and a clamped curve
        // holds its end values beyond its keys anyway.
        float begin = std::numeric_limits<float>::infinity(), end = -std::numeric_limits<float>::infinity();
        auto widen = [&](const std::pair<float, float>& r) { begin = std::min(begin, r.first); end = std::max(end, r.second); };
        for (const AnimationCurveVec3* c : dense.positionCurves) widen(c->GetRange());
        for (const AnimationCurveQuat* c : dense.rotationCurves) widen(c->GetRange());
        for (const AnimationCurveVec3* c : dense.eulerCurves) widen(c->GetRange());
        for (const AnimationCurveVec3* c : dense.scaleCurves) widen(c->GetRange());
        for (const AnimationCurve* c : dense.floatCurves) widen(c->GetRange());
        // The frames are also cut to the clip's own range, so keys outside it cost no memory.
        begin = std::max(begin, record.startTime);
        end = std::min(end, record.stopTime);
        // Reached when the two ranges do not overlap. Dense keys from 2 to 3 in a clip from 0 to 1
        // give begin 2 and end 1, and both collapse to the clip's start, 0. The negated test
        // catches NaN as well.
        if (!(begin <= end))
            end = begin = std::isfinite(record.startTime) ? record.startTime : 0.0f;
        kinema::DenseClipBuilder::Init(clip.m_DenseClip, dense.valueCount, alloc, begin, end, record.sampleRate);
        // Columns are local to the dense clip and start again from 0, whereas the muscle indices
        // count from the first group.
        uint32_t column = 0;
        // The dense builder caches evaluation state in the curve, so it
        // samples private copies.
        for (const AnimationCurveVec3* c : dense.positionCurves) { AnimationCurveVec3 copy(*c); kinema::DenseClipBuilder::AddVector3Curve(clip.m_DenseClip, column, copy); column += 3; }
        for (const AnimationCurveQuat* c : dense.rotationCurves) { AnimationCurveQuat copy(*c); kinema::DenseClipBuilder::AddQuaternionCurve(clip.m_DenseClip, column, copy); column += 4; }
        for (const AnimationCurveVec3* c : dense.eulerCurves) { AnimationCurveVec3 copy(*c); kinema::DenseClipBuilder::AddVector3Curve(clip.m_DenseClip, column, copy); column += 3; }
        for (const AnimationCurveVec3* c : dense.scaleCurves) { AnimationCurveVec3 copy(*c); kinema::DenseClipBuilder::AddVector3Curve(clip.m_DenseClip, column, copy); column += 3; }
        for (const AnimationCurve* c : dense.floatCurves) { AnimationCurve copy(*c); kinema::DenseClipBuilder::AddFloatCurve(clip.m_DenseClip, column, copy); column += 1; }
    }

    // Constant: the first key's value of each curve.
    const ClipBuildGroup& constants = record.groups[kClipGroupConstant];
    if (constants.valueCount != 0)
    {
        // Sized in floats, not curves: one position and one rotation need 7. The writes below
        // advance through the array without a bounds check, so they must cover the same lists as
        // the count.
        kinema::AllocateBlobArray(clip.m_ConstantClip.curveCount, clip.m_ConstantClip.data, constants.valueCount, alloc);
        float* out = clip.m_ConstantClip.data.Get();
        for (const AnimationCurveVec3* c : constants.positionCurves) ClipBuildWriteConstant(out, c->GetKey(0).value);
        for (const AnimationCurveQuat* c : constants.rotationCurves) ClipBuildWriteConstant(out, c->GetKey(0).value);
        for (const AnimationCurveVec3* c : constants.eulerCurves) ClipBuildWriteConstant(out, c->GetKey(0).value);
        for (const AnimationCurveVec3* c : constants.scaleCurves) ClipBuildWriteConstant(out, c->GetKey(0).value);
        for (const AnimationCurve* c : constants.floatCurves) *out++ = c->GetKey(0).value;
    }

    // Slots without a curve carry -1 over into the constant.
    for (int i = 0; i < kinema::ClipMuscleConstant::kMuscleSlotCount; ++i)
        constant.m_IndexArray[i] = record.indexArray[i];
    // Start and stop values, filled when the constant is completed.
    kinema::AllocateBlobArray(constant.m_ValueArrayCount, constant.m_ValueArrayDelta, record.totalValueCount, alloc);
}
