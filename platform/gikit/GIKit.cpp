/*
 * Reads tagged binary lighting data from streams and runs a CPU solver for bounced light on its
 * own command thread. The readers return structs whose data blocks hold points, weights and
 * material colours; the manager's Allocate calls check those blocks and build systems, solution
 * spaces and probe sets on them. Changes to the shared worker state travel as commands in a
 * first-in, first-out queue, so they take effect in the order given. An update request queues a
 * pass of four phases: light the points, gather between points, resolve texels, resolve probes.
 * Loaded cores and workspaces are borrowed by the objects built on them and must outlive those.
 */
#include "platform/gikit/GIKit.h"

#include "Runtime/Graphics/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

namespace Geo
{
// Rounds the request up to whole alignment units before calling aligned_alloc: 20 bytes at
// alignment 16 become 32. The alignment must be a power of two.
void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // aligned_alloc needs at least pointer alignment on POSIX platforms, so a smaller request such
    // as 4 is raised first.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    size = (size + alignment - 1) / alignment * alignment;
    // A zero-sized request takes one alignment unit, so a null result means that memory ran out
    // and not that nothing was asked for.
    return std::aligned_alloc(alignment, size == 0 ? alignment : size);
}

void AnsiAllocator::Free(void* pointer, const char*)
{
    std::free(pointer);
}

namespace
{
AnsiAllocator s_DefaultAllocator;
// Null stands for the built-in allocator, which lets GetMemoryAllocator work before anything has
// been installed.
std::atomic<AnsiAllocator*> s_Allocator { nullptr };
std::atomic<ErrorReportFunction> s_ErrorReport { nullptr };
}

// A block is freed through whichever allocator is installed at the time of the free, not the one
// that made it. Install a custom allocator before the first allocation and leave it in place while
// blocks are live.
void SetMemoryAllocator(AnsiAllocator* allocator) { s_Allocator.store(allocator, std::memory_order_release); }
AnsiAllocator* GetMemoryAllocator()
{
    AnsiAllocator* a = s_Allocator.load(std::memory_order_acquire);
    return a ? a : &s_DefaultAllocator;
}
void* GeoAlloc(size_t size, size_t alignment, const char* description) { return GetMemoryAllocator()->Allocate(size, alignment, description); }
void GeoFree(void* pointer, const char* description)
{
    // Null is filtered out here, so callers may free an optional pointer without a test and an
    // installed allocator gets no null from this path.
    if (pointer)
        GetMemoryAllocator()->Free(pointer, description);
}

void SetErrorReport(ErrorReportFunction report) { s_ErrorReport.store(report, std::memory_order_release); }

// Formats into a fixed buffer, so a message longer than 1023 characters is cut, and hands it to
// the installed callback or else to stderr. The text lives on this stack frame: a callback that
// wants to keep it must copy it.
void ReportError(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (ErrorReportFunction report = s_ErrorReport.load(std::memory_order_acquire))
        report(buffer);
    else
        fprintf(stderr, "%s\n", buffer);
}

// Allocates a block for the rest of the stream and returns how many bytes were read: at position
// 40 of 100 it asks for 60. The destination stays null when nothing is left or the allocation
// fails. After a short read it is still set, with the smaller count returned, and the caller frees
// it with GeoFree.
size_t IGeoInputStream::ReadToEnd(void** destination)
{
    *destination = nullptr;
    uint64_t size = GetSize();
    uint64_t position = GetPosition();
    if (position >= size)
        return 0;
    size_t bytes = size_t(size - position);
    void* memory = GeoAlloc(bytes, 16, "ReadToEnd");
    if (!memory)
        return 0;
    size_t got = Read(memory, 1, bytes);
    *destination = memory;
    return got;
}

uint64_t BytesLeft(IGeoInputStream& stream)
{
    uint64_t size = stream.GetSize(), position = stream.GetPosition();
    // A position past the end gives 0; the plain unsigned subtraction would wrap to a huge count
    // and let the length checks of the readers pass.
    return position < size ? size - position : 0;
}

namespace
{

// Consumes eight bytes: four tag characters and a 32-bit length, taken in the byte order of the
// host.
bool ReadTag(IGeoInputStream& stream, char tag[4], uint32_t& length)
{
    return stream.Read(tag, 1, 4) == 4 && stream.Read(&length, 4, 1) == 1;
}
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    // The object lives in GeoAlloc memory through placement new, so it must be ended with Release
    // and not with delete.
    void* memory = GeoAlloc(sizeof(GeoRGBXTexture), 8, "GeoRGBXTexture");
    return memory ? new (memory) GeoRGBXTexture() : nullptr;
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    GeoFree(m_Texels, "GeoRGBXTexture texels");
}

void GeoRGBXTexture::Release()
{
    this->~GeoRGBXTexture();
    GeoFree(this, "GeoRGBXTexture this");
}

// Walks a FORM chunk of type RTEX: a VERS chunk must come first, then BODY chunks are loaded and
// other tags are printed and skipped. A second BODY replaces the texels of the first. A false
// result can leave the version or the texels already changed.
bool GeoRGBXTexture::Load(IGeoInputStream& stream)
{
    char tag[4];
    uint32_t length = 0;
    if (!ReadTag(stream, tag, length) || memcmp(tag, "FORM", 4) != 0 || length > BytesLeft(stream))
        return false;
    // The end is kept in 64 bits, so adding a 32-bit length to the position does not wrap at 4 GB.
    const uint64_t formEnd = stream.GetPosition() + length;
    char type[4];
    if (stream.Read(type, 1, 4) != 4)
        return false;
    if (memcmp(type, "RTEX", 4) != 0)
    {
        ReportError("Stream is not a GeoRGBXTexture object");
        return false;
    }
    if (!ReadTag(stream, tag, length) || memcmp(tag, "VERS", 4) != 0)
        return false;
    // The next chunk is found from the stored length and not from what was read, so a VERS chunk
    // longer than its four known bytes is still stepped over correctly.
    uint64_t next = stream.GetPosition() + length;
    if (length < 4 || next > formEnd || stream.Read(&m_Version, 4, 1) != 1)
        return false;
    // Eight bytes are the smallest chunk, a tag and a length; a shorter tail is ignored. Since
    // `next` moves on by at least those eight bytes per turn, the loop ends even when chunks are
    // empty.
    while (next + 8 <= formEnd)
    {
        if (!stream.SetPosition(next) || !ReadTag(stream, tag, length))
            return false;
        const uint64_t body = stream.GetPosition();
        // The loop condition guarantees that `body` is not beyond `formEnd`, so this subtraction
        // cannot wrap.
        if (length > formEnd - body)
            return false;
        next = body + length;
        if (memcmp(tag, "BODY", 4) == 0)
        {
            uint32_t header[4];
            if (length < sizeof(header) || stream.Read(header, 4, 4) != 4)
                return false;
            const uint64_t texels = uint64_t(header[0]) * header[1];
            // The side limits are tested before the product is used: two sides of at most 2^31 - 1
            // give a texel count that times 4 still fits 64 bits. A 2 x 3 image needs 24 bytes
            // after the 16-byte header, so its chunk must be at least 40 long.
            if (header[0] > 0x7FFFFFFF || header[1] > 0x7FFFFFFF || texels * 4 > length - sizeof(header))
                return false;
            GeoFree(m_Texels, "GeoRGBXTexture texels");
            m_Texels = nullptr;
            // The size is cleared before the new texels are read, so a failed read leaves a 0 x 0
            // texture and not the old size over a new block.
            m_Width = m_Height = 0;
            if (texels > 0)
            {
                m_Texels = static_cast<uint32_t*>(GeoAlloc(size_t(texels) * 4, 16, "GeoRGBXTexture texels"));
                if (!m_Texels || stream.Read(m_Texels, 4, size_t(texels)) != texels)
                    return false;
            }
            m_Width = int32_t(header[0]);
            m_Height = int32_t(header[1]);
        }
        else
        {
            printf("Unknown block : %c%c%c%c\n", tag[0], tag[1], tag[2], tag[3]);
        }
    }
    return stream.IsOk();
}
}  // namespace Geo

