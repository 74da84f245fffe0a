/*
 * Collects a program's parameters and packs their current values into a byte stream. The Add
 * functions fill the lists, Finish sorts them and computes the sizes, and the Pack functions then
 * write the loose values, one section per constant buffer, the textures, the buffers and the
 * samplers, in that order. Finish must run after the last Add and before packing, because the
 * stream identifies a value by its index in the sorted list. The Apply functions each take a
 * section's start and return the address just past it.
 */
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/PropertyValueLookup.h"

namespace
{
// The values index kElementBytes and kSheetKinds, so the three must keep the same order.
enum ValueClass
{
    kClassFloat,
    kClassVector,
    kClassMatrix,
};

// A vector takes 16 bytes even if the shader declares fewer components.
const uint32_t kElementBytes[3] = {4, 16, 64};
const ShaderPropertyKind kSheetKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};

ValueClass ClassOf(const ValueParam& p)
{
    // Bit 0 of the flags marks a matrix and is tested first, so the column count decides only
    // between float and vector.
    if ((p.flags & 1) != 0)
        return kClassMatrix;
    return p.columns == 1 ? kClassFloat : kClassVector;
}

int DeclaredCount(const ValueParam& p)
{
    // An array size of 0 means a single value, which still takes one element.
    return std::max(p.arraySize, 1);
}

// Keeps the list sorted and free of duplicates, which the binary search relies on. Adding 5 to {3,
// 9} finds position 1, grows the list to {3, 9, 5}, moves the 9 up and writes the 5, giving {3, 5,
// 9}.
void InsertUsedName(UsedPropertyNames* usedNames, int32_t id)
{
    // Built-in names are served by the device, not by sheets.
    if (usedNames == nullptr || (id != -1 && id >= 0x40000000))
        return;
    // Of the negative ids, -1 alone is recorded.
    if (id < 0 && id != -1)
        return;
    int32_t* begin = usedNames->data();
    int32_t* end = begin + usedNames->size();
    int32_t* at = std::lower_bound(begin, end, id);
    if (at != end && *at == id)
        return;
    // Kept as an index because push_back may move the storage and leave the pointer stale.
    const size_t position = static_cast<size_t>(at - begin);
    usedNames->push_back(id);
    int32_t* data = usedNames->data();
    std::memmove(data + position + 1, data + position, (usedNames->size() - 1 - position) * sizeof(int32_t));
    data[position] = id;
}

void SortAndCount(dynamic_array<ValueParam>& list, int32_t& floats, int32_t& vectors, int32_t& matrices)
{
    // Sorting by shape brings each kind together, which the counting loops below depend on. The
    // flag comes last, to put a 1x4 matrix after the four-component vectors. Vectors of 4, 1 and 3
    // components and a 4x4 matrix end up as 1, 3, 4, matrix: one float, two vectors, one matrix.
    // The stable sort keeps parameters of equal shape in the order they were added.
    std::stable_sort(list.begin(), list.end(), [](const ValueParam& a, const ValueParam& b) {
        if (a.rows != b.rows)
            return a.rows < b.rows;
        if (a.columns != b.columns)
            return a.columns < b.columns;
        return (a.flags & 1) < (b.flags & 1);
    });
    size_t i = 0;
    const size_t n = list.size();
    while (i < n && list[i].columns == 1 && (list[i].flags & 1) == 0)
        ++i;
    floats = static_cast<int32_t>(i);
    while (i < n && (list[i].flags & 1) == 0)
        ++i;
    vectors = static_cast<int32_t>(i) - floats;
    matrices = static_cast<int32_t>(n - i);
}

// Four bytes for the terminator, then a four-byte header and the elements for each parameter. A
// float and a vector array of 2 take 4 + (4 + 4) + (4 + 32) = 48 bytes.
int32_t ListSize(const dynamic_array<ValueParam>& list)
{
    int32_t size = 4;
    for (const ValueParam& p : list)
        size += 4 + static_cast<int32_t>(kElementBytes[ClassOf(p)]) * DeclaredCount(p);
    return size;
}

// Appends bytes to the buffer and returns where they start.
size_t Grow(dynamic_array<uint8_t>& buffer, size_t bytes)
{
    const size_t at = buffer.size();
    // Capacity at least doubles, so many small appends do not each reallocate. The new bytes are
    // uninitialized and the caller must write all of them. An offset is returned because later
    // growth may move the buffer.
    if (at + bytes > buffer.capacity())
        buffer.reserve(std::max(at + bytes, buffer.capacity() * 2));
    buffer.resize_uninitialized(at + bytes);
    return at;
}

