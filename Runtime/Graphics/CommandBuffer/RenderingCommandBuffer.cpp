/*
 * Records rendering commands as bytes in one growing stream, to be executed later. Each command is
 * a 4-byte kind, then its record at the record's own alignment, then an optional payload. The Add
 * methods fill a record, put the objects it refers to into side lists and store the slot numbers
 * in the record, so stream and lists are only meaningful together and Clear empties them together.
 * Property blocks and fences are kept alive by a counted reference per list entry; other objects
 * are recorded as instance IDs, handles or raw pointers, for which no reference is taken.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxSharedObjects.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr size_t kCommandStreamInitialCapacity = 256;
constexpr size_t kCommandStreamGrowth = 8192;
// Alignment of the stream's base address. With it, an offset aligned to 8 or 16 is also an address
// aligned to 8 or 16, so records can be aligned by offset alone.
constexpr size_t kCommandStreamAlignment = 64;
// How far back recording looks for a side-list slot to share.
constexpr size_t kCommandSideListReuseWindow = 4;

// Generated from the same command list as the kinds table below, one row per command, and indexed
// by kind. Adding a command means adding it to ZERUZ_RENDER_COMMANDS, not here.
const RenderCommandLayout kRenderCommandLayouts[kRenderCommandKindCount] = {
#define ZERUZ_RCMD_LAYOUT(kind, Name, Record, element) {RenderCommandRecordAlignment<Record>(), RenderCommandRecordSize<Record>(), element, #Name},
    ZERUZ_RENDER_COMMANDS(ZERUZ_RCMD_LAYOUT)
#undef ZERUZ_RCMD_LAYOUT
};

// The table's order must be the kinds' order.
constexpr int kRenderCommandKindsInOrder[] = {
#define ZERUZ_RCMD_KIND(kind, Name, Record, element) kind,
    ZERUZ_RENDER_COMMANDS(ZERUZ_RCMD_KIND)
#undef ZERUZ_RCMD_KIND
};
// Runs at compile time and fails on the first row whose kind differs from its position. For
// example, swapping the rows of kinds 3 and 4 stops it at i = 3; without the check those two
// commands would get each other's record size.
constexpr bool RenderCommandKindsAreDense()
{
    for (int i = 0; i < kRenderCommandKindCount; ++i)
        if (kRenderCommandKindsInOrder[i] != i)
            return false;
    return true;
}
// The kinds array has no declared size, so its length counts the rows really listed. The layout
// table cannot show this itself: with its size fixed, a missing row would just be filled with
// zeros.
static_assert(sizeof(kRenderCommandKindsInOrder) / sizeof(int) == kRenderCommandKindCount, "every kind has a layout");
static_assert(RenderCommandKindsAreDense(), "kinds are listed 0 to 49 in order");

void ReleaseCommandPropertyBlock(const ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->Release();
}

void ReleaseCommandFence(GPUFence* fence)
{
    // The pool takes a record back once its last reference is gone.
    if (fence != nullptr)
        fence->Release();
}

// Writes 16 plain floats, in the order the matrix stores them, so records stay byte-copyable.
void CopyMatrixToRecord(float out[16], const Matrix4x4f& m)
{
    std::memcpy(out, m.GetPtr(), sizeof(float) * 16);
}
}  // namespace

// The kind indexes the table unchecked, so it must be in 0..49. The reference is to static data
// and stays valid.
const RenderCommandLayout& GetRenderCommandLayout(int kind)
{
    return kRenderCommandLayouts[kind];
}

// The fence and readback lists use a fixed memory label instead of the caller's. The copy
// constructor and Clear repeat that choice, so a change here has to be made in all three.
RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label)
    : m_Label(label), m_PropertyBlocks(label), m_DrawEntries(label), m_TextureObjects(label), m_Materials(label), m_TargetTextures(label),
      m_Name("Unnamed command buffer", label), m_Fences(MemLabelId{71}), m_ReadbackCallbacks(MemLabelId{71})
{
    Reserve(kCommandStreamInitialCapacity);
}

// Makes an independent buffer with the same commands. The recorded slot numbers stay right because
// the side lists are copied in the same order as the stream's bytes. The readback callback list is
// the exception: it starts empty in the copy.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source)
    : m_Label(source.m_Label), m_PropertyBlocks(source.m_PropertyBlocks), m_DrawEntries(source.m_DrawEntries),
      m_TextureObjects(source.m_TextureObjects), m_Materials(source.m_Materials), m_TargetTextures(source.m_TargetTextures),
      m_Name(source.m_Name.c_str(), source.m_Label), m_Fences(source.m_Fences), m_ReadbackCallbacks(MemLabelId{71})
{
    // Sized by the bytes in use, not by the source's capacity: a source holding 300 bytes in an
    // 8448-byte stream gives a copy of 300, and the copy grows on its next append.
    Reserve(std::max(kCommandStreamInitialCapacity, source.m_StreamSize));
    if (source.m_StreamSize != 0)
        std::memcpy(m_Stream, source.m_Stream, source.m_StreamSize);
    m_StreamSize = source.m_StreamSize;
    // Copying the lists copied only pointers. The copy needs a reference of its own for each
    // entry, as its Clear will release each one; without this the source's objects would be
    // released twice.
    for (size_t i = 0; i < m_PropertyBlocks.size(); ++i)
        if (m_PropertyBlocks[i] != nullptr)
            m_PropertyBlocks[i]->AddRef();
    for (size_t i = 0; i < m_Fences.size(); ++i)
        if (m_Fences[i] != nullptr)
            m_Fences[i]->AddRef();
}

// Clear gives back the references but keeps the stream's memory, which is why the stream is freed
// separately afterwards.
RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
    ZERUZ_FREE(m_Label, m_Stream);
    m_Stream = nullptr;
}

// The same label is used for the allocation and, through m_Label, for the deletion in Release, so
// an object made here has to be let go with Release and not with a plain delete.
RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelId label)
{
    return ZERUZ_NEW(RenderingCommandBuffer, label, label);
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last owner. The
    // acquire-release order lets the deleting thread see the writes other owners made before they
    // let go.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied to a local first, since m_Label is part of the object being destroyed.
    const MemLabelId label = m_Label;
    ZERUZ_DELETE(this, label);
}

// Drops all commands and their references but keeps the stream's capacity, so a buffer that is
// refilled each frame does not have to grow again. Slot numbers handed out earlier are meaningless
// after this call.
void RenderingCommandBuffer::Clear()
{
    m_StreamSize = 0;
    m_DrawEntries = dynamic_array<RenderCommandDrawEntry>(m_Label);
    // The lists hold raw pointers and do not release them on their own, so the references must be
    // given back before the list is replaced.
    for (size_t i = 0; i < m_PropertyBlocks.size(); ++i)
        ReleaseCommandPropertyBlock(m_PropertyBlocks[i]);
    m_PropertyBlocks = dynamic_array<const ShaderPropertySheet*>(m_Label);
    m_TextureObjects = dynamic_array<int32_t>(m_Label);
    m_Materials = dynamic_array<int32_t>(m_Label);
    m_TargetTextures = dynamic_array<int32_t>(m_Label);
    for (size_t i = 0; i < m_Fences.size(); ++i)
        ReleaseCommandFence(m_Fences[i]);
    m_Fences = dynamic_array<GPUFence*>(MemLabelId{71});
    // The managed handles keep nothing alive once the list is gone.
    m_ReadbackCallbacks = dynamic_array<RenderCommandReadbackEntry>(MemLabelId{71});
}

// Only grows: a smaller or equal capacity is ignored. Recorded bytes are kept, but the block may
// move, so positions in the stream are to be held as offsets and not as pointers across an append.
void RenderingCommandBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_StreamCapacity)
        return;
    m_Stream = static_cast<uint8_t*>(ZERUZ_REALLOC_ALIGNED(m_Label, m_Stream, capacity, kCommandStreamAlignment));
    m_StreamCapacity = capacity;
}

// Writes padding, record and payload as one step and returns the record's offset. With 4 bytes in
// the stream, a 16-byte record aligned to 8 starts at 8 and the stream ends at 24. The sources
// must not point into this stream, because growing may move it before they are read.
size_t RenderingCommandBuffer::AppendPieces(const void* bytes, size_t size, size_t alignment, const void* payload, size_t payloadSize)
{
    const size_t at = AlignStreamPosition(m_StreamSize, alignment);
    const size_t end = at + size + payloadSize;
    // An append that does not fit grows the stream by 8 KB, or by the whole
    // record (payload included) when that is larger; never short of its end.
    if (end > m_StreamCapacity)
        Reserve(std::max(end, m_StreamCapacity + std::max(kCommandStreamGrowth, size + payloadSize)));
    // Newly reserved memory is not cleared, so the gap is zeroed to keep stray bytes out of the
    // stream.
    if (at > m_StreamSize)
        std::memset(m_Stream + m_StreamSize, 0, at - m_StreamSize);
    if (size != 0)
        std::memcpy(m_Stream + at, bytes, size);
    // The payload follows the record with no padding between them, so a reader finds it at the
    // record's offset plus the record's size.
    if (payloadSize != 0)
        std::memcpy(m_Stream + at + size, payload, payloadSize);
    m_StreamSize = end;
    return at;
}

void RenderingCommandBuffer::AppendRawBytes(const void* bytes, size_t size, size_t alignment)
{
    AppendPieces(bytes, size, alignment, nullptr, 0);
}

// The kind and the record are aligned separately. On an empty stream the kind takes bytes 0 to 3
// and a record aligned to 8 starts at 8, so a reader has to apply the alignment from the layout
// table after reading the kind. The returned offset is the record's, not the kind's.
size_t RenderingCommandBuffer::AppendCommand(int kind, const void* record, size_t recordSize, size_t alignment, const void* payload,
                                             size_t payloadSize)
{
    const int32_t word = kind;
    AppendPieces(&word, sizeof(word), 4, nullptr, 0);
    return AppendPieces(record, recordSize, alignment, payload, payloadSize);
}

// Shares the sheet with the caller and does not copy its values. The same sheet passed twice takes
// two slots and two references, which Clear releases one by one. A null sheet takes no slot and is
// recorded as -1.
int32_t RenderingCommandBuffer::AddPropertyBlock(const ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return -1;
    sheet->AddRef();
    m_PropertyBlocks.push_back(sheet);
    return static_cast<int32_t>(m_PropertyBlocks.size() - 1);
}

// Takes a new slot on each call, even for an ID already listed. Despite the name, compute shader
// IDs are kept in this list too.
int32_t RenderingCommandBuffer::AddTextureObject(int32_t instanceID)
{
    m_TextureObjects.push_back(instanceID);
    return static_cast<int32_t>(m_TextureObjects.size() - 1);
}

// Returns the slot of an equal ID among the last four entries, or appends. With 7 and 9 listed,
// asking for 7 returns slot 0; with 7, 1, 2, 3, 4 listed, 7 is out of reach and gets slot 5. The
// short window keeps recording cheap, so an ID may be listed more than once.
int32_t RenderingCommandBuffer::AddMaterial(int32_t instanceID)
{
    // Commands drawing with one material again share its slot, so execution
    // resolves it once rather than once per command.
    for (size_t back = 1; back <= kCommandSideListReuseWindow && back <= m_Materials.size(); ++back)
        if (m_Materials[m_Materials.size() - back] == instanceID)
            return static_cast<int32_t>(m_Materials.size() - back);
    m_Materials.push_back(instanceID);
    return static_cast<int32_t>(m_Materials.size() - 1);
}

int32_t RenderingCommandBuffer::AddTargetTexture(int32_t instanceID)
{
    m_TargetTextures.push_back(instanceID);
    return static_cast<int32_t>(m_TargetTextures.size() - 1);
}

// Sharing compares the material's slot, not its ID, so a material that AddMaterial had to list
// again also gets a new node. The four compared fields must cover all that tells mesh nodes apart;
// otherwise differing draws would be merged. Renderer entries are appended without a search.
int32_t RenderingCommandBuffer::AddDrawEntry(const RenderCommandDrawEntry& entry)
{
    // A mesh entry's node holds only the mesh (the command brings matrix,
    // submesh and pass): draws of one mesh and material share one node.
    if (entry.rendererID == 0)
        for (size_t back = 1; back <= kCommandSideListReuseWindow && back <= m_DrawEntries.size(); ++back)
        {
            const RenderCommandDrawEntry& e = m_DrawEntries[m_DrawEntries.size() - back];
            if (e.rendererID == 0 && e.meshID == entry.meshID && e.materialIndex == entry.materialIndex && e.flags == entry.flags)
                return static_cast<int32_t>(m_DrawEntries.size() - back);
        }
    m_DrawEntries.push_back(entry);
    return static_cast<int32_t>(m_DrawEntries.size() - 1);
}

// The list only keeps the fence alive; the commands store the pointer itself. A null fence still
// takes a slot, which is why Clear and the copy constructor test for null.
int32_t RenderingCommandBuffer::AddFence(GPUFence* fence)
{
    if (fence != nullptr)
        fence->AddRef();
    m_Fences.push_back(fence);
    return static_cast<int32_t>(m_Fences.size() - 1);
}

// The flag decides which side list listIndex counts in, and the choice is not written into the
// identifier here. Whoever reads a command must therefore know from its kind, and from the field,
// which list to use. An entry is added even when the target is given by a built-in type or a name.
RenderTargetIdentifier RenderingCommandBuffer::TargetIdentifier(int32_t builtinType, int32_t nameID, int32_t textureID, bool targetList)
{
    RenderTargetIdentifier id;
    id.listIndex = targetList ? AddTargetTexture(textureID) : AddTextureObject(textureID);
    id.builtinType = builtinType;
    id.nameID = nameID;
    return id;
}

void RenderingCommandBuffer::AddClearRenderTarget(bool clearDepth, bool clearColor, const float color[4], float depth)
{
    // The braces zero the record, so fields that are not assigned below are recorded as 0 and not
    // as leftover stack data.
    rcmd::ClearRenderTarget r{};
    std::memcpy(r.color, color, sizeof(r.color));
    // Clearing depth sets two bits, 2 and 4, and clearing color sets bit 1: color alone gives 1,
    // depth alone 6, both 7.
    r.flags = (clearColor ? 1 : 0) | (clearDepth ? 6 : 0);
    r.depth = depth;
    r.stencil = 0;
    Append(kRenderCommandClearRenderTarget, r);
}

// The material is added first because its slot goes into both the record and the draw entry.
// Submesh and pass are stored in 16 bits and must lie in -32768..32767; a pass of -1 is kept as
// -1.
void RenderingCommandBuffer::AddDrawRenderer(int32_t rendererID, int32_t materialID, int subMesh, int pass)
{
    rcmd::DrawRenderer r{};
    r.materialIndex = AddMaterial(materialID);
    r.subMeshIndex = static_cast<int16_t>(subMesh);
    r.pass = static_cast<int16_t>(pass);
    RenderCommandDrawEntry e;
    e.rendererID = rendererID;
    e.materialIndex = r.materialIndex;
    r.nodeEntry = AddDrawEntry(e);
    Append(kRenderCommandDrawRenderer, r);
}

// The matrix, submesh, pass and property block belong to the command, the mesh and material slot
// to the shared node. Drawing mesh 5 with material 9 twice in a row into an empty buffer gives
// both commands material slot 0 and node 0, each with its own matrix.
void RenderingCommandBuffer::AddDrawMesh(int32_t meshID, const Matrix4x4f& matrix, int32_t materialID, int subMesh, int pass,
                                         const ShaderPropertySheet* properties)
{
    rcmd::DrawMesh r{};
    CopyMatrixToRecord(r.matrix, matrix);
    r.materialIndex = AddMaterial(materialID);
    r.subMeshIndex = static_cast<int16_t>(subMesh);
    r.pass = static_cast<int16_t>(pass);
    r.propertyBlock = AddPropertyBlock(properties);
    RenderCommandDrawEntry e;
    e.meshID = meshID;
    e.materialIndex = r.materialIndex;
    r.nodeEntry = AddDrawEntry(e);
    Append(kRenderCommandDrawMesh, r);
}

void RenderingCommandBuffer::AddDrawMeshInstanced(int32_t meshID, int subMesh, int32_t materialID, int pass, const ShaderPropertySheet* properties)
{
    rcmd::DrawMeshInstanced r{};
    r.materialIndex = AddMaterial(materialID);
    r.subMeshIndex = static_cast<int16_t>(subMesh);
    r.pass = static_cast<int16_t>(pass);
    r.propertyBlock = AddPropertyBlock(properties);
    RenderCommandDrawEntry e;
    e.meshID = meshID;
    e.materialIndex = r.materialIndex;
    // Set before AddDrawEntry, which compares flags: an instanced and a plain draw of one mesh and
    // material get separate nodes.
    e.flags = kRenderCommandDrawInstanced;
    r.nodeEntry = AddDrawEntry(e);
    Append(kRenderCommandDrawMeshInstanced, r);
}

void RenderingCommandBuffer::AddDrawMeshInstancedIndirect(int32_t meshID, int subMesh, int32_t materialID, int pass, uint32_t argsBuffer,
                                                          int argsOffset, const ShaderPropertySheet* properties)
{
    rcmd::DrawMeshInstancedIndirect r{};
    r.materialIndex = AddMaterial(materialID);
    r.subMeshIndex = static_cast<int16_t>(subMesh);
    r.pass = static_cast<int16_t>(pass);
    r.argsBuffer = argsBuffer;
    r.argsOffset = argsOffset;
    r.propertyBlock = AddPropertyBlock(properties);
    // The shader places the instances itself: the material need not enable
    // instancing, so the entry is not flagged instanced.
    RenderCommandDrawEntry e;
    e.meshID = meshID;
    e.materialIndex = r.materialIndex;
    r.nodeEntry = AddDrawEntry(e);
    Append(kRenderCommandDrawMeshInstancedIndirect, r);
}

// Has no mesh or renderer, so unlike the mesh draws it adds no draw entry, and its pass is kept at
// full width.
void RenderingCommandBuffer::AddDrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology, int vertexCount,
                                               int instanceCount, const ShaderPropertySheet* properties)
{
    rcmd::DrawProcedural r{};
    CopyMatrixToRecord(r.matrix, matrix);
    r.materialIndex = AddMaterial(materialID);
    r.pass = pass;
    r.topology = topology;
    r.vertexCount = vertexCount;
    r.instanceCount = instanceCount;
    r.propertyBlock = AddPropertyBlock(properties);
    Append(kRenderCommandDrawProcedural, r);
}

void RenderingCommandBuffer::AddDrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int pass, int topology, uint32_t argsBuffer,
                                                       int argsOffset, const ShaderPropertySheet* properties)
{
    rcmd::DrawProceduralIndirect r{};
    CopyMatrixToRecord(r.matrix, matrix);
    r.materialIndex = AddMaterial(materialID);
    r.pass = pass;
    r.topology = topology;
    r.argsBuffer = argsBuffer;
    r.argsOffset = argsOffset;
    r.propertyBlock = AddPropertyBlock(properties);
    Append(kRenderCommandDrawProceduralIndirect, r);
}

// The group counts and the argument buffer are both recorded as given; nothing here chooses
// between a direct and an indirect dispatch.
void RenderingCommandBuffer::AddDispatchCompute(int32_t computeShaderID, int kernel, int x, int y, int z, uint32_t argsBuffer, int argsOffset)
{
    rcmd::DispatchCompute r{};
    r.computeShader = AddTextureObject(computeShaderID);
    r.kernel = kernel;
    r.groups[0] = x;
    r.groups[1] = y;
    r.groups[2] = z;
    r.argsBuffer = argsBuffer;
    r.argsOffset = argsOffset;
    Append(kRenderCommandDispatchCompute, r);
}

void RenderingCommandBuffer::AddSetComputeParamData(int32_t computeShaderID, int32_t nameID, const void* data, int byteCount)
{
    rcmd::SetComputeParamData r{};
    r.computeShader = AddTextureObject(computeShaderID);
    r.nameID = nameID;
    // A null pointer or a count below 1 becomes an empty payload, while the command itself is
    // still recorded. It also keeps a negative count from turning into a huge size in the cast
    // below. The stored count has to match the payload's length.
    r.byteCount = byteCount > 0 && data != nullptr ? byteCount : 0;
    Append(kRenderCommandSetComputeParamData, r, data, static_cast<size_t>(r.byteCount));
}

void RenderingCommandBuffer::AddSetComputeTextureParam(int32_t computeShaderID, int kernel, int32_t nameID, int32_t builtinType,
                                                       int32_t textureNameID, int32_t textureID, int mipLevel)
{
    rcmd::SetComputeTextureParam r{};
    r.computeShader = AddTextureObject(computeShaderID);
    r.kernel = kernel;
    r.nameID = nameID;
    r.textureID = AddTextureObject(textureID);
    r.builtinType = builtinType;
    r.textureNameID = textureNameID;
    r.mipLevel = mipLevel;
    Append(kRenderCommandSetComputeTextureParam, r);
}

void RenderingCommandBuffer::AddSetComputeBufferParam(int32_t computeShaderID, int kernel, int32_t nameID, uint32_t buffer)
{
    rcmd::SetComputeBufferParam r{};
    r.computeShader = AddTextureObject(computeShaderID);
    r.kernel = kernel;
    r.nameID = nameID;
    r.buffer = buffer;
    Append(kRenderCommandSetComputeBufferParam, r);
}

// Both buffers are recorded as raw pointers without a reference, so recording does not keep them
// alive until execution.
void RenderingCommandBuffer::AddCopyCounterValue(void* source, void* destination, int32_t destinationOffset)
{
    rcmd::CopyCounterValue r{};
    r.source = source;
    r.destination = destination;
    r.destinationOffset = destinationOffset;
    Append(kRenderCommandCopyCounterValue, r);
}

void RenderingCommandBuffer::AddSetRenderTarget(int32_t builtinType, int32_t nameID, int32_t textureID, int mip, int face, int slice)
{
    rcmd::SetRenderTarget r{};
    r.target = TargetIdentifier(builtinType, nameID, textureID, true);
    r.mipLevel = mip;
    r.cubeFace = face;
    r.depthSlice = slice;
    Append(kRenderCommandSetRenderTarget, r);
}

void RenderingCommandBuffer::AddSetRandomWriteTarget(int slot, int32_t builtinType, int32_t nameID, int32_t textureID)
{
    rcmd::SetRandomWriteTargetTexture r{};
    r.slot = slot;
    r.target = TargetIdentifier(builtinType, nameID, textureID, true);
    Append(kRenderCommandSetRandomWriteTargetTexture, r);
}

// Unlike the texture overload, this one records the buffer's pointer directly and adds nothing to
// a side list.
void RenderingCommandBuffer::AddSetRandomWriteTarget(int slot, void* computeBuffer, bool preserveCounter)
{
    rcmd::SetRandomWriteTargetBuffer r{};
    r.slot = slot;
    r.preserveCounter = preserveCounter ? 1 : 0;
    r.buffer = computeBuffer;
    Append(kRenderCommandSetRandomWriteTargetBuffer, r);
}

// The two ends are looked up in different lists: the source in the texture objects, the
// destination in the target textures. On an empty buffer both get index 0, yet mean different
// entries.
void RenderingCommandBuffer::AddBlit(int32_t srcType, int32_t srcName, int32_t srcTexture, int32_t dstType, int32_t dstName, int32_t dstTexture,
                                     int32_t materialID, int pass, float scaleX, float scaleY, float offsetX, float offsetY)
{
    rcmd::Blit r{};
    r.source = TargetIdentifier(srcType, srcName, srcTexture, false);
    r.destination = TargetIdentifier(dstType, dstName, dstTexture, true);
    r.materialIndex = AddMaterial(materialID);
    r.pass = static_cast<int16_t>(pass);
    r.scale[0] = scaleX;
    r.scale[1] = scaleY;
    r.offset[0] = offsetX;
    r.offset[1] = offsetY;
    Append(kRenderCommandBlit, r);
}

void RenderingCommandBuffer::AddReleaseTemporaryRT(int32_t nameID)
{
    Append(kRenderCommandReleaseTemporaryRT, rcmd::NameOnly{nameID});
}

void RenderingCommandBuffer::AddSetGlobalFloat(int32_t nameID, float value)
{
    Append(kRenderCommandSetGlobalFloat, rcmd::SetGlobalFloat{nameID, value});
}

void RenderingCommandBuffer::AddSetGlobalVector(int32_t nameID, const float value[4])
{
    rcmd::SetGlobalVector r{};
    r.nameID = nameID;
    std::memcpy(r.value, value, sizeof(r.value));
    Append(kRenderCommandSetGlobalVector, r);
}

void RenderingCommandBuffer::AddSetGlobalMatrix(int32_t nameID, const Matrix4x4f& value)
{
    rcmd::SetGlobalMatrix r{};
    r.nameID = nameID;
    CopyMatrixToRecord(r.value, value);
    Append(kRenderCommandSetGlobalMatrix, r);
}

void RenderingCommandBuffer::AddSetGlobalTexture(int32_t nameID, int32_t builtinType, int32_t textureNameID, int32_t textureID)
{
    rcmd::SetGlobalTexture r{};
    r.nameID = nameID;
    r.texture = TargetIdentifier(builtinType, textureNameID, textureID, false);
    Append(kRenderCommandSetGlobalTexture, r);
}

// The values are copied into the stream, so the caller may free the array at once. The record
// holds the number of elements, not of bytes: 3 floats give a count of 3 and a 12-byte payload. A
// negative count is recorded as 0.
void RenderingCommandBuffer::AddSetGlobalFloatArray(int32_t nameID, const float* values, int count)
{
    const int n = std::max(count, 0);
    Append(kRenderCommandSetGlobalFloatArray, rcmd::SetGlobalArray{nameID, n}, values, sizeof(float) * size_t(n));
}

// The count is in vectors of four floats, so values must hold 4 * count floats: a count of 3 reads
// 12 floats, or 48 bytes.
void RenderingCommandBuffer::AddSetGlobalVectorArray(int32_t nameID, const float* values, int count)
{
    const int n = std::max(count, 0);
    Append(kRenderCommandSetGlobalVectorArray, rcmd::SetGlobalArray{nameID, n}, values, sizeof(float) * 4 * size_t(n));
}

// Copies the matrices as one block of 64 bytes each, which relies on Matrix4x4f being exactly 16
// floats with nothing around them. Two matrices make a 128-byte payload.
void RenderingCommandBuffer::AddSetGlobalMatrixArray(int32_t nameID, const Matrix4x4f* values, int count)
{
    const int n = std::max(count, 0);
    Append(kRenderCommandSetGlobalMatrixArray, rcmd::SetGlobalArray{nameID, n}, values, sizeof(float) * 16 * size_t(n));
}

void RenderingCommandBuffer::AddSetShaderKeyword(int keyword, bool enable)
{
    Append(kRenderCommandSetShaderKeyword, rcmd::SetShaderKeyword{keyword, static_cast<uint8_t>(enable ? 1 : 0)});
}

// Either matrix may be null. Its 16 floats are then recorded as zeros, so a reader must go by
// hasProjection and hasView and not by the matrix contents.
void RenderingCommandBuffer::AddSetViewProjectionMatrices(const Matrix4x4f* projection, const Matrix4x4f* view)
{
    rcmd::SetViewProjectionMatrices r{};
    if (projection != nullptr)
        CopyMatrixToRecord(r.projection, *projection);
    if (view != nullptr)
        CopyMatrixToRecord(r.view, *view);
    r.hasProjection = projection != nullptr ? 1 : 0;
    r.hasView = view != nullptr ? 1 : 0;
    Append(kRenderCommandSetViewProjectionMatrices, r);
}

void RenderingCommandBuffer::AddSetViewport(int x, int y, int width, int height)
{
    Append(kRenderCommandSetViewport, rcmd::Rect{x, y, width, height});
}

void RenderingCommandBuffer::AddEnableScissorRect(int x, int y, int width, int height)
{
    Append(kRenderCommandEnableScissorRect, rcmd::Rect{x, y, width, height});
}

void RenderingCommandBuffer::AddDisableScissorRect()
{
    Append(kRenderCommandDisableScissorRect, rcmd::Empty{});
}

void RenderingCommandBuffer::AddSetGlobalDepthBias(float bias, float slopeBias)
{
    Append(kRenderCommandSetGlobalDepthBias, rcmd::SetGlobalDepthBias{bias, slopeBias});
}

void RenderingCommandBuffer::AddSetInvertCulling(bool invert)
{
    Append(kRenderCommandSetInvertCulling, rcmd::SetInvertCulling{static_cast<uint8_t>(invert ? 1 : 0)});
}

void RenderingCommandBuffer::AddIssuePluginEvent(RenderPluginCallback callback, int eventID)
{
    rcmd::IssuePluginEvent r{};
    r.callback = callback;
    r.eventID = eventID;
    Append(kRenderCommandIssuePluginEvent, r);
}

// Only the data pointer is recorded, not what it points to; a change made to that memory after
// this call is still visible through the recorded pointer.
void RenderingCommandBuffer::AddIssuePluginEventAndData(RenderPluginCallback callback, int eventID, void* data)
{
    rcmd::IssuePluginEventAndData r{};
    r.callback = callback;
    r.eventID = eventID;
    r.data = data;
    Append(kRenderCommandIssuePluginEventAndData, r);
}

// Both ends are copied by value, so the caller's structures are not needed after the call.
void RenderingCommandBuffer::AddIssuePluginCustomBlit(RenderPluginCallback callback, uint32_t command, const rcmd::PluginBlitEnd& source,
                                                      const rcmd::PluginBlitEnd& destination, uint32_t userData, uint32_t userFlags)
{
    rcmd::IssuePluginCustomBlit r{};
    r.callback = callback;
    r.command = command;
    r.source = source;
    r.destination = destination;
    r.userData = userData;
    r.userFlags = userFlags;
    Append(kRenderCommandIssuePluginCustomBlit, r);
}

void RenderingCommandBuffer::AddIssuePluginCustomTextureUpdate(TextureUpdateCallback callback, uint32_t firstValue, uint32_t secondValue,
                                                               uint8_t format)
{
    rcmd::IssuePluginCustomTextureUpdate r{};
    r.callback = callback;
    r.firstValue = firstValue;
    r.secondValue = secondValue;
    r.format = format;
    Append(kRenderCommandIssuePluginCustomTextureUpdate, r);
}

// The record carries a raw pointer, and the reference taken by AddFence is what keeps it valid
// until Clear. The returned slot is not needed, since the record does not use it.
void RenderingCommandBuffer::AddInsertGPUFence(GPUFence* fence, int stage)
{
    AddFence(fence);
    rcmd::GPUFenceCommand r{};
    r.fence = fence;
    r.stage = stage;
    Append(kRenderCommandInsertGPUFence, r);
}

// Takes a reference of its own, so the fence outlives the buffer that inserted it if that one is
// cleared first. Inserting and waiting in one buffer therefore holds two references.
void RenderingCommandBuffer::AddWaitOnGPUFence(GPUFence* fence, int stage)
{
    AddFence(fence);
    rcmd::GPUFenceCommand r{};
    r.fence = fence;
    r.stage = stage;
    Append(kRenderCommandWaitOnGPUFence, r);
}

// Both ends go into the texture object list, unlike a blit, whose destination is a target texture.
// Only the source carries a width and height; the destination is given by a position.
void RenderingCommandBuffer::AddCopyTexture(int32_t srcType, int32_t srcName, int32_t srcTexture, int32_t dstType, int32_t dstName,
                                            int32_t dstTexture, int mode, const RenderCommandCopyArguments& a)
{
    rcmd::CopyTexture r{};
    r.source = TargetIdentifier(srcType, srcName, srcTexture, false);
    r.sourceElement = a.srcElement;
    r.sourceMip = a.srcMip;
    r.sourceX = a.srcX;
    r.sourceY = a.srcY;
    r.sourceWidth = a.srcWidth;
    r.sourceHeight = a.srcHeight;
    r.destination = TargetIdentifier(dstType, dstName, dstTexture, false);
    r.destinationElement = a.dstElement;
    r.destinationMip = a.dstMip;
    r.destinationX = a.dstX;
    r.destinationY = a.dstY;
    r.mode = mode;
    Append(kRenderCommandCopyTexture, r);
}

void RenderingCommandBuffer::AddConvertTexture(int32_t srcTexture, int srcElement, int32_t dstTexture, int dstElement)
{
    rcmd::ConvertTexture r{};
    r.source = AddTextureObject(srcTexture);
    r.sourceElement = srcElement;
    r.destination = AddTextureObject(dstTexture);
    r.destinationElement = dstElement;
    Append(kRenderCommandConvertTexture, r);
}

// The ID is written straight into the record without a side-list slot, so it needs no lookup
// through the lists when read.
void RenderingCommandBuffer::AddGenerateMips(int32_t renderTextureID)
{
    Append(kRenderCommandGenerateMips, rcmd::TextureID32{renderTextureID});
}

void RenderingCommandBuffer::AddResolveAntiAliasedSurface(int32_t renderTextureID, int32_t targetID)
{
    Append(kRenderCommandResolveAntiAliasedSurface, rcmd::ResolveAntiAliasedSurface{renderTextureID, targetID});
}

void RenderingCommandBuffer::AddRequestAsyncReadbackBuffer(const void* computeBuffer, int size, int offset, RenderReadbackCallback callback)
{
    rcmd::RequestAsyncReadbackBuffer r{};
    // The cast only fits the record's non-const field; nothing is written through the pointer
    // here. No reference is taken either.
    r.buffer = const_cast<void*>(computeBuffer);
    r.size = size;
    r.offset = offset;
    r.callback = callback;
    Append(kRenderCommandRequestAsyncReadbackBuffer, r);
}

// Each position is followed by its size: x, width, y, height, z, depth. All six are plain ints, so
// swapped arguments would compile unnoticed. The record stores them by name, in a different order.
void RenderingCommandBuffer::AddRequestAsyncReadbackTexture(const Texture* texture, int mip, int x, int width, int y, int height, int z,
                                                            int depth, int format, RenderReadbackCallback callback)
{
    rcmd::RequestAsyncReadbackTexture r{};
    r.texture = const_cast<Texture*>(texture);
    r.mip = mip;
    r.x = x;
    r.y = y;
    r.z = z;
    r.width = width;
    r.height = height;
    r.depth = depth;
    r.format = format;
    r.callback = callback;
    Append(kRenderCommandRequestAsyncReadbackTexture, r);
}