namespace Enlighten
{
using Geo::BytesLeft;
namespace
{
// Copies the value out with memcpy because the header is a plain byte array. The index counts
// 32-bit integers: index 2 reads bytes 8 to 11.
int32_t HeaderInt(const uint8_t* header, int index)
{
    int32_t v;
    memcpy(&v, header + 4 * index, 4);
    return v;
}

// Reads one block: loaded when `load`, else skipped by its length.  False
// for a negative length or one beyond the bytes left.
bool ReadDataBlock(Geo::IGeoInputStream& stream, DataBlock& block, bool load)
{
    // A block is stored as two 16-bit words, a 32-bit length and the payload. The reset comes
    // first so that a skipped or refused block ends up in its default state and the clean-up in
    // FinishRead can handle it like the rest.
    block = DataBlock();
    uint16_t words[2] = {};
    int32_t length = 0;
    stream.Read(words, 2, 2);
    if (stream.Read(&length, 4, 1) != 1)
        return false;
    if (length < 0 || uint64_t(length) > BytesLeft(stream))
        return false;
    // Even a skipped block has its length checked above, so the seek cannot leave the stream and
    // the next block is read from the right place.
    if (!load)
        return length == 0 || stream.SetPosition(stream.GetPosition() + uint64_t(length));
    block.m_WordA = words[0];
    block.m_WordB = words[1];
    if (length < 1)
        return true;
    // The pointer goes into the block before the payload is read: if that read comes up short, the
    // caller still finds the memory there and frees it.
    block.m_DataStart = Geo::GeoAlloc(size_t(length), 16, "block->m_Length block->GetRequiredAlignment()");
    if (!block.m_DataStart)
        return false;
    block.m_Length = length;
    return stream.Read(block.m_DataStart, 1, size_t(length)) == size_t(length);
}

// Checks the two leading words shared by the core, workspace and material formats. A wrong magic
// is reported, while a wrong version just returns false, so callers see null without a message in
// that case.
bool ReadCommonHeader(Geo::IGeoInputStream& stream, uint32_t version, const char* name)
{
    uint32_t magic = 0, fileVersion = 0;
    stream.Read(&magic, 4, 1);
    stream.Read(&fileVersion, 4, 1);
    if (magic != kDataMagic)
    {
        Geo::ReportError("%s failed : invalid data format", name);
        return false;
    }
    return fileVersion == version;
}

template<class T, size_t N>
T* FinishRead(Geo::IGeoInputStream& stream, T* object, DataBlock (&blocks)[N], bool ok, const char* name, const char* description)
{
    // The common exit of the block readers, which takes over the object: it comes back complete or
    // is freed together with its blocks. The object's memory is released without a destructor
    // call, so a type used here must own nothing beyond its blocks.
    if (ok && stream.IsOk())
        return object;
    // The payloads already loaded go too: keeping them would leak.
    Geo::ReportError("%s failed : corrupt data", name);
    for (DataBlock& b : blocks)
        FreeDataBlock(b);
    Geo::GeoFree(object, description);
    return nullptr;
}

template<class T>
T* NewObject(const char* description, size_t alignment)
{
    void* memory = Geo::GeoAlloc(sizeof(T), alignment, description);
    if (!memory)
        return nullptr;
    T* object = new (memory) T();
    return object;
}
}  // namespace

void FreeDataBlock(DataBlock& block)
{
    Geo::GeoFree(block.m_DataStart, "block->m_DataStart");
    // The reset drops the freed pointer, so it does not stay behind in the block.
    block = DataBlock();
}

int32_t RadSystemCore::GetOutputWidth() const { return HeaderInt(m_Header, 0); }
int32_t RadSystemCore::GetOutputHeight() const { return HeaderInt(m_Header, 1); }
int32_t RadSystemCore::GetPointCount() const { return HeaderInt(m_Header, 2); }
int32_t RadProbeSetCore::GetProbeCount() const { return HeaderInt(m_Header, 0); }
int32_t RadProbeSetCore::GetPointCount() const { return HeaderInt(m_Header, 1); }
Geo::GeoGuid RadProbeSetCore::GetSourceSystem() const
{
    Geo::GeoGuid guid;
    // The identifier starts at byte 8, right after the two 32-bit counts that the getters above
    // read at indices 0 and 1.
    memcpy(&guid, m_Header + 8, sizeof(guid));
    return guid;
}

// Loads the point block in any case and the other three as `sections` asks. The caller owns the
// result; null covers a wrong header, a failed allocation and corrupt data alike.
InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t sections)
{
    if (!ReadCommonHeader(stream, kInputWorkspaceVersion, "ReadInputWorkspace"))
        return nullptr;
    InputWorkspace* ws = NewObject<InputWorkspace>("InputWorkspace", 16);
    if (!ws)
        return nullptr;
    ws->m_SystemId = { ~0ull, ~0ull };
    bool ok = stream.Read(&ws->m_SystemId, 8, 2) == 2;
    // Section bit per block, where 0 means that the block is always loaded. With sections = 10 (2
    // + 8), blocks 0, 1 and 2 are loaded and block 3 is skipped.
    static const uint32_t bits[4] = { 0, 2, 8, 16 };
    for (int i = 0; i < 4 && ok; ++i)
        ok = ReadDataBlock(stream, ws->m_Blocks[i], bits[i] == 0 || (sections & bits[i]) != 0);
    // The point count is this length divided by the size of a point, so a remainder would mean a
    // damaged block.
    ok = ok && ws->m_Blocks[0].m_Length % int32_t(sizeof(InputPoint)) == 0;
    return FinishRead(stream, ws, ws->m_Blocks, ok, "ReadInputWorkspace", "InputWorkspace");
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t sections)
{
    if (!ReadCommonHeader(stream, kRadSystemCoreVersion, "ReadRadSystemCore"))
        return nullptr;
    RadSystemCore* core = NewObject<RadSystemCore>("RadSystemCore", 16);
    if (!core)
        return nullptr;
    core->m_SystemId = { ~0ull, ~0ull };
    bool ok = stream.Read(&core->m_SystemId, 8, 2) == 2 && stream.Read(core->m_Header, 1, 32) == 32;
    // Block 0, the texel weights, is always loaded. Block 2, the form factors between points,
    // needs bit 4: without it AllocateSystemSolutionSpace refuses a core that has points, because
    // an empty list is accepted for zero rows only.
    static const uint32_t bits[4] = { 0, 8, 4, 1 };
    for (int i = 0; i < 4 && ok; ++i)
        ok = ReadDataBlock(stream, core->m_Blocks[i], bits[i] == 0 || (sections & bits[i]) != 0);
    return FinishRead(stream, core, core->m_Blocks, ok, "ReadRadSystemCore", "RadSystemCore");
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t sections)
{
    if (!ReadCommonHeader(stream, kRadProbeSetCoreVersion, "ReadRadProbeSetCore"))
        return nullptr;
    RadProbeSetCore* core = NewObject<RadProbeSetCore>("RadProbeSetCore", 16);
    if (!core)
        return nullptr;
    core->m_ProbeSetId = { ~0ull, ~0ull };
    bool ok = stream.Read(&core->m_ProbeSetId, 8, 2) == 2 && stream.Read(core->m_Header, 1, 176) == 176;
    // Here no block is unconditional. AllocateProbeSet reads its weights from block 0, so a core
    // with probes must be loaded with bit 1 set.
    static const uint32_t bits[5] = { 1, 8, 2, 4, 16 };
    for (int i = 0; i < 5 && ok; ++i)
        ok = ReadDataBlock(stream, core->m_Blocks[i], (sections & bits[i]) != 0);
    return FinishRead(stream, core, core->m_Blocks, ok, "ReadRadProbeSetCore", "RadProbeSetCore");
}

// Both blocks are loaded every time: block A supplies the albedo and block B the emission, each as
// three floats per point. The two are separate members and not an array, so the clean-up is
// written out here instead of going through FinishRead.
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    if (!ReadCommonHeader(stream, kMaterialDataVersion, "ReadClusterAlbedoWorkspaceMaterialData"))
        return nullptr;
    auto* data = NewObject<ClusterAlbedoWorkspaceMaterialData>("ClusterAlbedoWorkspaceMaterialData", 16);
    if (!data)
        return nullptr;
    data->m_SystemId = { ~0ull, ~0ull };
    bool ok = stream.Read(&data->m_SystemId, 8, 2) == 2;
    ok = ok && ReadDataBlock(stream, data->m_BlockA, true);
    ok = ok && ReadDataBlock(stream, data->m_BlockB, true);
    // A cut-off file is refused like the other kinds: its payload bytes would
    // be whatever the allocation held.
    DataBlock* blocks[2] = { &data->m_BlockA, &data->m_BlockB };
    if (ok && stream.IsOk())
        return data;
    Geo::ReportError("ReadClusterAlbedoWorkspaceMaterialData failed : corrupt data");
    for (DataBlock* b : blocks)
        FreeDataBlock(*b);
    Geo::GeoFree(data, "ClusterAlbedoWorkspaceMaterialData");
    return nullptr;
}

// Reads a bare length and its payload, with no magic or version in front. The caller owns the
// buffer and frees it with GeoFree.
void* ReadVisibilityData(Geo::IGeoInputStream& stream)
{
    int32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || length < 0 || uint64_t(length) > BytesLeft(stream))
        return nullptr;
    void* buffer = Geo::GeoAlloc(size_t(length), 16, "visLength 16");
    if (!buffer)
        return nullptr;
    stream.Read(buffer, 1, size_t(length));
    if (stream.IsOk())
        return buffer;
    Geo::GeoFree(buffer, "visibilityData");
    return nullptr;
}

// A null workspace counts as zero points, which makes the index checks and buffer sizes built on
// this work without a null test of their own.
int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace)
{
    return workspace ? workspace->m_Blocks[0].m_Length / int32_t(sizeof(InputPoint)) : 0;
}

bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index)
{
    // A null workspace is caught by the range test, since its count is 0 and no index is below
    // that; only then is the workspace dereferenced.
    if (!point || index < 0 || index >= GetNumberOfPointsInInputWorkspace(workspace) || !workspace->m_Blocks[0].m_DataStart)
        return false;
    const InputPoint& p = static_cast<const InputPoint*>(workspace->m_Blocks[0].m_DataStart)[index];
    memcpy(point->position, p.position, sizeof(point->position));
    memcpy(point->normal, p.normal, sizeof(point->normal));
    point->texelX = p.texelX;
    point->texelY = p.texelY;
    return true;
}

