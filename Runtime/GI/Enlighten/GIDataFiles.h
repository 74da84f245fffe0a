// The precomputed GI data of one radiosity system or probe set, read from a
// scene's GI folder: one file per kind, named by content hash.  Loading
// thread; the records then move to the data store.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"
#include "platform/gikit/GIKit.h"

class FileAccessor;

struct ChartIndexMap
{
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

struct ProbeSetPositions
{
    struct Entry
    {
        float v[4];
    };
    std::vector<Entry> positions;
};

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    void* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    ChartIndexMap* chartIndexMap = nullptr;
    Hash128 hash;
    void* albedoTextureData = nullptr;
    void* emissiveTextureData = nullptr;
    void* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;
    Hash128 hash;
};

// A read-only view of an open file with a 4096-byte page cache.
class ZeruzGeoStream : public Geo::IGeoStream
{
public:
    explicit ZeruzGeoStream(FileAccessor* file) : m_File(file) {}
    ~ZeruzGeoStream() override = default;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetPosition() override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return m_End; }
    bool IsOk() override { return m_Good; }
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    uint64_t GetSize() override;

    uint64_t GetCacheStart() const { return m_CacheStart; }
    uint64_t GetCacheLength() const { return m_CacheLength; }

    static constexpr uint64_t kPageSize = 4096;
    static constexpr uint64_t kChunkSize = 0x20000000;

private:
    bool FlushCache();

    FileAccessor* m_File;
    bool m_Good = true;
    bool m_End = false;
    uint64_t m_Position = 0;
    uint64_t m_CacheStart = 0;
    uint64_t m_CacheLength = 0;
    uint8_t m_Cache[kPageSize];
};

// "ab/abcdef....ext": the first two hex digits, "/", all 32, ".", extension.
core::string GetGIDataRelativePath(const Hash128& hash, const char* extension);
// Fails with the open error, without touching the file system, when the path
// leaves the GI data root.
bool OpenGIDataFile(FileAccessor& accessor, const core::string& folder, const core::string& relative);
// The folder every GI file must lie in (the bundle's "Data" folder); empty:
// no restriction.  Set before scenes load.
void SetGIDataRoot(const core::string& root);
// The path with "." and ".." resolved lexically; false when ".." climbs
// above its start.
bool NormalizeGIPath(const core::string& path, core::string& out);

bool ReadInputWorkspaceFile(Enlighten::InputWorkspace*& out, const core::string& folder, const Hash128& hash);
bool ReadVisibilityDataFile(void*& out, const core::string& folder, const Hash128& hash);
bool ReadSystemCoreFile(Enlighten::RadSystemCore*& out, const core::string& folder, const Hash128& hash);
bool ReadRGBXTextureFile(Geo::GeoRGBXTexture*& out, const core::string& folder, const Hash128& hash);
bool ReadChartIndexMapFile(ChartIndexMap*& out, const core::string& folder, const Hash128& hash);
bool ReadMaterialDataFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const core::string& folder, const Hash128& hash);
bool ReadProbeSetCoreFile(Enlighten::RadProbeSetCore*& out, const core::string& folder, const Hash128& hash);
bool ReadProbeSetPositionsFile(ProbeSetPositions*& out, const core::string& folder, const Hash128& hash);

// Every reader runs; true only when all six succeeded.
bool ReadSystemDataFiles(const core::string& folder, const Hash128& hash, RadiosityData& data);
void ReleaseRadiosityData(RadiosityData& data);

// The record's buffers for rendered albedo and emission, made on first use
// by any getter (all five at once); null when the record lacks its system
// core, material data or input workspace.
bool CreateRadiosityBuffers(RadiosityData& data);
void* GetAlbedoTextureData(RadiosityData& data);    // width x height x 4 bytes
void* GetEmissiveTextureData(RadiosityData& data);  // width x height x 8 bytes (half floats)
Enlighten::AlbedoBuffer* GetAlbedoBuffer(RadiosityData& data);
Enlighten::EmissiveBuffer* GetEmissiveBuffer(RadiosityData& data);
Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace(RadiosityData& data);
// The albedo image's size: the system's output halved in each dimension.
bool GetAlbedoTextureSize(const RadiosityData& data, int32_t& width, int32_t& height);
void ReleaseProbeSetData(ProbeSetData& data);

// The engine's parts of the two engine-read kinds, over any stream.
bool ReadChartIndexMap(Geo::IGeoInputStream& stream, ChartIndexMap& map);
bool ReadProbeSetPositions(Geo::IGeoInputStream& stream, ProbeSetPositions& positions);

// Kit errors go to the engine log; installed by the module start.
void ReportGIKitError(const char* message);
