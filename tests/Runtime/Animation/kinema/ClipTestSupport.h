// Plain records through the streamed writer and the three readers, and the
// sample constants and curves of the clip tests, the fuzz seeds and the
// fuzz target.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Animation/kinema/clipbuilder.h"
#include "Runtime/Animation/kinema/clipmuscletransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

namespace cliptest
{
// Serializes a record into a fresh byte vector through Transfer. Reading it back with StreamedRead
// relies on the same T and the same flags.
template<class T>
std::vector<uint8_t> Write(T& value, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    writer.Transfer(value, "Base");
    // Completes the write before the bytes are returned, as the cached writer may still hold data
    // until then.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// False when the reader ran out of bytes.
template<class T>
bool StreamedRead(T& value, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    reader.Transfer(value, "Base");
    // The state is taken before End closes the reader. On false the record may be only partly
    // filled, so its contents count only on true.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

// Runs the record through a generator that records the field layout instead of the data, for use
// by SafeRead.
template<class T>
TypeTree Tree(T& value)
{
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    generator.Transfer(value, "Base");
    return tree;
}

// Reads by the layout in the tree, so the tree must describe the type that wrote the bytes, while
// T may differ from it. False means that the bytes ran out.
template<class T>
bool SafeRead(T& value, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(flags);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    reader.Transfer(value, "Base");
    return !reader.GetCachedReader().IsOutOfBounds();
}

// A random unweighted curve of keys at increasing times in [0, 2].
inline AnimationCurve RandomCurve(std::mt19937& rng, int keys)
{
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // The smallest gap of 0.05 keeps key times strictly increasing; taking it off the first draw
    // lets a curve start anywhere from 0 to 0.45.
    std::uniform_real_distribution<float> gap(0.05f, 0.5f);
    std::vector<Keyframe> k;
    float t = gap(rng) - 0.05f;
    for (int i = 0; i < keys; ++i)
    {
        // The order of the draws matters: value, in slope, out slope, gap. Changing it gives
        // different curves for the same seed.
        Keyframe key(t, value(rng));
        key.inSlope = value(rng);
        key.outSlope = value(rng);
        k.push_back(key);
        t += gap(rng);
    }
    AnimationCurve curve;
    curve.Assign(k.data(), k.size());
    return curve;
}

// A constant with streamed, dense and constant curves, deltas, a reference
// pose and animated root and muscle slots, built in the allocator.
inline void BuildSampleConstant(kinema::ClipMuscleConstant& c, RuntimeBaseAllocator& alloc, uint32_t seed)
{
    std::mt19937 rng(seed);
    kinema::ResetClipMuscleConstant(c, alloc);
    kinema::Clip& clip = *c.m_Clip;
    std::vector<AnimationCurve> curves;
    kinema::StreamedClipBuilder* builder = kinema::StreamedClipBuilder::Create(3, 64);
    for (int i = 0; i < 3; ++i)
    {
        // The curves get 2, 3 and 4 keys, and the first two are used again for the dense part.
        curves.push_back(RandomCurve(rng, 2 + i));
        builder->AddFloatCurve(i, curves.back());
    }
    kinema::StreamedClipBuilder::Finish(*builder, clip.m_StreamedClip, alloc);
    kinema::StreamedClipBuilder::Destroy(builder);
    kinema::DenseClipBuilder::Init(clip.m_DenseClip, 2, alloc, 0.0f, 0.5f, 10.0f);
    for (uint32_t i = 0; i < 2; ++i)
        kinema::DenseClipBuilder::AddFloatCurve(clip.m_DenseClip, i, curves[i]);
    kinema::AllocateBlobArray(clip.m_ConstantClip.curveCount, clip.m_ConstantClip.data, 2, alloc);
    clip.m_ConstantClip.data[0] = 0.25f;
    clip.m_ConstantClip.data[1] = -4.0f;
    // One delta per curve: 3 streamed + 2 dense + 2 constant = 7. The count must follow if a part
    // gets more curves.
    kinema::AllocateBlobArray(c.m_ValueArrayCount, c.m_ValueArrayDelta, 7, alloc);
    for (uint32_t i = 0; i < 7; ++i)
        c.m_ValueArrayDelta[i] = kinema::ValueDelta{float(i), float(i) * 2.0f};
    kinema::AllocateBlobArray(c.m_ValueArrayReferencePoseCount, c.m_ValueArrayReferencePose, 3, alloc);
    for (uint32_t i = 0; i < 3; ++i)
        c.m_ValueArrayReferencePose[i] = 1.5f * float(i);
    // Slots store value indices, and these three reach each part: 0 is the first streamed curve, 6
    // the last constant and 3 the first dense curve.
    c.m_IndexArray[7] = 0;
    c.m_IndexArray[13] = 6;
    c.m_IndexArray[42] = 3;
    c.m_StartTime = 0.125f;
    // The dense rows end at 0.5, before this stop time, so later times in the range read the last
    // row.
    c.m_StopTime = 1.75f;
    c.m_CycleOffset = 0.5f;
    c.m_LoopTime = true;
    c.m_HeightFromFeet = true;
    c.m_AverageSpeed = kinema::float3(1.0f, 2.0f, 3.0f);
    c.m_StartX.t = kinema::float3(4.0f, 5.0f, 6.0f);
    c.m_DeltaPose.m_DoFArray[54] = 0.75f;
    c.m_DeltaPose.m_TDoFArray[20] = kinema::float3(7.0f, 8.0f, 9.0f);
    c.m_DeltaPose.m_GoalArray[3].m_HintWeightT = 0.5f;
    c.m_DeltaPose.m_RightHandPose.m_DoFArray[19] = -0.25f;
}
}  // namespace cliptest