void PutWord(dynamic_array<uint8_t>& buffer, uint32_t word)
{
    const size_t at = Grow(buffer, 4);
    std::memcpy(buffer.data() + at, &word, 4);
}

PropertyValueRef Lookup(ValueClass c, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
    FastPropertyName name)
{
    switch (c)
    {
    case kClassFloat: return LookupFloatProperty(material, global, name);
    case kClassVector: return LookupVectorProperty(material, global, name);
    default: return LookupMatrixProperty(material, global, name);
    }
}

// Writes a record for every parameter, found or not, at its full declared length. The layout is
// therefore the same for any material, and a patch can later overwrite a value in place.
void PackListFull(const dynamic_array<ValueParam>& list, const ShaderPropertySheet* material,
    const ShaderPropertySheet* global, dynamic_array<uint8_t>& buffer, uint32_t baseOffset, ParameterPatchList* patches)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ValueParam& p = list[i];
        const ValueClass c = ClassOf(p);
        FastPropertyName name;
        name.index = p.nameId;
        const PropertyValueRef found = Lookup(c, material, global, name);
        const int declared = DeclaredCount(p);
        // With 5 elements declared, a property of 3 gives 3 copied and 2 zeroed, and a property of
        // 8 is cut to 5. A value not found copies nothing and is all zeros.
        const int copied = found.value != nullptr ? std::clamp(found.arraySize, 0, declared) : 0;
        const uint32_t element = kElementBytes[c];
        const size_t at = Grow(buffer, 4 + element * static_cast<size_t>(declared));
        // The count is in the high 16 bits and the index in the sorted list in the low 16: 2
        // elements at index 3 give 0x00020003.
        const uint32_t header = (static_cast<uint32_t>(declared) << 16) | static_cast<uint32_t>(i);
        // Taken after Grow, which may have moved the buffer.
        uint8_t* out = buffer.data() + at;
        std::memcpy(out, &header, 4);
        if (copied > 0)
            std::memcpy(out + 4, found.value, element * static_cast<size_t>(copied));
        std::memset(out + 4 + element * static_cast<size_t>(copied), 0, element * static_cast<size_t>(declared - copied));
        // Values that did not come from the material are noted for patching, including those found
        // nowhere. The offset is that of the record's header, not of its first value.
        if (patches != nullptr && found.source != kPropertySourceMaterial && found.source != kPropertySourceNoName)
        {
            dynamic_array<ParameterPatch>& kindList =
                c == kClassFloat ? patches->floats : (c == kClassVector ? patches->vectors : patches->matrices);
            kindList.push_back({baseOffset + static_cast<uint32_t>(at), p.nameId, declared, copied});
        }
    }
    // The list carries no count, so a reader needs this word to know where it ends.
    PutWord(buffer, kValuesTerminator);
}

// Writes only the parameters the sheet holds. The records may skip indices, and the index in each
// header tells which parameter is meant.
void PackListFromSheet(const dynamic_array<ValueParam>& list, const ShaderPropertySheet& sheet,
    dynamic_array<uint8_t>& buffer)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ValueParam& p = list[i];
        const ValueClass c = ClassOf(p);
        FastPropertyName name;
        name.index = p.nameId;
        const int property = sheet.FindPropertyOfKind(name, kSheetKinds[c]);
        if (property < 0)
            continue;
        // The shorter length is written without padding: 3 elements in the sheet against 5
        // declared give a record of 3, where PackListFull would write 5.
        const int count = std::min(sheet.GetArraySize(property), DeclaredCount(p));
        if (count <= 0)
            continue;
        const uint32_t element = kElementBytes[c];
        const size_t at = Grow(buffer, 4 + element * static_cast<size_t>(count));
        const uint32_t header = (static_cast<uint32_t>(count) << 16) | static_cast<uint32_t>(i);
        std::memcpy(buffer.data() + at, &header, 4);
        std::memcpy(buffer.data() + at + 4, sheet.GetValuePtr(sheet.GetValueOffset(property)), element * static_cast<size_t>(count));
    }
    PutWord(buffer, kValuesTerminator);
}