// Adds the light value to the debug point. The lighting is read as three floats per point, the
// layout of the buffer that CopyInputLightingBuffer hands out, so point 4 starts at float 12. It
// must cover the points of this workspace; null gives black.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index, const void* inputLighting)
{
    if (!point || !GetInputWorkspaceDebugPoint(workspace, &point->point, index))
        return false;
    if (inputLighting)
        memcpy(point->value, static_cast<const float*>(inputLighting) + size_t(index) * 3, sizeof(point->value));
    else
        point->value[0] = point->value[1] = point->value[2] = 0.0f;
    return true;
}

const float* GetDefaultFalloffTable()
{
    static const float table[16] = { 1.0f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.25f, 0.2f, 0.15f, 0.1f, 0.05f, 0.02f, 1.0f };
    return table;
}

// Twelve bytes per point, one float for each of red, green and blue.
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace) { return size_t(GetNumberOfPointsInInputWorkspace(workspace)) * 12; }
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace) { return CalcAlbedoBufferSize(workspace); }

namespace
{
// Makes a zeroed colour buffer and fills it from the material block when that block fits. The
// header and the values are two allocations, so a failure of the second frees the first.
AlbedoBuffer* CreatePointBuffer(const InputWorkspace* workspace, const DataBlock* source)
{
    const int32_t points = GetNumberOfPointsInInputWorkspace(workspace);
    auto* buffer = static_cast<AlbedoBuffer*>(Geo::GeoAlloc(sizeof(AlbedoBuffer), 16, "AlbedoBuffer"));
    if (!buffer)
        return nullptr;
    buffer->pointCount = points;
    // The extra 16 bytes keep the request above zero for a workspace without points.
    buffer->values = static_cast<float*>(Geo::GeoAlloc(size_t(points) * 12 + 16, 16, "AlbedoBuffer values"));
    if (!buffer->values)
    {
        Geo::GeoFree(buffer, "AlbedoBuffer");
        return nullptr;
    }
    memset(buffer->values, 0, size_t(points) * 12);
    // A block whose length does not match the point count is ignored and the buffer stays black.
    // For 10 points just a 120-byte block is copied.
    if (source && source->m_DataStart && source->m_Length == points * 12)
        memcpy(buffer->values, source->m_DataStart, size_t(points) * 12);
    return buffer;
}
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material)
{
    return CreatePointBuffer(workspace, material ? &material->m_BlockA : nullptr);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material)
{
    return CreatePointBuffer(workspace, material ? &material->m_BlockB : nullptr);
}

// Serves emissive buffers as well, since both kinds come from CreatePointBuffer with the same
// layout.
void ReleaseAlbedoBuffer(AlbedoBuffer* buffer)
{
    if (!buffer)
        return;
    Geo::GeoFree(buffer->values, "AlbedoBuffer values");
    Geo::GeoFree(buffer, "AlbedoBuffer");
}

namespace
{
// u, v, albedo rgb, emission rgb, and 1 once a fast update set the point's
// emission (the point's material is then dynamic).
constexpr int kStagedFloats = 9;
constexpr int kStagedDynamic = 8;

int32_t MaterialPointCount(const ClusterAlbedoWorkspaceMaterialData* material)
{
    return material ? material->m_BlockA.m_Length / 12 : 0;
}

// The staged points lie directly behind the workspace struct in the same memory, nine floats each:
// point 3 starts at float 27.
float* StagedPoint(DynamicMaterialWorkspace* workspace, int32_t point)
{
    return reinterpret_cast<float*>(workspace + 1) + size_t(point) * kStagedFloats;
}

bool TextureUsable(const InputTextureSamplePointers& texture, int32_t texelBytes)
{
    // Rows may be padded but not shorter than their texels: a width of 64 at 4 bytes needs at
    // least 256 bytes per row. SampleTexture relies on this and on both sides being above zero for
    // its clamps.
    return texture.data && texture.width > 0 && texture.height > 0 && texture.rowBytes >= texture.width * texelBytes;
}

// The texel under (u, v).
template<class Read>
void SampleTexture(const InputTextureSamplePointers& texture, int32_t texelBytes, float u, float v, float out[3], Read read)
{
    // Takes the nearest texel without filtering. The clamp keeps the far edge inside: at width 4,
    // u = 0.5 gives column 2, and u = 1 gives 4, which is pulled back to 3.
    const int x = std::clamp(int(std::floor(u * float(texture.width))), 0, texture.width - 1);
    const int y = std::clamp(int(std::floor(v * float(texture.height))), 0, texture.height - 1);
    read(static_cast<const uint8_t*>(texture.data) + size_t(y) * size_t(texture.rowBytes) + size_t(x) * size_t(texelBytes), out);
}
}  // namespace

// The caller provides at least this many bytes to CreateDynamicMaterialWorkspace, which clears
// exactly this amount.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* material)
{
    return sizeof(DynamicMaterialWorkspace) + size_t(MaterialPointCount(material)) * kStagedFloats * sizeof(float);
}

// Builds the workspace inside the caller's memory, which stays the caller's to free. The material
// must have as many points as the input workspace, and the core must have a positive output size
// because the texel positions are divided by it.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(
    const ClusterAlbedoWorkspaceMaterialData* material, const InputWorkspace* workspace, const RadSystemCore* core, void* memory)
{
    const int32_t points = MaterialPointCount(material);
    if (!memory || !workspace || !core || GetNumberOfPointsInInputWorkspace(workspace) != points || core->GetOutputWidth() <= 0 ||
        core->GetOutputHeight() <= 0)
        return nullptr;
    auto* staged = static_cast<DynamicMaterialWorkspace*>(memory);
    memset(staged, 0, CalcDynamicMaterialWorkspaceSize(material));
    staged->pointCount = points;
    const auto* input = static_cast<const InputPoint*>(workspace->m_Blocks[0].m_DataStart);
    const auto* albedo = static_cast<const float*>(material->m_BlockA.m_DataStart);
    // Emission is optional: when its block does not match the point count, the staged emission
    // keeps the zeros from the memset above.
    const auto* emission = material->m_BlockB.m_Length == points * 12 ? static_cast<const float*>(material->m_BlockB.m_DataStart) : nullptr;
    for (int32_t i = 0; i < points; ++i)
    {
        float* p = StagedPoint(staged, i);
        // The half texel moves the position to the texel's centre: texel 3 of 8 becomes 3.5 / 8 =
        // 0.4375, which falls in the middle of the same texel when a texture is sampled there.
        p[0] = (float(input[i].texelX) + 0.5f) / float(core->GetOutputWidth());
        p[1] = (float(input[i].texelY) + 0.5f) / float(core->GetOutputHeight());
        memcpy(p + 2, albedo + size_t(i) * 3, 12);
        if (emission)
            memcpy(p + 5, emission + size_t(i) * 3, 12);
    }
    return staged;
}

// Each shift step halves both sides: 256 x 128 with shift 2 gives 64 x 32. The result is false
// once a side reaches zero, though both outputs have been written by then.
bool GetTextureSize(const RadSystemCore* core, int shift, int32_t& width, int32_t& height)
{
    if (!core || shift < 0 || shift > 30)
        return false;
    width = core->GetOutputWidth() >> shift;
    height = core->GetOutputHeight() >> shift;
    return width > 0 && height > 0;
}

// Replaces the staged albedo of the points with the texel under each of them. Nothing reaches the
// solver until UpdateAlbedoBuffer copies the staged values into a buffer.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material,
    const InputTextureSamplePointers& texture)
{
    if (!workspace || workspace->pointCount != MaterialPointCount(material) || !TextureUsable(texture, 4))
        return false;
    for (int32_t i = 0; i < workspace->pointCount; ++i)
    {
        float* p = StagedPoint(workspace, i);
        SampleTexture(texture, 4, p[0], p[1], p + 2, [](const uint8_t* texel, float rgb[3]) {
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::pow(float(texel[c]) / 255.0f, 2.2f);
        });
    }
    return true;
}

// Like the albedo version but for texels of four half floats, eight bytes each, and it leaves out
// points whose colour was set directly.
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material,
    const InputTextureSamplePointers& texture)
{
    if (!workspace || workspace->pointCount != MaterialPointCount(material) || !TextureUsable(texture, 8))
        return false;
    for (int32_t i = 0; i < workspace->pointCount; ++i)
    {
        float* p = StagedPoint(workspace, i);
        // A dynamic material's colour was set after its last render: a later
        // full re-render of the system must not put the rendered one back.
        if (p[kStagedDynamic] != 0.0f)
            continue;
        SampleTexture(texture, 8, p[0], p[1], p + 5, [](const uint8_t* texel, float rgb[3]) {
            for (int c = 0; c < 3; ++c)
            {
                uint16_t h;
                memcpy(&h, texel + c * 2, 2);
                // The order of the arguments matters: std::max returns its first one when the
                // comparison fails, so NaN becomes 0 just as negative values do.
                rgb[c] = std::max(0.0f, HalfToFloat(h));
            }
        });
    }
    return true;
}

namespace
{
// Copies one colour of each staged point into a solver buffer. The offset picks the colour, 2 for
// albedo and 5 for emission. Workspace, material and buffer must agree on the point count, or
// nothing is copied.
bool CopyStaged(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material, AlbedoBuffer* buffer, int offset)
{
    if (!workspace || !buffer || workspace->pointCount != MaterialPointCount(material) || buffer->pointCount != workspace->pointCount)
        return false;
    const auto* staged = reinterpret_cast<const float*>(workspace + 1);
    for (int32_t i = 0; i < workspace->pointCount; ++i)
        memcpy(buffer->values + size_t(i) * 3, staged + size_t(i) * kStagedFloats + offset, 12);
    return true;
}
}  // namespace

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material, AlbedoBuffer* buffer)
{
    return CopyStaged(workspace, material, buffer, 2);
}

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material, EmissiveBuffer* buffer)
{
    return CopyStaged(workspace, material, buffer, 5);
}

