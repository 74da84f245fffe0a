// The collector's running total of allocated bytes, for checks that a step
// allocates nothing from the managed heap.
#pragma once
#include <cstddef>

#include <gc/gc.h>

namespace zeruz_test
{
inline size_t CollectorAllocatedBytes()
{
    return GC_get_total_bytes();
}
}  // namespace zeruz_test