void PutTextureRecord(dynamic_array<uint8_t>& buffer, const SamplerTextureBinding& record)
{
    const size_t at = Grow(buffer, sizeof(record));
    std::memcpy(buffer.data() + at, &record, sizeof(record));
}

void PutBufferPair(dynamic_array<uint8_t>& buffer, uint32_t index, int32_t handle)
{
    PutWord(buffer, index);
    PutWord(buffer, static_cast<uint32_t>(handle));
}
}  // namespace

GpuProgramParameterTable::GpuProgramParameterTable() = default;

void GpuProgramParameterTable::AddVectorParam(const char* name, int index, int arraySize, int dataType, int dimension,
    int constantBuffer, int structIndex, UsedPropertyNames* usedNames)
{
    // Rows are fixed at 1 and the dimension becomes the column count, so dimension 1 is later
    // classed as a float. A buffer index past the end of the list drops the parameter, but its
    // name is still recorded.
    const int32_t id = FastPropertyName(name).index;
    if (structIndex >= 0 && constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < constantBuffers.size())
    {
        // Struct members have no array size of their own, so arraySize is not used here.
        std::vector<StructParam>& structs = constantBuffers[static_cast<size_t>(constantBuffer)].structs;
        if (static_cast<size_t>(structIndex) < structs.size())
            structs[static_cast<size_t>(structIndex)].members.push_back(
                {id, index, dataType, 1, static_cast<uint8_t>(dimension)});
    }
    else
    {
        const ValueParam p{id, index, arraySize, dataType, 1, static_cast<uint8_t>(dimension), 0};
        if (constantBuffer < 0)
            values.push_back(p);
        else if (static_cast<size_t>(constantBuffer) < constantBuffers.size())
            constantBuffers[static_cast<size_t>(constantBuffer)].values.push_back(p);
    }
    InsertUsedName(usedNames, id);
}

void GpuProgramParameterTable::AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount,
    int constantBuffer, int structIndex, UsedPropertyNames* usedNames)
{
    // The 1 sets the matrix bit of the flags; the column count is fixed at 4.
    AddValueParam(name, index, arraySize, dataType, rowCount, 4, constantBuffer, structIndex, 1, usedNames);
}

void GpuProgramParameterTable::AddValueParam(const char* name, int index, int arraySize, int dataType, int rows,
    int columns, int constantBuffer, int structIndex, uint8_t flags, UsedPropertyNames* usedNames)
{
    const bool inBuffer = constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < constantBuffers.size();
    // A struct member is not looked up among the per-draw matrices, even if its name matches one.
    if (structIndex < 0)
    {
        int slot = -1;
        // The range test keeps the slot within the six entries that are used.
        if (FindPerDrawMatrixName(name, &slot) && slot >= 0 && slot < 6)
        {
            BuiltinMatrixSlot& builtin = builtinMatrices[slot];
            builtin.index = index;
            builtin.rows = static_cast<uint16_t>(rows);
            builtin.columns = static_cast<uint16_t>(columns);
            if (inBuffer)
            {
                // The key is built from the buffer's name and size, so both must already be set.
                // For a matrix outside a buffer the key is left as it was.
                const ConstantBufferParam& cb = constantBuffers[static_cast<size_t>(constantBuffer)];
                builtin.constantBufferKey =
                    static_cast<uint32_t>(cb.nameId) | (static_cast<uint64_t>(static_cast<uint32_t>(cb.size)) << 32);
            }
            builtin.flag = static_cast<uint8_t>((flags >> 1) & 1);
            // The object and inverse object matrices come from the draw
            // only; in a constant buffer the camera's matrices too, which the
            // device writes there whenever they change: packing them as well
            // would write their place twice for each pass.
            if (slot < 2 || inBuffer)
                return;
        }
    }
    // Per-draw matrices in slots 2 to 5 that are not in a buffer also get here and are packed like
    // other values. Those that returned above are in no value list and not in usedNames.
    const int32_t id = FastPropertyName(name).index;
    if (structIndex >= 0)
    {
        if (inBuffer)
        {
            std::vector<StructParam>& structs = constantBuffers[static_cast<size_t>(constantBuffer)].structs;
            if (static_cast<size_t>(structIndex) < structs.size())
                structs[static_cast<size_t>(structIndex)].members.push_back(
                    {id, index, dataType, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns)});
        }
    }
    else
    {
        const ValueParam p{id, index, arraySize, dataType, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), flags};
        if (constantBuffer < 0)
            values.push_back(p);
        else if (inBuffer)
            constantBuffers[static_cast<size_t>(constantBuffer)].values.push_back(p);
    }
    InsertUsedName(usedNames, id);
}

