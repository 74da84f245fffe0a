// Places several arrays of one record in a single allocation: describe each
// array, then allocate once; every array pointer is set to its slice and one
// free releases them all.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"

struct ArrayBlockBuilder
{
    struct Entry
    {
        // Address of the array's pointer when parent is -1, otherwise the
        // byte offset of that pointer inside the parent entry's array.
        uint64_t location;
        int32_t parent;
        uint64_t offset;
        // Bytes copied from the array's old storage into its slice.
        uint64_t copyBytes;
    };

    uint64_t totalSize;
    uint64_t entryCount;
    uint64_t blockAlignment;
    // The owner sizes the entry area for the arrays it adds.
    Entry* entries;
    uint64_t entryCapacity;

    void Init(Entry* storage, uint64_t capacity);
    void Init();
    // Answers the new entry's index, or -1 when the entry area is full.
    int AddArray(uint64_t location, int32_t parent, uint64_t count, uint64_t elementSize, uint64_t alignment);
    void AlignTo64();
    void* Allocate(MemLabelId label);
};