bool SetEmissiveColourInRect(DynamicMaterialWorkspace* workspace, float x0, float y0, float x1, float y1, const float linear[3])
{
    if (!workspace)
        return false;
    for (int32_t i = 0; i < workspace->pointCount; ++i)
    {
        float* p = StagedPoint(workspace, i);
        // The rectangle is half open, so a point on the edge shared by two neighbouring rectangles
        // belongs to one of them and not to both.
        if (p[0] >= x0 && p[0] < x1 && p[1] >= y0 && p[1] < y1)
        {
            memcpy(p + 5, linear, 12);
            // From here on InitialiseEmissiveBufferFromTexture passes over this point. The mark
            // lasts until CreateDynamicMaterialWorkspace clears the memory again.
            p[kStagedDynamic] = 1.0f;
        }
    }
    return true;
}

const float* GetDynamicMaterialPoint(const DynamicMaterialWorkspace* workspace, int32_t point)
{
    // The result points into the workspace at the point's nine floats, so it is valid for as long
    // as that memory is.
    if (!workspace || point < 0 || point >= workspace->pointCount)
        return nullptr;
    return reinterpret_cast<const float*>(workspace + 1) + size_t(point) * kStagedFloats;
}

// Shared-exponent packing: 9-bit mantissas, 5-bit exponent of bias 15.
uint32_t EncodeRGB9E5(const float rgb[3])
{
    // The largest value the format can hold: mantissa 511 at exponent 31, which is 511 * 128.
    // Clamping to it keeps the exponent within its five bits.
    const float maxValue = 65408.0f;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0f, maxValue) : 0.0f;
    const float m = std::max({ c[0], c[1], c[2] });
    // The largest channel sets the exponent shared by all three. For (1, 0.5, 0) the logarithm is
    // 0, the exponent 16 and the scale 1/256, so the mantissas are 256, 128 and 0. The 1e-30 floor
    // keeps the logarithm finite for black, which ends up at exponent 0.
    int exponent = std::max(-16, int(std::floor(std::log2(std::max(m, 1e-30f))))) + 1 + 15;
    exponent = std::max(exponent, 0);
    float scale = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can push the largest mantissa to 512, one more than nine bits hold. For 0.9999 the
    // exponent is 15 and 0.9999 * 512 rounds to 512; one exponent step up turns it into 256.
    if (int(std::lround(m / scale)) == 512)
    {
        ++exponent;
        scale *= 2;
    }
    uint32_t packed = uint32_t(exponent) << 27;
    for (int i = 0; i < 3; ++i)
        packed |= uint32_t(std::min<long>(511, std::lround(c[i] / scale))) << (9 * i);
    return packed;
}

void DecodeRGB9E5(uint32_t packed, float rgb[3])
{
    // The inverse of the scale in EncodeRGB9E5: exponent 16 gives 1/256, so a mantissa of 256
    // decodes to 1.
    const float scale = std::ldexp(1.0f, int(packed >> 27) - 15 - 9);
    for (int i = 0; i < 3; ++i)
        rgb[i] = float((packed >> (9 * i)) & 511) * scale;
}

// RGBM over the range 0..5: rgb = colour * M * 5, M in the alpha byte.
uint32_t EncodeRGBM(const float rgb[3])
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(rgb[i]) ? std::clamp(rgb[i] / 5.0f, 0.0f, 1.0f) : 0.0f;
    float m = std::max({ c[0], c[1], c[2], 1e-6f });
    // M is rounded up so that no channel divided by it goes above 1, and it is at least 1 so that
    // the division is defined for black. For (2.5, 1, 0) the scaled colour is (0.5, 0.2, 0), M is
    // 128 and the stored bytes are 254, 102 and 0, which decode to about 2.5, 1 and 0.
    int mByte = std::clamp(int(std::ceil(m * 255.0f)), 1, 255);
    const float mq = float(mByte) / 255.0f;
    uint32_t packed = uint32_t(mByte) << 24;
    for (int i = 0; i < 3; ++i)
        packed |= uint32_t(std::clamp(int(std::lround(c[i] / mq * 255.0f)), 0, 255)) << (8 * i);
    return packed;
}

void DecodeRGBM(uint32_t packed, float rgb[3])
{
    const float m = float(packed >> 24) / 255.0f;
    for (int i = 0; i < 3; ++i)
        rgb[i] = float((packed >> (8 * i)) & 255) / 255.0f * m * 5.0f;
}

