// The back end's GL API object: every GL entry point, looked up by name when
// the device is created.  Nothing in the back end calls GL directly.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesFunctionList.h"

#include <cstdint>
#include <memory>
#include <thread>

struct GlesTranslation;
struct GraphicsCaps;

constexpr int kGlesCachedTextureUnits = 32;

// What the table last set on the context, so that setting the same value
// again issues no GL call.
struct GlesTextureBindingCache
{
    int activeUnit = 0;
    uint32_t names[kGlesCachedTextureUnits] = {};
    uint32_t targets[kGlesCachedTextureUnits] = {};
    uint32_t samplers[kGlesCachedTextureUnits] = {};
    GlesTextureBindingCache();
};

// The value of a context handle when no GL context is current.
constexpr uint64_t kNoGlContext = 0xdeaddeaddeaddeadull;

struct GlesFunctionTable
{
#define ZERUZ_GLES_ENTRY_FIELD(name, ret, params) ret(GL_APIENTRY* name) params = nullptr;
    ZERUZ_GLES_ALL_ENTRIES(ZERUZ_GLES_ENTRY_FIELD)
#undef ZERUZ_GLES_ENTRY_FIELD

    GlesTranslation* translation = nullptr;
    std::shared_ptr<GlesTranslation> translationStorage;  // owns `translation`
    // The capability record the operations read; null reads the global one.
    const GraphicsCaps* caps = nullptr;
    // Off: every cached setter issues its GL call (tests and benchmarks).
    bool cachingEnabled = true;
    GlesTextureBindingCache textureCache;
    uint64_t currentContext = kNoGlContext;
    std::thread::id ownerThread = std::this_thread::get_id();

    // glGetString, glGetIntegerv and glGetStringi, for reading the extension
    // list before the rest is loaded.
    void LoadQueryFunctions();
    // Every other entry for a feature level; the extension bits must be built.
    void LoadFunctions(int level);
    // Creates and fills the translation tables (replacing earlier ones) and
    // remembers the capability record.
    void CreateTranslation(const GraphicsCaps& capsRecord, int level);
    const GraphicsCaps& Caps() const;

    // Refuses the no-context value.
    bool SetCurrentContext(uint64_t handle);
};

// The address of a GL function: core names from the GLES library, other
// names from EGL only while the context lists the extension bit (EGL
// answers a pointer for any name, so the list is the only proof).  Null for
// unknown names; nothing is logged.
void* GetGlProcAddress(const char* name);
void* GetGlExtensionProcAddress(const char* name, int extensionBit);

// Replaces the name look-up (tests that script a driver); null restores the
// default.  `extension` tells whether the name is an extension variant.
typedef void* (*GlProcResolver)(const char* name, bool extension);
void SetGlProcResolver(GlProcResolver resolver);

// The current context of the calling thread, or kNoGlContext.
uint64_t GetCurrentContextHandle();
