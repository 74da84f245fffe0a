// Writes the seed inputs of the clip constant fuzz target: constants and a
// compressed rotation curve written by the engine's own writer, for each
// reader.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Animation/kinema/curverecords.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Each seed file is one byte that picks the reader, followed by a serialized record. main builds a
// value, turns it into bytes with cliptest::Write and passes them to WriteClipSeed, so the clip
// constants go out three times and the curves and bindings under reader numbers of their own. The
// result of each write is folded into ok: after a first failure the short circuit skips the later
// writes and the exit code is 1.
bool WriteClipSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    // fclose comes first in the expression so that the file is closed even after a short write,
    // and because buffered bytes may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    kinema::memory::ChainedAllocator alloc(4096, kMemAnimation);
    kinema::ScopedTransferAllocator scope(alloc);
    bool ok = true;
    for (uint32_t seed = 1; seed <= 3; ++seed)
    {
        kinema::ClipMuscleConstant c;
        // Seeds 1 and 2 hold sample data, while seed 3 covers a constant that has only been reset.
        if (seed == 3)
            kinema::ResetClipMuscleConstant(c, alloc);
        else
            cliptest::BuildSampleConstant(c, alloc, seed);
        const std::vector<uint8_t> bytes = cliptest::Write(c);
        const TypeTree tree = cliptest::Tree(c);
        const std::string base = folder + "/constant" + std::to_string(seed);
        ok = ok && WriteClipSeed(base + "_streamed", 0, bytes);
        ok = ok && WriteClipSeed(base + "_safe", 1, bytes);
        // Only the swapped file needs the type tree, which tells where each field of the record
        // starts and how wide it is.
        ok = ok && WriteClipSeed(base + "_swapped", 2, SwapObjectBytes(tree, bytes));
    }
    QuaternionCurve curve;
    curve.path = "Hips";
    // Key times ascend, and each rotation has unit length, for example 0.6² + 0.8² = 1 and 4 ×
    // 0.5² = 1.
    KeyframeTpl<Quaternionf> keys[3] = {KeyframeTpl<Quaternionf>(-0.25f, Quaternionf(0, 0, 0, 1)),
        KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0.6f, 0, 0.8f)), KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f))};
    curve.curve.Assign(keys, 3);
    CompressedAnimationCurve compressed;
    CompressQuaternionCurve(curve, compressed);
    ok = ok && WriteClipSeed(folder + "/compressed_curve", 3, cliptest::Write(compressed));
    ok = ok && WriteClipSeed(folder + "/rotation_curve", 4, cliptest::Write(curve));
    ok = ok && WriteClipSeed(folder + "/rotation_curve_safe", 7, cliptest::Write(curve));
    // The fixed generator seed keeps the random curve the same from run to run.
    std::mt19937 rng(4);
    FloatCurve floats;
    floats.curve = cliptest::RandomCurve(rng, 5);
    floats.attribute = "m_IsActive";
    ok = ok && WriteClipSeed(folder + "/float_curve", 5, cliptest::Write(floats));
    AnimationClipBindingConstant bindings;
    GenericBinding binding;
    binding.path = 12;
    binding.typeID = 4;
    bindings.genericBindings.push_back(binding);
    bindings.pptrCurveMapping.push_back(PPtr<Object>());
    ok = ok && WriteClipSeed(folder + "/bindings", 6, cliptest::Write(bindings));
    return ok ? 0 : 1;
}
