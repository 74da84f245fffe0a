// Shader constant buffers on Metal: ranges of the device's constant scratch
// memory bound as buffer arguments.  Once a slot's contents were bound for a
// draw, a write that changes them first copies the slot to a fresh version
// further on, so that draws already encoded keep reading their own values.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

// Where bound ranges go: the device's buffer bindings per stage
// (0 compute, 1 vertex, 2 fragment).
class MetalConstantBufferBinder
{
public:
    virtual ~MetalConstantBufferBinder() = default;
    virtual void BindConstantBuffer(int stage, int argumentIndex, MTLBuffer* buffer, uint32_t offset) = 0;
};

class MetalConstantBuffers
{
public:
    enum SlotState : uint32_t { kEmpty = 0, kNeedsLayout = 1, kWritten = 2, kBound = 3, kRebind = 4 };
    static constexpr int kSlotCount = 5;
    static constexpr int kStageCount = 6;
    static constexpr uint32_t kRangeGranule = 0x40000;

    struct Slot
    {
        MetalScratchAllocation range;
        uint32_t versionOffset = 0;
        uint32_t versionSize = 0;
        uint32_t state = kEmpty;
    };
    struct Record
    {
        uint64_t key = 0;
        int32_t slot = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        int32_t argumentIndex[kStageCount];
    };
    struct SavedVersions
    {
        bool saved[kSlotCount] = {};
        uint32_t size[kSlotCount] = {};
        std::vector<uint8_t> bytes[kSlotCount];
    };

    static uint64_t MakeKey(uint32_t name, uint32_t size) { return (static_cast<uint64_t>(size) << 32) | name; }

    void Init(MetalScratchBuffer* scratch);
    void Destroy();

    void Reset();
    void AddConstantBuffer(uint64_t key, uint32_t size, bool kindIsOne, int stage, int argumentIndex);
    int Find(uint64_t key) const;
    void SetSize(uint64_t key, uint32_t size);
    bool Write(int index, uint32_t offset, const void* data, uint32_t length);
    void BindExternal(int stage, int argumentIndex, int slot, uint32_t size, const MetalScratchAllocation& range, uint32_t offset);
    void BindAll(MetalConstantBufferBinder& binder);
    void BindPerDraw(MetalConstantBufferBinder& binder);
    void BindForStage(MetalConstantBufferBinder& binder, int stage);
    void SaveCurrent(SavedVersions& saved) const;
    void RestoreCurrent(const SavedVersions& saved);
    void MarkRebind();
    void ReleaseRanges();
    void FrameReset();

    // The per-draw built-in: {first instance, instance count (at least 1), 0, 0}.
    bool WriteDrawCallInfo(int firstInstance, int instanceCount);

    const Slot& GetSlot(int slot) const { return m_Slots[slot]; }
    const Record& GetRecord(int index) const { return m_Records[index]; }
    size_t GetRecordCount() const { return m_Records.size(); }
    int GetDrawCallInfoIndex() const { return m_DrawCallInfo; }
    int GetStereoGlobalsIndex() const { return m_StereoGlobals; }
    int GetStereoEyeIndexIndex() const { return m_StereoEyeIndex; }
    // Address of a record's bytes in the slot's current version; null
    // without a usable range.
    uint8_t* GetCurrentBytes(int index);

private:
    void TakeRange(Slot& slot, uint32_t bytes);
    void EnsureRoom(Slot& slot);
    void Layout(int slot);
    void BindRecord(MetalConstantBufferBinder& binder, const Record& record, const Slot& slot, int firstStage, int lastStage);

    Slot m_Slots[kSlotCount];
    std::vector<Record> m_Records;
    int m_DrawCallInfo = -1;
    int m_StereoGlobals = -1;
    int m_StereoEyeIndex = -1;
    // The keys of the buffers with slots of their own, interned at the first
    // registration instead of at every one.
    bool m_SpecialKeysKnown = false;
    uint64_t m_DrawCallInfoKey = 0;
    uint64_t m_StereoEyeIndexKey = 0;
    uint64_t m_StereoGlobalsKey = 0;
    MetalScratchBuffer* m_Scratch = nullptr;
};