namespace
{
// A view into a block's weight list that owns nothing, so the block must outlive it. The entries
// of row r run from offsets[r] up to but not including offsets[r + 1].
struct WeightListView
{
    int32_t rows = 0;
    const int32_t* offsets = nullptr;
    const uint8_t* entries = nullptr;
    size_t entrySize = 0;
    // The type must be the one whose size was given to ParseWeightList; the stride comes from the
    // stored size and not from the type.
    template<class E>
    const E& Entry(int32_t i) const { return *reinterpret_cast<const E*>(entries + size_t(i) * entrySize); }
};

// Checks a weight list against its block: the row count, ascending offsets
// and every point index below `points`.
bool ParseWeightList(const DataBlock& block, int32_t rows, int32_t points, size_t entrySize, WeightListView& out, bool checkPoints = true)
{
    // The layout is a 32-bit row count, rows + 1 offsets and then the entries, each starting with
    // its 32-bit point index. Two rows with offsets 0, 1, 3 and 8-byte entries take 4 + 12 + 24 =
    // 40 bytes, and the block must have exactly that length.
    const uint8_t* data = static_cast<const uint8_t*>(block.m_DataStart);
    const uint64_t length = block.m_Length > 0 ? uint64_t(block.m_Length) : 0;
    // An empty block is a valid list of zero rows. The view then keeps its null pointers, which is
    // harmless because there is no row to look up.
    if (rows < 0 || length < 4)
        return rows == 0 && length == 0;
    int32_t storedRows;
    memcpy(&storedRows, data, 4);
    if (storedRows != rows || 4 + (uint64_t(rows) + 1) * 4 > length)
        return false;
    const int32_t* offsets = reinterpret_cast<const int32_t*>(data + 4);
    const uint64_t entriesStart = 4 + (uint64_t(rows) + 1) * 4;
    if (offsets[0] != 0)
        return false;
    for (int32_t r = 0; r < rows; ++r)
        if (offsets[r + 1] < offsets[r])
            return false;
    // The offsets start at 0 and do not descend, so the last one is not negative and can be cast
    // to unsigned.
    const uint64_t count = uint64_t(offsets[rows]);
    if (entriesStart + count * entrySize != length)
        return false;
    // The scan over the entries is the costly part; RunUpdatePass turns it off for lists that
    // AllocateSystemSolutionSpace has already checked.
    for (uint64_t i = 0; i < count && checkPoints; ++i)
    {
        int32_t point;
        memcpy(&point, data + entriesStart + i * entrySize, 4);
        if (point < 0 || point >= points)
            return false;
    }
    out.rows = rows;
    out.offsets = offsets;
    out.entries = data + entriesStart;
    out.entrySize = entrySize;
    return true;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Takes the squared distance divided by the squared range, so no square root is needed. At half
// the range the input is 0.25 and the result 1 / 7.25, about 0.14.
float EngineAttenuation(float distanceSquaredOverRange)
{
    const float d2 = distanceSquaredOverRange;
    if (d2 >= 1.0f)
        return 0.0f;
    // Beyond 80 percent of the range (0.64 squared) the curve is also faded linearly to zero. The
    // divisor 0.36 is 1 - 0.64, so the fade starts at a factor of 1 and leaves no jump.
    float a = 1.0f / (1.0f + 25.0f * d2);
    if (d2 > 0.64f)
        a *= (1.0f - d2) / 0.36f;
    return a;
}

// Adds up what the lights bring to one point from angle, distance and cone alone. Nothing between
// light and point is tested, so this light is unshadowed.
void DirectLighting(const UpdateManagerWorker& worker, const InputPoint& p, float out[3])
{
    out[0] = out[1] = out[2] = 0;
    for (const UpdateManagerWorker::Light& light : worker.m_Lights)
    {
        float amount = 0;
        if (light.kind == kLightDirectional)
        {
            const float* d = light.direction;
            const float toLight[3] = { -d[0], -d[1], -d[2] };
            amount = std::max(0.0f, Dot(p.normal, toLight));
        }
        else
        {
            const UpdateManagerWorker::Light& s = light;
            float l[3] = { s.position[0] - p.position[0], s.position[1] - p.position[1], s.position[2] - p.position[2] };
            const float d2 = Dot(l, l);
            // A point exactly at the light has no direction and a zero range has no falloff; both
            // would divide by zero further down.
            if (d2 <= 0 || s.range <= 0)
                continue;
            const float d = std::sqrt(d2);
            for (float& v : l)
                v /= d;
            amount = std::max(0.0f, Dot(p.normal, l)) * EngineAttenuation(d2 / (s.range * s.range));
            if (light.kind == kLightSpot)
            {
                const float back[3] = { -l[0], -l[1], -l[2] };
                // Cosines grow towards the axis of the cone, so a value below cosOuter is outside
                // it. Between the two limits the light fades linearly: with 0.5 outer and 0.9
                // inner, a cosine of 0.7 gives half. Without a gap between the limits the edge is
                // hard, which also avoids dividing by zero.
                const float c = Dot(back, s.direction);
                if (c < s.cosOuter)
                    amount = 0;
                else if (s.cosInner > s.cosOuter && c < s.cosInner)
                    amount *= (c - s.cosOuter) / (s.cosInner - s.cosOuter);
            }
        }
        for (int c = 0; c < 3; ++c)
            out[c] += light.colour[c] * light.intensity * amount;
    }
}

// The work of one update pass, cut into chunks that the phases' task steps
// take in turn.
struct PassSystem
{
    CpuSystem* system;
    const InputPoint* points;
    WeightListView texelWeights;
    WeightListView formFactors;
    // Stays zero, and thus black, when no environment matches the one the system names.
    float environment[3];
};
struct PassProbeSet
{
    BaseProbeSet* probeSet;
    WeightListView weights;
    const float* inputLighting;
};
struct PassItem
{
    // A half-open range of one system or probe set. It counts points in phases 0 and 1, texels in
    // phase 2 and probes in phase 3.
    int32_t index;  // system or probe set
    int32_t begin;
    int32_t end;
};
struct PassContext
{
    const UpdateManagerWorker* worker = nullptr;
    std::vector<PassSystem> systems;
    std::vector<PassProbeSet> probeSets;
    // 0 lights the points, 1 gathers light between points, 2 resolves texels and 3 resolves
    // probes. Each phase reads what an earlier one wrote, so a phase must be finished before this
    // changes.
    int phase = 0;
    std::vector<PassItem> items;
    std::atomic<size_t> next { 0 };
};

// Most work done per claimed item: 600 points become the ranges 0 to 256, 256 to 512 and 512 to
// 600.
constexpr int32_t kChunk = 256;

void RunItem(PassContext& pass, const PassItem& item)
{
    // The outputs carry the indirect light scaled by the output scale.
    const float outputScale = pass.worker->m_WorkerProperties.m_IndirectOutputScale;
    // A probe has 27 floats: nine coefficients for red, then nine for green and nine for blue.
    // Probes take the lit points directly from the source system's input lighting, not from the
    // gathered values.
    if (pass.phase == 3)
    {
        const PassProbeSet& ps = pass.probeSets[size_t(item.index)];
        for (int32_t p = item.begin; p < item.end; ++p)
        {
            float* out = ps.probeSet->m_Output + size_t(p) * 27;
            float sum[27] = {};
            for (int32_t e = ps.weights.offsets[p]; e < ps.weights.offsets[p + 1]; ++e)
            {
                const ProbeWeightEntry& entry = ps.weights.Entry<ProbeWeightEntry>(e);
                const float* b = ps.inputLighting + size_t(entry.point) * 3;
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 9; ++k)
                        sum[c * 9 + k] += entry.sh[k] * b[c];
            }
            for (float& v : sum)
                v *= outputScale;
            memcpy(out, sum, sizeof(sum));
        }
        return;
    }
    const PassSystem& s = pass.systems[size_t(item.index)];
    CpuSystem& system = *s.system;
    float* b = system.m_InputLightingBuffer;
    // Phase 0 reads `gathered` and writes `b`, and phase 1 does the reverse. Within a phase an
    // item writes only its own range, so the items of one phase can run on several threads without
    // a lock.
    float* gathered = system.m_Gathered.data();
    if (pass.phase == 0)
    {
        const AlbedoBuffer* albedo = system.m_AlbedoData.albedo;
        const EmissiveBuffer* emissive = system.m_AlbedoData.emissive;
        // A buffer made for a different number of points is treated as missing: without albedo the
        // points reflect nothing, and without emission they do not glow.
        if (albedo && albedo->pointCount != system.m_PointCount)
            albedo = nullptr;
        if (emissive && emissive->pointCount != system.m_PointCount)
            emissive = nullptr;
        // `gathered` still holds the result of the previous pass here, so every pass carries the
        // light one bounce further. It starts at zero, which makes the first pass direct light,
        // environment and emission alone.
        const float bounceScale = pass.worker->m_WorkerProperties.m_BounceScale;
        for (int32_t i = item.begin; i < item.end; ++i)
        {
            float direct[3];
            DirectLighting(*pass.worker, s.points[i], direct);
            float sumF = 0;
            for (int32_t e = s.formFactors.offsets[i]; e < s.formFactors.offsets[i + 1]; ++e)
                sumF += s.formFactors.Entry<WeightEntry>(e).weight;
            // The form factors say how much of a point's view other points cover; the rest sees
            // the environment. A sum of 0.7 leaves 0.3, and a sum above 1 leaves none and not a
            // negative share.
            const float open = std::max(0.0f, 1.0f - sumF);
            for (int c = 0; c < 3; ++c)
            {
                // What the points gathered bounces again scaled by the bounce scale.
                const float incident = direct[c] + s.environment[c] * open + bounceScale * gathered[size_t(i) * 3 + c];
                const float r = albedo ? albedo->values[size_t(i) * 3 + c] : 0.0f;
                const float e = emissive ? emissive->values[size_t(i) * 3 + c] : 0.0f;
                b[size_t(i) * 3 + c] = e + r * incident;
            }
        }
    }
    else if (pass.phase == 1)
    {
        for (int32_t i = item.begin; i < item.end; ++i)
        {
            float sum[3] = {};
            for (int32_t e = s.formFactors.offsets[i]; e < s.formFactors.offsets[i + 1]; ++e)
            {
                const WeightEntry& entry = s.formFactors.Entry<WeightEntry>(e);
                for (int c = 0; c < 3; ++c)
                    sum[c] += entry.weight * b[size_t(entry.point) * 3 + c];
            }
            memcpy(gathered + size_t(i) * 3, sum, sizeof(sum));
        }
    }
    else
    {
        SystemSolutionSpace& space = *system.m_SolutionSpace;
        // The direction is only gathered for a system that outputs it.
        if (!space.m_Textures[1])
        {
            for (int32_t t = item.begin; t < item.end; ++t)
            {
                float sum[3] = {};
                for (int32_t e = s.texelWeights.offsets[t]; e < s.texelWeights.offsets[t + 1]; ++e)
                {
                    const WeightEntry& entry = s.texelWeights.Entry<WeightEntry>(e);
                    const float* g = gathered + size_t(entry.point) * 3;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += entry.weight * g[c];
                }
                for (float& v : sum)
                    v *= outputScale;
                memcpy(&space.m_Irradiance[size_t(t) * 3], sum, sizeof(sum));
            }
            return;
        }
        for (int32_t t = item.begin; t < item.end; ++t)
        {
            float sum[3] = {}, dir[3] = {};
            for (int32_t e = s.texelWeights.offsets[t]; e < s.texelWeights.offsets[t + 1]; ++e)
            {
                const WeightEntry& entry = s.texelWeights.Entry<WeightEntry>(e);
                const float* g = gathered + size_t(entry.point) * 3;
                // The texel's direction is the average of the point normals weighted by the light
                // each point gathered. It is left at any length and without the output scale,
                // since UpdateOutput normalises it.
                const float lum = entry.weight * (g[0] + g[1] + g[2]);
                for (int c = 0; c < 3; ++c)
                {
                    sum[c] += entry.weight * g[c];
                    dir[c] += lum * s.points[entry.point].normal[c];
                }
            }
            for (float& v : sum)
                v *= outputScale;
            memcpy(&space.m_Irradiance[size_t(t) * 3], sum, sizeof(sum));
            memcpy(&space.m_Direction[size_t(t) * 3], dir, sizeof(dir));
        }
    }
}

void AddItems(PassContext& pass, int32_t index, int32_t count)
{
    for (int32_t begin = 0; begin < count; begin += kChunk)
        pass.items.push_back({ index, begin, std::min(count, begin + kChunk) });
}

}  // namespace

// Claims one item and runs it; called from several threads at once with the same pass. False means
// that no unclaimed item is left, not that the items taken by other threads are finished.
bool ExecuteTaskStep(void* taskContext, int32_t)
{
    PassContext& pass = *static_cast<PassContext*>(taskContext);
    // The atomic increment gives each caller a different index. The counter may run past the end
    // of the list, which the test below turns into false.
    const size_t index = pass.next.fetch_add(1, std::memory_order_relaxed);
    if (index >= pass.items.size())
        return false;
    RunItem(pass, pass.items[index]);
    return index + 1 < pass.items.size();
}

