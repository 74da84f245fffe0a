// One stage of one pass: the compiled variants of its program, one per
// keyword combination, and the choice of the variant that best fits the
// keywords in force, cached per requested keyword set.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"
#include "Runtime/Shaders/ShaderKeywords.h"

inline constexpr int kBuiltinTextureSlotCount = 7;
inline constexpr int kMaxVariantPerMaterialTextures = 64;
// A per-material texture the variant binds: its entry in the shader's table.
struct PerMaterialTextureBinding
{
    int32_t tableIndex;
    uint16_t textureIndex;
    uint16_t samplerIndex;
};

// One compiled variant.  Its GPU program is made on first use.
class ParsedSubProgram
{
public:
    ParsedSubProgram(const char* name, int programType, const void* code, size_t codeSize,
        UsedPropertyNames* passUsedNames, const ShaderKeywordSet& keywords);
    ~ParsedSubProgram();
    ParsedSubProgram(const ParsedSubProgram&) = delete;
    ParsedSubProgram& operator=(const ParsedSubProgram&) = delete;

    // Creates the GPU program when it does not exist; safe to race.
    void EnsureGpuProgram();
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }

    GpuProgramParameterTable parameters;
    int channelMask = -1;
    int channelSlots[kVertexChannelCount];
    ShaderKeywordSet keywords;
    int programType;
    std::vector<uint8_t> code;
    std::string name;
    UsedPropertyNames usedNames;
    UsedPropertyNames* passUsedNames;
    uint64_t layout[64];
    int layoutCount = 0;

    // What the renderer needs to keep per-material and per-draw values in
    // persistent buffers; filled by the shader's layout analysis.
    void ResetBatchingItems();
    int32_t builtinTextureSlots[kBuiltinTextureSlotCount];  // texture index low half, sampler high half
    int32_t builtinTextureCount = 0;
    int32_t perMaterialBindIndex = -1;
    int32_t perDrawBindIndex = -1;
    PerMaterialTextureBinding perMaterialTextures[kMaxVariantPerMaterialTextures];
    int32_t perMaterialTextureCount = 0;

private:
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    std::mutex m_CreateMutex;
};

// The keyword set and its hash, the variant cache's key.
struct KeywordSetKey
{
    ShaderKeywordSet set;
    uint32_t hash;
};
struct KeywordSetKeyHash
{
    size_t operator()(const KeywordSetKey& key) const { return key.hash; }
};
struct KeywordSetKeyEqual
{
    bool operator()(const KeywordSetKey& a, const KeywordSetKey& b) const { return a.hash == b.hash && a.set == b.set; }
};
typedef google::dense_hash_map<KeywordSetKey, ParsedSubProgram*, KeywordSetKeyHash, KeywordSetKeyEqual> VariantCache;

uint32_t HashKeywordSet(const ShaderKeywordSet& set);
// popcount(V & R) - 16 * popcount(V & ~R).
int ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested);

enum SelectStatus
{
    kSelectOk = 0,
    kSelectErrorShader = 1,
    kSelectFailed = 2,
};

class ParsedProgram
{
public:
    ParsedProgram(int expectedVariants, int stage);
    ~ParsedProgram();
    ParsedProgram(const ParsedProgram&) = delete;
    ParsedProgram& operator=(const ParsedProgram&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the program on the last release.
    void Release();

    // Takes ownership: keeps the variant, or rejects its keyword set and
    // destroys it when its existing GPU program cannot run.
    void AddSubProgram(ParsedSubProgram* variant);
    // The variant for the requested set; status kSelectFailed when the
    // chosen one could not be made (it is then rejected and not cached).
    ParsedSubProgram* SelectSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet* substituted, int* status);
    ParsedSubProgram* FindBestVariant(const ShaderKeywordSet& requested) const;
    void RejectKeywordSet(const ShaderKeywordSet& set);
    // Empties the cache and destroys every variant whose set is listed.
    void PurgeRejected(const std::vector<ShaderKeywordSet>& list);
    bool IsUsable() const;
    bool HasVariantIn(const std::vector<ShaderKeywordSet>& list) const;
    std::vector<ShaderKeywordSet> GetRejectedSets() const;

    size_t GetVariantCount() const { return m_SubPrograms.size(); }
    ParsedSubProgram* GetVariant(size_t i) const { return m_SubPrograms[i]; }
    // Number of scored searches made; a cache hit makes none.
    uint32_t GetSearchCount() const { return m_SearchCount.load(std::memory_order_relaxed); }

    int programId = -1;
    int stage;
    bool hasVariants = false;
    bool hasShadowKeywords = false;

private:
    static bool Contains(const std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set);
    void ResetCache();

    std::atomic<int32_t> m_RefCount{1};
    std::vector<ParsedSubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordSet> m_KeywordSets;
    VariantCache m_Cache;
    std::vector<ShaderKeywordSet> m_Rejected;
    mutable ReadWriteSpinLock m_Lock;
    mutable std::atomic<uint32_t> m_SearchCount{0};
    // A process-unique number and a count of cache resets: a thread's last
    // selections are kept under both, ahead of the hashed cache.
    uint64_t m_SelectionID = 0;
    std::atomic<uint32_t> m_CacheGeneration{0};
};

// Destroys a variant on the device's behalf.
void DestroyParsedSubProgram(ParsedSubProgram* variant);
