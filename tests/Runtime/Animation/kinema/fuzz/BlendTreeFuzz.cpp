// Fuzz target for the blend tree readers: byte 0 picks the reader (0 the
// streamed reader, 1 the type-tree reader, 2 the same for the other byte
// order), the rest is the record.  An accepted tree is evaluated, so a tree
// that passed the checks but does not fit its arrays shows up as an
// out-of-bounds access.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/blendtree.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

// In its own unit: the evaluation reads the value arrays, whose vector types
// are not the clip records'.
void EvaluateFuzzedBlendTree(const kinema::BlendTreeConstant& tree, const uint8_t* data, size_t size);

namespace
{
bool QuietBlendTreeFuzzLog(const LogEntry&)
{
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&QuietBlendTreeFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    kinema::memory::ChainedAllocator alloc(4096, kMemAnimation);
    kinema::ScopedTransferAllocator scope(alloc);
    kinema::BlendTreeConstant tmpl;
    const TypeTree tree = cliptest::Tree(tmpl);
    kinema::BlendTreeConstant c;
    switch (data[0] % 3)
    {
    case 0: (void)cliptest::StreamedRead(c, bytes); break;
    case 1: (void)cliptest::SafeRead(c, tree, bytes); break;
    default: (void)cliptest::SafeRead(c, tree, bytes, kSwapEndianess); break;
    }
    // Whatever the reader made of the bytes is either sound or the empty tree.
    if (kinema::FindBlendTreeConstantFault(c) == nullptr)
        EvaluateFuzzedBlendTree(c, data, size);
    SetLogEntryCallback(nullptr);
    return 0;
}