// Packs the solved texels into the output textures and returns whether at least one of them could
// be written. A slot without a texture or updater is left out.
bool SystemSolutionSpace::UpdateOutput()
{
    const int32_t width = m_Core->GetOutputWidth(), height = m_Core->GetOutputHeight();
    bool wrote = false;
    for (int slot = 0; slot < 2; ++slot)
    {
        IGpuTextureUpdater* updater = m_Textures[slot] ? m_Textures[slot]->GetTextureUpdater() : nullptr;
        if (!updater)
            continue;
        updater->OnWriteStarted();
        uint8_t* pixels = static_cast<uint8_t*>(updater->GetPixelData(0));
        // The pitch is in bytes and can be larger than the row of texels, so rows are stepped in
        // bytes and not as width * 4.
        const int32_t pitch = updater->GetRowPitch();
        const bool shared = slot == 0 && updater->IsFormat(kTextureFormatRGB9E5);
        for (int32_t y = 0; y < height && pixels; ++y)
        {
            uint32_t* row = reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * pitch);
            for (int32_t x = 0; x < width; ++x)
            {
                const size_t t = (size_t(y) * size_t(width) + size_t(x)) * 3;
                uint32_t value;
                if (slot == 0)
                {
                    value = shared ? EncodeRGB9E5(&m_Irradiance[t]) : EncodeRGBM(&m_Irradiance[t]);
                }
                else
                {
                    float n[3] = { m_Direction[t], m_Direction[t + 1], m_Direction[t + 2] };
                    const float len = std::sqrt(Dot(n, n));
                    // Each component is mapped from -1..1 to a byte: -1 gives 0, 0 gives 128 and 1
                    // gives 255. A texel without any light has no direction and gets 128 in all
                    // three. Alpha is full.
                    value = 0xFF000000u;
                    for (int c = 0; c < 3; ++c)
                        value |= uint32_t(std::lround((len > 0 ? n[c] / len : 0.0f) * 127.5f + 127.5f)) << (8 * c);
                }
                memcpy(&row[x], &value, 4);
            }
        }
        // Called even when there was no pixel memory, so that it pairs with OnWriteStarted in
        // every case.
        updater->OnWriteFinished();
        m_Valid[slot] = pixels != nullptr;
        wrote = wrote || pixels != nullptr;
    }
    return wrote;
}

namespace
{
// Sits directly in front of the lighting floats in the same allocation. Its size must stay 16 so
// that the floats behind it keep the 16-byte alignment of the block, which the assert below
// enforces.
struct ValidityHeader
{
    std::atomic<uint32_t> valid { 0 };
    uint32_t padding[3] = {};
};
static_assert(sizeof(ValidityHeader) == 16);
// Works just for pointers that AllocateSystem set up. The copies made by CopyInputLightingBuffer
// have no header in front of them and must not be passed here or to IsInputLightingBufferValid.
ValidityHeader* HeaderOf(float* buffer) { return reinterpret_cast<ValidityHeader*>(reinterpret_cast<uint8_t*>(buffer) - 16); }
}

bool IsInputLightingBufferValid(const float* buffer)
{
    // The acquire pairs with the release store in RunUpdatePass: whoever sees the flag set also
    // sees the lighting written before it.
    return buffer && HeaderOf(const_cast<float*>(buffer))->valid.load(std::memory_order_acquire) != 0;
}

// A system owns its solution space and its lighting buffer; the input workspace and the visibility
// data are left alone.
BaseSystem::~BaseSystem()
{
    delete m_SolutionSpace;
    if (m_InputLightingBuffer)
    {
        // The allocation begins at the header and not at the floats, so the header's address is
        // the one to free.
        ValidityHeader* header = HeaderOf(m_InputLightingBuffer);
        header->~ValidityHeader();
        Geo::GeoFree(header, "InputLightingBuffer");
    }
}

void BaseSystem::Release()
{
    this->~BaseSystem();
    Geo::GeoFree(this, "BaseSystem this");
}

// The space is told that an update is complete only when a texture was really written.
bool BaseSystem::UpdateOutput()
{
    if (!m_SolutionSpace || !m_SolutionSpace->UpdateOutput())
        return false;
    m_SolutionSpace->OnUpdateComplete();
    return true;
}

void BaseSystem::SetSolutionSpace(SystemSolutionSpace* space)
{
    // Takes ownership of the new space. Setting the current one again must not delete it, and null
    // simply drops the old one.
    if (m_SolutionSpace != space)
        delete m_SolutionSpace;
    m_SolutionSpace = space;
}

BaseSystem* UpdateManagerWorker::FindSystem(Geo::GeoGuid guid) const
{
    // Binary search, which depends on the table being sorted by identifier; InsertSorted keeps it
    // that way.
    auto it = std::lower_bound(m_Systems.begin(), m_Systems.end(), guid, [](const auto& e, const Geo::GeoGuid& g) { return e.first < g; });
    return it != m_Systems.end() && it->first == guid ? it->second : nullptr;
}

BaseProbeSet* UpdateManagerWorker::FindProbeSet(Geo::GeoGuid guid) const
{
    auto it = std::lower_bound(m_ProbeSets.begin(), m_ProbeSets.end(), guid, [](const auto& e, const Geo::GeoGuid& g) { return e.first < g; });
    return it != m_ProbeSets.end() && it->first == guid ? it->second : nullptr;
}

// Copies the light into the worker's own flat form, so the record is not needed afterwards. The
// kind decides which struct the untyped pointer is cast to, so the two must match. A spot light is
// read as a point light first and then for its cone.
void UpdateManagerWorker::UpdateLight(const LightUpdateRecord& record)
{
    Light light {};
    light.guid = record.guid;
    light.kind = record.kind;
    const LightBase& base = *static_cast<const LightBase*>(record.light);
    memcpy(light.colour, base.colour, sizeof(light.colour));
    light.intensity = base.intensity;
    if (record.kind == kLightDirectional)
    {
        memcpy(light.direction, static_cast<const DirectionalLight*>(record.light)->direction, sizeof(light.direction));
    }
    else
    {
        const PointLight& point = *static_cast<const PointLight*>(record.light);
        memcpy(light.position, point.position, sizeof(light.position));
        light.range = point.range;
        if (record.kind == kLightSpot)
        {
            const Spotlight& spot = *static_cast<const Spotlight*>(record.light);
            memcpy(light.direction, spot.direction, sizeof(light.direction));
            light.cosOuter = spot.cosOuter;
            light.cosInner = spot.cosInner;
        }
    }
    for (Light& l : m_Lights)
        if (l.guid == record.guid)
        {
            // A known identifier is overwritten in place, so sending a light again changes it and
            // does not count it twice.
            l = light;
            return;
        }
    m_Lights.push_back(light);
}

void UpdateManagerWorker::RemoveLight(Geo::GeoGuid guid)
{
    m_Lights.erase(std::remove_if(m_Lights.begin(), m_Lights.end(), [&](const Light& l) { return l.guid == guid; }), m_Lights.end());
}

// Hands out a copy that the caller owns and frees with GeoFree. The result is null when the system
// is unknown, has no buffer or memory runs out.
void UpdateManagerWorker::CopyInputLightingBuffer(CopyInputLightingBufferInfo* info)
{
    *info->m_Result = nullptr;
    BaseSystem* system = FindSystem(info->m_SystemId);
    if (!system || !system->m_InputLightingBuffer)
        return;
    const size_t bytes = size_t(system->m_PointCount) * 12;
    void* copy = Geo::GeoAlloc(bytes + 16, 16, "InputLightingBuffer copy");
    if (!copy)
        return;
    memcpy(copy, system->m_InputLightingBuffer, bytes);
    *info->m_Result = copy;
}

namespace
{
// Wraps a callable as a queue entry. It runs later and on the command thread, so its captures must
// be values or objects that live until then, not references to the caller's locals.
class FunctionCommand : public Command
{
public:
    explicit FunctionCommand(std::function<void(UpdateManagerWorker*)> f) : m_Function(std::move(f)) {}
    void Execute(UpdateManagerWorker* worker) override { m_Function(worker); }

private:
    std::function<void(UpdateManagerWorker*)> m_Function;
};

// Does not look for an existing entry. The Add methods rule out duplicates with InsertGuid before
// they queue the command that gets here.
template<class Table, class T>
void InsertSorted(Table& table, Geo::GeoGuid guid, T* object)
{
    auto it = std::lower_bound(table.begin(), table.end(), guid, [](const auto& e, const Geo::GeoGuid& g) { return e.first < g; });
    table.insert(it, { guid, object });
}

// Takes the entry out and returns the object, which the caller then has to release; null when the
// identifier is not in the table.
template<class Table>
auto EraseSorted(Table& table, Geo::GeoGuid guid) -> decltype(table.begin()->second)
{
    auto it = std::lower_bound(table.begin(), table.end(), guid, [](const auto& e, const Geo::GeoGuid& g) { return e.first < g; });
    if (it == table.end() || it->first != guid)
        return nullptr;
    auto object = it->second;
    table.erase(it);
    return object;
}

// Keeps a sorted set of identifiers on the calling side. It changes at once, while the worker's
// table follows when the command runs, so the Holds methods can answer without waiting. No lock
// protects it.
bool InsertGuid(std::vector<Geo::GeoGuid>& set, Geo::GeoGuid guid)
{
    auto it = std::lower_bound(set.begin(), set.end(), guid);
    if (it != set.end() && *it == guid)
        return false;
    set.insert(it, guid);
    return true;
}

bool EraseGuid(std::vector<Geo::GeoGuid>& set, Geo::GeoGuid guid)
{
    auto it = std::lower_bound(set.begin(), set.end(), guid);
    if (it == set.end() || *it != guid)
        return false;
    set.erase(it);
    return true;
}
}  // namespace

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties) : m_Properties(properties) {}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The thread must end first, since the loops below take apart the tables it works on. The
    // objects still in them belong to the manager by now.
    StopWorkerThread();
    for (auto& entry : m_Worker.m_Systems)
        entry.second->Release();
    for (auto& entry : m_Worker.m_ProbeSets)
        delete entry.second;
    m_Worker.m_Systems.clear();
    m_Worker.m_ProbeSets.clear();
    if (m_Properties.m_ThreadGroup)
        m_Properties.m_ThreadGroup->Release();
}

