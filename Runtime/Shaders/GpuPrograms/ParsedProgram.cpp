/*
 * Picks, for a set of shader keywords, the best matching variant of one program stage, and creates
 * that variant's GPU program on first use. A request goes through two tables kept per thread, then
 * the shared hash cache, then a scored search over the variants. The shared cache, the rejected
 * sets and the purge are guarded by one read-write lock, and a generation counter makes the
 * per-thread answers stale when the cache is reset. Variants whose GPU program turns out unusable
 * have their keyword sets rejected, which hides them from later searches until a purge destroys
 * them.
 */
#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"

#include <xxhash.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Threads/Thread.h"

namespace
{
const uint32_t kKeywordSetHashSeed = 0x8F37154Bu;
const size_t kMinimumCacheElements = 16;  // 32 buckets

// The hash map reserves one key to mark empty buckets, and that key can't be stored as an entry.
// Here it is the set with all 256 bits on, paired with its real hash so that the key is
// consistent.
KeywordSetKey EmptyKey()
{
    ShaderKeywordSet full;
    for (int i = 0; i < 4; ++i)
        full.SetWord(i, ~uint64_t(0));
    return {full, HashKeywordSet(full)};
}

bool IsNoGraphicsDevice()
{
    const GfxDevice* device = PeekRealGfxDevice();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

// A variant's program may be bound to one of the device's stages or named by
// commands still queued for the render thread, so it goes back through the
// device, which unbinds it and frees it after those commands.  The device is
// driven from the main thread only; elsewhere, or once the device is gone,
// the variant frees its program itself.
void ReleaseVariantGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    GfxDevice* device = CurrentThreadIsMainThread() ? PeekGfxDevice() : nullptr;
    if (device != nullptr)
        device->ReleaseNativeGpuProgram(program);
    else
        delete program;
}

bool HasShadowKeyword(const ShaderKeywordSet& set)
{
    // Bits 5, 6 and 7 of the first word form the mask 0xE0; one of them is enough.
    return (set.GetWord(0) & ((1u << 5) | (1u << 6) | (1u << 7))) != 0;
}

// The pass's used names are shared by the variants of all its stages.
std::mutex s_PassUsedNamesMutex;

// Keeps the list sorted and free of duplicates. Inserting 5 into {3, 9} finds position 1, appends
// to get {3, 9, 5}, moves one element up and writes 5, giving {3, 5, 9}.
void InsertSorted(UsedPropertyNames& names, int32_t id)
{
    int32_t* begin = names.data();
    int32_t* end = begin + names.size();
    int32_t* at = std::lower_bound(begin, end, id);
    if (at != end && *at == id)
        return;
    const size_t position = static_cast<size_t>(at - begin);
    names.push_back(id);
    // The append may have moved the storage, so the pointers taken before it can't be used here.
    int32_t* data = names.data();
    std::memmove(data + position + 1, data + position, (names.size() - 1 - position) * sizeof(int32_t));
    data[position] = id;
}
}  // namespace

uint32_t HashKeywordSet(const ShaderKeywordSet& set)
{
    uint64_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = set.GetWord(i);
    return XXH32(words, sizeof(words), kKeywordSetHashSeed);
}

// A matched keyword earns 1 and a keyword the request lacks costs 16. With two matches and one
// extra a variant scores 2 - 16 = -14 and loses to a variant without keywords, which scores 0.
// Requested keywords that the variant lacks cost nothing directly.
int ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested)
{
    int matched = 0, extra = 0;
    for (int i = 0; i < 4; ++i)
    {
        matched += __builtin_popcountll(variant.GetWord(i) & requested.GetWord(i));
        extra += __builtin_popcountll(variant.GetWord(i) & ~requested.GetWord(i));
    }
    return matched - 16 * extra;
}

