/*
 * Reads the host's memory size through sysconf and reports a fixed device generation.
 */
#include "Runtime/GfxDevice/opengles/PlatformServices.h"

#include <unistd.h>

#include <cstdint>

int GetPhysicalMemoryMB()
{
    static const int megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        // Widened before multiplying, since long may have only 32 bits.
        return static_cast<int>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20);
    }();
    return megabytes;
}

int GetDeviceGeneration()
{
    return 0;
}
