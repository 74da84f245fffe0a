/*
 * Gives shader keyword names small numbers that hold until the registry is cleaned up. A sorted
 * map owns the name copies, and a hash index over the same copies answers lookups; additions go
 * into both under one write lock. CreateShaderKeyword finds or adds a name, and parsing a keyword
 * string goes through it, so unknown names get registered on the way. Turning a set back into text
 * looks up the name of each enabled number and sorts the names, so the text does not depend on
 * registration order.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Shaders/NameHashIndex.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
// Compares the characters; the default order on const char* would go by address and miss equal
// names.
struct KeywordLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, ShaderKeyword, KeywordLess> KeywordMap;

ReadWriteSpinLock s_KeywordLock;
KeywordMap* s_Keywords = nullptr;
// Hash index over the map's keys for the lookup of known names.
NameHashIndex* s_KeywordIndex = nullptr;

// The order fixes the numbers, as InitShaderKeywords registers these into an empty registry: SPOT
// is 0 and EDITOR_VISUALIZATION is 32.
const char* const kBuiltinKeywords[] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON", "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK", "LIGHTPROBE_SH",
    "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "ZERUZ_HDR_ON",
    "LOD_FADE_CROSSFADE", "INSTANCING_ON", "PROCEDURAL_INSTANCING_ON", "ZERUZ_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON", "STEREO_CUBEMAP_RENDER_ON",
    "EDITOR_VISUALIZATION",
};
static_assert(sizeof(kBuiltinKeywords) / sizeof(kBuiltinKeywords[0]) == 33, "33 built-in keywords");

constexpr size_t kStackParseBytes = 1999;
} // namespace

int ShaderKeywordSet::Count() const
{
    return std::popcount(m_Words[0]) + std::popcount(m_Words[1]) + std::popcount(m_Words[2]) + std::popcount(m_Words[3]);
}

ShaderKeyword CreateShaderKeyword(const char* name)
{
    // A keyword asked for before the module's start-up record ran (single-threaded start-up).
    if (s_Keywords == nullptr)
        InitShaderKeywords();
    const size_t length = std::strlen(name);
    const uint64_t hash = NameHashIndex::Hash(name, length);
    ShaderKeyword keyword;
    s_KeywordLock.ReadLock();
    if (s_KeywordIndex->Find(name, length, hash, &keyword))
    {
        s_KeywordLock.ReadUnlock();
        return keyword;
    }
    s_KeywordLock.ReadUnlock();

    s_KeywordLock.WriteLock();
    // Another thread may have added the name between the two locks. Without this second look one
    // name could be handed two numbers.
    if (s_KeywordIndex->Find(name, length, hash, &keyword))
    {
        s_KeywordLock.WriteUnlock();
        return keyword;
    }
    const size_t registered = s_Keywords->size();
    if (registered < static_cast<size_t>(kMaxShaderKeywords))
    {
        // The map and the index keep this pointer, so it must be a copy of their own:
        // ParseShaderKeywordString passes a scratch buffer that it reuses.
        char* copy = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(kMemShader, length + 1, 16));
        std::memcpy(copy, name, length + 1);
        // Entries are never removed singly, so the count is also the next free number.
        keyword = static_cast<ShaderKeyword>(registered);
        s_Keywords->insert(KeywordMap::value_type(copy, keyword));
        s_KeywordIndex->Insert(copy, length, hash, keyword);
        s_KeywordLock.WriteUnlock();
        return keyword;
    }
    core::string message = Format(
        "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete some shaders "
        "or make them use less keywords.\nKeywords used in project now:",
        kMaxShaderKeywords, name);
    for (const KeywordMap::value_type& entry : *s_Keywords)
    {
        message += " ";
        message += entry.first;
    }
    // The lock is held while the map is walked for the message and released before logging.
    s_KeywordLock.WriteUnlock();
    LogMessageOnce(message.c_str(), kError, 0);
    return kMaxShaderKeywords - 1;
}

core::string GetShaderKeywordName(ShaderKeyword keyword)
{
    core::string name;
    s_KeywordLock.ReadLock();
    if (s_Keywords != nullptr)
    {
        // The map is ordered by name, so finding a number means walking the entries. An unknown
        // number yields an empty string.
        for (const KeywordMap::value_type& entry : *s_Keywords)
        {
            if (entry.second == keyword)
            {
                name = entry.first;
                break;
            }
        }
    }
    s_KeywordLock.ReadUnlock();
    return name;
}

int GetShaderKeywordCount()
{
    s_KeywordLock.ReadLock();
    const int count = s_Keywords != nullptr ? static_cast<int>(s_Keywords->size()) : 0;
    s_KeywordLock.ReadUnlock();
    return count;
}

// Only the space separates names, and runs of spaces count as one: "SPOT  FOG_EXP" enables two
// keywords. Empty text leaves the set empty.
void ParseShaderKeywordString(const char* text, ShaderKeywordSet& set)
{
    set.Reset();
    const size_t length = std::strlen(text);
    char stackBuffer[kStackParseBytes];
    char* scratch = stackBuffer;
    // One scratch buffer serves every name, as no name can be longer than the whole text. With the
    // terminator, 1998 characters still fit on the stack and 1999 go to the heap.
    if (length + 1 > kStackParseBytes)
        scratch = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(kMemTempAlloc, length + 1, 16));
    size_t position = 0;
    while (position < length)
    {
        while (position < length && text[position] == ' ')
            ++position;
        const size_t start = position;
        while (position < length && text[position] != ' ')
            ++position;
        // Reached after trailing spaces: nothing is left to copy, and the outer loop then ends.
        if (position == start)
            continue;
        std::memcpy(scratch, text + start, position - start);
        scratch[position - start] = '\0';
        set.Enable(CreateShaderKeyword(scratch));
    }
    if (scratch != stackBuffer)
        ZERUZ_FREE(kMemTempAlloc, scratch);
}

void ShaderKeywordSet::GetSortedNames(std::vector<core::string>& names) const
{
    names.clear();
    names.reserve(static_cast<size_t>(Count()));
    for (ShaderKeyword i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (IsEnabled(i))
            names.push_back(GetShaderKeywordName(i));
    }
    std::sort(names.begin(), names.end(), [](const core::string& a, const core::string& b) { return a < b; });
}

void ShaderKeywordSetToString(const ShaderKeywordSet& set, core::string& out)
{
    std::vector<core::string> names;
    set.GetSortedNames(names);
    out.clear();
    size_t total = 0;
    for (const core::string& name : names)
        total += name.size();
    // For FOG_EXP and SPOT the total is 7 + 4 + 1 = 12. The check keeps size() - 1 from wrapping
    // on an empty set.
    if (!names.empty())
        total += names.size() - 1;
    out.reserve(total);
    for (const core::string& name : names)
    {
        if (!out.empty())
            out += " ";
        out += name;
    }
}

// Both pointers are set before the loop, because CreateShaderKeyword calls back here while
// s_Keywords is null and uses the index at once.
void InitShaderKeywords()
{
    if (s_Keywords != nullptr)
        return;
    s_Keywords = ZERUZ_NEW(KeywordMap, kMemShader);
    s_KeywordIndex = ZERUZ_NEW(NameHashIndex, kMemShader);
    for (const char* name : kBuiltinKeywords)
        CreateShaderKeyword(name);
}

void CleanupShaderKeywords()
{
    if (s_Keywords == nullptr)
        return;
    // The names are freed while the map can still list them; deleting the map afterwards compares
    // no keys.
    for (KeywordMap::value_type& entry : *s_Keywords)
        ZERUZ_FREE(kMemShader, const_cast<char*>(entry.first));
    ZERUZ_DELETE(s_Keywords, kMemShader);
    s_Keywords = nullptr;
    ZERUZ_DELETE(s_KeywordIndex, kMemShader);
    s_KeywordIndex = nullptr;
}

// The shader module's start-up record: the keyword registry, then the tag
// registry, before the order-1 records of the modules that register keywords.
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
void InitShaderModuleRegistries(void*)
{
    InitShaderKeywords();
    InitShaderTags();
}

// Takes the registries down in the reverse order of their set-up.
void CleanupShaderModuleRegistries(void*)
{
    CleanupShaderTags();
    CleanupShaderKeywords();
}

ZERUZ_STATIC_INITIALIZER(s_ShaderModuleRegistries, InitShaderModuleRegistries, CleanupShaderModuleRegistries, -1, nullptr);
} // namespace
