/*
 * Turns a content hash into per-kind data files, reads them into the records declared in the
 * header, and frees those records again. A read goes from a kind's wrapper through ReadGIFile,
 * which builds the path, opens the file with the root check of OpenGIDataFile and hands a
 * ZeruzGeoStream to the kind's reader. RadiosityData and ProbeSetData are plain structs of raw
 * pointers, so whoever holds the record must pass it to the matching release function once. The
 * render buffers of a system are built later, from its loaded parts. The allowed root is shared
 * state behind its own mutex.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/EngineGUID.h"

namespace
{
// Appended to the extension of the kinds read with tagged set, "iws", "rsc" and "rpc", giving for
// example "iws.neo". The other kinds use the bare extension.
const char kPlatformTag[] = "neo";

// The object is built in place in kMemGI memory, so it has to go back through DeleteGI; a plain
// delete would use the wrong allocator.
template<class T>
T* NewGI()
{
    void* memory = ZERUZ_MALLOC(kMemGI, sizeof(T));
    return new (memory) T();
}

// Takes the pointer by reference so that the caller's copy becomes null too. Only the object
// itself goes: raw arrays it points to, such as ChartIndexMap::data, must be freed before this
// call or their address is lost.
template<class T>
void DeleteGI(T*& object)
{
    if (!object)
        return;
    object->~T();
    ZERUZ_FREE(kMemGI, object);
    object = nullptr;
}

// Frees the blocks but not the array or the object around it, so it has to run while the owning
// object still exists.
void FreeBlocks(Enlighten::DataBlock* blocks, int count)
{
    for (int i = 0; i < count; ++i)
        Enlighten::FreeDataBlock(blocks[i]);
}

// Runs one kind's reader over the file and logs a failed read.
template<class Reader>
bool ReadGIFile(const core::string& folder, const Hash128& hash, const char* kind, bool tagged, Reader reader)
{
    core::string extension(kind);
    if (tagged)
        extension = extension + "." + kPlatformTag;
    // With kind "rsc" and tagged set, a hash starting with "ab" gives "ab/ab....rsc.neo".
    const core::string relative = GetGIDataRelativePath(hash, extension.c_str());
    FileAccessor accessor;
    if (!OpenGIDataFile(accessor, folder, relative))
        return false;
    ZeruzGeoStream stream(&accessor);
    // The reader owns whatever it has built until it returns true. On a failure it must clean up
    // after itself, as nothing here knows what was allocated.
    if (!reader(stream))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "Failed reading from: '%s'.\n", relative.c_str());
        return false;
    }
    return true;
}
}  // namespace

void ReportGIKitError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError);
}

uint64_t ZeruzGeoStream::GetSize()
{
    return m_File ? m_File->GetSize() : 0;
}

// Works in two ways: a range lying within one page is served from the page cache, any other range
// is read straight into the destination. The result is all or nothing, either count or 0, so
// callers may compare it with the count they asked for.
size_t ZeruzGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    // Widened before multiplying, so the product is formed in 64 bits even where size_t has 32.
    const uint64_t total = uint64_t(elementSize) * count;
    if (total == 0)
        return 0;
    const bool inCache = m_Position >= m_CacheStart && m_Position + total <= m_CacheStart + m_CacheLength;
    if (!inCache)
    {
        // Rounds down to the page start. Position 5000 gives page 4096, and a 100-byte read ends
        // at 5100, before 8192, so the page is loaded. At position 4000 a 200-byte read would
        // cross 4096, so it skips the cache and leaves its content in place.
        const uint64_t page = m_Position / kPageSize * kPageSize;
        if (m_Position + total <= page + kPageSize)
        {
            uint64_t got = 0;
            if (!m_File->ReadAt(page, kPageSize, m_Cache, got))
            {
                // The buffer may have been partly overwritten by the failed read, so its old
                // content must not match a later request.
                m_CacheLength = 0;
                m_Good = false;
                return 0;
            }
            m_CacheStart = page;
            m_CacheLength = got;
        }
    }
    // Tested again because the page may have come back shorter than kPageSize, as at the end of a
    // file. If the range is still not covered, the direct read below decides whether the bytes
    // exist.
    if (m_Position >= m_CacheStart && m_Position + total <= m_CacheStart + m_CacheLength)
    {
        memcpy(destination, m_Cache + (m_Position - m_CacheStart), size_t(total));
        m_Position += total;
        return count;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    // One call may deliver fewer bytes than asked, so the loop goes on from where it stopped until
    // all have arrived. The position moves along with it, which means that after a failure it
    // stands behind the last byte received and not at the start of the range.
    while (done < total)
    {
        const uint64_t chunk = std::min(total - done, kChunkSize);
        uint64_t got = 0;
        const bool ok = m_File->ReadAt(m_Position, chunk, out + done, got);
        if (got == 0)
        {
            // The file ends (or fails) before the range: a short read is a
            // failure, never bytes left as they were.
            (void)ok;
            m_Good = false;
            return 0;
        }
        m_Position += got;
        done += got;
    }
    m_End = true;
    return count;
}

// Counts a partial write as a failure. The cached length is cleared only on success, so after a
// failure the bytes stay in the cache.
bool ZeruzGeoStream::FlushCache()
{
    if (m_CacheLength > 0)
    {
        uint64_t written = 0;
        if (!m_File->WriteAt(m_CacheStart, m_CacheLength, m_Cache, written) || written != m_CacheLength)
            return false;
        m_CacheLength = 0;
    }
    return true;
}

size_t ZeruzGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t total = uint64_t(elementSize) * count;
    // The cached bytes must form one unbroken run of at most a page. A write that starts before
    // the run, leaves a gap after it or goes past the page size ends it: the run is flushed and a
    // new one begins at the current position, which need not be a multiple of the page size. With
    // 100 bytes cached from 0, a write of 4000 more would reach 4100, so the 100 are flushed and
    // the new run starts at 100.
    if (m_Position < m_CacheStart || m_Position + total > m_CacheStart + kPageSize || m_Position > m_CacheStart + m_CacheLength)
    {
        if (!FlushCache())
        {
            m_Good = false;
            return 0;
        }
        m_CacheStart = m_Position;
    }
    if (m_Position + total <= m_CacheStart + kPageSize && m_Position <= m_CacheStart + m_CacheLength)
    {
        memcpy(m_Cache + (m_Position - m_CacheStart), source, size_t(total));
        // Takes the maximum because a write may fall inside the bytes already cached, and then the
        // run must not shrink.
        m_CacheLength = std::max(m_CacheLength, m_Position + total - m_CacheStart);
        m_Position += total;
        return count;
    }
    // Only a write longer than a page gets here, since the cache has just been emptied and
    // restarted at this position. It goes to the file directly, and a partial write is continued
    // as long as each call makes some progress.
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < total)
    {
        const uint64_t chunk = std::min(total - done, kChunkSize);
        uint64_t written = 0;
        if (!m_File->WriteAt(m_Position, chunk, in + done, written) && written == 0)
        {
            m_Good = false;
            return 0;
        }
        if (written == 0)
        {
            m_Good = false;
            return 0;
        }
        m_Position += written;
        done += written;
    }
    return count;
}

core::string GetGIDataRelativePath(const Hash128& hash, const char* extension)
{
    const core::string text = Hash128ToString(hash.bytes);
    return core::string(text.c_str(), 2) + "/" + text + "." + extension;
}

namespace
{
// Guards s_Root, which is set and checked through separate calls that may come from different
// threads.
std::mutex s_RootMutex;
std::string s_Root;

// Compares normalised text, so "." and ".." are resolved before the prefix test. The character
// after the prefix must be "/": with the root "/app/Data", "/app/Data/ab/x" passes while
// "/app/Data2/x" does not, and neither does the root itself.
bool InsideRoot(const core::string& absolute)
{
    std::string root;
    {
        // The root is copied so that the lock is not held while the path is normalised and
        // compared.
        std::lock_guard<std::mutex> lock(s_RootMutex);
        root = s_Root;
    }
    if (root.empty())
        return true;
    core::string normal;
    if (!NormalizeGIPath(absolute, normal))
        return false;
    const std::string path(normal.c_str(), normal.size());
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}
}  // namespace

// Splits at "/" and keeps a stack of parts, where ".." removes the last one. "/a/b/../c" becomes
// "/a/c" and "a//b/./c/" becomes "a/b/c": empty and "." parts vanish, and so does a trailing
// slash. On failure out is left as it was.
bool NormalizeGIPath(const core::string& path, core::string& out)
{
    const std::string in(path.c_str(), path.size());
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= in.size())
    {
        size_t end = in.find('/', start);
        if (end == std::string::npos)
            end = in.size();
        const std::string part = in.substr(start, end - start);
        if (part == "..")
        {
            if (parts.empty())
                return false;
            parts.pop_back();
        }
        else if (!part.empty() && part != ".")
        {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // The leading slash produced an empty part that was dropped, so it is put back here to keep
    // absolute paths absolute.
    std::string result = !in.empty() && in[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        result += (i ? "/" : "") + parts[i];
    out = core::string(result.c_str(), result.size());
    return true;
}

void SetGIDataRoot(const core::string& root)
{
    core::string normal;
    std::lock_guard<std::mutex> lock(s_RootMutex);
    // Stored in normalised form because InsideRoot compares it, character by character, with a
    // normalised path.
    s_Root = root.size() && NormalizeGIPath(root, normal) ? std::string(normal.c_str(), normal.size()) : std::string();
}

bool OpenGIDataFile(FileAccessor& accessor, const core::string& folder, const core::string& relative)
{
    core::string absolute = JoinPath(folder, relative);
    FileSystem* fs = GetFileSystem();
    // A relative folder is made absolute before the root check, since the root is compared as a
    // prefix of the whole path.
    if (fs && !fs->IsAbsolutePath(folder.c_str()))
        absolute = fs->ToAbsolutePath(absolute.c_str());
    if (InsideRoot(absolute))
    {
        FileEntryData entry(absolute);
        if (accessor.Open(entry, kFileOpenRead))
            return true;
    }
    // A path outside the root and a file that will not open end in the same message, which shows
    // both the relative and the absolute path.
    DebugStringToFileFormat(__FILE__, __LINE__, kError, "Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n", relative.c_str(), absolute.c_str());
    return false;
}

// The layout is two 32-bit sizes followed by 4 bytes for each texel, so a map of 3 x 2 takes 8 +
// 24 bytes. On failure the map may already hold an array or sizes; the caller frees it.
bool ReadChartIndexMap(Geo::IGeoInputStream& stream, ChartIndexMap& map)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) < 1 || stream.Read(&height, 4, 1) < 1)
        return false;
    if (width < 0 || height < 0)
        return false;
    // Both factors are below 2^31, so neither this product nor its fourfold in the check below can
    // overflow 64 bits.
    const uint64_t texels = uint64_t(width) * uint64_t(height);
    map.width = width;
    map.height = height;
    // An empty map is valid: the sizes are kept and no array is allocated.
    if (texels < 1)
        return true;
    const uint64_t size = stream.GetSize(), position = stream.GetPosition();
    // The size claimed by the file is checked against the bytes left before anything is allocated,
    // so a damaged header cannot cause a huge allocation. Testing the position first keeps the
    // subtraction from wrapping.
    if (position > size || texels * 4 > size - position)
        return false;
    ZERUZ_FREE(kMemGI, map.data);
    map.data = static_cast<uint32_t*>(ZERUZ_MALLOC(kMemGI, size_t(texels) * 4));
    return stream.Read(map.data, 4, size_t(texels)) == texels;
}

// Reads a 32-bit count and then that many entries of four floats, 16 bytes each. As with the chart
// map, the count must fit into the rest of the stream before memory is reserved; 10 entries need
// 160 bytes. A count of zero succeeds with an empty list.
bool ReadProbeSetPositions(Geo::IGeoInputStream& stream, ProbeSetPositions& positions)
{
    int32_t count = 0;
    if (stream.Read(&count, 4, 1) < 1 || count < 0)
        return false;
    const uint64_t size = stream.GetSize(), position = stream.GetPosition();
    if (position > size || uint64_t(count) * 16 > size - position)
        return false;
    if (positions.positions.capacity() < size_t(count))
        positions.positions.reserve(size_t(count));
    positions.positions.resize(size_t(count));
    return count == 0 || stream.Read(positions.positions.data(), 16, size_t(count)) == size_t(count);
}

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& out, const core::string& folder, const Hash128& hash)
{
    // Cleared first, here as in the other wrappers, so that a file that cannot be opened leaves
    // null and not an old pointer. An object that out still owned would be lost, so release it
    // beforehand.
    out = nullptr;
    return ReadGIFile(folder, hash, "iws", true, [&](ZeruzGeoStream& s) { return (out = Enlighten::ReadInputWorkspace(s, Enlighten::kAllSections)) != nullptr; });
}

bool ReadVisibilityDataFile(void*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "vis", false, [&](ZeruzGeoStream& s) { return (out = Enlighten::ReadVisibilityData(s)) != nullptr; });
}

bool ReadSystemCoreFile(Enlighten::RadSystemCore*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "rsc", true, [&](ZeruzGeoStream& s) { return (out = Enlighten::ReadRadSystemCore(s, 4)) != nullptr; });
}

bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "rgb", false, [&](ZeruzGeoStream& s) {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (!texture)
            return false;
        if (!texture->Load(s))
        {
            texture->Release();
            return false;
        }
        // Handed over only after a complete load; a texture that failed to load is released above
        // and never reaches the caller.
        out = texture;
        return true;
    });
}

bool ReadChartIndexMapFile(ChartIndexMap*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "ecm", false, [&](ZeruzGeoStream& s) {
        ChartIndexMap* map = NewGI<ChartIndexMap>();
        if (!ReadChartIndexMap(s, *map))
        {
            // ChartIndexMap has no destructor that frees its array, and a failed read may already
            // have allocated it, so the array goes first.
            ZERUZ_FREE(kMemGI, map->data);
            DeleteGI(map);
            return false;
        }
        out = map;
        return true;
    });
}

bool ReadMaterialDataFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "caw", false, [&](ZeruzGeoStream& s) { return (out = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s)) != nullptr; });
}

bool ReadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "rpc", true, [&](ZeruzGeoStream& s) { return (out = Enlighten::ReadRadProbeSetCore(s, Enlighten::kAllSections)) != nullptr; });
}

bool ReadProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash)
{
    out = nullptr;
    return ReadGIFile(folder, hash, "pos", false, [&](ZeruzGeoStream& s) {
        void* memory = Geo::GeoAlloc(sizeof(ProbeSetPositions), 8, "ProbeSetPositions");
        ProbeSetPositions* positions = new (memory) ProbeSetPositions();
        if (!ReadProbeSetPositions(s, *positions))
        {
            // The object was built in memory from GeoAlloc, so its destructor has to be called by
            // hand; without it the vector's storage would leak. ReleaseProbeSetData does the same
            // for a record that was loaded.
            positions->~ProbeSetPositions();
            Geo::GeoFree(positions, "ProbeSetPositions ptr");
            return false;
        }
        out = positions;
        return true;
    });
}

// Overwrites the record's pointers, so it expects a record that owns nothing. After a false result
// some parts may be loaded and the others null, and the caller still has to release the record.
bool ReadSystemDataFiles(const core::string& folder, const Hash128& hash, RadiosityData& data)
{
    data.hash = hash;
    bool ok = ReadInputWorkspaceFile(data.inputWorkspace, folder, hash);
    // The read stands left of "&& ok" so that it runs even after an earlier failure; the other way
    // round, short-circuiting would skip it.
    ok = ReadVisibilityDataFile(data.visibilityData, folder, hash) && ok;
    ok = ReadSystemCoreFile(data.systemCore, folder, hash) && ok;
    ok = ReadRGBXTextureFile(data.rgbxTexture, folder, hash) && ok;
    ok = ReadChartIndexMapFile(data.chartIndexMap, folder, hash) && ok;
    ok = ReadMaterialDataFile(data.materialData, folder, hash) && ok;
    return ok;
}

// Accepts records that are only partly filled, and nulls each pointer so that a second call finds
// nothing left to free. Copies of the struct share the same pointers and dangle afterwards. The
// hash stays.
void ReleaseRadiosityData(RadiosityData& data)
{
    if (data.inputWorkspace)
    {
        // The blocks are reached through the workspace, so they must be freed before it. The same
        // order holds for the system core and the material data.
        FreeBlocks(data.inputWorkspace->m_Blocks, 4);
        Geo::GeoFree(data.inputWorkspace, "InputWorkspace inputWorkspace");
        data.inputWorkspace = nullptr;
    }
    Geo::GeoFree(data.visibilityData, "visibilityData");
    data.visibilityData = nullptr;
    if (data.systemCore)
    {
        FreeBlocks(data.systemCore->m_Blocks, 4);
        Geo::GeoFree(data.systemCore, "RadSystemCore system");
        data.systemCore = nullptr;
    }
    if (data.materialData)
    {
        Enlighten::FreeDataBlock(data.materialData->m_BlockB);
        Enlighten::FreeDataBlock(data.materialData->m_BlockA);
        Geo::GeoFree(data.materialData, "ClusterAlbedoWorkspaceMaterialData materialData");
        data.materialData = nullptr;
    }
    if (data.rgbxTexture)
    {
        data.rgbxTexture->Release();
        data.rgbxTexture = nullptr;
    }
    if (data.chartIndexMap)
    {
        ZERUZ_FREE(kMemGI, data.chartIndexMap->data);
        DeleteGI(data.chartIndexMap);
    }
    Geo::GeoFree(data.dynamicMaterialWorkspace, "dynamicMaterialWorkspace");
    data.dynamicMaterialWorkspace = nullptr;
    Enlighten::ReleaseAlbedoBuffer(data.albedoBuffer);
    data.albedoBuffer = nullptr;
    Enlighten::ReleaseAlbedoBuffer(data.emissiveBuffer);
    data.emissiveBuffer = nullptr;
    Geo::GeoFree(data.albedoTextureData, "albedoTextureData");
    data.albedoTextureData = nullptr;
    Geo::GeoFree(data.emissiveTextureData, "emissiveTextureData");
    data.emissiveTextureData = nullptr;
}

bool GetAlbedoTextureSize(const RadiosityData& data, int32_t& width, int32_t& height)
{
    return Enlighten::GetTextureSize(data.systemCore, 1, width, height);
}

// Creates what is missing and returns true only when all five buffers exist. The workspace and the
// two Enlighten buffers are kept if present, while both texture arrays are made anew on each call
// that gets past the first check, so texture pointers fetched earlier must not be used after it.
// Parts that succeeded stay in the record on a false result.
bool CreateRadiosityBuffers(RadiosityData& data)
{
    if (!data.systemCore || !data.materialData || !data.inputWorkspace)
        return false;
    if (!data.dynamicMaterialWorkspace)
    {
        void* memory = Geo::GeoAlloc(Enlighten::CalcDynamicMaterialWorkspaceSize(data.materialData), 16, "dynamicMaterialWorkspaceSize 16");
        // The workspace is set up inside memory allocated here, so a failed setup has to give that
        // memory back; the record then keeps null and a later call tries again.
        if (memory && !Enlighten::CreateDynamicMaterialWorkspace(data.materialData, data.inputWorkspace, data.systemCore, memory))
        {
            Geo::GeoFree(memory, "dynamicMaterialWorkspace");
            memory = nullptr;
        }
        data.dynamicMaterialWorkspace = memory;
    }
    if (!data.albedoBuffer)
        data.albedoBuffer = Enlighten::CreateAlbedoBuffer(data.inputWorkspace, data.materialData);
    if (!data.emissiveBuffer)
        data.emissiveBuffer = Enlighten::CreateEmissiveBuffer(data.inputWorkspace, data.materialData);
    int32_t width = 0, height = 0;
    Geo::GeoFree(data.albedoTextureData, "albedoTextureData");
    Geo::GeoFree(data.emissiveTextureData, "emissiveTextureData");
    // Nulled before the size query, because a system without a valid size would otherwise keep
    // pointers to freed memory.
    data.albedoTextureData = data.emissiveTextureData = nullptr;
    if (GetAlbedoTextureSize(data, width, height))
    {
        // For 64 x 32 this gives 2048 texels, so 8192 bytes of albedo and 16384 of emission. Both
        // start as zeros.
        const size_t texels = size_t(width) * size_t(height);
        data.albedoTextureData = Geo::GeoAlloc(texels * 4, 16, "width * height * sizeA 16");
        data.emissiveTextureData = Geo::GeoAlloc(texels * 8, 16, "width * height * sizeE 16");
        if (data.albedoTextureData)
            memset(data.albedoTextureData, 0, texels * 4);
        if (data.emissiveTextureData)
            memset(data.emissiveTextureData, 0, texels * 8);
    }
    return data.dynamicMaterialWorkspace && data.albedoBuffer && data.emissiveBuffer && data.albedoTextureData && data.emissiveTextureData;
}

namespace
{
// Shared body of the getters: the member pointer picks the field, and only a null field triggers
// creation. The result is still null if creation failed, and the next call then tries again.
template<class T>
T* OnDemand(RadiosityData& data, T* RadiosityData::*field)
{
    if (!(data.*field))
        CreateRadiosityBuffers(data);
    return data.*field;
}
}  // namespace

void* GetAlbedoTextureData(RadiosityData& data) { return OnDemand(data, &RadiosityData::albedoTextureData); }
void* GetEmissiveTextureData(RadiosityData& data) { return OnDemand(data, &RadiosityData::emissiveTextureData); }
Enlighten::AlbedoBuffer* GetAlbedoBuffer(RadiosityData& data) { return OnDemand(data, &RadiosityData::albedoBuffer); }
Enlighten::EmissiveBuffer* GetEmissiveBuffer(RadiosityData& data) { return OnDemand(data, &RadiosityData::emissiveBuffer); }
Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace(RadiosityData& data)
{
    return static_cast<Enlighten::DynamicMaterialWorkspace*>(OnDemand(data, &RadiosityData::dynamicMaterialWorkspace));
}

void ReleaseProbeSetData(ProbeSetData& data)
{
    if (data.probeSetCore)
    {
        // A probe set core has five blocks, against four in a system core or input workspace.
        FreeBlocks(data.probeSetCore->m_Blocks, 5);
        Geo::GeoFree(data.probeSetCore, "RadProbeSetCore probeSet");
        data.probeSetCore = nullptr;
    }
    if (data.positions)
    {
        data.positions->~ProbeSetPositions();
        Geo::GeoFree(data.positions, "ProbeSetPositions ptr");
        data.positions = nullptr;
    }
}
