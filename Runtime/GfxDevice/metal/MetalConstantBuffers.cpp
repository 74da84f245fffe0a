/*
 * Keeps shader constants in five slots of scratch memory, where records that share a slot also
 * share one version of its bytes. AddConstantBuffer registers records and marks their slot for
 * layout; Write or BindPerDraw lays it out, and the bind methods hand buffer and offset to the
 * binder. The slot state steers this: a write to a bound slot goes to a fresh copy, a write to a
 * merely written slot changes the bytes in place. BindExternal instead points a slot at memory the
 * caller supplies. FrameReset drops the records, so indices obtained before it no longer hold.
 */
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"

#include <cstring>

#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
constexpr uint32_t kDrawCallInfoSize = 16;
constexpr uint32_t kStereoEyeIndexSize = 16;
constexpr uint32_t kStereoGlobalsSize = 0x440;

uint32_t NameOf(const char* name)
{
    return FastPropertyName(name).Bits();
}

// Rounds up to a multiple: 65 with alignment 64 gives 128, 64 stays 64 and 0 stays 0.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
}

void MetalConstantBuffers::Init(MetalScratchBuffer* scratch)
{
    *this = MetalConstantBuffers();
    // Set after the assignment above, which would otherwise clear it again.
    m_Scratch = scratch;
}

void MetalConstantBuffers::Destroy()
{
    for (Slot& slot : m_Slots)
        slot = Slot();
    m_Records.clear();
    m_Scratch = nullptr;
}

// Ranges and version offsets survive, so the next Layout steps past bytes that encoded draws may
// still read. The three indices go back to -1 because the records they pointed at are gone.
void MetalConstantBuffers::Reset()
{
    m_Records.clear();
    for (Slot& slot : m_Slots)
        slot.state = kEmpty;
    m_DrawCallInfo = m_StereoGlobals = m_StereoEyeIndex = -1;
}

// The size is part of the key, so one name with two sizes makes two records. A key already
// registered just gains the argument index for another stage, and its slot needs no new layout.
void MetalConstantBuffers::AddConstantBuffer(uint64_t key, uint32_t size, bool kindIsOne, int stage, int argumentIndex)
{
    const int existing = Find(key);
    if (existing >= 0)
    {
        m_Records[existing].argumentIndex[stage] = argumentIndex;
        return;
    }
    Record record;
    record.key = key;
    record.size = size;
    for (int32_t& index : record.argumentIndex)
        index = -1;
    record.argumentIndex[stage] = argumentIndex;
    const int index = static_cast<int>(m_Records.size());
    if (!m_SpecialKeysKnown)
    {
        m_DrawCallInfoKey = MakeKey(NameOf("ZeruzDrawCallInfo"), kDrawCallInfoSize);
        m_StereoEyeIndexKey = MakeKey(NameOf("ZeruzStereoEyeIndex"), kStereoEyeIndexSize);
        m_StereoGlobalsKey = MakeKey(NameOf("ZeruzStereoGlobals"), kStereoGlobalsSize);
        m_SpecialKeysKnown = true;
    }
    // Slot 1 is chosen before the names are compared, so a built-in buffer registered this way is
    // not tracked by index. Slot 4 holds what changes per draw, which keeps those writes from
    // copying the larger slot 0.
    if (kindIsOne)
        record.slot = 1;
    else if (key == m_DrawCallInfoKey)
    {
        record.slot = 4;
        m_DrawCallInfo = index;
    }
    else if (key == m_StereoEyeIndexKey)
    {
        record.slot = 4;
        m_StereoEyeIndex = index;
    }
    else
    {
        record.slot = 0;
        if (key == m_StereoGlobalsKey)
            m_StereoGlobals = index;
    }
    m_Records.push_back(record);
    m_Slots[record.slot].state = kNeedsLayout;
}

int MetalConstantBuffers::Find(uint64_t key) const
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].key == key)
            return static_cast<int>(i);
    return -1;
}

void MetalConstantBuffers::SetSize(uint64_t key, uint32_t size)
{
    const int index = Find(key);
    if (index < 0)
        return;
    Record& record = m_Records[index];
    record.size = size;
    // The low 32 bits of the key are the name and are kept; the size above them is replaced. Later
    // lookups must use the new key.
    record.key = MakeKey(static_cast<uint32_t>(record.key), size);
    m_Slots[record.slot].state = kNeedsLayout;
}

// Takes whole granules of 0x40000 bytes, so 512 bytes still reserve 262144 and many versions fit
// before the next allocation. If the allocation fails, the slot is left with a default range, and
// callers test its contents before use.
void MetalConstantBuffers::TakeRange(Slot& slot, uint32_t bytes)
{
    const uint32_t size = AlignUp(bytes == 0 ? 1 : bytes, kRangeGranule);
    slot.range = MetalScratchAllocation();
    if (m_Scratch == nullptr || m_Scratch->Allocate(size, &slot.range, 64) == nullptr)
        slot.range = MetalScratchAllocation();
    slot.versionOffset = 0;
}