void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::GeoFree(this, "MultithreadCpuUpdateManager this");
}

void MultithreadCpuUpdateManager::Push(std::unique_ptr<Command> command)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue.push_back(std::move(command));
    }
    // The lock is already released here, so the woken thread does not run straight into a held
    // mutex.
    m_QueueEvent.notify_one();
}

// Starts the command thread on first use and queues one pass. Commands queued earlier run before
// it, so the pass sees their changes.
void MultithreadCpuUpdateManager::UpdateRequest()
{
    if (!IsCommandThreadRunning())
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            // A previous stop leaves the flag set; a new thread would otherwise quit as soon as
            // its queue ran empty.
            m_QuitRequested = false;
        }
        m_Running.store(true, std::memory_order_release);
        m_Thread = std::thread([this] { CommandThreadMain(); });
    }
    // Counted before the command is queued: the other way round, IsUpdateComplete could report
    // true while the pass was still to come.
    m_RequestedPasses.fetch_add(1, std::memory_order_acq_rel);
    Push(std::make_unique<FunctionCommand>([this](UpdateManagerWorker*) {
        RunUpdatePass();
        m_CompletedPasses.fetch_add(1, std::memory_order_acq_rel);
    }));
}

bool MultithreadCpuUpdateManager::IsUpdateComplete() const
{
    return m_CompletedPasses.load(std::memory_order_acquire) >= m_RequestedPasses.load(std::memory_order_acquire);
}

// Queues a marker and sleeps until the command thread reaches it; everything queued before has
// then been executed. Without a running thread it returns at once. It must not be called from a
// command, which would wait for itself.
void MultithreadCpuUpdateManager::FlushAndWait()
{
    if (!IsCommandThreadRunning())
        return;
    struct Event
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared ownership keeps the mutex and the condition alive until the command has let go of
    // them, even if the waiting caller has already returned.
    auto event = std::make_shared<Event>();
    Push(std::make_unique<FunctionCommand>([event](UpdateManagerWorker*) {
        std::lock_guard<std::mutex> lock(event->mutex);
        event->done = true;
        event->cv.notify_all();
    }));
    std::unique_lock<std::mutex> lock(event->mutex);
    event->cv.wait(lock, [&] { return event->done; });
}

void MultithreadCpuUpdateManager::StopWorkerThread()
{
    if (!IsCommandThreadRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // Set under the queue mutex so that the change cannot fall between the thread's check of
        // the flag and its going to sleep, where the notification would be lost.
        m_QuitRequested = true;
    }
    m_QueueEvent.notify_one();
    m_Thread.join();
    m_Running.store(false, std::memory_order_release);
    // Passes asked for but dropped at the stop count as done.
    m_CompletedPasses.store(m_RequestedPasses.load(std::memory_order_acquire), std::memory_order_release);
}

// The thread's main loop: takes commands one by one in queue order and launches and shuts down the
// worker group around that work.
void MultithreadCpuUpdateManager::CommandThreadMain()
{
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    if (group)
        group->LaunchWorkers();
    for (;;)
    {
        std::unique_ptr<Command> command;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            m_QueueEvent.wait(lock, [&] { return !m_Queue.empty() || m_QuitRequested; });
            // Quitting is considered only with an empty queue, so commands pushed before the stop
            // are still carried out.
            if (m_Queue.empty())
                break;
            command = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        // Runs without the queue lock, so other threads can push commands while a long pass is
        // under way.
        command->Execute(&m_Worker);
    }
    if (group)
        group->ShutdownWorkers();
}

// Cuts the phase into items and returns once the list is used up. The list and the counter are
// rebuilt before the workers start, because the steps read both without a lock.
void MultithreadCpuUpdateManager::RunPhase(void* context, int phase, const char* label)
{
    PassContext& pass = *static_cast<PassContext*>(context);
    pass.phase = phase;
    pass.items.clear();
    pass.next.store(0, std::memory_order_relaxed);
    if (phase == 3)
    {
        for (size_t i = 0; i < pass.probeSets.size(); ++i)
            AddItems(pass, int32_t(i), pass.probeSets[i].probeSet->m_ProbeCount);
    }
    else
    {
        for (size_t i = 0; i < pass.systems.size(); ++i)
            AddItems(pass, int32_t(i), phase == 2 ? pass.systems[i].texelWeights.rows : pass.systems[i].system->m_PointCount);
    }
    if (pass.items.empty())
        return;
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    const int32_t threads = group ? group->GetNumThreads() : 0;
    // Without a thread group the phase runs completely on the command thread.
    if (threads < 1)
    {
        while (ExecuteTaskStep(&pass, 0))
        {
        }
        return;
    }
    std::vector<TaskProcessor> processors;
    processors.resize(size_t(threads));
    // All processors share one pass and draw from its counter, so a fast thread simply takes more
    // items; no work is assigned in advance.
    for (int32_t i = 0; i < threads; ++i)
        processors[size_t(i)] = { &pass, m_Properties.m_Limiter, i, &ExecuteTaskStep };
    group->RunTaskProcessors(processors.data(), label);
    // A limiter may have stopped the workers early: the rest runs here so a
    // pass always completes.
    while (ExecuteTaskStep(&pass, 0))
    {
    }
}

// Runs one full pass on the command thread. Systems and probe sets with an update counter of 0 are
// left out, positive counters go down by one per completed pass, and negative ones stay as they
// are and so take part every time.
void MultithreadCpuUpdateManager::RunUpdatePass()
{
    PassContext pass;
    pass.worker = &m_Worker;
    for (auto& entry : m_Worker.m_Systems)
    {
        auto* system = static_cast<CpuSystem*>(entry.second);
        SystemSolutionSpace* space = system->m_SolutionSpace;
        if (!space || system->m_UpdateCounter == 0)
            continue;
        PassSystem s {};
        s.system = system;
        s.points = static_cast<const InputPoint*>(system->m_InputWorkspace->m_Blocks[0].m_DataStart);
        const RadSystemCore& core = *space->m_Core;
        // The point indices were checked when the solution space was made.
        if (!ParseWeightList(core.m_Blocks[0], core.GetOutputWidth() * core.GetOutputHeight(), system->m_PointCount, sizeof(WeightEntry), s.texelWeights, false)
            || !ParseWeightList(core.m_Blocks[2], system->m_PointCount, system->m_PointCount, sizeof(WeightEntry), s.formFactors, false))
            continue;
        for (const auto& env : m_Worker.m_Environments)
            if (env.guid == system->m_Environment)
                memcpy(s.environment, env.average, sizeof(s.environment));
        pass.systems.push_back(s);
    }
    RunPhase(&pass, 0, "Enlighten Input Lighting");
    RunPhase(&pass, 1, "Enlighten Solvers");
    RunPhase(&pass, 2, "Enlighten Solvers");
    for (PassSystem& s : pass.systems)
    {
        // Marked valid after the phases have filled the buffer; the release order makes the
        // lighting visible to a thread that sees the flag.
        HeaderOf(s.system->m_InputLightingBuffer)->valid.store(1, std::memory_order_release);
        s.system->UpdateOutput();
        if (s.system->m_UpdateCounter > 0)
            --s.system->m_UpdateCounter;
    }
    for (auto& entry : m_Worker.m_ProbeSets)
    {
        BaseProbeSet* ps = entry.second;
        if (ps->m_UpdateCounter == 0)
            continue;
        // A probe set is solved only if its source system took part in this pass. Otherwise it is
        // skipped with its counter unchanged, so the update is still due in a later pass.
        BaseSystem* source = nullptr;
        for (const PassSystem& s : pass.systems)
            if (s.system->m_Guid == ps->m_Core->GetSourceSystem())
                source = s.system;
        PassProbeSet p {};
        p.probeSet = ps;
        // The point indices are checked here against the source system's real count, since
        // AllocateProbeSet could compare them only with the count stored in the core.
        if (!source || !ParseWeightList(ps->m_Core->m_Blocks[0], ps->m_ProbeCount, source->m_PointCount, sizeof(ProbeWeightEntry), p.weights))
            continue;
        p.inputLighting = source->m_InputLightingBuffer;
        pass.probeSets.push_back(p);
    }
    RunPhase(&pass, 3, "Enlighten Dynamic Object Interpolation");
    for (PassProbeSet& p : pass.probeSets)
    {
        // Raised after the new values are in place, so a reader can tell by the number that the
        // output has changed.
        ++p.probeSet->m_OutputVersion;
        if (p.probeSet->m_UpdateCounter > 0)
            --p.probeSet->m_UpdateCounter;
    }
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem()
{
    void* memory = Geo::GeoAlloc(sizeof(CpuSystem), 8, "CpuSystem");
    return memory ? new (memory) CpuSystem(m_Properties.m_InputLightingPrecisionHint) : nullptr;
}

// Creates a system on a loaded workspace. The workspace and the visibility data are borrowed and
// must outlive it. The caller owns the system until AddSystem accepts it.
BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t)
{
    if (!workspace || workspace->m_Blocks[0].m_Length < 0 || workspace->m_Blocks[0].m_Length % int32_t(sizeof(InputPoint)) != 0)
        return nullptr;
    CpuSystem* system = CreateSystem();
    if (!system)
        return nullptr;
    system->m_Guid = workspace->m_SystemId;
    system->m_InputWorkspace = workspace;
    system->m_Visibility = visibility;
    system->m_PointCount = GetNumberOfPointsInInputWorkspace(workspace);
    // One block holds the 16-byte validity header and three floats per point: 100 points take 16 +
    // 1200 bytes.
    void* memory = Geo::GeoAlloc(16 + size_t(system->m_PointCount) * 12, 16, "InputLightingBuffer");
    if (!memory)
    {
        system->Release();
        return nullptr;
    }
    new (memory) ValidityHeader();
    system->m_InputLightingBuffer = reinterpret_cast<float*>(static_cast<uint8_t*>(memory) + 16);
    memset(system->m_InputLightingBuffer, 0, size_t(system->m_PointCount) * 12);
    // Starts from zero because the first pass reads these values as bounced light before anything
    // has been gathered.
    system->m_Gathered.assign(size_t(system->m_PointCount) * 3, 0.0f);
    return system;
}

