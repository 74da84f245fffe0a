/*
 * Turns the parameter tables of a shader's programs into one instancing layout: where each
 * per-instance value sits, how many instances fit in a draw, and which properties must stay equal
 * within a batch. Capabilities are worked out once into a shared object and a flag word, and Build
 * reads both, so Update has to run before it. Build collects entries through InsertEntry, then
 * derives groups, the last entry of each buffer and the instance limit from them. It ends with a
 * name-sorted list of property kinds, which FindKind searches and IsSheetCompatible uses to accept
 * or refuse a property sheet.
 */
#include "Runtime/Shaders/InstancingLayout.h"

#include <algorithm>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{

InstancingCaps g_InstancingCaps;

// Gives text for the warnings in Build; an id of -1 has no name to look up and yields an empty
// string.
const char* InstancedPropertyText(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return id != -1 ? name.GetName() : "";
}
}  // namespace

InstancingCaps& GetInstancingCaps()
{
    return g_InstancingCaps;
}

// Writes to the shared object whichever instance it is called on. Without the instancing
// capability the buffer size stays 0 and no flag is set.
void InstancingCaps::Update()
{
    InstancingCaps& caps = g_InstancingCaps;
    int32_t flags = 0;
    caps.maxBufferSize = 0;
    caps.deviceInstanceLimit = 0xFFFFFFFFu;
    const GraphicsCaps& graphics = GetGraphicsCaps();
    if ((graphics.shaderCapsFlags & kShaderCapsInstancing) != 0)
    {
        flags |= kInstancingAvailable;
        // The clamp runs on the signed value, so a negative size becomes 0 instead of a huge
        // unsigned one.
        caps.maxBufferSize = static_cast<uint32_t>(std::clamp(graphics.maxConstantBufferSize, 0, 65536));
        // Without a device the fallback 4 matches no entry of the list below, so runtime-sized
        // buffers stay off.
        const int renderer = IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : 4;
        static const int kRuntimeSized[] = {2, 11, 13, 14, 16, 17, 18, 21, 22, 23};
        if (caps.maxBufferSize != 0 && std::find(std::begin(kRuntimeSized), std::end(kRuntimeSized), renderer) != std::end(kRuntimeSized))
        {
            flags |= kInstancingRuntimeSizedBuffers;
            if (renderer == 16 || renderer == 21 || renderer == 22)
                flags |= kInstancingExactBufferSize;
            if (renderer == 11 || renderer == 17)
            {
                flags |= kInstancingRoundCountTo32;
                // Only a positive batch size replaces the unlimited default; zero or less leaves
                // the limit alone.
                if (graphics.gles.maxInstancingBatchSize > 0)
                    caps.deviceInstanceLimit = static_cast<uint32_t>(graphics.gles.maxInstancingBatchSize);
            }
        }
    }
    SetInstancingCapsFlags(flags);
}

void InstancingLayout::Reset()
{
    // Starts from what the device allows; Build can only turn this off for a layout, never on.
    useConstantBuffers = (GetInstancingCapsFlags() & kInstancingRuntimeSizedBuffers) != 0;
    maxInstanceCount = 0xFFFFFFFFu;
    builtinMask = 0;
    sharedMaterial = nullptr;
    propertyKinds.clear();
    bufferKeys.clear();
    bufferKeys.shrink_to_fit();
    lastEntry.clear();
    lastEntry.shrink_to_fit();
    entries.clear();
    entries.shrink_to_fit();
    groupMask = 0;
}

