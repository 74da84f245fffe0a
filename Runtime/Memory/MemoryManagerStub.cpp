// Provisional implementation of the labelled entry points over the C heap,
// in place until the memory manager and its allocators serve the labels.
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "Runtime/Memory/MemoryMacros.h"

namespace
{
size_t RoundAlignment(size_t a) { return a == 0 ? 16 : (((a - 1) | 15) + 1); }
}

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier > 149)
        return "Custom";
#define ZERUZ_LABEL_CASE(id, suffix, text) case id: return text;
    switch (label.identifier)
    {
        ZERUZ_MEM_LABELS(ZERUZ_LABEL_CASE)
        default: return "Reserved";
    }
#undef ZERUZ_LABEL_CASE
}

void* MallocWithLabel(size_t size, size_t alignment, MemLabelId, int options, const char*, int)
{
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (posix_memalign(&p, RoundAlignment(alignment), size) != 0)
        p = nullptr;
    if (p == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
    {
        fputs("Could not allocate memory: System out of memory!\n", stderr);
        abort();
    }
    return p;
}

void* ReallocWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return MallocWithLabel(size, alignment, label, options, file, line);
    if (size == 0)
    {
        free(ptr);
        return nullptr;
    }
    if (RoundAlignment(alignment) <= 16)
    {
        void* r = realloc(ptr, size);
        if (r == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            abort();
        return r;
    }
    // The C heap cannot realloc with a larger alignment; without the block's
    // size at hand the caller must use the real memory manager for this.
    abort();
}

void FreeWithLabel(void* ptr, MemLabelId) { free(ptr); }

void* NewWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return MallocWithLabel(size, alignment, label, kAllocateOptionNone, file, line);
}

void DeleteWithLabel(void* ptr, MemLabelId) noexcept { free(ptr); }