ParsedSubProgram::ParsedSubProgram(const char* programName, int type, const void* codeBytes, size_t codeSize,
    UsedPropertyNames* passNames, const ShaderKeywordSet& keywordSet)
    : keywords(keywordSet), programType(type), name(programName != nullptr ? programName : ""), passUsedNames(passNames)
{
    std::fill(channelSlots, channelSlots + kVertexChannelCount, -1);
    std::fill(layout, layout + 64, ~uint64_t(0));
    ResetBatchingItems();
    if (codeSize != 0 && codeBytes != nullptr)
        code.assign(static_cast<const uint8_t*>(codeBytes), static_cast<const uint8_t*>(codeBytes) + codeSize);
}

ParsedSubProgram::~ParsedSubProgram()
{
    ReleaseVariantGpuProgram(m_GpuProgram.load(std::memory_order_acquire));
}

// Creation runs before the mutex is taken, so two threads may both build a program; the second
// check under the mutex keeps the first one stored. A failed creation stores nothing, so a later
// call tries again. An unsupported program is still stored, and SelectSubProgram tests for that.
void ParsedSubProgram::EnsureGpuProgram()
{
    if (GetGpuProgram() != nullptr)
        return;
    GpuProgramCreationParams params;
    params.parameters = parameters;
    params.usedPropertyNames = &usedNames;
    params.shaderName = name.c_str();
    params.channelMask = channelMask;
    std::copy(channelSlots, channelSlots + kVertexChannelCount, params.channelSlots);
    GpuProgram* program = CreateGpuProgramForType(programType, code.data(), code.size(), params);
    if (program == nullptr)
        return;
    if (program->IsSupported())
        if (GfxDevice* device = PeekGfxDevice())
            device->SetGpuProgramDebugName(program, name.c_str());
    std::copy(channelSlots, channelSlots + kVertexChannelCount, program->channelSlots);

    std::lock_guard<std::mutex> lock(m_CreateMutex);
    if (GetGpuProgram() != nullptr)
    {
        // Another thread made one meanwhile; no device has seen this one.
        delete program;
        return;
    }
    if (params.ownedParameters != nullptr)
        parameters = *params.ownedParameters;
    // The names are read after creation because the creation call receives params and can change
    // what it points to. The names mutex is taken inside m_CreateMutex; keep that order.
    if (passUsedNames != nullptr && params.usedPropertyNames != nullptr)
    {
        std::lock_guard<std::mutex> namesLock(s_PassUsedNamesMutex);
        for (int32_t id : *params.usedPropertyNames)
            InsertSorted(*passUsedNames, id);
    }
    // A mask of -1 leaves the variant's own mask as it was.
    if (program->channelMask != -1)
        channelMask = program->channelMask;
    // Stored last and with release order, so a thread that sees the program through an acquire
    // load also sees the parameters and channel mask written above.
    m_GpuProgram.store(program, std::memory_order_release);
}

void DestroyParsedSubProgram(ParsedSubProgram* variant)
{
    delete variant;
}

ParsedProgram::ParsedProgram(int expectedVariants, int programStage)
    : stage(programStage), m_Cache(kMinimumCacheElements)
{
    // The map needs its empty key before the first lookup or insertion.
    m_Cache.set_empty_key(EmptyKey());
    // Numbers start at 1, so a zeroed memo matches no program. They are not reused, so answers
    // left in a thread's tables by a destroyed program can't match a new one at the same address.
    static std::atomic<uint64_t> s_NextSelectionID{1};
    m_SelectionID = s_NextSelectionID.fetch_add(1, std::memory_order_relaxed);
    if (expectedVariants > 0)
    {
        m_SubPrograms.reserve(static_cast<size_t>(expectedVariants));
        m_KeywordSets.reserve(static_cast<size_t>(expectedVariants));
    }
}

ParsedProgram::~ParsedProgram()
{
    for (ParsedSubProgram* variant : m_SubPrograms)
        DestroyParsedSubProgram(variant);
}