void GpuProgramParameterTable::AddTextureParam(const char* name, int index, int samplerIndex, bool multisampled,
    int dimension, UsedPropertyNames* usedNames)
{
    const int32_t id = FastPropertyName(name).index;
    textures.push_back({id, index, samplerIndex, multisampled ? 1 : 0, dimension});
    InsertUsedName(usedNames, id);
}

void GpuProgramParameterTable::AddUavParam(const char* name, int index, int originalIndex, UsedPropertyNames* usedNames)
{
    const int32_t id = FastPropertyName(name).index;
    uavs.push_back({id, index, originalIndex});
    InsertUsedName(usedNames, id);
}

void GpuProgramParameterTable::AddBufferParam(const char* name, int index, UsedPropertyNames* usedNames, int32_t extra0,
    int32_t extra1)
{
    const int32_t id = FastPropertyName(name).index;
    buffers.push_back({id, index, {extra0, extra1}});
    InsertUsedName(usedNames, id);
}

void GpuProgramParameterTable::Finish()
{
    SortAndCount(values, floatCount, vectorCount, matrixCount);
    int32_t size = ListSize(values);
    for (ConstantBufferParam& cb : constantBuffers)
    {
        SortAndCount(cb.values, cb.floatCount, cb.vectorCount, cb.matrixCount);
        // PackValues writes a single terminator for a buffer that is not plain, hence the 4.
        size += cb.kind != kConstantBufferPlain ? 4 : ListSize(cb.values);
    }
    // Covers the texture count and records, the buffer entries and their terminator, and the
    // sampler count and states. PackValues uses the total just to reserve space, and Grow extends
    // the buffer if it falls short. An empty table comes to 4 + 4 + 4 + 4 = 16.
    size += 4 + 16 * static_cast<int32_t>(textures.size()) + 20 * static_cast<int32_t>(buffers.size()) + 4 + 4 +
            8 * static_cast<int32_t>(samplers.size());
    packedSize = size;
}

void GpuProgramParameterTable::PackValues(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
    dynamic_array<uint8_t>& buffer, uint32_t baseOffset, ParameterPatchList* patches, bool* missingTexture) const
{
    buffer.reserve(buffer.size() + static_cast<size_t>(packedSize));
    PackListFull(values, material, global, buffer, baseOffset, patches);
    for (const ConstantBufferParam& cb : constantBuffers)
    {
        // Buffers of the other kinds still get an empty section, so a reader can match sections to
        // constant buffers by position.
        if (cb.kind == kConstantBufferPlain)
            PackListFull(cb.values, material, global, buffer, baseOffset, patches);
        else
            PutWord(buffer, kValuesTerminator);
    }

    // Holds the place of the texture count, filled in after the loop. It is kept as an offset
    // because the records that follow may move the buffer.
    const size_t countAt = Grow(buffer, 4);
    uint32_t count = 0;
    for (const TextureParam& t : textures)
    {
        FastPropertyName name;
        name.index = t.nameId;
        const TextureLookupResult found = LookupTextureForSampler(material, global, name, t.dimension, false);
        const uint32_t at = static_cast<uint32_t>(buffer.size());
        // A texture that is not found gets the default for its dimension, so every texture
        // parameter has a record.
        const TextureValue& binding = found.binding != nullptr ? *found.binding : GetDefaultTextureBinding(t.dimension);
        PutTextureRecord(buffer, ResolveSamplerTexture(binding, t.index, t.samplerIndex, t.multisampled != 0));
        ++count;
        // The flag is set but not cleared here, so the caller must start it at false. Unlike
        // values and buffers, a texture found nowhere gets no patch.
        if (found.source == kPropertySourceNotFound)
        {
            if (missingTexture != nullptr)
                *missingTexture = true;
        }
        else if (patches != nullptr && found.source != kPropertySourceMaterial && found.source != kPropertySourceNoName)
            patches->textures.push_back({baseOffset + at, t.nameId, 1, 1});
    }
    std::memcpy(buffer.data() + countAt, &count, 4);

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        FastPropertyName name;
        name.index = buffers[i].nameId;
        const PropertyValueRef found = LookupBufferProperty(material, global, name);
        const uint32_t at = static_cast<uint32_t>(buffer.size());
        // The pair names the buffer by its place in the list, not by its bind index, so the list
        // must not be reordered after packing. A buffer not found is written with handle 0.
        PutBufferPair(buffer, static_cast<uint32_t>(i), found.value != nullptr ? *static_cast<const int32_t*>(found.value) : 0);
        // The last field says how many elements were found, so it is 0 for a buffer found nowhere.
        if (patches != nullptr && found.source != kPropertySourceMaterial && found.source != kPropertySourceNoName)
            patches->buffers.push_back({baseOffset + at, buffers[i].nameId, 1, found.source == kPropertySourceNotFound ? 0 : 1});
    }
    PutWord(buffer, kBuffersTerminator);

    PutWord(buffer, static_cast<uint32_t>(samplers.size()));
    if (!samplers.empty())
    {
        const size_t at = Grow(buffer, samplers.size() * sizeof(uint64_t));
        std::memcpy(buffer.data() + at, samplers.data(), samplers.size() * sizeof(uint64_t));
    }
}

