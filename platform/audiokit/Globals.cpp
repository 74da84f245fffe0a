// Result texts, memory callbacks and the debug level: the kit's globals.
#include "platform/audiokit/Internal.h"

#include <cstdlib>

// Turns result codes into text and holds process-wide state shared by all systems: the host's
// memory callbacks, the debug level, a count of systems and a table of live ones. KitAlloc and
// KitFree route blocks through the callbacks, which can only be replaced while the count is zero.
// Channel handles pack a table slot, generation and index into a pointer-sized value, and are
// resolved in two steps: SystemOfHandle finds the system, then ChannelOfHandle its channel.
const char* FMOD_ErrorString(int result)
{
    switch (result)
    {
#define FMOD_RESULT_TEXT_CASE(name, value, text) \
    case value: return text;
        FMOD_RESULT_LIST(FMOD_RESULT_TEXT_CASE)
#undef FMOD_RESULT_TEXT_CASE
        default: return "Unknown error.";
    }
}

const char* FMOD_ErrorName(int result)
{
    switch (result)
    {
// The list macro expands to one case per result, so two entries with the same value would not
// compile.
#define FMOD_RESULT_NAME_CASE(name, value, text) \
    case value: return #name;
        FMOD_RESULT_LIST(FMOD_RESULT_NAME_CASE)
#undef FMOD_RESULT_NAME_CASE
        default: return "";
    }
}

namespace
{
std::atomic<FMOD_MEMORY_ALLOCCALLBACK> g_Alloc{nullptr};
std::atomic<FMOD_MEMORY_FREECALLBACK> g_Free{nullptr};
std::atomic<FMOD_MEMORY_REALLOCCALLBACK> g_Realloc{nullptr};
std::atomic<FMOD_MEMORY_TYPE> g_Types{FMOD_MEMORY_ALL};
std::atomic<unsigned> g_DebugLevel{0};
std::atomic<int> g_Systems{0};
}

