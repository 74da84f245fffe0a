// Shader-compiler extension plug-ins: the configuration object they fill
// (keywords they handle, GPU program types and platforms they support), the
// list of their render notification and query entries, and the list of their
// capability masks.  Each is created on first use and lives to process exit.
//
// Plug-ins are added at start-up on the main thread; the queries run on the
// main thread.
#pragma once
#include <cstdint>

#include "Runtime/Shaders/ShaderKeywords.h"

// The configuration a plug-in receives.
class ZeruzShaderCompilerExtPluginConfigure
{
public:
    virtual ~ZeruzShaderCompilerExtPluginConfigure() = default;
    // Marks the keyword's registry index in the keyword mask.
    virtual void AddKeyword(const char* name);
    virtual void AddProgramTypeMask(uint32_t mask) { m_ProgramTypeMask |= mask; }
    virtual void AddPlatformMask(uint32_t mask) { m_PlatformMask |= mask; }

    const ShaderKeywordSet& GetKeywordMask() const { return m_KeywordMask; }
    uint32_t GetProgramTypeMask() const { return m_ProgramTypeMask; }
    uint32_t GetPlatformMask() const { return m_PlatformMask; }

private:
    ShaderKeywordSet m_KeywordMask;
    uint32_t m_ProgramTypeMask = 0;
    uint32_t m_PlatformMask = 0;
};
static_assert(sizeof(ZeruzShaderCompilerExtPluginConfigure) == 48, "the plug-ins' configuration object");

ZeruzShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();

typedef void (*RenderPluginNotifyFunction)(int a, int b);
typedef bool (*RenderPluginQueryFunction)(int id, int mode);

struct RenderPluginEntry
{
    RenderPluginNotifyFunction notify;
    RenderPluginQueryFunction query;
};

struct PluginCapabilityEntry
{
    uint32_t programTypeMask;
    uint32_t platformMask;
};

void AddRenderPluginEntry(const RenderPluginEntry& entry);
void AddPluginCapabilityEntry(const PluginCapabilityEntry& entry);
// Empties both lists (host shutdown and tests).
void ClearRenderPluginLists();

// Calls every entry's notification with (a, b); the camera sends (1, eye)
// before and (0, eye) after rendering each eye.
void NotifyRenderPlugins(int a, int b);
// Empty list: false.  Mode 2: asks every entry (id, 2), answers false; mode 1:
// true when any entry answers true; mode 0: true when none does; other modes
// false.
bool QueryRenderPlugins(int id, int mode);
// True when some capability entry has the bit in its program-type
// (respectively platform) mask.
bool PluginsSupportProgramType(int bit);
bool PluginsSupportPlatform(int bit);
// True when the set shares a keyword with the configuration's mask.
bool KeywordsTouchExtensionMask(const ShaderKeywordSet& keywords);
