// Full collections with the stack scrubbed first, so no stale pointer in a
// dead frame keeps an object alive; finalizers run after each.
#pragma once
#include <cstring>

#include "platform/managed/ManagedRuntime.h"

namespace zeruz_test
{
__attribute__((noinline)) inline void ScrubStack()
{
    volatile char buffer[16384];
    std::memset(const_cast<char*>(buffer), 0, sizeof(buffer));
    asm volatile("" ::: "memory");
}

inline void CollectManaged(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
    {
        ScrubStack();
        RuntimeGCCollect();
        RuntimeRunFinalizers();
    }
}
}  // namespace zeruz_test
