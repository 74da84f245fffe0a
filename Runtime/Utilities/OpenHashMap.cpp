/*
 * Supplies the parts of open_hash_map that do not depend on its key and value types: a shared
 * table of empty tags, bucket allocation and release, the fatal stop for a table too large, and a
 * seeded string hash.
 */
#include "Runtime/Utilities/open_hash_map.h"

#include <xxhash.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace open_hash_map_detail
{
namespace
{
// Every word holds the empty tag, whatever the bucket layout reading it.
struct alignas(64) SharedEmptyTable
{
    uint32_t words[kSharedEmptyTableBytes / sizeof(uint32_t)];
};

constexpr SharedEmptyTable MakeSharedEmptyTable()
{
    SharedEmptyTable t{};
    for (uint32_t& w : t.words)
        w = kEmptyTag;
    return t;
}

// Built at compile time, so it is ready even for maps constructed during the static initialisation
// of other source files.
constexpr SharedEmptyTable kSharedEmptyTableStorage = MakeSharedEmptyTable();
}

const void* const kSharedEmptyTable = &kSharedEmptyTableStorage;

void* AllocateBuckets(size_t count, size_t bucketSize, size_t alignment, MemLabelId label)
{
    return MallocWithLabel(count * bucketSize, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreeBuckets(void* buckets, MemLabelId label)
{
    FreeWithLabel(buckets, label);
}

void TableTooLarge(uint64_t buckets)
{
    FatalErrorMsg("open_hash_map cannot grow to %llu buckets", static_cast<unsigned long long>(buckets));
    FatalStop();
}
}

uint32_t ComputeStringHash32(const void* data, size_t size)
{
    return XXH32(data, size, kStringHashSeed);
}
