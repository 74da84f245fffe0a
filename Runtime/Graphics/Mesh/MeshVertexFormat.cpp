/*
 * Finds the device vertex declaration that lets a shader read its channels from a mesh layout, and
 * substitutes for channels the layout lacks. The manager keeps one MeshVertexFormat per distinct
 * layout; that object reduces a request to one of 16 slots, widens the slot back to a full channel
 * set and builds the declaration on a miss. AddDefaultVertexStream supplies the extra stream that
 * substituted channels may point at. Static formats link themselves into a list when constructed,
 * receive their records in ResolveStaticVertexFormats and lose them in ClearStaticVertexFormats.
 */
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
constexpr uint32_t kMissingFromDefaultMask = 0xE;  // Normal, Tangent, Color
// Bits 4 to 11, one for each of the eight texture coordinate sets.
constexpr uint32_t kTexCoordMask = 0xFF0;
constexpr uint32_t kSkinMask = 0x3000;

LazyStatic<MeshVertexFormatManager> s_MeshVertexFormatManager(kMemManager, "Managers", "MeshVertexFormatManager");

// Static formats are constructed by static initialisers; the list heads are
// constant-initialised, so order of construction across units is safe.
StaticVertexFormat* s_FirstStaticFormat = nullptr;
StaticVertexFormat* s_LastStaticFormat = nullptr;

int LowestBit(uint32_t mask)
{
    // __builtin_ctz is undefined for 0, hence the separate -1. A mask of 0x30 gives 4.
    return mask != 0 ? __builtin_ctz(mask) : -1;
}
} // namespace

MeshVertexFormat::MeshVertexFormat(const VertexChannelsInfo& channels) : m_Channels(channels)
{
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& c = m_Channels.channels[i];
        if (!c.IsValid())
            continue;
        m_AvailableChannels |= 1u << i;
        // Ends as the highest stream index plus one, not the number of streams in use: channels in
        // streams 0 and 2 give 3.
        if (c.stream + 1 > m_StreamCount)
            m_StreamCount = static_cast<uint8_t>(c.stream + 1);
    }
}

// Packs a request into 4 bits: bit 0 for a missing normal, tangent or colour, bits 1 and 2 for how
// far the missing texture coordinates reach, bit 3 for skin channels. With position and UV0
// available (0x11) and 0x73 requested, 0x62 is missing, so the slot is 1 | 2 << 1 = 5.
int MeshVertexFormat::CacheSlotForChannels(uint32_t requested, uint32_t available)
{
    const uint32_t missing = requested & ~available;
    int slot = (missing & kMissingFromDefaultMask) ? 1 : 0;
    int level = 0;
    // Tested from the highest group down, because a level also covers the groups below it.
    if (missing & 0xF00)
        level = 3;
    else if (missing & 0xC0)
        level = 2;
    else if (missing & 0x30)
        level = 1;
    slot |= level << 1;
    // Looks at what is requested, not at what is missing: slots without this bit leave the skin
    // channels out even if the mesh has them.
    if (requested & kSkinMask)
        slot |= 8;
    return slot;
}

// The reverse mapping, deliberately wider than a single request so that all requests sharing a
// slot can share its declaration. Slot 5 with 0x11 available gives 0x11 | 0xE | 0xF0 = 0xFF, which
// covers the 0x73 that led to it.
uint32_t MeshVertexFormat::ChannelsForCacheSlot(int slot, uint32_t available)
{
    static const uint32_t kTexCoordLevels[4] = {0, 0x30, 0xF0, 0xFF0};
    uint32_t channels = available;
    if (slot & 1)
        channels |= kMissingFromDefaultMask;
    channels |= kTexCoordLevels[(slot >> 1) & 3];
    if ((slot & 8) == 0)
        channels &= ~kSkinMask;
    return channels;
}

uint8_t MeshVertexFormat::StreamCountForChannels(uint32_t mask) const
{
    uint8_t count = 0;
    const uint32_t present = mask & m_AvailableChannels;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (((present >> i) & 1u) && m_Channels.channels[i].stream + 1 > count)
            count = static_cast<uint8_t>(m_Channels.channels[i].stream + 1);
    }
    return count;
}