// On success the manager owns the system and releases it on removal or in its destructor. When it
// returns false, for null or an identifier already added, the caller still owns it.
bool MultithreadCpuUpdateManager::AddSystem(BaseSystem* system)
{
    if (!system || !InsertGuid(m_AddedSystems, system->m_Guid))
        return false;
    EnqueueCommand(FunctionCommand([system](UpdateManagerWorker* w) { InsertSorted(w->m_Systems, system->m_Guid, system); }));
    return true;
}

// Checks the core's weight lists in full, point indices included, which is what lets RunUpdatePass
// skip that scan. The core is borrowed; either texture may be null, and without a direction
// texture the direction is not solved.
SystemSolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance, IGpuTexture* direction, int32_t format)
{
    if (!core || core->GetOutputWidth() < 0 || core->GetOutputHeight() < 0)
        return nullptr;
    const int64_t texels = int64_t(core->GetOutputWidth()) * core->GetOutputHeight();
    WeightListView view;
    // The limit of 2^26 texels, such as 8192 x 8192, also keeps the 32-bit width * height product
    // in RunUpdatePass from overflowing. The view is filled just for the check and not kept.
    if (texels > (1 << 26) || !ParseWeightList(core->m_Blocks[0], int32_t(texels), core->GetPointCount(), sizeof(WeightEntry), view)
        || !ParseWeightList(core->m_Blocks[2], core->GetPointCount(), core->GetPointCount(), sizeof(WeightEntry), view))
        return nullptr;
    auto* space = new (std::nothrow) SystemSolutionSpace();
    if (!space)
        return nullptr;
    space->m_Core = core;
    space->m_Textures[0] = irradiance;
    space->m_Textures[1] = direction;
    space->m_IrradianceFormat = format;
    space->m_Irradiance.assign(size_t(texels) * 3, 0.0f);
    space->m_Direction.assign(size_t(texels) * 3, 0.0f);
    return space;
}

// Takes ownership of the space whatever happens: it is attached, or deleted when the point counts
// differ or the system is gone by the time the command runs. The system itself must not be null.
void MultithreadCpuUpdateManager::SetSystemSolutionSpace(BaseSystem* system, SystemSolutionSpace* space)
{
    const Geo::GeoGuid guid = system->m_Guid;
    // The core's point count must be the workspace's, or the weights would
    // index past the points.
    if (space && space->m_Core->GetPointCount() != system->m_PointCount)
    {
        delete space;
        return;
    }
    // Captures the identifier and not the system's pointer, because an earlier command in the
    // queue may have released the system.
    EnqueueCommand(FunctionCommand([guid, space](UpdateManagerWorker* w) {
        if (BaseSystem* s = w->FindSystem(guid))
            s->SetSolutionSpace(space);
        else
            delete space;
    }));
}

void MultithreadCpuUpdateManager::ReleaseSystemSolutionSpaces(BaseSystem* system)
{
    if (!system)
        return;
    const Geo::GeoGuid guid = system->m_Guid;
    EnqueueCommand(FunctionCommand([guid](UpdateManagerWorker* w) {
        if (BaseSystem* s = w->FindSystem(guid))
            s->SetSolutionSpace(nullptr);
    }));
}

// The identifier is free again at once, while the system is released when the command runs. A new
// system with the same identifier can be added right away, as its command comes later in the
// queue.
void MultithreadCpuUpdateManager::RemoveSystem(Geo::GeoGuid guid)
{
    if (!EraseGuid(m_AddedSystems, guid))
        return;
    EnqueueCommand(FunctionCommand([guid](UpdateManagerWorker* w) {
        if (BaseSystem* s = EraseSorted(w->m_Systems, guid))
            s->Release();
    }));
}

bool MultithreadCpuUpdateManager::HoldsSystem(Geo::GeoGuid guid) const
{
    return std::binary_search(m_AddedSystems.begin(), m_AddedSystems.end(), guid);
}

// Makes a probe set that writes into the caller's output memory. The core and the output are
// borrowed and must stay in place while the set is in use.
BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t, const void*, int32_t coefficients, float* output, size_t outputBytes)
{
    // A probe takes 27 floats or 108 bytes, so 10 probes need at least 1080 bytes. The solver
    // writes nine coefficients per colour, hence no other count is accepted.
    if (!core || coefficients != 9 || core->GetProbeCount() < 0 || core->GetPointCount() < 0 || size_t(core->GetProbeCount()) * 108 > outputBytes)
        return nullptr;
    WeightListView view;
    if (!ParseWeightList(core->m_Blocks[0], core->GetProbeCount(), core->GetPointCount(), sizeof(ProbeWeightEntry), view))
        return nullptr;
    if (core->GetProbeCount() > 0 && !output)
        return nullptr;
    auto* ps = new (std::nothrow) BaseProbeSet();
    if (!ps)
        return nullptr;
    ps->m_Guid = core->m_ProbeSetId;
    ps->m_Core = core;
    ps->m_Output = output;
    ps->m_ProbeCount = core->GetProbeCount();
    return ps;
}

bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (!probeSet || !InsertGuid(m_AddedProbeSets, probeSet->m_Guid))
        return false;
    EnqueueCommand(FunctionCommand([probeSet](UpdateManagerWorker* w) { InsertSorted(w->m_ProbeSets, probeSet->m_Guid, probeSet); }));
    return true;
}

// For a set that was not handed over through AddProbeSet. An added one belongs to the worker's
// table and goes through RemoveProbeSet.
void MultithreadCpuUpdateManager::ReleaseProbeSet(BaseProbeSet* probeSet)
{
    delete probeSet;
}

void MultithreadCpuUpdateManager::RemoveProbeSet(Geo::GeoGuid guid)
{
    if (!EraseGuid(m_AddedProbeSets, guid))
        return;
    EnqueueCommand(FunctionCommand([guid](UpdateManagerWorker* w) { delete EraseSorted(w->m_ProbeSets, guid); }));
}

bool MultithreadCpuUpdateManager::HoldsProbeSet(Geo::GeoGuid guid) const
{
    return std::binary_search(m_AddedProbeSets.begin(), m_AddedProbeSets.end(), guid);
}

// Reduces the environment to one average colour: a plain mean over six square faces of four-float
// texels, with the fourth float ignored. Resolution 2 averages 24 texels. This happens on the
// calling thread, so `values` is not needed after the return.
void MultithreadCpuUpdateManager::UpdateEnvironment(Geo::GeoGuid guid, int32_t resolution, const float* values)
{
    UpdateManagerWorker::Environment env { guid, { 0, 0, 0 } };
    // A missing pointer or a resolution outside 1 to 1024 counts as no texels and makes the
    // environment black.
    const int64_t texels = resolution > 0 && resolution <= 1024 && values ? int64_t(resolution) * resolution * 6 : 0;
    for (int64_t i = 0; i < texels; ++i)
        for (int c = 0; c < 3; ++c)
            env.average[c] += values[i * 4 + c];
    for (float& v : env.average)
        v = texels > 0 ? v / float(texels) : 0.0f;
    EnqueueCommand(FunctionCommand([env](UpdateManagerWorker* w) {
        for (auto& e : w->m_Environments)
            if (e.guid == env.guid)
            {
                e = env;
                return;
            }
        w->m_Environments.push_back(env);
    }));
}

void MultithreadCpuUpdateManager::RemoveEnvironment(Geo::GeoGuid guid)
{
    EnqueueCommand(FunctionCommand([guid](UpdateManagerWorker* w) {
        auto& envs = w->m_Environments;
        envs.erase(std::remove_if(envs.begin(), envs.end(), [&](const auto& e) { return e.guid == guid; }), envs.end());
    }));
}

void MultithreadCpuUpdateManager::RemoveLight(Geo::GeoGuid guid)
{
    EnqueueCommand(FunctionCommand([guid](UpdateManagerWorker* w) { w->RemoveLight(guid); }));
}

void MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    EnqueueCommand(FunctionCommand([properties](UpdateManagerWorker* w) { w->SetWorkerProperties(properties); }));
}

// Sets how many passes the present systems and probe sets still take part in: 3 means three more
// passes, 0 pauses them and a negative value keeps them updating. It goes through the queue, so it
// also reaches systems whose add command was queued before.
void MultithreadCpuUpdateManager::SetAllUpdateCounters(int32_t counter)
{
    EnqueueCommand(FunctionCommand([counter](UpdateManagerWorker* w) {
        for (auto& e : w->m_Systems)
            e.second->SetUpdateCounter(counter);
        for (auto& e : w->m_ProbeSets)
            e.second->m_UpdateCounter = counter;
    }));
}
}  // namespace Enlighten
