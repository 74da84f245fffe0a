// Device vertex declarations for mesh layouts.  Meshes with the same channel
// layout share one MeshVertexFormat, which caches the declarations made for
// the channel subsets shaders ask for; channels a shader reads but the mesh
// lacks come from an earlier texture coordinate set or from the device's
// default vertex stream.
//
// Lookups, insertions and the filling of declaration slots happen on the
// thread that prepares draws; nothing here is locked.
#pragma once
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Utilities/stl_allocator.h"

class GfxDevice;

// Where missing channels sit in the default stream (16 bytes per vertex).
constexpr uint8_t kDefaultStreamNormalOffset = 0;
constexpr uint8_t kDefaultStreamTangentOffset = 4;
constexpr uint8_t kDefaultStreamColorOffset = 8;
constexpr uint8_t kDefaultStreamOtherOffset = 12;

class MeshVertexFormat
{
public:
    static constexpr int kCacheSlotCount = 16;

    explicit MeshVertexFormat(const VertexChannelsInfo& channels);

    // The declaration for the requested channels; with a second format it is
    // built every time and not cached.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t requested, const MeshVertexFormat* second = nullptr);
    VertexDeclaration* CreateVertexDeclaration(GfxDevice& device, uint32_t requested, const MeshVertexFormat* second = nullptr) const;
    // The channel records CreateVertexDeclaration hands to the device.
    VertexChannelsInfo BuildDeclarationChannels(uint32_t requested, const MeshVertexFormat* second = nullptr) const;

    static int CacheSlotForChannels(uint32_t requested, uint32_t available);
    static uint32_t ChannelsForCacheSlot(int slot, uint32_t available);
    int CacheSlotForChannels(uint32_t requested) const { return CacheSlotForChannels(requested, m_AvailableChannels); }
    uint32_t ChannelsForCacheSlot(int slot) const { return ChannelsForCacheSlot(slot, m_AvailableChannels); }
    uint8_t StreamCountForChannels(uint32_t mask) const;

    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    uint8_t GetStreamCount() const { return m_StreamCount; }
    VertexDeclaration* GetCachedDeclaration(int slot) const { return m_Declarations[slot]; }
    // Forgets the cached declarations (they belong to the device's cache).
    void ClearCachedDeclarations();

private:
    VertexChannelsInfo m_Channels;
    VertexDeclaration* m_Declarations[kCacheSlotCount] = {};
    uint32_t m_DeclarationsDevice = 0;  // the serial of the device that made them
    uint32_t m_AvailableChannels = 0;
    uint8_t m_StreamCount = 0;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    MeshVertexFormat* GetVertexFormat(const VertexChannelsInfo& channels);
    MeshVertexFormat* GetVertexFormat(const ChannelInfo* channels);
    size_t GetFormatCount() const { return m_Formats.size(); }
    // Called when the device that made the cached declarations goes away.
    void ClearCachedDeclarations();

private:
    typedef std::pair<const VertexChannelsInfo, MeshVertexFormat*> Entry;
    std::map<VertexChannelsInfo, MeshVertexFormat*, VertexChannelsInfoLess, stl_allocator<Entry>> m_Formats;
};

// The process-wide manager, created on first use and destroyed with the
// runtime's statics.
MeshVertexFormatManager& GetMeshVertexFormatManager();

bool NeedsDefaultVertexStream(uint32_t requested, uint32_t available);
// Appends the device's default stream to the draw's streams when needed;
// streams must have room for one more entry.
void AddDefaultVertexStream(GfxDevice& device, VertexStreamSource* streams, int& streamCount, uint32_t vertexCount, uint32_t requested,
    uint32_t available);
uint32_t MissingChannelsKey(uint32_t requested, uint32_t available);

// A fixed layout that engine code draws with, declared by a static object
// and resolved to a MeshVertexFormat when the graphics device starts.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t channelMask);
    explicit StaticVertexFormat(const ChannelInfo* channels);
    StaticVertexFormat(const StaticVertexFormat&) = delete;
    StaticVertexFormat& operator=(const StaticVertexFormat&) = delete;

    MeshVertexFormat* GetVertexFormat() const { return m_Format; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    uint8_t GetKind() const { return m_Kind; }
    StaticVertexFormat* GetNext() const { return m_Next; }

private:
    friend void ResolveStaticVertexFormats();
    friend void ClearStaticVertexFormats();
    void Append();

    uint8_t m_Kind = 0;
    uint32_t m_ChannelMask = 0;
    MeshVertexFormat* m_Format = nullptr;
    VertexChannelsInfo m_Channels;
    StaticVertexFormat* m_Next = nullptr;
};

StaticVertexFormat* GetFirstStaticVertexFormat();
// When the graphics device starts: every static format gets its record.
void ResolveStaticVertexFormats();
// When it stops: the static formats lose their records, and the records
// forget the declarations the stopped device made.
void ClearStaticVertexFormats();
