// Writes the seed inputs of the controller constant fuzz target: the data
// builder's sample controllers and the empty constant, written by the
// engine's own writer, for each reader.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/Runtime/Animation/kinema/ControllerTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
// Turns three controllers into nine seed files, each a reader byte followed by the record. main
// serializes a controller once and hands the same bytes to WriteControllerSeed for readers 0 and
// 1, and a byte-swapped copy for reader 2. Failed writes collect in ok and make the exit code 1.
bool WriteControllerSeed(const std::string& path, uint8_t reader, const std::vector<uint8_t>& record)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(&reader, 1, 1, f) == 1;
    ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    // Closing is part of the check, since buffered data may only be written here, and it happens
    // whether or not the writes succeeded.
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
    for (int seed = 0; seed < 3; ++seed)
    {
        kinema::ControllerConstant empty;
        // Seed 1 points at the untouched local constant and so bypasses the compiler; seeds 0 and
        // 2 take what CompileController built in alloc.
        kinema::ControllerConstant* c = seed == 0   ? databuilder::CompileController(controllertest::SampleController(), alloc).constant
                                        : seed == 1 ? &empty
                                                    : databuilder::CompileController(controllertest::SampleControllerWithOtherTrees(), alloc).constant;
        // A controller that fails to compile ends the run at once, leaving the files of earlier
        // rounds in place.
        if (c == nullptr)
            return 1;
        const std::vector<uint8_t> bytes = controllertest::Write(*c);
        const TypeTree tree = controllertest::Tree(*c);
        const std::string base = folder + "/controller" + std::to_string(seed);
        ok = ok && WriteControllerSeed(base + "_streamed", 0, bytes);
        ok = ok && WriteControllerSeed(base + "_safe", 1, bytes);
        ok = ok && WriteControllerSeed(base + "_swapped", 2, SwapObjectBytes(tree, bytes));
    }
    return ok ? 0 : 1;
}