VertexChannelsInfo MeshVertexFormat::BuildDeclarationChannels(uint32_t requested, const MeshVertexFormat* second) const
{
    VertexChannelsInfo shifted;
    int nextFreeStream = m_StreamCount;
    if (second != nullptr)
    {
        // The second format's streams are numbered after those the first needs for this request:
        // if that is one stream, its streams 0 and 1 become 1 and 2. Channels pushed past stream 3
        // are dropped and fall back like missing ones.
        const int shift = StreamCountForChannels(requested);
        for (int i = 0; i < kVertexChannelCount; ++i)
        {
            ChannelInfo c = second->m_Channels.channels[i];
            if (!c.IsValid())
                continue;
            const int stream = c.stream + shift;
            if (stream > 3)
                continue;
            c.stream = static_cast<uint8_t>(stream);
            shifted.channels[i] = c;
        }
        nextFreeStream = shift + second->m_StreamCount;
    }

    VertexChannelsInfo out;
    int defaultStream = -1;
    ChannelInfo lastTexCoord;
    // Ends at the highest requested bit; a request of 0 yields no channels.
    for (int i = 0; i < kVertexChannelCount && (1u << i) <= requested; ++i)
    {
        ChannelInfo candidate = m_Channels.channels[i];
        // Where both formats have a channel, the second one wins.
        if (second != nullptr && shifted.channels[i].IsValid())
            candidate = shifted.channels[i];
        const bool isTexCoord = i >= kVertexChannelTexCoord0 && i <= kVertexChannelTexCoord7;
        if (((requested >> i) & 1u) == 0)
        {
            // Remembered even when not requested, so that a later missing set can reuse it: a
            // request for UV1 alone on a mesh with only UV0 reads UV0's data.
            if (isTexCoord && candidate.IsValid())
                lastTexCoord = candidate;
            continue;
        }
        if (candidate.IsValid())
        {
            out.channels[i] = candidate;
            if (isTexCoord)
                lastTexCoord = candidate;
            continue;
        }
        if (isTexCoord && lastTexCoord.IsValid())
        {
            out.channels[i] = lastTexCoord;
            continue;
        }
        // All substituted channels share one stream, placed after the mesh's own; only their
        // offsets differ. A texture coordinate gets here only if no lower set exists.
        if (defaultStream < 0)
            defaultStream = nextFreeStream;
        ChannelInfo& d = out.channels[i];
        d.stream = static_cast<uint8_t>(defaultStream);
        d.offset = i == kVertexChannelNormal ? kDefaultStreamNormalOffset
            : i == kVertexChannelTangent     ? kDefaultStreamTangentOffset
            : i == kVertexChannelColor       ? kDefaultStreamColorOffset
                                             : kDefaultStreamOtherOffset;
        d.format = kVertexFormatUNorm8Color;
        d.dimension = 4;
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(GfxDevice& device, uint32_t requested, const MeshVertexFormat* second) const
{
    return device.FindVertexDeclaration(BuildDeclarationChannels(requested, second), 0);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t requested, const MeshVertexFormat* second)
{
    // The slots are keyed by the first format alone, so a declaration for a pair cannot be cached
    // in them.
    if (second != nullptr)
        return CreateVertexDeclaration(device, requested, second);
    // The declarations live in their device's cache: a later device makes
    // its own instead of being handed the stopped one's.
    if (m_DeclarationsDevice != device.GetInstanceSerial())
    {
        ClearCachedDeclarations();
        m_DeclarationsDevice = device.GetInstanceSerial();
    }
    const int slot = CacheSlotForChannels(requested);
    // Built for the slot's whole channel set, not just this request, since later requests in the
    // slot receive the same pointer. A null result is not remembered and is tried again next time.
    if (m_Declarations[slot] == nullptr)
        m_Declarations[slot] = CreateVertexDeclaration(device, ChannelsForCacheSlot(slot));
    return m_Declarations[slot];
}

void MeshVertexFormat::ClearCachedDeclarations()
{
    for (VertexDeclaration*& d : m_Declarations)
        d = nullptr;
}

// ---------------------------------------------------------------------------

MeshVertexFormatManager::MeshVertexFormatManager() : m_Formats(VertexChannelsInfoLess(), stl_allocator<Entry>(kMemGeometry)) {}

MeshVertexFormatManager::~MeshVertexFormatManager()
{
    for (auto& entry : m_Formats)
        ZERUZ_DELETE(entry.second, kMemGeometry);
    m_Formats.clear();
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const VertexChannelsInfo& channels)
{
    // One search serves both outcomes: lower_bound finds the equal key or the exact place to
    // insert. The returned format stays owned by the manager and keeps its address until the
    // manager is destroyed.
    auto it = m_Formats.lower_bound(channels);
    if (it != m_Formats.end() && it->first == channels)
        return it->second;
    MeshVertexFormat* format = ZERUZ_NEW(MeshVertexFormat, kMemGeometry, channels);
    m_Formats.emplace_hint(it, channels, format);
    return format;
}

void MeshVertexFormatManager::ClearCachedDeclarations()
{
    for (auto& entry : m_Formats)
        entry.second->ClearCachedDeclarations();
}

MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(const ChannelInfo* channels)
{
    VertexChannelsInfo key;
    // Reads a full channel array, so the pointer must refer to kVertexChannelCount records.
    std::memcpy(key.channels, channels, sizeof(key.channels));
    return GetVertexFormat(key);
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return *s_MeshVertexFormatManager;
}

bool NeedsDefaultVertexStream(uint32_t requested, uint32_t available)
{
    const uint32_t missing = requested & ~available;
    if (missing == 0)
        return false;
    if (missing & kMissingFromDefaultMask)
        return true;
    if ((missing & kTexCoordMask) == 0 || (available & (1u << kVertexChannelTexCoord0)))
        return false;
    const uint32_t availableTexCoords = available & kTexCoordMask;
    // A missing set can borrow only from a lower one. With just UV1 available, a request for UV2
    // needs no default stream, but one for UV0 does.
    if (availableTexCoords != 0)
        return LowestBit(missing & kTexCoordMask) < LowestBit(availableTexCoords);
    return true;
}

// Call it after the mesh's own streams have been added: the entry lands at index streamCount,
// which has to equal the stream number the declaration gave to substituted channels.
void AddDefaultVertexStream(GfxDevice& device, VertexStreamSource* streams, int& streamCount, uint32_t vertexCount, uint32_t requested,
    uint32_t available)
{
    if (!NeedsDefaultVertexStream(requested, available))
        return;
    uint32_t stride = 0;
    GfxBuffer* buffer = device.GetDefaultVertexBuffer(0, static_cast<int>(vertexCount), &stride);
    streams[streamCount].buffer = buffer;
    streams[streamCount].stride = stride;
    ++streamCount;
}

// Keeps the bits of a missing normal, tangent and colour, and adds 16 for any missing texture
// coordinate when UV0 is absent. Requesting 0x13 with 0x1 available gives 2 | 16 = 18; nothing
// missing gives 0.
uint32_t MissingChannelsKey(uint32_t requested, uint32_t available)
{
    const uint32_t missing = requested & ~available;
    uint32_t key = missing & kMissingFromDefaultMask;
    if ((missing & kTexCoordMask) != 0 && (available & (1u << kVertexChannelTexCoord0)) == 0)
        key |= 16;
    return key;
}

// ---------------------------------------------------------------------------

StaticVertexFormat::StaticVertexFormat(uint32_t channelMask) : m_Kind(0), m_ChannelMask(channelMask)
{
    Append();
}

StaticVertexFormat::StaticVertexFormat(const ChannelInfo* channels) : m_Kind(1)
{
    std::memcpy(m_Channels.channels, channels, sizeof(m_Channels.channels));
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        if (m_Channels.channels[i].IsValid())
            m_ChannelMask |= 1u << i;
    }
    Append();
}

// Adds at the tail, keeping construction order. The list stores the object's own address and has
// no removal, so the object must outlive every walk over it.
void StaticVertexFormat::Append()
{
    if (s_LastStaticFormat != nullptr)
        s_LastStaticFormat->m_Next = this;
    else
        s_FirstStaticFormat = this;
    s_LastStaticFormat = this;
}

StaticVertexFormat* GetFirstStaticVertexFormat()
{
    return s_FirstStaticFormat;
}

void ResolveStaticVertexFormats()
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    for (StaticVertexFormat* f = s_FirstStaticFormat; f != nullptr; f = f->m_Next)
    {
        // Kind 1 carries explicit channel records; kind 0 has only a mask, from which a layout
        // with the default formats is built. Equal layouts end up with the same record.
        if (f->m_Kind == 1)
        {
            f->m_Format = manager.GetVertexFormat(f->m_Channels);
            continue;
        }
        VertexChannelsInfo channels;
        BuildChannelsForMask(channels.channels, kDefaultChannelFormats, f->m_ChannelMask, 0);
        f->m_Format = manager.GetVertexFormat(channels);
    }
}

void ClearStaticVertexFormats()
{
    for (StaticVertexFormat* f = s_FirstStaticFormat; f != nullptr; f = f->m_Next)
        f->m_Format = nullptr;
    // A later device must not be handed declarations of the stopped one.
    if (s_MeshVertexFormatManager.IsCreated())
        s_MeshVertexFormatManager->ClearCachedDeclarations();
}
