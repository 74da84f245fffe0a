/*
 * Interns tag texts into a map from C string to id, where the id is the map's size at insertion,
 * so ids run densely from 0 in registration order. InitShaderTags creates the map and registers
 * the built-in names, then the pass type names; later texts go through GetShaderTagID into the
 * same RegisterTag. The map and its key copies are shared behind one read-write spin lock. Lookup
 * by id has no index of its own and scans the map.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>
#include <map>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Memory/ReadWriteSpinLock.h"

// Holds zeros, the id of the invalid tag, until InitShaderTags fills it.
ShaderTagID PassTypeTagIDs[kPassTypeCount];

namespace
{
unsigned char FoldASCII(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

// Orders C texts as if A to Z were lower case, so "Vertex" and "VERTEX" are one key. A prefix
// sorts first: "Vertex" ends where "VertexLM" still has a letter.
struct FoldedLess
{
    bool operator()(const char* a, const char* b) const
    {
        const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
        const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
        for (;; ++x, ++y)
        {
            const unsigned char fx = FoldASCII(*x);
            const unsigned char fy = FoldASCII(*y);
            if (fx != fy)
                return fx < fy;
            if (fx == 0)
                return false;
        }
    }
};
typedef std::map<const char*, ShaderTagID, FoldedLess> TagMap;

ReadWriteSpinLock s_TagLock;
TagMap* s_Tags = nullptr;

// The order must match the ShaderTagID enum: the position here becomes the id, so a name inserted
// in the middle shifts every later constant.
const char* const kBuiltinTags[] = {
    "<invalid>", "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true",
    "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
    "RenderType", "DisableBatching", "LodFading", "RenderPipeline",
};
const char* const kPassTypeNames[kPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT",
};

ShaderTagID RegisterTag(const char* text, size_t length)
{
    s_TagLock.ReadLock();
    TagMap::const_iterator found = s_Tags->find(text);
    if (found != s_Tags->end())
    {
        const ShaderTagID id = found->second;
        s_TagLock.ReadUnlock();
        return id;
    }
    s_TagLock.ReadUnlock();

    // The map keeps only the pointer, so the key must be an own copy that outlives the caller's
    // text.
    char* copy = static_cast<char*>(ZERUZ_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    s_TagLock.WriteLock();
    const ShaderTagID next = static_cast<ShaderTagID>(s_Tags->size());
    std::pair<TagMap::iterator, bool> inserted = s_Tags->insert(TagMap::value_type(copy, next));
    const ShaderTagID id = inserted.first->second;
    s_TagLock.WriteUnlock();
    // Another thread may have added the text between the two locks; insert then returns that entry
    // and this copy is not needed.
    if (!inserted.second)
        ZERUZ_FREE(kMemShader, copy);
    return id;
}
} // namespace

ShaderTagID GetShaderTagID(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    // A tag asked for before the module's start-up record ran (single-threaded start-up).
    if (s_Tags == nullptr)
        InitShaderTags();
    return RegisterTag(text, std::strlen(text));
}

ShaderTagID GetShaderTagID(const core::string& text)
{
    if (text.empty())
        return 0;
    // Texts with an embedded NUL are cut at it, as the registry compares C texts.
    return GetShaderTagID(text.c_str());
}

core::string GetShaderTagName(ShaderTagID id)
{
    if (id == 0)
        return core::string();
    core::string name("<unknown tag>");
    s_TagLock.ReadLock();
    if (s_Tags != nullptr)
    {
        for (const TagMap::value_type& entry : *s_Tags)
        {
            // The name is copied while the read lock is held, since the key belongs to the map.
            if (entry.second == id)
            {
                name = entry.first;
                break;
            }
        }
    }
    s_TagLock.ReadUnlock();
    return name;
}

int GetShaderTagCount()
{
    s_TagLock.ReadLock();
    const int count = s_Tags != nullptr ? static_cast<int>(s_Tags->size()) : 0;
    s_TagLock.ReadUnlock();
    return count;
}

core::string ToUpperASCII(const core::string& text)
{
    core::string upper(text);
    for (size_t i = 0; i < upper.size(); ++i)
    {
        const char c = upper[i];
        if (c >= 'a' && c <= 'z')
            upper[i] = static_cast<char>(c - ('a' - 'A'));
    }
    return upper;
}

void InitShaderTags()
{
    if (s_Tags != nullptr)
        return;
    s_Tags = ZERUZ_NEW(TagMap, kMemShader);
    for (const char* name : kBuiltinTags)
        RegisterTag(name, std::strlen(name));
    // Names that differ only in case reuse built-in ids: "ALWAYS" becomes 18, the first free id,
    // while "VERTEX" resolves to 4.
    for (int i = 0; i < kPassTypeCount; ++i)
        PassTypeTagIDs[i] = RegisterTag(kPassTypeNames[i], std::strlen(kPassTypeNames[i]));
}

void CleanupShaderTags()
{
    if (s_Tags == nullptr)
        return;
    // The map does not own its key texts, so they are freed before it goes.
    for (TagMap::value_type& entry : *s_Tags)
        ZERUZ_FREE(kMemShader, const_cast<char*>(entry.first));
    ZERUZ_DELETE(s_Tags, kMemShader);
    s_Tags = nullptr;
}
