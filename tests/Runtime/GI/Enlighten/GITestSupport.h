// Shared pieces of the realtime GI tests: a log recorder, textures in plain
// memory and the fixture scenes written by the GI folder writer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/File/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineGUID.h"
#include "tools/gibuilder/GIBuilder.h"

namespace gitest
{
// The readers open files through the engine's file system.
struct FileSystemEnvironment : testing::Environment
{
    void SetUp() override { CreateFileSystem(); }
};
inline testing::Environment* const s_FileSystemEnvironment = testing::AddGlobalTestEnvironment(new FileSystemEnvironment);

class LogRecorder
{
public:
    LogRecorder() { SetLogEntryCallback(&Record); s_Current = this; }
    ~LogRecorder()
    {
        SetLogEntryCallback(nullptr);
        s_Current = nullptr;
    }
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages;
    }
    bool Contains(const std::string& text)
    {
        for (const std::string& m : Messages())
            if (m == text)
                return true;
        return false;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Messages.size();
    }

private:
    static bool Record(const LogEntry& entry)
    {
        if (s_Current)
        {
            std::lock_guard<std::mutex> lock(s_Current->m_Mutex);
            s_Current->m_Messages.push_back(entry.message);
        }
        return false;
    }
    static inline LogRecorder* s_Current = nullptr;
    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};

class MemoryTextureHost final : public IGITextureHost
{
public:
    struct Texture
    {
        int kind;
        int size;
        int format;
        std::vector<uint8_t> pixels;
        int uploads = 0;
    };
    int32_t CreateTexture(int kind, int size, int format) override
    {
        const int32_t id = m_Next++;
        m_Textures[id] = { kind, size, format, std::vector<uint8_t>(size_t(size) * size_t(size) * 4, 0) };
        return id;
    }
    bool Exists(int32_t id) override { return m_Textures.count(id) != 0; }
    uint8_t* GetWritablePixels(int32_t id) override
    {
        auto it = m_Textures.find(id);
        return it != m_Textures.end() ? it->second.pixels.data() : nullptr;
    }
    void Destroy(int32_t id) override { m_Textures.erase(id); }
    void Upload(int32_t id) override { ++m_Textures[id].uploads; }
    Texture* Find(int32_t id)
    {
        auto it = m_Textures.find(id);
        return it != m_Textures.end() ? &it->second : nullptr;
    }
    uint32_t Texel(int32_t id, int x, int y)
    {
        Texture* t = Find(id);
        uint32_t v = 0;
        memcpy(&v, t->pixels.data() + (size_t(y) * size_t(t->size) + size_t(x)) * 4, 4);
        return v;
    }
    size_t Count() const { return m_Textures.size(); }

private:
    int32_t m_Next = 1000;
    std::map<int32_t, Texture> m_Textures;
};

inline Hash128 MakeHash(uint8_t seed)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = uint8_t(seed * 16 + i);
    return h;
}
inline Geo::GeoGuid GuidOf(const Hash128& h)
{
    Geo::GeoGuid g;
    memcpy(&g.A, h.bytes, 8);
    memcpy(&g.B, h.bytes + 8, 8);
    return g;
}

// A system of the fixture, its data written under folder, and its mapping
// entry in atlas `atlasIndex` at the offset.
inline gibuilder::System FixtureSystem(uint8_t seed, float emission = 2.0f, float albedo1 = 0.5f, float albedo2 = 0.8f)
{
    const float e[3] = { emission, emission * 0.5f, emission * 0.25f };
    const float r1[3] = { albedo1, albedo1, albedo1 };
    const float r2[3] = { albedo2, albedo2 * 0.5f, albedo2 };
    gibuilder::System s = gibuilder::TwoFacingQuads(1.0f, e, r1, r2);
    s.radiosityHash = MakeHash(seed);
    s.guid = GuidOf(MakeHash(uint8_t(seed + 100)));
    return s;
}

inline void AddToMapping(EnlightenSceneMapping& mapping, const gibuilder::System& system, int atlasIndex, int offsetX, int offsetY)
{
    EnlightenSystemInformation info;
    info.atlasIndex = atlasIndex;
    info.atlasOffsetX = offsetX;
    info.atlasOffsetY = offsetY;
    memcpy(info.inputSystemHash.bytes, &system.guid.A, 8);
    memcpy(info.inputSystemHash.bytes + 8, &system.guid.B, 8);
    info.radiositySystemHash = system.radiosityHash;
    mapping.m_Systems.push_back(info);
}

inline void AddAtlas(EnlightenSceneMapping& mapping, uint8_t seed, int size, int firstSystem)
{
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = size;
    atlas.atlasHash = MakeHash(uint8_t(seed + 200));
    atlas.firstSystemId = firstSystem;
    mapping.m_SystemAtlases.push_back(atlas);
}
}  // namespace gitest
