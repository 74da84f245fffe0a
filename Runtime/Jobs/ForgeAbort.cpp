#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Jobs/ForgeAbort.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
struct alignas(64) SlotLink
{
    std::atomic<int32_t> next;
};

struct ForgeLandingSlots
{
    jmp_buf buffers[kForgeLandingSlotCount];
    SlotLink links[kForgeLandingSlotCount];
    // The thread's key when the slot was taken, given back on release so a
    // job run from inside another keeps the outer landing point.  Only the
    // thread holding the slot touches its entry.
    int32_t previousKey[kForgeLandingSlotCount];
    // The thread holding each slot (the address of its key), so that a
    // release never hands back a slot the thread no longer holds.
    std::atomic<const void*> owner[kForgeLandingSlotCount];
    // Index of the first free slot in the low 32 bits, a tag against ABA in
    // the high 32 bits.
    alignas(64) std::atomic<uint64_t> head;

    ForgeLandingSlots()
    {
        for (int i = 0; i < kForgeLandingSlotCount; ++i)
            links[i].next.store(i + 1 < kForgeLandingSlotCount ? i + 1 : -1, std::memory_order_relaxed);
        head.store(0, std::memory_order_relaxed);
    }
};

ForgeLandingSlots& Slots()
{
    static ForgeLandingSlots s_Slots;
    return s_Slots;
}

// Current slot index + 1 of the thread that runs a separately compiled job.
thread_local int t_SlotKey = 0;

uint64_t Pack(int32_t index, uint64_t tag)
{
    return (tag << 32) | static_cast<uint32_t>(index);
}
}

int AcquireForgeLandingSlot()
{
    ForgeLandingSlots& slots = Slots();
    uint64_t seen = slots.head.load(std::memory_order_acquire);
    for (;;)
    {
        int32_t index = static_cast<int32_t>(static_cast<uint32_t>(seen));
        if (index < 0)
            return -1;
        int32_t next = slots.links[index].next.load(std::memory_order_relaxed);
        if (slots.head.compare_exchange_weak(seen, Pack(next, (seen >> 32) + 1), std::memory_order_acq_rel, std::memory_order_acquire))
        {
            slots.previousKey[index] = t_SlotKey;
            slots.owner[index].store(&t_SlotKey, std::memory_order_relaxed);
            t_SlotKey = index + 1;
            return index;
        }
    }
}

void ReleaseForgeLandingSlot(int slot)
{
    if (slot < 0 || slot >= kForgeLandingSlotCount)
        return;
    ForgeLandingSlots& slots = Slots();
    if (t_SlotKey == slot + 1)
    {
        const int32_t previous = slots.previousKey[slot];
        const bool stillHeld = previous > 0 && slots.owner[previous - 1].load(std::memory_order_relaxed) == &t_SlotKey;
        t_SlotKey = stillHeld ? previous : 0;
    }
    slots.owner[slot].store(nullptr, std::memory_order_relaxed);
    uint64_t seen = slots.head.load(std::memory_order_relaxed);
    for (;;)
    {
        slots.links[slot].next.store(static_cast<int32_t>(static_cast<uint32_t>(seen)), std::memory_order_relaxed);
        if (slots.head.compare_exchange_weak(seen, Pack(slot, (seen >> 32) + 1), std::memory_order_release, std::memory_order_relaxed))
            return;
    }
}

jmp_buf* GetForgeLandingBuffer(int slot)
{
    if (slot < 0 || slot >= kForgeLandingSlotCount)
        return nullptr;
    return &Slots().buffers[slot];
}

int GetCurrentForgeLandingSlot()
{
    return t_SlotKey - 1;
}

void ForgeAbort(const char* exceptionType, const char* message)
{
    static const char kFormat[] =
        "%s: %s\nThis Exception was thrown from a job compiled with Forge, which has limited exception support. "
        "Turn off forge (Jobs -> Enable Forge Compiler) to inspect full exceptions & stacktraces.";
    const char* type = exceptionType ? exceptionType : "";
    const char* text = message ? message : "";
    int length = snprintf(nullptr, 0, kFormat, type, text);
    char* formatted = static_cast<char*>(ZERUZ_MALLOC(kMemTempAlloc, static_cast<size_t>(length) + 1));
    snprintf(formatted, static_cast<size_t>(length) + 1, kFormat, type, text);
    LogEntry entry;
    entry.message = formatted;
    entry.file = "";
    entry.line = -1;
    entry.errorNum = 0;
    entry.mode = 0x460100;
    LogMessageEntry(entry);
    ZERUZ_FREE(kMemTempAlloc, formatted);
    int slot = t_SlotKey - 1;
    if (slot < 0 || slot >= kForgeLandingSlotCount)
    {
        // No landing point to return to: jumping through an unset buffer
        // would corrupt the thread, so the process stops here instead.
        FatalErrorMsg("ForgeAbort called outside a job with a landing slot");
        FatalStop();
    }
    longjmp(Slots().buffers[slot], 1);
}

namespace
{
// Kept out of line and free of objects with destructors: the long jump of an
// abort lands in this frame, and only the compiled job's own frames (which
// own nothing the engine must release) lie between it and the abort.
__attribute__((noinline)) bool RunInLandingSlot(int slot, ForgeCompiledJobFunction job, void* userData)
{
    volatile bool completed = false;
    if (setjmp(*GetForgeLandingBuffer(slot)) == 0)
    {
        job(userData);
        completed = true;
    }
    return completed;
}
}

bool RunForgeCompiledJob(ForgeCompiledJobFunction job, void* userData)
{
    if (job == nullptr)
        return false;
    const int slot = AcquireForgeLandingSlot();
    if (slot < 0)
    {
        ErrorString("No free landing slot for a Forge-compiled job: the job did not run");
        return false;
    }
    const bool completed = RunInLandingSlot(slot, job, userData);
    ReleaseForgeLandingSlot(slot);
    return completed;
}
