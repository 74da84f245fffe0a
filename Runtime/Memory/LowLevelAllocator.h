// The system heap calls under the default allocator.
#pragma once
#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    // Inline: they sit on the hot path of every default-label allocation.
    static void* Malloc(size_t size) { return malloc(size); }
    static void* Realloc(void* p, size_t size) { return realloc(p, size); }
    static void Free(void* p) { free(p); }
    // Zero-filled count x size bytes; an overflowing product is reported
    // ("Overflow in memory allocator.", fatal) and gives null.
    static void* Calloc(size_t count, size_t size);
};
