// A recorded piece of the command stream that can be played again and
// again.  Shader values that change between plays are patched in place
// before each play: the main thread computes them from the sheet it is
// given, and the thread that plays the list writes them into its bytes.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;
class GfxDeviceWorker;
class ThreadedStreamBuffer;

class ThreadedDisplayList
{
public:
    ThreadedDisplayList(GfxDeviceClient* client, MemLabelId label, const void* bytes, uint32_t size, const GfxRecordingContext& context);
    virtual ~ThreadedDisplayList();
    ThreadedDisplayList(const ThreadedDisplayList&) = delete;
    ThreadedDisplayList& operator=(const ThreadedDisplayList&) = delete;

    // Plays the list once with the sheet's current values (main thread).
    virtual void Call(const ShaderPropertySheet* properties);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the list.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    const dynamic_array<DisplayListPatch>& GetPatches(int kind) const { return m_Patches[kind]; }
    // The bytes every play of the list sends with its play command.
    size_t GetPatchValueBytes() const;

    // Copies patch values laid out as the play command carries them into
    // the list's bytes.
    const uint8_t* ApplyPatchValues(const uint8_t* values);
    // Computes every patch's value from the sheet into out, in play-command
    // order; returns the end.
    uint8_t* ComputePatchValues(const ShaderPropertySheet* properties, uint8_t* out) const;

    // The render thread's play command: reads the list and its values from
    // the stream, patches, replays and drops the play's reference.
    static void RunPlayCommand(GfxDeviceWorker& worker, ThreadedStreamBuffer& stream);

private:
    GfxDeviceClient* m_Client;
    MemLabelId m_Label;  // the label the list was made under and is freed with
    std::atomic<int> m_RefCount { 1 };
    dynamic_array<uint8_t> m_Data;
    dynamic_array<DisplayListPatch> m_Patches[kPatchKindCount];
    uint64_t m_ValueTotals[3] = {};
    bool m_ShadersSet = false;
    uint8_t m_StageFlags[6] = {};
    int m_GlobalStencilBits = 0;
};
