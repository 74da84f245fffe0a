// The back end's GL API object: every GL entry point, looked up by name when
// the device is created.  Nothing in the back end calls GL directly.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesFunctionList.h"

#include <cstdint>
#include <memory>
#include <thread>

// The value of a context handle when no GL context is current.
constexpr uint64_t kNoGlContext = 0xdeaddeaddeaddeadull;

struct GlesTranslation;
class GlesContextMap;
struct GraphicsCaps;

constexpr int kGlesCachedTextureUnits = 32;

// A GL name with the context that owns it; a name of another context is
// never passed to GL.
struct GlesNamePair
{
    uint32_t name = 0;
    uint64_t context = ~0ull;
    bool operator==(const GlesNamePair& o) const { return name == o.name && context == o.context; }
};

struct GlesVertexAttribEntry
{
    uint32_t buffer = 0;
    uint16_t format = 0;
    uint8_t components = 0;
    int32_t stride = -1;  // -1: disabled
    uint64_t offset = 0;
    bool operator==(const GlesVertexAttribEntry& o) const
    {
        return buffer == o.buffer && format == o.format && components == o.components && stride == o.stride &&
               offset == o.offset;
    }
};

struct GlesStencilDesc;

constexpr int kGlesBufferTargetKinds = 6;
constexpr int kGlesUniformSlots = 64, kGlesTransformFeedbackSlots = 4, kGlesStorageSlots = 24,
              kGlesAtomicSlots = 8;
constexpr int kGlesCachedAttribs = 15;

// The non-texture part of the binding cache.
struct GlesBindingCache
{
    uint32_t program = 0;
    uint32_t programHasTessellation = 0;
    GlesNamePair drawFramebuffer, readFramebuffer;
    GlesNamePair probeFramebuffer = {0xFFFFFFFFu, kNoGlContext};
    uint32_t buffers[kGlesBufferTargetKinds] = {};
    uint32_t uniformBuffers[kGlesUniformSlots] = {};
    uint32_t transformFeedbackBuffers[kGlesTransformFeedbackSlots] = {};
    uint32_t storageBuffers[kGlesStorageSlots] = {};
    uint32_t atomicBuffers[kGlesAtomicSlots] = {};
    GlesNamePair vertexArray;
    GlesVertexAttribEntry attribs[kGlesCachedAttribs];
    GlesNamePair defaultVertexArray;
    uint32_t enabledAttribMask = 0;
    uint32_t cullMode = 0;
    int32_t patchVertices = 0;
    const GlesStencilDesc* stencil = nullptr;
    int32_t stencilRef = 0;
    uint32_t enabledCaps = 0;
    uint32_t wireframe = 0;
    uint32_t clipMask = 0;
};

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
    // Off until the first state reset makes the cache agree with GL.
    bool cachingEnabled = false;
    GlesBindingCache cache;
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

    // Everything GL-specific for a fresh current context, in order: entry
    // points, extensions, capabilities (which may lower the level) and
    // translation tables.
    void Init(GlesContextMap* contexts, int& level);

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