void MetalConstantBuffers::EnsureRoom(Slot& slot)
{
    // Added in 64 bits so that a large offset cannot wrap and appear to fit.
    if (slot.range.contents == nullptr || static_cast<uint64_t>(slot.versionOffset) + slot.versionSize > slot.range.size)
        TakeRange(slot, slot.versionSize);
}

// Steps over the current version before measuring the new one, since encoded draws may still read
// the old bytes. Records of 16 and 100 bytes land at offsets 0 and 64, and the version becomes 192
// bytes. Old contents are not carried over.
void MetalConstantBuffers::Layout(int s)
{
    Slot& slot = m_Slots[s];
    slot.versionOffset += slot.versionSize;
    slot.versionSize = 0;
    for (Record& record : m_Records)
    {
        if (record.slot != s)
            continue;
        record.offset = slot.versionSize;
        slot.versionSize = AlignUp(slot.versionSize + record.size, 64);
    }
    EnsureRoom(slot);
    slot.state = kWritten;
}

uint8_t* MetalConstantBuffers::GetCurrentBytes(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Records.size()))
        return nullptr;
    const Record& record = m_Records[index];
    Slot& slot = m_Slots[record.slot];
    if (slot.range.contents == nullptr || slot.state == kEmpty || slot.state == kNeedsLayout)
        return nullptr;
    return slot.range.contents + slot.range.offset + slot.versionOffset + record.offset;
}

// Returns true when bytes were stored, and false both on failure and when the data was already
// there. The caller must keep offset plus length within the record's size.
bool MetalConstantBuffers::Write(int index, uint32_t offset, const void* data, uint32_t length)
{
    if (index < 0 || index >= static_cast<int>(m_Records.size()))
        return false;
    const Record& record = m_Records[index];
    Slot& slot = m_Slots[record.slot];
    if (slot.state == kEmpty)
        return false;
    if (slot.state == kNeedsLayout)
        Layout(record.slot);
    if (slot.range.contents == nullptr)
        return false;
    uint8_t* destination = slot.range.contents + slot.range.offset + slot.versionOffset + record.offset + offset;
    if (slot.state == kBound || slot.state == kRebind)
    {
        // Small writes that change nothing keep the version and its bindings. Longer ones skip the
        // comparison and take a new version.
        if (length <= 64 && std::memcmp(destination, data, length) == 0)
            return false;
        const uint8_t* previous = slot.range.contents + slot.range.offset + slot.versionOffset;
        slot.versionOffset += slot.versionSize;
        // A new range may replace the only reference to the old buffer: it
        // is kept for the copy.  Most versions fit the range they follow.
        MTLRef<MTLBuffer> keepAlive;
        if (static_cast<uint64_t>(slot.versionOffset) + slot.versionSize > slot.range.size)
            keepAlive = slot.range.buffer;
        EnsureRoom(slot);
        if (slot.range.contents == nullptr)
            return false;
        uint8_t* current = slot.range.contents + slot.range.offset + slot.versionOffset;
        // The whole version is copied, not just this record, because the slot's other records are
        // read from the same new version.
        std::memcpy(current, previous, slot.versionSize);
        slot.state = kWritten;
        destination = current + record.offset + offset;
    }
    if (length == 8)
        std::memcpy(destination, data, 8);
    else if (length == 4)
        std::memcpy(destination, data, 4);
    else
        std::memcpy(destination, data, length);
    return true;
}

bool MetalConstantBuffers::WriteDrawCallInfo(int firstInstance, int instanceCount)
{
    const int32_t info[4] = {firstInstance, instanceCount < 1 ? 1 : instanceCount, 0, 0};
    return Write(m_DrawCallInfo, 0, info, sizeof(info));
}

void MetalConstantBuffers::BindRecord(MetalConstantBufferBinder& binder, const Record& record, const Slot& slot, int firstStage,
                                      int lastStage)
{
    if (!slot.range.buffer)
        return;
    // Three parts add up: where the range starts in the buffer, the version within the range, and
    // the record within the version.
    const uint32_t offset = slot.range.offset + slot.versionOffset + record.offset;
    for (int stage = firstStage; stage <= lastStage; ++stage)
        if (record.argumentIndex[stage] != -1)
            binder.BindConstantBuffer(stage, record.argumentIndex[stage], slot.range.buffer.get(), offset);
}

void MetalConstantBuffers::BindAll(MetalConstantBufferBinder& binder)
{
    for (const Record& record : m_Records)
    {
        const Slot& slot = m_Slots[record.slot];
        if (slot.state == kWritten || slot.state == kRebind)
            BindRecord(binder, record, slot, 0, 2);
    }
    // Done after the loop because several records can share a slot; marking it bound at the first
    // would skip the rest. Slot 4 is left for BindPerDraw to mark.
    for (int s = 0; s < 4; ++s)
        if (m_Slots[s].state != kEmpty && m_Slots[s].state != kBound)
            m_Slots[s].state = kBound;
}

