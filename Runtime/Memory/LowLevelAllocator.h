// The system heap calls under the default allocator.
#pragma once
#include <cstddef>

struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* p, size_t size);
    static void Free(void* p);
    // Zero-filled count x size bytes; an overflowing product is reported
    // ("Overflow in memory allocator.", fatal) and gives null.
    static void* Calloc(size_t count, size_t size);
};