void ParsedProgram::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Takes ownership: the variant is either kept or destroyed before the return. One without a GPU
// program yet is kept, since its support is tested when it is first selected.
void ParsedProgram::AddSubProgram(ParsedSubProgram* variant)
{
    if (variant == nullptr)
        return;
    hasVariants = true;
    const GpuProgram* program = variant->GetGpuProgram();
    if (program == nullptr || program->IsSupported() || IsNoGraphicsDevice())
    {
        // The two lists run in parallel: index i names the same variant in both, so they must
        // change together.
        m_SubPrograms.push_back(variant);
        m_KeywordSets.push_back(variant->keywords);
        hasShadowKeywords = hasShadowKeywords || HasShadowKeyword(variant->keywords);
        return;
    }
    // Must come before the destruction, because the set is read from the variant.
    RejectKeywordSet(variant->keywords);
    DestroyParsedSubProgram(variant);
}

bool ParsedProgram::Contains(const std::vector<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    return std::find(list.begin(), list.end(), set) != list.end();
}

// Returns null when there are no variants or all are rejected. On equal scores the earlier variant
// wins. Takes the read lock itself, so don't call it with the write lock held.
ParsedSubProgram* ParsedProgram::FindBestVariant(const ShaderKeywordSet& requested) const
{
    m_SearchCount.fetch_add(1, std::memory_order_relaxed);
    m_Lock.ReadLock();
    ParsedSubProgram* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        if (Contains(m_Rejected, m_KeywordSets[i]))
            continue;
        const int score = ScoreVariant(m_KeywordSets[i], requested);
        if (best == nullptr || score > bestScore)
        {
            best = m_SubPrograms[i];
            bestScore = score;
        }
    }
    m_Lock.ReadUnlock();
    return best;
}

void ParsedProgram::RejectKeywordSet(const ShaderKeywordSet& set)
{
    m_Lock.WriteLock();
    if (!Contains(m_Rejected, set))
        m_Rejected.push_back(set);
    m_Lock.WriteUnlock();
}

// A failed variant is returned with kSelectFailed and isn't cached, so the next request searches
// again. A null result with kSelectOk means that no variant was available.
ParsedSubProgram* ParsedProgram::SelectSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet* substituted,
    int* status)
{
    *status = kSelectOk;
    if (m_SubPrograms.empty() && programId == -1)
        return nullptr;
    // The thread's last answers for this program, while its cache stands:
    // a repeated set skips the hash and the shared lock.
    struct SelectionMemo
    {
        uint64_t program = 0;
        uint32_t generation = 0;
        ShaderKeywordSet set;
        ParsedSubProgram* result = nullptr;
    };
    thread_local SelectionMemo memos[4];
    // Programs numbered 1 and 5 share slot 1, hence the comparison of the full number below.
    SelectionMemo& memo = memos[m_SelectionID & 3];
    // Read before the shared lookup: if a reset comes in between, the answer is stored under the
    // old generation and is not matched later.
    const uint32_t generation = m_CacheGeneration.load(std::memory_order_acquire);
    if (memo.program == m_SelectionID && memo.generation == generation && memo.set == requested)
        return memo.result;
    // No shader-compiler extension plug-ins are registered here, so the
    // exact-match mode never applies.
    const KeywordSetKey key{requested, HashKeywordSet(requested)};
    // Sets that alternate (a frame's many materials on one shader) find
    // their answer by hash in the thread's larger table, still without the
    // shared lock.
    // Two ways a slot, so two sets of one slot do not evict each other.
    thread_local SelectionMemo hashed[256];
    // Masking with 254 clears the low bit, so the pair is an even slot and the odd one after it. A
    // low byte of 183 gives slots 182 and 183.
    const uint32_t way = (key.hash ^ uint32_t(m_SelectionID * 0x9E3779B9u)) & 254;
    for (uint32_t w = way; w < way + 2; ++w)
        if (hashed[w].program == m_SelectionID && hashed[w].generation == generation && hashed[w].set == requested)
            return hashed[w].result;
    m_Lock.ReadLock();
    const VariantCache::const_iterator hit = m_Cache.find(key);
    // Kept apart from the pointer because null is a valid cached answer.
    const bool found = hit != m_Cache.end();
    ParsedSubProgram* cached = found ? hit->second : nullptr;
    m_Lock.ReadUnlock();
    if (found)
    {
        // The thread's tables are filled on a shared cache hit, not after a search, so a new set
        // reaches them on its second request.
        memo.program = m_SelectionID;
        memo.generation = generation;
        memo.set = requested;
        memo.result = cached;
        // The first way keeps the newest answer, the second the one before.
        hashed[way + 1] = hashed[way];
        hashed[way] = memo;
        return cached;
    }

    ParsedSubProgram* variant = FindBestVariant(requested);
    if (variant != nullptr)
    {
        variant->EnsureGpuProgram();
        const GpuProgram* program = variant->GetGpuProgram();
        // Without a graphics device a variant is accepted even if no program could be made.
        const bool valid = (program != nullptr && program->IsSupported()) || IsNoGraphicsDevice();
        if (!valid)
        {
            RejectKeywordSet(requested);
            if (substituted != nullptr)
            {
                // The search compares rejected sets with the variants' own sets, so this entry is
                // what makes it pass over the failed variant. The requested set alone does that
                // only for a variant with exactly those keywords.
                RejectKeywordSet(variant->keywords);
                *substituted = variant->keywords;
            }
            *status = kSelectFailed;
            return variant;
        }
    }
    m_Lock.WriteLock();
    m_Cache.insert(VariantCache::value_type(key, variant));
    m_Lock.WriteUnlock();
    return variant;
}

