/*
 * Keeps the process-wide stores that extension plug-ins fill: one keyword configuration, and one
 * pair of lists for render entries and capability masks. The add functions append to the lists,
 * and the notify and query functions walk the render entries in the order added. The support
 * checks scan only the capability list, while keyword sets are tested only against the
 * configuration. No lock is taken here.
 */
#include "Runtime/GfxDevice/PluginInterface/ShaderCompilerExtensions.h"

#include <new>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct RenderPluginLists
{
    dynamic_array<RenderPluginEntry> entries{kMemRenderer};
    dynamic_array<PluginCapabilityEntry> capabilities{kMemShader};
};

RenderPluginLists& GetRenderPluginLists()
{
    static RenderPluginLists* s_Lists = ZERUZ_NEW(RenderPluginLists, kMemShader);
    return *s_Lists;
}

bool AnyCapabilityHasBit(int bit, bool platform)
{
    // Checked before the shift, because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined. Bit 5 gives mask 32, which an entry mask of 40 (32 + 8) matches.
    if (bit < 0 || bit > 31)
        return false;
    const uint32_t mask = 1u << bit;
    for (const PluginCapabilityEntry& entry : GetRenderPluginLists().capabilities)
    {
        if (((platform ? entry.platformMask : entry.programTypeMask) & mask) != 0)
            return true;
    }
    return false;
}
}  // namespace

void ZeruzShaderCompilerExtPluginConfigure::AddKeyword(const char* name)
{
    if (name == nullptr)
        return;
    const ShaderKeyword keyword = GetShaderKeywordIndex(name);
    // An index outside the keyword range is dropped without a message, so the mask is not written
    // out of bounds.
    if (keyword >= 0 && keyword < kMaxShaderKeywords)
        m_KeywordMask.Enable(keyword);
}

ZeruzShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    static ZeruzShaderCompilerExtPluginConfigure* s_Configure = ZERUZ_NEW(ZeruzShaderCompilerExtPluginConfigure, kMemShader);
    return *s_Configure;
}

void AddRenderPluginEntry(const RenderPluginEntry& entry) { GetRenderPluginLists().entries.push_back(entry); }
void AddPluginCapabilityEntry(const PluginCapabilityEntry& entry) { GetRenderPluginLists().capabilities.push_back(entry); }

void ClearRenderPluginLists()
{
    RenderPluginLists& lists = GetRenderPluginLists();
    lists.entries.clear();
    lists.capabilities.clear();
}

void NotifyRenderPlugins(int a, int b)
{
    // A callback must not add or clear entries, since the loop walks the list in place.
    for (const RenderPluginEntry& entry : GetRenderPluginLists().entries)
    {
        if (entry.notify != nullptr)
            entry.notify(a, b);
    }
}

bool QueryRenderPlugins(int id, int mode)
{
    const dynamic_array<RenderPluginEntry>& entries = GetRenderPluginLists().entries;
    // Tested first because mode 0 would otherwise answer true for an empty list.
    if (entries.empty())
        return false;
    switch (mode)
    {
        case 2:
            for (const RenderPluginEntry& entry : entries)
            {
                if (entry.query != nullptr)
                    entry.query(id, 2);
            }
            return false;
        case 1:
            for (const RenderPluginEntry& entry : entries)
            {
                // The first yes ends the search, so later entries are not asked.
                if (entry.query != nullptr && entry.query(id, 1))
                    return true;
            }
            return false;
        case 0:
            for (const RenderPluginEntry& entry : entries)
            {
                if (entry.query != nullptr && entry.query(id, 0))
                    return false;
            }
            return true;
        default: return false;
    }
}

bool PluginsSupportProgramType(int bit) { return AnyCapabilityHasBit(bit, false); }
bool PluginsSupportPlatform(int bit) { return AnyCapabilityHasBit(bit, true); }

bool KeywordsTouchExtensionMask(const ShaderKeywordSet& keywords)
{
    const ShaderKeywordSet& mask = GetShaderCompilerExtPluginConfigure().GetKeywordMask();
    for (int i = 0; i < 4; ++i)
    {
        if ((keywords.GetWord(i) & mask.GetWord(i)) != 0)
            return true;
    }
    return false;
}
