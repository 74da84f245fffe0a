// Fuzz target for the clip constant readers: byte 0 picks the reader (0 the
// streamed reader, 1 the type-tree reader, 2 the same for the other byte
// order, 3 a compressed rotation curve through the streamed reader and its
// decompression, 4 and 5 a rotation and a float curve through the streamed
// reader, 6 the binding constant, 7 a rotation curve through the type-tree
// reader), the rest is the record.  An accepted constant is sampled
// across its range and its muscle values read, so a constant that passed the
// checks but does not fit its data shows up as an out-of-bounds access.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/clipsampling.h"
#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/Animation/kinema/musclevalues.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
bool QuietClipFuzzLog(const LogEntry&)
{
    return false;
}

void ExerciseAcceptedConstant(const kinema::ClipMuscleConstant& c, RuntimeBaseAllocator& alloc)
{
    const kinema::Clip& clip = *c.m_Clip;
    kinema::ClipMemory* mem = kinema::CreateClipMemory(clip, alloc);
    kinema::ClipOutput* out = kinema::CreateClipOutput(clip, alloc);
    const float times[] = {-1e30f, -1.0f, 0.0f, 0.4f, 2.5f, 0.1f, 1e30f, __builtin_inff()};
    for (float t : times)
    {
        kinema::EvaluateClip(clip, t, *mem, *out);
        (void)kinema::ClipXFromValues(c, out->m_Values, 7);
        kinema::HumanPose pose;
        kinema::HumanPoseFromValues(c, out->m_Values, pose);
    }
    (void)kinema::ClipStartXFromDeltas(c, 0);
    (void)kinema::ClipStopXFromDeltas(c, 35);
    (void)kinema::WriteClipMuscleConstantBlob(c);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&QuietClipFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    kinema::memory::ChainedAllocator alloc(4096, kMemAnimation);
    kinema::ScopedTransferAllocator scope(alloc);
    const uint8_t mode = data[0] & 7;
    if (mode >= 4)
    {
        if (mode == 4 || mode == 7)
        {
            QuaternionCurve curve;
            const bool ok = mode == 4 ? cliptest::StreamedRead(curve, bytes) : cliptest::SafeRead(curve, cliptest::Tree(curve), bytes);
            if (ok && curve.curve.GetKeyCount() > 0)
            {
                (void)curve.curve.EvaluateClamp(0.25f);
                CompressedAnimationCurve compressed;
                CompressQuaternionCurve(curve, compressed);
                (void)DecompressQuaternionCurve(compressed, curve);
            }
        }
        else if (mode == 5)
        {
            FloatCurve curve;
            if (cliptest::StreamedRead(curve, bytes) && curve.curve.GetKeyCount() > 0)
            {
                kinema::StreamedClipBuilder* b = kinema::StreamedClipBuilder::Create(1, 0);
                b->AddFloatCurve(0, curve.curve);
                kinema::Clip& clip = *kinema::CreateClip(alloc);
                kinema::StreamedClipBuilder::Finish(*b, clip.m_StreamedClip, alloc);
                kinema::StreamedClipBuilder::Destroy(b);
                kinema::ClipMemory* mem = kinema::CreateClipMemory(clip, alloc);
                kinema::ClipOutput* out = kinema::CreateClipOutput(clip, alloc);
                kinema::EvaluateClip(clip, 0.5f, *mem, *out);
            }
        }
        else
        {
            AnimationClipBindingConstant bindings;
            (void)cliptest::StreamedRead(bindings, bytes);
        }
        SetLogEntryCallback(nullptr);
        return 0;
    }
    if (mode == 3)
    {
        CompressedAnimationCurve compressed;
        if (cliptest::StreamedRead(compressed, bytes))
        {
            QuaternionCurve curve;
            if (DecompressQuaternionCurve(compressed, curve) && curve.curve.GetKeyCount() > 0)
                (void)curve.curve.EvaluateClamp(0.5f);
        }
        SetLogEntryCallback(nullptr);
        return 0;
    }
    kinema::ClipMuscleConstant tmpl;
    const TypeTree tree = cliptest::Tree(tmpl);
    kinema::ClipMuscleConstant c;
    bool read = false;
    switch (data[0] & 3)
    {
    case 0: read = cliptest::StreamedRead(c, bytes); break;
    case 1: read = cliptest::SafeRead(c, tree, bytes); break;
    default: read = cliptest::SafeRead(c, tree, bytes, kSwapEndianess); break;
    }
    (void)read;
    // Whatever the reader made of the bytes is either sound or the default.
    if (!c.m_Clip.IsNull() && kinema::FindClipMuscleConstantFault(c) == nullptr)
        ExerciseAcceptedConstant(c, alloc);
    SetLogEntryCallback(nullptr);
    return 0;
}