// Takes no lock, so the caller must hold the write lock, as PurgeRejected does. Other threads'
// tables can't be cleared from here; the new generation makes their entries stop matching.
void ParsedProgram::ResetCache()
{
    m_CacheGeneration.fetch_add(1, std::memory_order_acq_rel);
    m_Cache.clear();
    m_Cache.resize(kMinimumCacheElements);
}

// Destroys the variants whose sets are in the list, so pointers to them from earlier selections
// become invalid. The cache is reset first because it holds such pointers.
void ParsedProgram::PurgeRejected(const std::vector<ShaderKeywordSet>& list)
{
    m_Lock.WriteLock();
    ResetCache();
    for (size_t i = 0; i < m_SubPrograms.size();)
    {
        if (!Contains(list, m_KeywordSets[i]))
        {
            ++i;
            continue;
        }
        DestroyParsedSubProgram(m_SubPrograms[i]);
        // The last variant fills the gap and i stays put so that it is checked too: removing B
        // from {A, B, C, D} leaves {A, D, C}, with D next. This changes the order that settles
        // equal scores.
        m_SubPrograms[i] = m_SubPrograms.back();
        m_KeywordSets[i] = m_KeywordSets.back();
        m_SubPrograms.pop_back();
        m_KeywordSets.pop_back();
    }
    m_Lock.WriteUnlock();
}

bool ParsedProgram::IsUsable() const
{
    // hasVariants stays set after a variant is rejected or purged, so the list is tested as well.
    return hasVariants && !m_SubPrograms.empty();
}

bool ParsedProgram::HasVariantIn(const std::vector<ShaderKeywordSet>& list) const
{
    m_Lock.ReadLock();
    bool any = false;
    for (const ShaderKeywordSet& set : m_KeywordSets)
        any = any || Contains(list, set);
    m_Lock.ReadUnlock();
    return any;
}

std::vector<ShaderKeywordSet> ParsedProgram::GetRejectedSets() const
{
    // Copied under the lock, so the caller can pass the result to PurgeRejected, which takes the
    // write lock.
    m_Lock.ReadLock();
    std::vector<ShaderKeywordSet> copy = m_Rejected;
    m_Lock.ReadUnlock();
    return copy;
}

void ParsedSubProgram::ResetBatchingItems()
{
    builtinTextureCount = 0;
    for (int32_t& slot : builtinTextureSlots)
        slot = -1;
    perMaterialBindIndex = -1;
    perDrawBindIndex = -1;
    perMaterialTextureCount = 0;
    // Sets every bit, which reads as -1 in signed integer elements.
    std::memset(perMaterialTextures, 0xFF, sizeof(perMaterialTextures));
}