// Writes the same sections in the same order as PackValues, but with just the entries this sheet
// supplies. There are no defaults, zero fill or patches.
void GpuProgramParameterTable::PackSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& buffer) const
{
    PackListFromSheet(values, sheet, buffer);
    for (const ConstantBufferParam& cb : constantBuffers)
    {
        // Instancing buffers do get their values here, whereas PackValues leaves them empty.
        if (cb.kind == kConstantBufferCheckedBuiltin)
            PutWord(buffer, kValuesTerminator);
        else
            PackListFromSheet(cb.values, sheet, buffer);
    }

    const size_t countAt = Grow(buffer, 4);
    uint32_t count = 0;
    for (const TextureParam& t : textures)
    {
        FastPropertyName name;
        name.index = t.nameId;
        const int property = sheet.FindPropertyOfKind(name, kShaderPropTexture);
        if (property < 0)
            continue;
        const TextureBinding& binding = sheet.GetTextureBinding(property);
        // An entry without a texture is skipped, and so is one of the wrong dimension: a parameter
        // expecting 2 rejects a texture of 4, while a parameter of 1 accepts either.
        if (binding.textureId == 0 || (t.dimension != 1 && t.dimension != binding.textureDimension))
            continue;
        PutTextureRecord(buffer, ResolveSamplerTexture(binding, t.index, t.samplerIndex, t.multisampled != 0));
        ++count;
    }
    // The count can be lower than the number of texture parameters and is known only after the
    // loop.
    std::memcpy(buffer.data() + countAt, &count, 4);

    for (size_t i = 0; i < buffers.size(); ++i)
    {
        FastPropertyName name;
        name.index = buffers[i].nameId;
        const int property = sheet.FindPropertyOfKind(name, kShaderPropBuffer);
        if (property < 0)
            continue;
        int32_t handle = 0;
        std::memcpy(&handle, sheet.GetValuePtr(sheet.GetValueOffset(property)), 4);
        PutBufferPair(buffer, static_cast<uint32_t>(i), handle);
    }
    PutWord(buffer, kBuffersTerminator);
    // A sampler count of zero keeps the section present, so a reader can step over it as usual.
    PutWord(buffer, 0);
}

const uint8_t* ApplyTextureSection(const uint8_t* section, GfxDevice& device, int shaderStage)
{
    uint32_t count = 0;
    std::memcpy(&count, section, 4);
    section += 4;
    // The records are handed over in place, so ShaderTextureBinding must have the same layout as
    // SamplerTextureBinding. With a count of zero the device is not called.
    if (count != 0)
        device.SetTextures(shaderStage, static_cast<int>(count), reinterpret_cast<const ShaderTextureBinding*>(section));
    return section + static_cast<size_t>(count) * sizeof(SamplerTextureBinding);
}

const uint8_t* ApplySamplerSection(const uint8_t* section, GfxDevice&, int)
{
    // Sampler states travel with the textures on both back ends; setting
    // them separately does nothing, so the section is only stepped over.
    uint32_t count = 0;
    std::memcpy(&count, section, 4);
    section += 4;
    // Two samplers take 4 + 2 * 8 = 20 bytes, so the result points 20 bytes past the start of the
    // section.
    return section + static_cast<size_t>(count) * sizeof(uint64_t);
}