// Keeps entries ordered by buffer, then offset, which the group search in Build depends on. A
// second entry at the same buffer and offset is dropped, as happens when several programs declare
// the same buffer. Unsupported data types are skipped silently.
void InstancingLayout::InsertEntry(int32_t name, int dataType, int rows, int columns, uint8_t buffer, uint32_t offset, uint32_t stride)
{
    auto at = std::find_if(entries.begin(), entries.end(), [&](const InstancedPropertyEntry& e) {
        return e.buffer > buffer || (e.buffer == buffer && e.offset >= offset);
    });
    if (at != entries.end() && at->buffer == buffer && at->offset == offset)
        return;
    int baseType;
    if (dataType == 0)
        baseType = kInstancedFloat;
    else if (dataType == 3)
        baseType = kInstancedHalf;
    else if (dataType == 1 || dataType == 5)
        baseType = kInstancedInt;
    else
        return;
    // Matrix is 2, vector 1, scalar 0. The number goes into the high bits of typeAndClass and is
    // also stored as the property's kind, which IsSheetCompatible compares with a sheet's kind.
    const int cls = rows > 1 ? 2 : columns != 1 ? 1 : 0;
    InstancedPropertyEntry entry;
    entry.name = name;
    entry.buffer = buffer;
    entry.builtin = kNotBuiltinInstanced;
    entry.typeAndClass = static_cast<uint8_t>(baseType | (cls << 4));
    entry.components = static_cast<uint8_t>(rows * columns);
    entry.offset = static_cast<uint16_t>(offset);
    // A zero stride means tightly packed: element size times components, so a 3x4 matrix advances
    // by 12 elements.
    entry.stride = static_cast<uint16_t>(stride != 0 ? stride : entry.ElementSize() * entry.components);
    const BuiltinInstancedProperty* rowsTable = GetBuiltinInstancedProperties();
    for (int r = 0; r < kBuiltinInstancedRowCount; ++r)
    {
        // Shaders declare built-ins under the array name; the entry takes the row's plain name,
        // and its row number becomes its bit in builtinMask.
        if (rowsTable[r].arrayName.index == name)
        {
            entry.builtin = static_cast<uint8_t>(r);
            entry.name = rowsTable[r].name.index;
            break;
        }
    }
    // Taken as an index because push_back may reallocate and invalidate the iterator. The rotate
    // then moves the new entry from the end into its sorted place.
    const size_t position = static_cast<size_t>(at - entries.begin());
    entries.push_back(entry);
    std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(position), entries.end() - 1, entries.end());
    if (entry.builtin != kNotBuiltinInstanced)
        builtinMask |= 1u << entry.builtin;
    else
        propertyKinds.emplace_back(entry.name, cls);
}