// Does nothing while slot 4 is already bound and unchanged, so it is cheap to call for each draw.
void MetalConstantBuffers::BindPerDraw(MetalConstantBufferBinder& binder)
{
    Slot& slot = m_Slots[4];
    if (slot.state != kNeedsLayout && slot.state != kWritten && slot.state != kRebind)
        return;
    if (slot.state == kNeedsLayout)
        Layout(4);
    for (int index : {m_DrawCallInfo, m_StereoEyeIndex})
        if (index >= 0)
            BindRecord(binder, m_Records[index], slot, 0, 2);
    slot.state = kBound;
}

void MetalConstantBuffers::BindForStage(MetalConstantBufferBinder& binder, int stage)
{
    for (const Record& record : m_Records)
    {
        const Slot& slot = m_Slots[record.slot];
        if (slot.state == kNeedsLayout || slot.state == kEmpty || record.argumentIndex[stage] == -1 || !slot.range.buffer)
            continue;
        // Arguments are recorded under the given stage but bound to the binder's stage 0, the
        // compute one. Slot states stay as they are, so a later BindAll still sends its bindings.
        binder.BindConstantBuffer(0, record.argumentIndex[stage], slot.range.buffer.get(),
                                  slot.range.offset + slot.versionOffset + record.offset);
    }
}

void MetalConstantBuffers::BindExternal(int stage, int argumentIndex, int s, uint32_t size, const MetalScratchAllocation& range,
                                        uint32_t offset)
{
    int found = -1;
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].argumentIndex[stage] != argumentIndex)
            continue;
        if (m_Records[i].slot == s)
            found = static_cast<int>(i);
        else
            m_Records[i].argumentIndex[stage] = -1;
        break;
    }
    if (found < 0)
    {
        Record record;
        record.key = MakeKey(0, size);
        record.slot = s;
        record.size = size;
        for (int32_t& index : record.argumentIndex)
            index = -1;
        found = static_cast<int>(m_Records.size());
        m_Records.push_back(record);
    }
    Slot& slot = m_Slots[s];
    slot.range = range;
    slot.versionOffset = 0;
    // The slot owns no version of its own here. With size 0, SaveCurrent stores no bytes for it
    // and a later Layout does not step forward.
    slot.versionSize = 0;
    slot.state = kWritten;
    m_Records[found].argumentIndex[stage] = argumentIndex;
    m_Records[found].offset = offset;
}

void MetalConstantBuffers::SaveCurrent(SavedVersions& saved) const
{
    for (int s = 0; s < kSlotCount; ++s)
    {
        const Slot& slot = m_Slots[s];
        saved.saved[s] = false;
        if ((slot.state != kWritten && slot.state != kBound && slot.state != kRebind) || slot.range.contents == nullptr)
            continue;
        saved.saved[s] = true;
        saved.size[s] = slot.versionSize;
        const uint8_t* bytes = slot.range.contents + slot.range.offset + slot.versionOffset;
        saved.bytes[s].assign(bytes, bytes + slot.versionSize);
    }
}

void MetalConstantBuffers::RestoreCurrent(const SavedVersions& saved)
{
    for (int s = 0; s < kSlotCount; ++s)
    {
        if (!saved.saved[s])
            continue;
        Slot& slot = m_Slots[s];
        // Brings the version size up to date first, as it is compared with the saved size below. A
        // slot whose size differs keeps its present bytes.
        if (slot.state == kNeedsLayout)
            Layout(s);
        if (slot.versionSize != saved.size[s] || slot.range.contents == nullptr)
            continue;
        std::memcpy(slot.range.contents + slot.range.offset + slot.versionOffset, saved.bytes[s].data(), saved.size[s]);
    }
}

// Has the bindings sent again without new contents. Write treats kRebind like kBound, so bytes
// that draws may be reading are still copied before a change.
void MetalConstantBuffers::MarkRebind()
{
    for (Slot& slot : m_Slots)
        if (slot.state == kWritten || slot.state == kBound)
            slot.state = kRebind;
}

void MetalConstantBuffers::ReleaseRanges()
{
    // Buffer and contents stay, so the current version can still be read and bound. With size 0 no
    // further version fits, and EnsureRoom takes a new range for the next one that holds any
    // bytes.
    for (Slot& slot : m_Slots)
        slot.range.size = 0;
}

void MetalConstantBuffers::FrameReset()
{
    TakeRange(m_Slots[0], 512);
    m_Slots[0].versionSize = 0;
    // These slots go on in their old range behind the last version. Clearing the size keeps Layout
    // from stepping over that version twice.
    for (int s : {1, 4})
    {
        m_Slots[s].versionOffset += m_Slots[s].versionSize;
        m_Slots[s].versionSize = 0;
    }
    // Slots 2 and 3 are replaced whole, which also lets go of the buffers that BindExternal put
    // there.
    for (int s : {2, 3})
        m_Slots[s] = Slot();
    Reset();
}