namespace audiokit
{
// Blocks remember whether the host's allocator made them, so a block is
// always freed by the allocator that made it.
struct alignas(16) BlockHeader
{
    uint64_t byHost;
    uint64_t pad;
};

void* KitAlloc(size_t size, FMOD_MEMORY_TYPE type)
{
    // Keeps size plus header within 32 bits, because the host callback takes an unsigned length.
    if (size > 0xFFFFFFFFu - sizeof(BlockHeader))
        return nullptr;
    FMOD_MEMORY_ALLOCCALLBACK alloc = g_Alloc.load(std::memory_order_acquire);
    // A type of 0 is tested as bit 1, since a zero mask would never match the host's chosen types.
    const bool byHost = alloc && (g_Types.load(std::memory_order_relaxed) & (type ? type : 1)) != 0;
    // The built-in path rounds up to a multiple of the alignment: 100 bytes plus the 16-byte
    // header is 116, which becomes 128.
    void* raw = byHost ? alloc(static_cast<unsigned>(size + sizeof(BlockHeader)), type) : std::aligned_alloc(16, (size + sizeof(BlockHeader) + 15) & ~size_t(15));
    if (!raw)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->byHost = byHost ? 1 : 0;
    return header + 1;
}

void KitFree(void* block, FMOD_MEMORY_TYPE type)
{
    if (!block)
        return;
    auto* header = static_cast<BlockHeader*>(block) - 1;
    if (header->byHost)
    {
        // The host gets the header's address, which is the pointer its allocator returned, not the
        // one the kit's caller holds.
        FMOD_MEMORY_FREECALLBACK release = g_Free.load(std::memory_order_acquire);
        if (release)
            release(header, type);
        return;
    }
    std::free(header);
}

void NoteSystemCreated() { g_Systems.fetch_add(1); }
void NoteSystemReleased() { g_Systems.fetch_sub(1); }

namespace
{
constexpr int kSystemSlots = 64;
std::atomic<SystemImpl*> g_SystemSlots[kSystemSlots];
constexpr uint64_t kHandleTag = 1ull << 62;
}

int RegisterSystem(SystemImpl* s)
{
    for (int i = 0; i < kSystemSlots; ++i)
    {
        // Reset on each pass, because a failed exchange overwrites it with the slot's current
        // occupant.
        SystemImpl* expected = nullptr;
        if (g_SystemSlots[i].compare_exchange_strong(expected, s))
            return i;
    }
    return -1;
}

void UnregisterSystem(int slot)
{
    // The -1 that RegisterSystem gives when the table is full is ignored here.
    if (slot >= 0 && slot < kSystemSlots)
        g_SystemSlots[slot].store(nullptr);
}

void ForEachSystem(void (*f)(SystemImpl* s, void* context), void* context)
{
    for (int i = 0; i < kSystemSlots; ++i)
        if (SystemImpl* s = g_SystemSlots[i].load())
            f(s, context);
}

FMOD::Channel* ChannelHandle(const ChannelImpl* c)
{
    // Bits 4-27 hold the index, 28-51 the generation, 52 upwards the slot, and bit 62 the tag.
    // Slot 2, generation 3, index 5 gives 0x4020000030000050.
    const uint64_t v = kHandleTag | (static_cast<uint64_t>(c->system->slot) << 52) | (static_cast<uint64_t>(c->generation & 0xFFFFFFu) << 28) |
                       (static_cast<uint64_t>(c->index) << 4);
    return reinterpret_cast<FMOD::Channel*>(v);
}

SystemImpl* SystemOfHandle(const FMOD::Channel* handle)
{
    const uint64_t v = reinterpret_cast<uint64_t>(handle);
    if ((v >> 62) != 1)
        return nullptr;
    // The six-bit mask yields 0 to 63, exactly the table's range, so changing kSystemSlots means
    // changing this too.
    const int slot = static_cast<int>((v >> 52) & 0x3F);
    return g_SystemSlots[slot].load();
}

ChannelImpl* ChannelOfHandle(SystemImpl* s, const FMOD::Channel* handle)
{
    const uint64_t v = reinterpret_cast<uint64_t>(handle);
    const size_t index = static_cast<size_t>((v >> 4) & 0xFFFFFF);
    const unsigned generation = static_cast<unsigned>((v >> 28) & 0xFFFFFF);
    if (index >= s->channels.size())
        return nullptr;
    ChannelImpl* c = s->channels[index].get();
    // Only the low 24 bits of the generation fit in a handle, so both sides are compared at that
    // width.
    if ((c->generation & 0xFFFFFFu) != generation || c->state == ChannelState::Free)
        return nullptr;
    return c;
}
}

FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags)
{
    if (g_Systems.load() != 0)
        return FMOD_ERR_INITIALIZED; // blocks already handed out must be freed by the allocator that made them
    if (poolmem || poollen)
        return FMOD_ERR_UNSUPPORTED; // a fixed pool is not offered
    // Allocate and free come as a pair; passing null for both returns to the built-in allocator.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    g_Realloc.store(userrealloc);
    g_Free.store(userfree);
    g_Types.store(memtypeflags);
    // Stored last with release order, so a KitAlloc that sees the new allocator also sees its type
    // mask and free callback.
    g_Alloc.store(useralloc, std::memory_order_release);
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_SetLevel(FMOD_DEBUGLEVEL level)
{
    g_DebugLevel.store(level);
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_GetLevel(FMOD_DEBUGLEVEL* level)
{
    if (!level)
        return FMOD_ERR_INVALID_PARAM;
    *level = g_DebugLevel.load();
    return FMOD_OK;
}

namespace FMOD
{
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags)
{
    return FMOD_Memory_Initialize(poolmem, poollen, useralloc, userrealloc, userfree, memtypeflags);
}
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level) { return FMOD_Debug_SetLevel(level); }
FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level) { return FMOD_Debug_GetLevel(level); }
}