void InstancingLayout::Build(const GpuProgramParameterTable* const tables[6])
{
    Reset();
    for (int t = 0; t < 6; ++t)
    {
        const GpuProgramParameterTable* table = tables[t];
        if (table == nullptr)
            continue;
        for (const ConstantBufferParam& cb : table->constantBuffers)
        {
            if (cb.kind != kConstantBufferInstancing)
                continue;
            const char* cbName = InstancedPropertyText(cb.nameId);
            if (!cb.values.empty())
            {
                WarningStringMsg("Instancing: CB '%s' has non-struct arrays. Ignoring.", cbName);
                continue;
            }
            if (cb.structs.empty())
                continue;
            // Runtime sizing needs exactly one struct array, declared with length 2, in every
            // instancing buffer; one exception switches the whole layout to declared sizes.
            if (useConstantBuffers && !(cb.structs.size() == 1 && cb.structs[0].arraySize == 2))
                useConstantBuffers = false;
            // Name id in the low half, size rounded up to 16 in the high half, so 100 becomes 112.
            // Equal names with different sizes count as separate buffers. The unsigned cast keeps
            // a negative id from spilling into the size.
            const uint64_t key = static_cast<uint32_t>(cb.nameId) | (static_cast<uint64_t>(static_cast<uint32_t>((cb.size + 15) & ~15)) << 32);
            size_t bufferIndex = 0;
            while (bufferIndex < bufferKeys.size() && bufferKeys[bufferIndex] != key)
                ++bufferIndex;
            if (bufferIndex == bufferKeys.size())
                bufferKeys.push_back(key);
            for (const StructParam& s : cb.structs)
            {
                if (s.arraySize < 1)
                {
                    WarningStringMsg("Instancing: Ignore non-array property '%s' declared in CB '%s'.",
                        InstancedPropertyText(s.nameId), cbName);
                    continue;
                }
                // The shortest declared array limits the draw; with constant buffers sized at
                // runtime this value is replaced further down.
                maxInstanceCount = std::min(maxInstanceCount, static_cast<uint32_t>(s.arraySize));
                for (const StructMember& m : s.members)
                    InsertEntry(m.nameId, m.dataType, m.rows, m.columns, static_cast<uint8_t>(bufferIndex),
                        static_cast<uint32_t>(s.index + m.index), static_cast<uint32_t>(s.structSize));
            }
        }
    }
    // Still at its starting value, so no per-instance array was found.
    if (maxInstanceCount == 0xFFFFFFFFu)
    {
        propertyKinds.clear();
        return;
    }
    // A value that does not advance per instance would have every instance
    // write the same bytes: such a layout carries no per-instance data.
    for (const InstancedPropertyEntry& e : entries)
    {
        if (e.stride == 0)
        {
            Reset();
            return;
        }
    }

    if (builtinMask != 0)
    {
        const BuiltinInstancedProperty* rowsTable = GetBuiltinInstancedProperties();
        for (size_t i = 0; i < entries.size();)
        {
            const InstancedPropertyEntry& first = entries[i];
            // A group is a run of built-ins in consecutive table rows, packed without gaps in one
            // buffer with the same type and stride. Its first row's bit in groupMask marks it.
            // After a failed match the scan advances by one entry, so a later one can still start
            // a group.
            const int n = first.builtin != kNotBuiltinInstanced ? rowsTable[first.builtin].groupSize : 0;
            if (n == 0 || i + static_cast<size_t>(n) > entries.size())
            {
                ++i;
                continue;
            }
            bool contiguous = true;
            for (int k = 1; k < n && contiguous; ++k)
            {
                const InstancedPropertyEntry& prev = entries[i + static_cast<size_t>(k) - 1];
                const InstancedPropertyEntry& next = entries[i + static_cast<size_t>(k)];
                contiguous = next.builtin == first.builtin + k && next.buffer == first.buffer &&
                             next.BaseType() == first.BaseType() && next.stride == first.stride && next.offset == prev.End();
            }
            if (contiguous)
            {
                groupMask |= 1u << first.builtin;
                i += static_cast<size_t>(n);
            }
            else
                ++i;
        }
    }

    // A buffer that received no entries keeps -1 and is skipped when the limit is computed.
    lastEntry.resize_initialized(bufferKeys.size(), -1);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        int32_t& last = lastEntry[entries[i].buffer];
        if (last < 0 || entries[i].End() > entries[static_cast<size_t>(last)].End())
            last = static_cast<int32_t>(i);
    }

    if (useConstantBuffers)
    {
        uint32_t count = g_InstancingCaps.deviceInstanceLimit;
        for (int32_t last : lastEntry)
        {
            if (last < 0)
                continue;
            const InstancedPropertyEntry& e = entries[static_cast<size_t>(last)];
            // Counts whole strides after the last entry's offset: with 65536 bytes, offset 64 and
            // stride 128, 65472 / 128 gives 511. An offset beyond the buffer gives 0. The
            // zero-stride check above protects the division.
            const uint32_t room = g_InstancingCaps.maxBufferSize > e.offset ? g_InstancingCaps.maxBufferSize - e.offset : 0;
            count = std::min(count, room / e.stride);
        }
        maxInstanceCount = count;
    }

    for (int t = 0; t < 6; ++t)
    {
        const GpuProgramParameterTable* table = tables[t];
        if (table == nullptr)
            continue;
        for (const ValueParam& v : table->values)
            propertyKinds.emplace_back(v.nameId, kInstancedKindPerDraw);
        for (const ConstantBufferParam& cb : table->constantBuffers)
            if (cb.kind != kConstantBufferInstancing)
                for (const ValueParam& v : cb.values)
                    propertyKinds.emplace_back(v.nameId, kInstancedKindPerDraw);
    }
    // One entry per name: the per-instance kind wins over a per-draw use.
    std::stable_sort(propertyKinds.begin(), propertyKinds.end(),
        [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
    // unique keeps the first of equal names. Per-instance kinds were appended before the per-draw
    // ones and the sort is stable, so they come first; an unstable sort would break this.
    propertyKinds.erase(std::unique(propertyKinds.begin(), propertyKinds.end(),
                            [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first == b.first; }),
        propertyKinds.end());
}

// Binary search, valid only on the sorted list Build leaves. Null means the name has no recorded
// kind.
const std::pair<int32_t, int32_t>* InstancingLayout::FindKind(int32_t name) const
{
    auto it = std::lower_bound(propertyKinds.begin(), propertyKinds.end(), name,
        [](const std::pair<int32_t, int32_t>& p, int32_t n) { return p.first < n; });
    return it != propertyKinds.end() && it->first == name ? &*it : nullptr;
}

// Decides whether a sheet's values can vary between instances of one draw. Textures, buffers and
// arrays cannot, nor can a value the shader reads per draw or declares with another kind. Names
// without a recorded kind do not matter.
bool InstancingLayout::IsSheetCompatible(const ShaderPropertySheet& sheet) const
{
    if (sheet.GetKindCount(kShaderPropTexture) != 0 || sheet.GetKindCount(kShaderPropBuffer) != 0)
        return false;
    if (sheet.GetPropertyCount() == 0)
        return true;
    for (int kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
    {
        for (int i = sheet.GetKindBegin(static_cast<ShaderPropertyKind>(kind)); i < sheet.GetKindEnd(static_cast<ShaderPropertyKind>(kind)); ++i)
        {
            if (sheet.GetArraySize(i) != 1)
                return false;
            const std::pair<int32_t, int32_t>* found = FindKind(sheet.GetName(i).index);
            if (found != nullptr && (found->second == kInstancedKindPerDraw || found->second != kind))
                return false;
        }
    }
    return true;
}
