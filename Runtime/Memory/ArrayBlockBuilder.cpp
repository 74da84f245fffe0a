/*
 * Lays arrays out one after another as entries are added, then turns the offsets into pointers
 * once the block exists. Init must come first, and a parent must be added before its children,
 * because Allocate patches the pointers in entry order.
 */
#include "Runtime/Memory/ArrayBlockBuilder.h"

#include <cstring>

#include "Runtime/Memory/MemoryMacros.h"

namespace
{
uint64_t RoundUp(uint64_t v, uint64_t a) { return a <= 1 ? v : (v + a - 1) / a * a; }
// With powers of two this yields the larger one: 4 and 16 give (3 | 15) + 1 = 16.
uint64_t LargerPowerOfTwo(uint64_t current, uint64_t a) { return ((current - 1) | (a - 1)) + 1; }
}

void ArrayBlockBuilder::Init(Entry* storage, uint64_t capacity)
{
    entries = storage;
    entryCapacity = capacity;
    Init();
}

void ArrayBlockBuilder::Init()
{
    totalSize = 0;
    entryCount = 0;
    blockAlignment = 4;
}

int ArrayBlockBuilder::AddArray(uint64_t location, int32_t parent, uint64_t count, uint64_t elementSize, uint64_t alignment)
{
    if (entryCount >= entryCapacity || (parent >= 0 && static_cast<uint64_t>(parent) >= entryCount))
        return -1;
    if (alignment == 0)
        alignment = 1;
    Entry& e = entries[entryCount];
    e.location = location;
    e.parent = parent;
    // Nothing is copied unless this is set in the entry before Allocate runs.
    e.copyBytes = 0;
    e.offset = RoundUp(totalSize, alignment);
    totalSize = e.offset + count * elementSize;
    blockAlignment = LargerPowerOfTwo(blockAlignment, alignment);
    return static_cast<int>(entryCount++);
}

void ArrayBlockBuilder::AlignTo64()
{
    totalSize = RoundUp(totalSize, 64);
    blockAlignment = LargerPowerOfTwo(blockAlignment, 64);
}

void* ArrayBlockBuilder::Allocate(MemLabelId label)
{
    uint8_t* block = static_cast<uint8_t*>(MallocWithLabel(totalSize, blockAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (uint64_t i = 0; i < entryCount; ++i)
    {
        const Entry& e = entries[i];
        const uintptr_t base = e.parent == -1 ? 0 : reinterpret_cast<uintptr_t>(block + entries[e.parent].offset);
        uint8_t* slotAddress = reinterpret_cast<uint8_t*>(base + e.location);
        uint8_t* slice = block + e.offset;
        void* old;
        // Read before it is overwritten, the slot still holds the old array's address. A child's
        // slot lies in the parent's new slice, so the parent's bytes must have been copied there
        // first.
        memcpy(&old, slotAddress, sizeof(old));
        if (e.copyBytes != 0 && old != nullptr)
            memcpy(slice, old, e.copyBytes);
        memcpy(slotAddress, &slice, sizeof(slice));
    }
    return block;
}
