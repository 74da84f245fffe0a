// Writes the seed inputs of the blend tree fuzz target: a tree with a node
// of every kind and the empty tree, written by the engine's own writer, for
// each reader.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/Runtime/Animation/kinema/BlendTreeTestSupport.h"
#include "tests/Runtime/Animation/kinema/ClipTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
bool WriteBlendTreeSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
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
    for (int seed = 0; seed < 2; ++seed)
    {
        kinema::BlendTreeConstant empty;
        kinema::BlendTreeConstant* c = seed == 0 ? blendtreetest::EveryKindTree(alloc) : &empty;
        const std::vector<uint8_t> bytes = cliptest::Write(*c);
        const TypeTree tree = cliptest::Tree(*c);
        const std::string base = folder + "/blendtree" + std::to_string(seed);
        ok = ok && WriteBlendTreeSeed(base + "_streamed", 0, bytes);
        ok = ok && WriteBlendTreeSeed(base + "_safe", 1, bytes);
        ok = ok && WriteBlendTreeSeed(base + "_swapped", 2, SwapObjectBytes(tree, bytes));
    }
    return ok ? 0 : 1;
}
