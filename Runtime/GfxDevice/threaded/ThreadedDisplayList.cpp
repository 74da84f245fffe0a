/*
 * Replays recorded command bytes with fresh shader values. Call computes a value for each patch
 * from the property sheet and the built-in values, packed kind by kind in patch order. When the
 * device is serializing, those values travel in the stream behind the list's address, and
 * RunPlayCommand copies them into the list's bytes before replaying it; otherwise Call patches and
 * plays at once on the calling thread. Writer and reader share no size field: both derive the
 * layout from the same patches and totals, so the two sides must change together.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// Indexed by patch kind for floats, vectors and matrices. KindBytes repeats the same 4, 16 and 64,
// so the two must agree.
constexpr size_t kDisplayListElementBytes[3] = {4, 16, 64};

// The top two bits of the low word mark a built-in value. All ones is excluded although those bits
// are set, so a low word of -1 falls through to the sheet cases.
bool IsBuiltinSource(int64_t source)
{
    uint32_t low = static_cast<uint32_t>(source);
    return low != 0xFFFFFFFFu && (low & 0xC0000000u) != 0;
}

// Up to count elements of a value kind from where the source names; the
// number copied.
size_t CopyPatchSource(const DisplayListPatch& patch, int kind, const ShaderPropertySheet* sheet, const BuiltinValueStore& builtins,
                       uint8_t* out)
{
    const size_t element = kDisplayListElementBytes[kind];
    const uint8_t* from = nullptr;
    size_t found = 0;
    if (IsBuiltinSource(patch.source))
    {
        uint32_t low = static_cast<uint32_t>(patch.source);
        uint32_t index = low & 0x3FFFFFFFu;
        // The top two bits choose the table and the other 30 are the index: 0x40000005 is vector
        // 5, 0x80000002 is matrix 2.
        switch (low >> 30)
        {
            case 1:
                if (index < kBuiltinVectorCount)
                {
                    from = reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
                    found = (kBuiltinVectorCount - index) * sizeof(ShaderVector4f) / element;
                }
                break;
            case 2:
                if (index < kBuiltinMatrixCount)
                {
                    from = reinterpret_cast<const uint8_t*>(&builtins.matrices[index]);
                    // Room is counted in elements of the patch's kind, not of the table, so a
                    // vector patch can read a matrix as rows of 16 bytes: the last matrix still
                    // yields 64 / 16 = 4 vectors.
                    found = (kBuiltinMatrixCount - index) * sizeof(Matrix4x4f) / element;
                }
                break;
            default:
                if (index < kBuiltinTextureCount)
                {
                    from = reinterpret_cast<const uint8_t*>(&builtins.textures[index]);
                    found = (kBuiltinTextureCount - index) * sizeof(TextureValue) / element;
                }
                break;
        }
    }
    else if (sheet != nullptr && patch.source < 0)
    {
        // A negative source carries a name in its low word, looked up in the sheet at each play.
        // If the sheet lacks it, found stays 0 and the caller fills the whole slot with defaults.
        FastPropertyName name;
        name.index = static_cast<int32_t>(static_cast<uint32_t>(patch.source));
        int property = sheet->FindPropertyOfKind(name, static_cast<ShaderPropertyKind>(kind));
        if (property >= 0)
        {
            uint32_t descriptor = sheet->GetDescriptor(property);
            int count = ShaderPropertySheet::DescriptorArraySize(descriptor);
            from = static_cast<const uint8_t*>(sheet->GetValuePtr(ShaderPropertySheet::DescriptorOffset(descriptor)));
            // An array size of 0 means a plain, non-array property, which still supplies one
            // element.
            found = count > 0 ? static_cast<size_t>(count) : 1;
        }
    }
    else if (sheet != nullptr && patch.source >= 0)
    {
        // A source that is not negative holds a byte offset into the sheet's values in its high
        // word. With vectors at offset 32 of a 64-byte buffer, room is (64 - 32) / 16 = 2, so an
        // available count of 3 is cut to 2.
        size_t offset = static_cast<size_t>(static_cast<uint64_t>(patch.source) >> 32);
        from = sheet->GetValueBuffer() + offset;
        found = patch.available;
        // Never past the sheet's values.
        size_t room = offset < sheet->GetValueBufferSize() ? (sheet->GetValueBufferSize() - offset) / element : 0;
        found = found < room ? found : room;
    }
    size_t copied = found < patch.count ? found : patch.count;
    // When nothing was found, from may still be null, so the copy is skipped.
    if (copied != 0)
        std::memcpy(out, from, copied * element);
    return copied;
}

// Completes a slot whose source supplied too few elements: with 4 wanted and 1 copied, elements 1
// to 3 become identity matrices, or zeros for the other kinds. Without it, bytes that were never
// written would reach the list.
void FillPatchRest(int kind, uint8_t* out, size_t from, size_t to)
{
    const size_t element = kDisplayListElementBytes[kind];
    for (size_t i = from; i < to; ++i)
    {
        if (kind == kPatchMatrix)
        {
            Matrix4x4f identity;
            identity.SetIdentity();
            std::memcpy(out + i * element, &identity, element);
        }
        else
            std::memset(out + i * element, 0, element);
    }
}

// Texture patches resolve from a built-in index or a sheet offset. A name source, a missing sheet
// or an offset outside the sheet gives the zeroed binding.
SamplerTextureBinding ComputeTexturePatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet, const BuiltinValueStore& builtins)
{
    SamplerTextureBinding empty = {};
    const TextureValue* value = nullptr;
    if (IsBuiltinSource(patch.source))
    {
        uint32_t index = static_cast<uint32_t>(patch.source) & 0x3FFFFFFFu;
        if (index < kBuiltinTextureCount)
            value = &builtins.textures[index];
    }
    else if (patch.source < 0)
        return empty;
    else if (sheet != nullptr)
    {
        size_t offset = static_cast<size_t>(static_cast<uint64_t>(patch.source) >> 32);
        if (offset + sizeof(TextureValue) <= sheet->GetValueBufferSize())
            value = &sheet->GetTextureBindingAtOffset(static_cast<int>(offset));
    }
    if (value == nullptr)
        return empty;
    return ResolveSamplerTexture(*value, patch.textureUnit, patch.samplerFlags, patch.samplerMultisampled != 0);
}

// Here the sign of the high word picks the case: negative means look up the low word as a name,
// otherwise it is a byte offset to a 4-byte handle. The built-in test is not applied to buffers,
// and whatever cannot be resolved yields 0.
int32_t ComputeBufferPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return 0;
    int32_t nameId = static_cast<int32_t>(static_cast<uint32_t>(patch.source));
    int32_t offset = static_cast<int32_t>(static_cast<uint64_t>(patch.source) >> 32);
    if (offset < 0)
    {
        FastPropertyName name;
        name.index = nameId;
        int property = sheet->FindPropertyOfKind(name, kShaderPropBuffer);
        return property >= 0 ? sheet->GetBufferHandle(property) : 0;
    }
    if (static_cast<size_t>(offset) + 4 > sheet->GetValueBufferSize())
        return 0;
    int32_t value;
    std::memcpy(&value, sheet->GetValueBuffer() + offset, 4);
    return value;
}

// Size of one kind's block of values. For the first three kinds the total must equal the sum of
// the patches' counts, because ComputeKind writes that many elements: vector patches of 3 and 1
// need a total of 4, giving 64 bytes. Textures and buffers take a fixed size per patch.
size_t KindBytes(int kind, const dynamic_array<DisplayListPatch>& patches, const uint64_t* totals)
{
    switch (kind)
    {
        case kPatchFloat: return static_cast<size_t>(totals[0]) * 4;
        case kPatchVector: return static_cast<size_t>(totals[1]) * 16;
        case kPatchMatrix: return static_cast<size_t>(totals[2]) * 64;
        case kPatchTexture: return patches.size() * 16;
        default: return patches.size() * 4;
    }
}

// Each patch fills its full slot even when its source is missing, so a reader can step through the
// values by patch size alone. Values are stored with memcpy, so out needs no alignment for the
// element type.
void ComputeKind(int kind, const dynamic_array<DisplayListPatch>& patches, const ShaderPropertySheet* sheet, const BuiltinValueStore& builtins,
                 uint8_t* out)
{
    for (const DisplayListPatch& patch : patches)
    {
        if (kind <= kPatchMatrix)
        {
            size_t copied = CopyPatchSource(patch, kind, sheet, builtins, out);
            FillPatchRest(kind, out, copied, patch.count);
            out += size_t(patch.count) * kDisplayListElementBytes[kind];
        }
        else if (kind == kPatchTexture)
        {
            SamplerTextureBinding binding = ComputeTexturePatch(patch, sheet, builtins);
            std::memcpy(out, &binding, 16);
            out += 16;
        }
        else
        {
            int32_t value = ComputeBufferPatch(patch, sheet);
            std::memcpy(out, &value, 4);
            out += 4;
        }
    }
}
}

// Copies the bytes, patches and end state out of the recording context, so the list does not
// depend on the context afterwards. The count starts at 1, the creator's reference.
ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient* client, MemLabelId label, const void* bytes, uint32_t size,
                                         const GfxRecordingContext& context)
    : m_Client(client), m_Label(label), m_Data(kMemDynamicArray)
{
    m_Data.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_Data.data(), bytes, size);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        m_Patches[kind] = context.patches[kind];
    for (int i = 0; i < 3; ++i)
        m_ValueTotals[i] = context.valueTotals[i];
    m_ShadersSet = context.shadersSet;
    std::memcpy(m_StageFlags, context.stageFlags, sizeof(m_StageFlags));
    m_GlobalStencilBits = context.globalStencilBits;
}

ThreadedDisplayList::~ThreadedDisplayList() = default;

void ThreadedDisplayList::Release()
{
    // The acquire-release decrement orders every use of the list before
    // the destruction, on whichever thread drops the last reference; the
    // list goes back to the label it was made under.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, m_Label);
}

size_t ThreadedDisplayList::GetPatchValueBytes() const
{
    size_t total = 0;
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        total += KindBytes(kind, m_Patches[kind], m_ValueTotals);
    return total;
}

// The caller must provide GetPatchValueBytes() bytes at out. A null sheet is accepted: built-in
// sources still resolve and the others get their defaults.
uint8_t* ThreadedDisplayList::ComputePatchValues(const ShaderPropertySheet* properties, uint8_t* out) const
{
    const BuiltinValueStore& builtins = m_Client->GetBuiltinValues();
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        ComputeKind(kind, m_Patches[kind], properties, builtins, out);
        out += KindBytes(kind, m_Patches[kind], m_ValueTotals);
    }
    return out;
}

const uint8_t* ThreadedDisplayList::ApplyPatchValues(const uint8_t* values)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        for (const DisplayListPatch& patch : m_Patches[kind])
        {
            // Comparing against the remaining bytes avoids an overflow in offset + bytes: in 100
            // bytes of data, a 16-byte value at offset 96 has only 4 left and is skipped.
            size_t bytes = kind <= kPatchMatrix ? size_t(patch.count) * kDisplayListElementBytes[kind] : kind == kPatchTexture ? 16 : 4;
            // A patch outside the recorded bytes is skipped, its values still consumed.
            if (patch.offset <= m_Data.size() && bytes <= m_Data.size() - patch.offset)
                std::memcpy(m_Data.data() + patch.offset, values, bytes);
            values += bytes;
        }
    }
    return values;
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    GfxDeviceClient& device = *m_Client;
    if (device.IsSerializing())
    {
        // A list played inside another recording would give up this
        // reference at every play of the outer list.
        if (device.IsRecording())
            device.GetCurrentContext().notCacheable = true;
        // This reference belongs to the queued play and is dropped by RunPlayCommand. It must be
        // taken before the command is published, or the list could be destroyed while its address
        // waits in the stream.
        AddRef();
        GfxCommandWriter& writer = device.GetWriter();
        writer.WriteCommandId(10136);
        writer.WriteAddr(this);
        const BuiltinValueStore& builtins = device.GetBuiltinValues();
        for (int kind = 0; kind < kPatchKindCount; ++kind)
        {
            size_t bytes = KindBytes(kind, m_Patches[kind], m_ValueTotals);
            if (bytes == 0)
                continue;
            // Values are computed now, straight into the stream, so later changes to the sheet do
            // not affect this play. Each non-empty kind is its own reservation with alignment 4,
            // matching the reads in RunPlayCommand.
            ComputeKind(kind, m_Patches[kind], properties, builtins, static_cast<uint8_t*>(writer.Reserve(bytes, 4)));
        }
        writer.Publish();
        writer.Wake();
    }
    else
    {
        std::vector<uint8_t> values(GetPatchValueBytes());
        ComputePatchValues(properties, values.data());
        ApplyPatchValues(values.data());
        device.GetWorker()->PlayDisplayList(*this);
    }
    // Replay happens on the worker, so the client's own record must be brought to the state the
    // recording ended with. Stage flags change only if the recording set shaders; the stencil bits
    // are set every time.
    if (m_ShadersSet)
        std::memcpy(device.GetCurrentContext().stageFlags, m_StageFlags, sizeof(m_StageFlags));
    device.SetGlobalStencilBits(m_GlobalStencilBits);
}

// Patching happens here rather than in Call because the same bytes may still be replaying for an
// earlier queued play. Done in stream order, each play sees its own values.
void ThreadedDisplayList::RunPlayCommand(GfxDeviceWorker& worker, ThreadedStreamBuffer& stream)
{
    ThreadedDisplayList* list = GfxStreamReadAddr<ThreadedDisplayList>(stream);
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        size_t bytes = KindBytes(kind, list->m_Patches[kind], list->m_ValueTotals);
        // Call reserves nothing for an empty kind, so the read must skip it too to stay in step.
        if (bytes == 0)
            continue;
        const uint8_t* values = static_cast<const uint8_t*>(GfxStreamRead(stream, bytes, 4));
        for (const DisplayListPatch& patch : list->m_Patches[kind])
        {
            size_t size = kind <= kPatchMatrix ? size_t(patch.count) * kDisplayListElementBytes[kind] : kind == kPatchTexture ? 16 : 4;
            if (patch.offset <= list->m_Data.size() && size <= list->m_Data.size() - patch.offset)
                std::memcpy(list->m_Data.data() + patch.offset, values, size);
            values += size;
        }
    }
    worker.PlayDisplayList(*list);
    // May destroy the list, so it comes after the replay and nothing may touch the list
    // afterwards.
    list->Release();
}

// Commands read from the wrapper instead of the ring while the list plays. The outer stream is put
// back afterwards, and the play count is a depth rather than a flag, so a nested play leaves the
// outer one's state intact. The loop ends only when RunCommand returns true, so the recorded bytes
// must contain a command that ends it.
void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list)
{
    ThreadedStreamBuffer wrapper(list.GetData().data(), static_cast<uint32_t>(list.GetData().size()));
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &wrapper;
    ++m_PlayingDisplayList;
    while (!RunCommand(wrapper))
    {
    }
    --m_PlayingDisplayList;
    m_CurrentStream = previous;
}
