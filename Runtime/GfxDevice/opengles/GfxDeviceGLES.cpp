/*
 * Drives OpenGL and OpenGL ES through a table of loaded functions, on top of the null device.
 * Creation picks a level, makes a context current, loads functions and capabilities, and then
 * brings GL and the device's records to one known state. State descriptions are interned, so
 * setters compare pointers to leave out repeated GL calls. Render targets go through a framebuffer
 * cache that holds the wanted setup until it is committed. Textures are records found by id, whose
 * storage uploads reuse or remake, converting texels where needed.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesVertexDeclarations.h"

#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/GfxDevice/opengles/GlesPrograms.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Shaders/PropertyValueLookup.h"
#include "platform/gl/EAGLContext.h"

#include <algorithm>
#include <cmath>

namespace
{
// Process-wide and possibly empty: each hook is tested before it is called, so a shell may fill in
// only some of them. At least eaglContext is needed, because GlesPlatformInitContext fails without
// it.
GlesPlatformHooks g_GlesHooks;
// The external-image target, which never gets mipmaps.
constexpr uint32_t kGlesTextureExternal = 0x8D65;
// Set late in Init and cleared by the destructor only when it still names the dying device, so a
// newer device is not forgotten.
GfxDeviceGLES* g_GlesDevice = nullptr;
int g_GlesCurrentLevel = 0;
GlesDeviceState* g_GlesCurrentState = nullptr;
// The context the device renders in. Holding a shared pointer keeps it alive between frames; it is
// null before GlesPlatformInitContext and after GlesPlatformReleaseContext, and
// GlesPlatformMakeCurrent can ask the hook for it again.
std::shared_ptr<EAGLContext> g_GlesMainContext;

// Indexed by the device level: 1 to 4 are ES levels, 5 to 12 desktop ones, and 0 is the answer for
// a level out of range. kGlesClampedLevelNames uses the same order, so a new level needs an entry
// in both.
const char* const kGlesLevelNames[13] = {
    " <OpenGL>",          " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
    " <OpenGL 3.2>",      " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
    " <OpenGL 4.3>",      " <OpenGL 4.4>",    " <OpenGL 4.5>"};
const char* const kGlesClampedLevelNames[13] = {" <OpenGL>",
                                                " <OpenGL ES 2.0 (no extensions)>",
                                                " <OpenGL ES 3.0 (no extensions)>",
                                                " <OpenGL ES 3.1 (no extensions)>",
                                                " <OpenGL ES 3.1 AEP (no extensions)>",
                                                " <OpenGL 3.2 (no extensions)>",
                                                " <OpenGL 3.3 (no extensions)>",
                                                " <OpenGL 4.0 (no extensions)>",
                                                " <OpenGL 4.1 (no extensions)>",
                                                " <OpenGL 4.2 (no extensions)>",
                                                " <OpenGL 4.3 (no extensions)>",
                                                " <OpenGL 4.4 (no extensions)>",
                                                " <OpenGL 4.5 (no extensions)>"};

// Indexed by the blend factor value of the engine's state description, so the order is part of the
// contract: 5 gives GL_SRC_ALPHA and 10 gives GL_ONE_MINUS_SRC_ALPHA, the usual pair for
// transparency.
const uint16_t kGlesBlendFactors[11] = {GL_ZERO,
                                        GL_ONE,
                                        GL_DST_COLOR,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_SRC_ALPHA_SATURATE,
                                        GL_ONE_MINUS_SRC_ALPHA};
const uint16_t kGlesCompares[9] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Logic operations (5-20) and advanced equations (21-35).
const uint16_t kGlesLogicOps[16] = {0x1500, 0x150F, 0x1503, 0x150C, 0x1505, 0x150A, 0x1501, 0x150E,
                                    0x1507, 0x1508, 0x1506, 0x1509, 0x1502, 0x1504, 0x150B, 0x150D};
// The GL values have gaps, so they cannot be computed from the operation number: operation 29 is
// 0x929C but 30 is 0x929E.
const uint16_t kGlesAdvancedOps[15] = {0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B,
                                       0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};

uint16_t GlesBlendFactorOf(uint8_t v)
{
    return v < 11 ? kGlesBlendFactors[v] : GL_ONE;
}

// Values 0 to 4 are the basic equations, 5 to 20 index the logic operations and 21 to 35 the
// advanced ones: 7 takes kGlesLogicOps[2] and 30 takes kGlesAdvancedOps[9]. Anything higher falls
// back to plain addition, so a corrupt value cannot read past a table.
uint16_t GlesBlendOpOf(uint8_t v)
{
    static const uint16_t basic[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    if (v < 5)
        return basic[v];
    if (v < 21)
        return kGlesLogicOps[v - 5];
    if (v < 36)
        return kGlesAdvancedOps[v - 21];
    return GL_FUNC_ADD;
}

uint16_t GlesCompareOf(int v)
{
    return v >= 0 && v < 9 ? kGlesCompares[v] : GL_ALWAYS;
}

// The value 1 marks a min or max equation and 2 an advanced one, in either the colour or the alpha
// operation: 4 with 22 gives 3. ApplyBlend reads the bits to skip equations the driver lacks;
// logic operations set neither.
int GlesEquationKind(uint8_t op, uint8_t opAlpha)
{
    int kind = 0;
    if (op == 3 || op == 4 || opAlpha == 3 || opAlpha == 4)
        kind |= 1;
    if ((op >= 21 && op <= 35) || (opAlpha >= 21 && opAlpha <= 35))
        kind |= 2;
    return kind;
}

// The engine's write mask holds red in 8, green in 4, blue in 2 and alpha in 1; ApplyBlend passes
// the bits in that order, as glColorMask takes them.
GLboolean GlesMaskBit(uint8_t mask, uint8_t bit)
{
    return (mask & bit) != 0 ? GL_TRUE : GL_FALSE;
}

GlesRect GlesRectOf(const RectInt& r)
{
    return {r.x, r.y, r.width, r.height};
}

// The map holds a plain pointer, so the record lives until the id is unregistered or the texture
// deleted.
GlesTextureRecord* GlesNewTextureRecord(TextureID id)
{
    GlesTextureRecord* record = new GlesTextureRecord();
    GetResourceIdMap().UpdateResource(id.m_ID, record);
    return record;
}

// Bytes of one level, counted in whole blocks: 10 by 10 texels in 4 by 4 blocks of 16 bytes take 3
// times 3 blocks, 144 bytes. The lower bound of 1 on the descriptor fields keeps an empty
// descriptor from dividing by zero, and a depth below 1 counts as one slice.
size_t GlesLevelSize(int format, int width, int height, int depth)
{
    const FormatDesc& desc = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format));
    const int bw = std::max<int>(desc.blockWidth, 1), bh = std::max<int>(desc.blockHeight, 1);
    const size_t blocks = static_cast<size_t>((width + bw - 1) / bw) * static_cast<size_t>((height + bh - 1) / bh);
    return blocks * std::max<size_t>(desc.blockSize, 1) * static_cast<size_t>(std::max(depth, 1));
}

bool IsGlesDecodeTarget(TextureFormat format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444 || format == kTexFormatR8 ||
           format == kTexFormatRG16;
}
}

// Conversion never produces a compressed format. A compressed source needs a CPU decoder, probed
// by asking for the size of a 4 by 4 area, and a target that IsGlesDecodeTarget accepts; otherwise
// both formats only need a known texel size.
bool CanConvertGlesTexels(int source, int stored)
{
    const TextureFormat from = GetTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(source));
    const TextureFormat to = GetTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(stored));
    if (from <= 0 || to <= 0 || IsCompressedGraphicsFormat(static_cast<GraphicsFormat>(stored)))
        return false;
    if (IsCompressedGraphicsFormat(static_cast<GraphicsFormat>(source)))
        return GetNativeDecompressionSourceSize(from, 4, 4) > 0 && IsGlesDecodeTarget(to);
    return GetBytesFromTextureFormat(from) > 0 && GetBytesFromTextureFormat(to) > 0;
}

// Slice by slice: compressed texels through the CPU decoders, the others
// through the image blit.
void ConvertGlesTexels(int source, int stored, int width, int height, int depth, const uint8_t* texels, size_t size, uint8_t* out)
{
    const TextureFormat from = GetTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(source));
    const TextureFormat to = GetTextureFormatFromGraphicsFormat(static_cast<GraphicsFormat>(stored));
    const int slices = std::max(depth, 1);
    // The input is split evenly, so size must cover all slices of one level. The output stride
    // comes from the stored format, so out must hold sliceOut bytes for each slice.
    const size_t sliceIn = size / static_cast<size_t>(slices);
    const size_t sliceOut = GlesLevelSize(stored, width, height, 1);
    // The ASTC decoder has to be prepared before the first slice reaches it.
    if (IsASTCFormat(static_cast<GraphicsFormat>(source)))
        EnsureAstcDecoderReady();
    for (int z = 0; z < slices; ++z)
    {
        const uint8_t* in = texels + sliceIn * static_cast<size_t>(z);
        uint8_t* into = out + sliceOut * static_cast<size_t>(z);
        if (IsCompressedGraphicsFormat(static_cast<GraphicsFormat>(source)))
        {
            // A slice that cannot be decoded becomes zeros. The caller reuses its conversion
            // buffer between levels, so without this the texels of an earlier level would be
            // uploaded.
            if (!DecompressNativeTextureFormat(from, to, width, height, in, sliceIn, width, height, into))
                std::memset(into, 0, sliceOut);
            continue;
        }
        const ImageReference read(width, height, static_cast<int>(GetRowSize(static_cast<uint32_t>(width), static_cast<GraphicsFormat>(source))),
                                  from, const_cast<uint8_t*>(in));
        ImageReference written(width, height, static_cast<int>(GetRowSize(static_cast<uint32_t>(width), static_cast<GraphicsFormat>(stored))),
                               to, into);
        written.BlitImage(read);
    }
}

// ---- platform layer ----

void SetGlesPlatformHooks(const GlesPlatformHooks& hooks)
{
    g_GlesHooks = hooks;
}

const GlesPlatformHooks& GetGlesPlatformHooks()
{
    return g_GlesHooks;
}

// Fails when the shell has no context or that context has no GL behind it. The display is set up
// before its context is asked for, and the shell's shared context stands in when the display
// offers none. The API argument has no effect.
bool GlesPlatformInitContext(int renderingAPI)
{
    (void)renderingAPI;
    std::shared_ptr<EAGLContext> shared = g_GlesHooks.eaglContext ? g_GlesHooks.eaglContext() : nullptr;
    if (!shared || shared->GL() == nullptr)
        return false;
    if (g_GlesHooks.initMainDisplayRendering)
        g_GlesHooks.initMainDisplayRendering();
    g_GlesMainContext = g_GlesHooks.mainDisplayContext ? g_GlesHooks.mainDisplayContext() : nullptr;
    if (!g_GlesMainContext)
        g_GlesMainContext = shared;
    return SetCurrentEAGLContext(g_GlesMainContext);
}

void GlesPlatformReleaseContext()
{
    g_GlesMainContext.reset();
}

// The return value says that the check ran, not that the device is well; the answer is in *lost,
// and is false when no deviceLost hook is set.
bool GlesPlatformCheckDeviceLost(bool* lost)
{
    if (lost != nullptr)
        *lost = GetGlesPlatformHooks().deviceLost != nullptr && GetGlesPlatformHooks().deviceLost();
    return true;
}

// Asks the display hook again if no main context is held, and skips the switch when that context
// is current already.
bool GlesPlatformMakeCurrent()
{
    if (!g_GlesMainContext && g_GlesHooks.mainDisplayContext)
        g_GlesMainContext = g_GlesHooks.mainDisplayContext();
    if (g_GlesMainContext && GetCurrentEAGLContext() != g_GlesMainContext)
        SetCurrentEAGLContext(g_GlesMainContext);
    return true;
}

void GlesPlatformClearCurrent()
{
    SetCurrentEAGLContext(nullptr);
}

// The platform's own present hook takes precedence, and the shell's notifyPresent runs only in its
// absence, so one frame is announced once. The stats are a local copy that ends with this call.
void GlesPlatformPresentFrame(GfxDevice* device)
{
    const ZeruzFrameStats stats = device != nullptr ? MakeZeruzFrameStats(device->GetFrameStats()) : ZeruzFrameStats();
    NoteGfxDevicePresent();
    if (g_GlesHooks.present)
        g_GlesHooks.present(stats);
    else if (GetGfxDeviceShellHooks().notifyPresent != nullptr)
        GetGfxDeviceShellHooks().notifyPresent(&stats);
}

// ---- creation ----

const char* GetGlLevelName(int level)
{
    if (level <= 0 || level > 12)
        return kGlesLevelNames[0];
    return HasCommandLineArgument("force-clamped") ? kGlesClampedLevelNames[level] : kGlesLevelNames[level];
}

void InsertGlDebugMessage(GlesDeviceState&, const char*)
{
    // The debug-output capability is cleared on every level: nothing to send.
}

// The order is a chain of needs: the query functions are loaded first because QueryGlExtensions
// works through this table, the extension bits are set before the remaining functions are loaded,
// and the capabilities and format translation come last. level refers to the device's m_Level, so
// a change made along the way is what the device then uses, while m_RequestedLevel keeps the
// request.
void GlesFunctionTable::Init(GlesContextMap*, int& level)
{
    GraphicsCaps& capsRecord = GetGraphicsCaps();
    SetCurrentContext(GetCurrentContextHandle());
    capsRecord.gles.level = level;
    LoadQueryFunctions();
    GlExtensionList extensions;
    QueryGlExtensions(*this, extensions);
    InitGlExtensionBits(extensions);
    LoadFunctions(level);
    InitGlesCaps(*this, capsRecord, level, extensions);
    CreateTranslation(capsRecord, level);
    for (int i = 0; i < kGlesCachedTextureUnits; ++i)
        textureCache.targets[i] = GL_TEXTURE_2D;
}

void* GfxDeviceGLES::operator new(size_t size)
{
    return NewWithLabel(size, kMemGfxDevice, alignof(GfxDeviceGLES), __FILE__, __LINE__);
}

void GfxDeviceGLES::operator delete(void* p)
{
    DeleteWithLabel(p, kMemGfxDevice);
}

GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    // Renderer 8 starts at level 1, 11 at level 4 and 17 at level 12. Level 4 is the top of the ES
    // range, so the shell's selected API may lower it: API 3 gives level 2 and API 5 keeps 4. A
    // value outside 2 to 5 leaves the level alone.
    int level = renderer == 8 ? 1 : renderer == 11 ? 4 : renderer == 17 ? 12 : 0;
    if (level == 4)
    {
        const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
        const int api = hooks.selectedRenderingAPI != nullptr ? hooks.selectedRenderingAPI() : 0;
        if (api >= 2 && api <= 5)
            level = api - 1;
    }
    GfxDeviceGLES* device = new GfxDeviceGLES(MemLabelId{25});
    // Init fails before the context map exists; the destructor then sees no map and leaves GL
    // alone.
    if (!device->Init(level))
    {
        delete device;
        return nullptr;
    }
    return device;
}

// Answers null for a device of another kind and before the context map exists, so callers must
// test it.
GlesFramebufferCache* GetGlesFramebufferCache(GfxDevice& device)
{
    GfxDeviceGLES* gles = dynamic_cast<GfxDeviceGLES*>(&device);
    return gles != nullptr ? gles->GetFramebufferCache() : nullptr;
}

GfxDeviceGLES* PeekGlesDevice()
{
    return g_GlesDevice;
}

// ---- the device object ----

void RegisterGlslProgramFactory();

// The context comes only with Init, so nothing here may need GL. The destructor must cope with a
// device whose Init failed or never ran.
GfxDeviceGLES::GfxDeviceGLES(MemLabelId label) : GlesDeviceLink(*this, m_Table)
{
    m_MemLabel = label;
    m_OneBufferWriteAtATime = true;
    m_State.gl = &m_Table;
    SetFrameTimingManager(new FrameTimingManager());
    // The null base made CPU-side default streams; this device's are GL
    // buffers, made on first use once a context exists.
    for (int k = 0; k < 2; ++k)
        if (m_DefaultVertexBuffers[k] != nullptr)
        {
            // The qualified call hands these CPU buffers back to the class that made them,
            // whatever this device does with its own GL buffers. The element count is cleared with
            // the pointer so that the two never disagree.
            GfxDeviceNull::DeleteBuffer(m_DefaultVertexBuffers[k]);
            m_DefaultVertexBuffers[k] = nullptr;
            m_DefaultVertexBufferElements[k] = 0;
        }
    // Immediate-mode geometry, blit quads and shader clears are drawn from
    // GL buffers too, not from the base's CPU-side chunk.
    SetDynamicVBO(new GfxBufferDynamicVBO(*this));
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // The context map exists only after a context was obtained, so it tells whether there is any
    // GL state to release.
    const bool initialised = m_Contexts != nullptr;
    if (initialised)
    {
        GlesPlatformMakeCurrent();
        // Listeners release what they made on this device while its
        // context is still current.
        DispatchGfxDeviceEvent(nullptr, GetRenderer(), kGfxDeviceEventShutdown);
        if (GfxBufferDynamicVBO* vbo = dynamic_cast<GfxBufferDynamicVBO*>(&GetDynamicVBO()))
            vbo->ReleaseBuffers();
        // Everything that deletes GL names must come before the contexts are released. The
        // constant buffers were built on the buffer manager, so they go before it does.
        ReleaseSharedBuffers();
        ReleaseComputeBuffers();
        m_ConstantBuffers.reset();
        m_Declarations.reset();
        // Pooled GL buffers belong to this device's contexts and die with it.
        if (GlesBufferManager* manager = FindGlesBufferManager(); manager != nullptr && manager->gl == &m_Table)
            DestroyGlesBufferManager();
        ForgetPendingMipmaps(nullptr);
        pendingMipmaps.clear();
        if (m_Table.Caps().gles.hasSamplerObjects)
            DeleteDeviceSamplers(m_Table, textures);
        m_Contexts->ReleaseAll();
        m_Contexts.reset();
    }
    // Made by the constructor, so it is freed even when Init failed.
    delete GetFrameTimingManager();
    SetFrameTimingManager(nullptr);
    if (initialised)
    {
        GlesPlatformReleaseContext();
        ClearGlExtensionBits();
    }
    // Another device may have taken the global pointers since, so only this device's own entries
    // are cleared.
    if (g_GlesDevice == this)
        g_GlesDevice = nullptr;
    if (g_GlesCurrentState == &m_State)
        g_GlesCurrentState = nullptr;
}

// Returns false only when no context can be made current; the rest assumes one. The context map
// must exist before the function table is loaded, and the table before the first context is
// selected.
bool GfxDeviceGLES::Init(int level)
{
    g_GlesCurrentLevel = level;
    m_RequestedLevel = level;
    if (!GlesPlatformInitContext(level == 1 ? 2 : 3))
        return false;
    g_GlesCurrentState = &m_State;
    // The reverse of the choice in CreateGfxDeviceGLES: level 1 reports renderer 8, levels 2 to 4
    // report 11 and 5 to 12 report 17. Level 0 keeps the kind the base class set.
    const int renderer = level == 1 ? 8 : (level >= 2 && level <= 4) ? 11 : (level >= 5 && level <= 12) ? 17 : 0;
    if (renderer != 0)
        SetRendererKind(renderer, 1, 2);
    m_Contexts = std::make_unique<GlesContextMap>(*this);
    m_Level = level;
    m_Table.Init(m_Contexts.get(), m_Level);
    m_State.gl = &m_Table;
    g_GlesDevice = this;
    SetActiveContext(reinterpret_cast<void*>(GlesContextMap::kCurrentContext));

    InsertGlDebugMessage(m_State, "OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    m_NativeContext = GetCurrentContextHandle();
    const GlesCaps& gles = m_Table.Caps().gles;
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 m_Level >= 1 && m_Level <= 4 ? " ES " : " ", gles.glMajor, gles.glMinor, GetGlLevelName(m_Level),
                 static_cast<int>(m_NativeContext));

    // InitState goes first: it interns the default states that InvalidateState then records as
    // current. SetActiveContext above reset the records once already, but before those defaults
    // existed.
    InitState();
    InvalidateState();
    GetStereoState().InitStereo(this, this);
    m_ConstantBuffers = std::make_unique<GlesConstantBufferSet>(GetGlesBufferManager(m_Table));
    RegisterGlslProgramFactory();
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    // The engine's listeners and native plug-ins learn of the device and
    // its renderer type only once it can take their calls.
    DispatchGfxDeviceEvent(nullptr, GetRenderer(), kGfxDeviceEventInitialize);
    return true;
}

int GfxDeviceGLES::GetDeviceLevel()
{
    return m_Table.Caps().gles.level;
}

GlesFramebufferCache* GfxDeviceGLES::GetFramebufferCache()
{
    return m_Contexts ? ::GetGlesFramebufferCache(*m_Contexts) : nullptr;
}

// The defaults write nothing: the depth state has writes off and always passes, and the blend
// state masks every channel of its targets. SetDepthState falls back to the first for a dummy
// depth surface, SetBlendState to the second when the first target writes no channel.
void GfxDeviceGLES::InitState()
{
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 0;
    m_State.defaultDepth = InternDepth(depth);
    GfxBlendState blend;
    for (GfxBlendTargetState& t : blend.rt)
        t.writeMask = 0;
    m_State.defaultBlend = InternBlend(blend);
    std::fill(std::begin(textures.samplers), std::end(textures.samplers), 0u);
    m_State.highestRandomWrite = -1;
    std::fill(std::begin(m_State.randomWriteTextures), std::end(m_State.randomWriteTextures), 0u);
    std::fill(std::begin(m_State.randomWriteBuffers), std::end(m_State.randomWriteBuffers), 0u);
    std::fill(std::begin(m_State.lastBarrierTimes), std::end(m_State.lastBarrierTimes), 0ull);
    m_State.barrierCounter = 1;
    m_State.pendingBarriers = 0;
    m_State.relevantBarriers = kGlesBarrierRelevantDraw;
    m_State.writesMarked = false;
}

// Brings GL and the device's records to the same starting point. The setters skip work when the
// record already matches, so a record that differs from GL would suppress a needed call. The value
// -1 for the active unit, the stencil reference and the applied sRGB state matches no real value
// and so forces the next change through.
void GfxDeviceGLES::ResetStateRecord()
{
    for (GlesDeviceTextureState::Unit& unit : textures.units)
        unit = GlesDeviceTextureState::Unit();
    textures.unitsInUse = 0;
    textures.activeUnit = -1;
    m_State.stencilRef = -1;
    m_State.frontFaceFlip = false;
    m_State.scissorEnabled = false;
    m_State.srgbApplied = -1;
    m_State.depth = m_State.defaultDepth;
    m_State.blend = InternBlend(GfxBlendState());
    m_State.stencil = InternStencil(GfxStencilState());
    m_State.raster = InternRaster(GfxRasterState());
    // A known context is reset together with its own record; without one only the function table
    // is passed.
    if (GlesContextRecord* record = m_Contexts ? m_Contexts->GetCurrent() : nullptr)
        ResetGlState(m_Table, *record);
    else
        ResetGlState(m_Table);
    m_Table.cachingEnabled = true;
}

void GfxDeviceGLES::InvalidateState()
{
    // This override bypasses the generated one, so it records its own call; slot 2 is the one
    // GetStateInvalidationCount reads.
    RecordCall(2, "InvalidateState");
    GfxDevice::InvalidateState();
    flags.transformsDirty = true;
    ResetStateRecord();
    // The reset changed both the winding and the sRGB record, so the requested values are sent
    // again. The flip was cleared above, while the user's backface mode survives.
    ApplyFrontFace();
    ApplySRGBWrite();
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->Reset();
}

void GfxDeviceGLES::SetActiveContext(void* nativeContext)
{
    if (!m_Contexts)
        return;
    m_Contexts->Select(m_Table, reinterpret_cast<uint64_t>(nativeContext));
    ResetStateRecord();
    // The reset left GL's own winding; the device's goes back, as after an
    // invalidation.
    ApplyFrontFace();
    ApplySRGBWrite();
    GeneratePendingMipmaps();
    // Framebuffer objects are not shared between GL contexts, so the selected context's cache has
    // to be given the back buffer again.
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        if (m_BackBufferColor != nullptr || m_BackBufferDepth != nullptr)
            cache->SetDefaultFramebuffer(AsGles(m_BackBufferColor), AsGles(m_BackBufferDepth));
}

// Scripts and loading run with the shell's own context of the share group
// current.  The device's GL state (bindings, pixel-store alignment) lives in
// the main display context, and its records describe that context: uploads
// made elsewhere unpack with the other context's alignment into whatever it
// has bound.  Between frames the device's work goes to its own context; in
// a frame it is current already (BeginFrame).  Only the thread that owns the
// device switches: behind the render thread the context is current there.
// The owner is asked first: the frame flag belongs to the owning thread, and
// the threaded client creates buffers from the main thread while the render
// thread begins and ends frames.
void GfxDeviceGLES::UseDeviceContext()
{
    if (m_Table.ownerThread != std::this_thread::get_id())
        return;
    if (!m_InsideFrame && g_GlesMainContext && GetCurrentEAGLContext() != g_GlesMainContext)
        GlesPlatformMakeCurrent();
}

void GfxDeviceGLES::BeginFrame()
{
    RecordCall(162, "BeginFrame");
    // The shell may start a frame with another context of its share group
    // current.  The display's framebuffers and the device's GL state live in
    // the main display context, so the frame renders there: elsewhere the
    // back buffer has no depth and no state the device set.
    if (g_GlesMainContext && GetCurrentEAGLContext() != g_GlesMainContext)
    {
        GlesPlatformMakeCurrent();
        SetActiveContext(reinterpret_cast<void*>(GlesContextMap::kCurrentContext));
    }
    // From here to EndFrame UseDeviceContext leaves the context alone, as the right one is current
    // already.
    m_InsideFrame = true;
    if (GlesFramebufferCache* cache = GetFramebufferCache())
    {
        cache->BindBackBuffer();
        // The back buffer's old contents are not wanted in a new frame, so nothing has to be
        // loaded for them, which can save tile-based GPUs a read.
        for (int i = 0; i < cache->GetPendingSetup().colorCount && i < kMaxColorRenderTargets; ++i)
            if (RenderSurfaceBase* s = cache->GetPendingSetup().color[i])
                s->loadAction = kLoadActionDontCare;
        if (RenderSurfaceBase* d = cache->GetPendingSetup().depth)
            d->loadAction = kLoadActionDontCare;
    }
}

void GfxDeviceGLES::EndFrame()
{
    RecordCall(163, "EndFrame");
    // Depth and stencil are dropped while the frame's framebuffer is still in place; their
    // contents must not be expected in the next frame.
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        if (m_Table.Caps().gles.hasInvalidateFramebuffer)
            cache->InvalidateDepthStencil(true);
    // The pool's frame numbers advance only here: without this every buffer
    // a draw once read stays in use, and each rewrite takes a new GL buffer
    // that is never recycled.
    if (GlesBufferManager* manager = FindGlesBufferManager(); manager != nullptr && manager->gl == &m_Table)
        manager->EndFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    RecordCall(165, "PresentFrame");
    // This device's own counts: behind a threaded client the global device
    // is the client, whose counts the main thread resets meanwhile.
    GlesPlatformPresentFrame(this);
}

// Pooled buffers and context records go only after a reported loss, while the state reset runs in
// either case. The context map itself stays, ready to be filled again.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    GlesPlatformCheckDeviceLost(&lost);
    if (lost)
    {
        // The pooled GL buffers died with the context: drop them so no
        // later request hands one out again.
        if (GlesBufferManager* manager = FindGlesBufferManager(); manager != nullptr && manager->gl == &m_Table)
            manager->ReleaseAll();
        if (m_Contexts)
            m_Contexts->ReleaseAll();
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Table.glFlush();
}

void GfxDeviceGLES::FinishCommands()
{
    m_Table.glFinish();
}

// A GL context is current on one thread at a time, so the previous owner must have called
// ReleaseThreadOwnership first. The stored id is what UseDeviceContext compares before it switches
// contexts.
void GfxDeviceGLES::AcquireThreadOwnership()
{
    GlesPlatformMakeCurrent();
    m_Table.ownerThread = std::this_thread::get_id();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Flushing before the context is let go submits this thread's commands, so that the next
    // owner's commands follow them. ownerThread keeps the old id until the next acquire.
    m_Table.glFlush();
    GlesPlatformClearCurrent();
}

void GfxDeviceGLES::BeforeNativePluginEvent()
{
    RecordCall(3, "BeforeNativePluginEvent");
    // Commits the targets the engine asked for, since a plug-in draws into whatever framebuffer is
    // bound.
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->CommitPending(false);
    CheckGlErrors(m_Table, "OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 340);
}

void GfxDeviceGLES::AfterNativePluginEvent()
{
    RecordCall(4, "AfterNativePluginEvent");
    CheckGlErrors(m_Table, "OPENGL NATIVE PLUG-IN ERROR", "Runtime/GfxDevice/opengles/GfxDeviceGLES", 345);
    // The plug-in may have changed GL state behind the caches, so no record can be relied on any
    // more.
    InvalidateState();
}

// ---- render state ----

const GlesBlendState* GfxDeviceGLES::InternBlend(const GfxBlendState& d)
{
    // States are map entries, and the setters compare them by address, so an entry must keep its
    // address for the device's life and must not be altered after it is added.
    auto found = m_State.blendStates.find(d);
    if (found != m_State.blendStates.end())
        return &found->second;
    GlesBlendState s;
    s.sourceState = d;
    // Blending counts as on when the targets are set separately, or when any of the eight differs
    // from source times one plus destination times zero. Factors 5 and 10 with operation 0,
    // ordinary transparency, turn it on; 1, 0 and 0 for colour and alpha on all eight leave it
    // off.
    s.blending = d.separateMRTBlend != 0;
    for (int i = 0; i < 8; ++i)
    {
        const GfxBlendTargetState& t = d.rt[i];
        GlesBlendState::Target& g = s.targets[i];
        g.src = GlesBlendFactorOf(t.srcBlend);
        g.dst = GlesBlendFactorOf(t.dstBlend);
        g.srcAlpha = GlesBlendFactorOf(t.srcBlendAlpha);
        g.dstAlpha = GlesBlendFactorOf(t.dstBlendAlpha);
        g.op = GlesBlendOpOf(t.blendOp);
        g.opAlpha = GlesBlendOpOf(t.blendOpAlpha);
        g.equationKind = static_cast<uint16_t>(GlesEquationKind(t.blendOp, t.blendOpAlpha));
        if (g.src != GL_ONE || g.dst != GL_ZERO || g.srcAlpha != GL_ONE || g.dstAlpha != GL_ZERO ||
            g.op != GL_FUNC_ADD || g.opAlpha != GL_FUNC_ADD)
            s.blending = true;
    }
    return &m_State.blendStates.emplace(d, s).first->second;
}

const GlesDepthState* GfxDeviceGLES::InternDepth(const GfxDepthState& d)
{
    auto found = m_State.depthStates.find(d);
    if (found != m_State.depthStates.end())
        return &found->second;
    GlesDepthState s;
    s.sourceState = d;
    s.compare = GlesCompareOf(d.depthFunc);
    return &m_State.depthStates.emplace(d, s).first->second;
}

const GlesStencilState* GfxDeviceGLES::InternStencil(const GfxStencilState& d)
{
    auto found = m_State.stencilStates.find(d);
    if (found != m_State.stencilStates.end())
        return &found->second;
    GlesStencilState s;
    s.sourceState = d;
    static_assert(sizeof(GlesStencilDesc) == sizeof(GfxStencilState), "the stencil forms share a layout");
    // The engine's description is copied byte for byte, so both structures must keep the same
    // field order as well as the size the assertion checks.
    std::memcpy(&s.gl, &d, sizeof(d));
    return &m_State.stencilStates.emplace(d, s).first->second;
}

const GlesRasterState* GfxDeviceGLES::InternRaster(const GfxRasterState& d)
{
    auto found = m_State.rasterStates.find(d);
    if (found != m_State.rasterStates.end())
        return &found->second;
    GlesRasterState s;
    s.sourceState = d;
    return &m_State.rasterStates.emplace(d, s).first->second;
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // The interface hands out non-const handles, but the state is shared by all who asked for the
    // same description and must not be written through one.
    return const_cast<GlesBlendState*>(InternBlend(state));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return const_cast<GlesDepthState*>(InternDepth(state));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return const_cast<GlesStencilState*>(InternStencil(state));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return const_cast<GlesRasterState*>(InternRaster(state));
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* handle)
{
    const GlesBlendState* state = static_cast<const GlesBlendState*>(handle);
    if (state == nullptr)
        return;
    GlesFramebufferCache* cache = GetFramebufferCache();
    const RenderTargetSetup* setup = cache ? &cache->GetPendingSetup() : nullptr;
    // With a dummy first colour target the state keeps its blending but loses all channel writes.
    // Otherwise a state that writes nothing to the first target is replaced by the shared default,
    // which masks every target.
    if (setup != nullptr && setup->colorCount > 0 && IsDummySurface(setup->color[0]))
    {
        GfxBlendState d = state->sourceState;
        for (GfxBlendTargetState& t : d.rt)
            t.writeMask = 0;
        state = InternBlend(d);
    }
    else if (state->sourceState.rt[0].writeMask == 0)
        state = m_State.defaultBlend;
    ApplyBlend(state);
}

void GfxDeviceGLES::ApplyBlend(const GlesBlendState* state)
{
    const GlesBlendState* old = m_State.blend;
    // Interning makes equal states the same object, so one pointer comparison is enough.
    if (state == old)
        return;
    m_State.blend = state;
    const GraphicsCaps& caps = m_Table.Caps();
    const GfxBlendState& d = state->sourceState;
    const bool separate = d.separateMRTBlend != 0 && caps.hasSeparateMRTBlend;
    const bool oldSeparate = old != nullptr && old->sourceState.separateMRTBlend != 0 && caps.hasSeparateMRTBlend;
    // Switching between per-target and common blending makes the recorded values unusable for
    // comparison: a common call overwrites the values of all targets.
    const bool separateChanged = old == nullptr || separate != oldSeparate;
    auto equation = [&](int index, const GlesBlendState::Target& t, bool indexed) {
        // An equation the driver lacks is skipped, so the previous one stays in force.
        if ((t.equationKind == 1 && !caps.hasBlendMinMax) || ((t.equationKind & 2) != 0 && !caps.hasAdvancedBlend))
            return;
        // GL accepts an advanced equation only for colour and alpha together, so the alpha
        // operation is ignored here.
        if ((t.equationKind & 2) != 0)
        {
            if (indexed && m_Table.glBlendEquationi)
                m_Table.glBlendEquationi(index, t.op);
            else
                m_Table.glBlendEquation(t.op);
            return;
        }
        if (indexed && m_Table.glBlendEquationSeparatei)
            m_Table.glBlendEquationSeparatei(index, t.op, t.opAlpha);
        else
            m_Table.glBlendEquationSeparate(t.op, t.opAlpha);
    };
    if (state->blending)
    {
        const bool hadBlending = old != nullptr && old->blending;
        if (!hadBlending)
            EnableGlCap(m_Table, kGlesCapBlend);
        // While blending was off, changes of factors and equations were recorded but not sent, so
        // after turning it on the old state says nothing about GL and everything is sent.
        const bool comparable = hadBlending && !separateChanged;
        // Per-target calls cover the targets in use, at least one and at most eight; common
        // blending needs a single pass whose values hold for all of them.
        const int count = separate ? std::clamp(ActiveTargetCount(), 1, 8) : 1;
        for (int i = 0; i < count; ++i)
        {
            const GfxBlendTargetState& td = d.rt[i];
            const GlesBlendState::Target& t = state->targets[i];
            const GfxBlendTargetState* od = old != nullptr ? &old->sourceState.rt[i] : nullptr;
            const GlesBlendState::Target* ot = old != nullptr ? &old->targets[i] : nullptr;
            // The colour mask is compared without that condition, because the branch without
            // blending sends it too.
            if (od == nullptr || od->writeMask != td.writeMask || separateChanged)
            {
                if (separate && m_Table.glColorMaski)
                    m_Table.glColorMaski(i, GlesMaskBit(td.writeMask, 8), GlesMaskBit(td.writeMask, 4),
                                         GlesMaskBit(td.writeMask, 2), GlesMaskBit(td.writeMask, 1));
                else
                    m_Table.glColorMask(GlesMaskBit(td.writeMask, 8), GlesMaskBit(td.writeMask, 4),
                                        GlesMaskBit(td.writeMask, 2), GlesMaskBit(td.writeMask, 1));
            }
            if (!comparable || ot->src != t.src || ot->dst != t.dst || ot->srcAlpha != t.srcAlpha ||
                ot->dstAlpha != t.dstAlpha)
            {
                if (separate && m_Table.glBlendFuncSeparatei)
                    m_Table.glBlendFuncSeparatei(i, t.src, t.dst, t.srcAlpha, t.dstAlpha);
                else
                    m_Table.glBlendFuncSeparate(t.src, t.dst, t.srcAlpha, t.dstAlpha);
            }
            if (!comparable || ot->op != t.op || ot->opAlpha != t.opAlpha)
                equation(i, t, separate);
        }
    }
    else
    {
        if (old != nullptr && old->blending)
            DisableGlCap(m_Table, kGlesCapBlend);
        // Without blending the first target's mask serves all of them, as glColorMask sets every
        // target at once. Targets with separate settings never get here, since InternBlend marks
        // them as blending.
        const uint8_t mask = d.rt[0].writeMask;
        if (old == nullptr || old->sourceState.rt[0].writeMask != mask || separateChanged)
            m_Table.glColorMask(GlesMaskBit(mask, 8), GlesMaskBit(mask, 4), GlesMaskBit(mask, 2),
                                GlesMaskBit(mask, 1));
    }
    if (d.alphaToMask)
        EnableGlCap(m_Table, kGlesCapSampleAlphaToCoverage);
    else
        DisableGlCap(m_Table, kGlesCapSampleAlphaToCoverage);
}

int GfxDeviceGLES::ActiveTargetCount()
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    return cache != nullptr ? cache->GetPendingSetup().colorCount : 1;
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* handle)
{
    const GlesDepthState* state = static_cast<const GlesDepthState*>(handle);
    if (state == nullptr)
        return;
    GlesFramebufferCache* cache = GetFramebufferCache();
    // A dummy depth surface has nothing to test against, so the depth state that always passes and
    // writes nothing replaces the given one.
    if (cache != nullptr && IsDummySurface(cache->GetPendingSetup().depth))
        state = m_State.defaultDepth;
    ApplyDepth(state);
}

void GfxDeviceGLES::ApplyDepth(const GlesDepthState* state)
{
    const GlesDepthState* old = m_State.depth;
    if (state == old)
        return;
    m_State.depth = state;
    if (old == nullptr || old->compare != state->compare)
        m_Table.glDepthFunc(state->compare);
    if (old == nullptr || old->sourceState.depthWrite != state->sourceState.depthWrite)
        m_Table.glDepthMask(state->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* handle, int stencilRef)
{
    const GlesStencilState* state = static_cast<const GlesStencilState*>(handle);
    // Both the state and the reference must match to skip, since GL takes the reference in the
    // same call as the comparison. After a reset the recorded -1 lets a call with a reference of 0
    // or more through.
    if (state == nullptr || (state == m_State.stencil && stencilRef == m_State.stencilRef))
        return;
    m_State.stencil = state;
    m_State.stencilRef = stencilRef;
    SetGlStencilState(m_Table, &state->gl, stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* handle)
{
    const GlesRasterState* state = handle != nullptr ? static_cast<const GlesRasterState*>(handle) : m_State.raster;
    if (state == nullptr)
        return;
    // The global bias is added to a copy, which is interned as a state of its own. The sum is cut
    // to an integer: a global bias of 1.5 and a state's 2 give 3.
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        GfxRasterState d = state->sourceState;
        d.depthBias = static_cast<int>(m_GlobalDepthBias + static_cast<float>(d.depthBias));
        d.slopeScaledDepthBias = d.slopeScaledDepthBias + m_GlobalSlopeDepthBias;
        state = InternRaster(d);
    }
    // -1 means that no cull mode is forced; any other value replaces the state's own.
    if (m_ForcedCullMode != -1 && state->sourceState.cullMode != m_ForcedCullMode)
    {
        GfxRasterState d = state->sourceState;
        d.cullMode = m_ForcedCullMode;
        state = InternRaster(d);
    }
    ApplyRaster(state);
}

void GfxDeviceGLES::ApplyRaster(const GlesRasterState* state)
{
    const GlesRasterState* old = m_State.raster;
    if (state == old)
        return;
    m_State.raster = state;
    const GfxRasterState& d = state->sourceState;
    if (old == nullptr || old->sourceState.cullMode != d.cullMode)
        SetGlCullMode(m_Table, static_cast<uint32_t>(d.cullMode));
    // Clamping is the opposite of clipping: a state that clips against the near and far planes
    // turns the clamp off.
    if (m_Table.Caps().gles.hasDepthClamp && (old == nullptr || old->sourceState.depthClip != d.depthClip))
    {
        if (d.depthClip)
            DisableGlCap(m_Table, kGlesCapDepthClamp);
        else
            EnableGlCap(m_Table, kGlesCapDepthClamp);
    }
    if (old == nullptr || old->sourceState.depthBias != d.depthBias ||
        old->sourceState.slopeScaledDepthBias != d.slopeScaledDepthBias)
    {
        // glPolygonOffset takes the slope factor first and the constant units second. With both at
        // zero the capability is turned off, so an unbiased draw skips the offset.
        m_Table.glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
        if (d.depthBias == 0 && d.slopeScaledDepthBias == 0.0f)
            DisableGlCap(m_Table, kGlesCapPolygonOffsetFill);
        else
            EnableGlCap(m_Table, kGlesCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::ApplySRGBWrite()
{
    const GraphicsCaps& caps = m_Table.Caps();
    if (!caps.hasSRGB)
        return;
    const int wanted = m_State.srgbRequested ? 1 : 0;
    if (wanted == m_State.srgbApplied)
        return;
    // The switch is sent as a capability on the desktop levels, 5 and up. On the ES levels only
    // the record changes here.
    if (caps.gles.level >= 5)
    {
        if (wanted)
            EnableGlCap(m_Table, kGlesCapFramebufferSRGB);
        else
            DisableGlCap(m_Table, kGlesCapFramebufferSRGB);
    }
    m_State.srgbApplied = wanted;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_State.srgbRequested = enable;
    ApplySRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    // Reports the request, not what was applied, and false where the device has no sRGB support
    // even if it was asked for.
    return m_Table.Caps().hasSRGB ? m_State.srgbRequested : false;
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Two flips cancel: with both flags equal the front face is clockwise, and with just one of
    // them set it is counter-clockwise.
    m_Table.glFrontFace(m_State.frontFaceFlip == m_UserBackfaceMode ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetFrontFaceFlip(bool flip)
{
    if (m_State.frontFaceFlip == flip)
        return;
    m_State.frontFaceFlip = flip;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (m_ForcedCullMode == cullMode)
        return;
    m_ForcedCullMode = cullMode;
    SetRasterState(m_State.raster);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Recorded before the stereo test, so GetViewport answers the full rectangle while the eyes
    // get theirs through ApplyEyeViewport.
    m_State.viewport = rect;
    if (m_SinglePassStereo == 1)
        return;
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->SetViewport(GlesRectOf(rect));
}

RectInt GfxDeviceGLES::GetViewport()
{
    return m_State.viewport;
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_State.scissorEnabled)
    {
        EnableGlCap(m_Table, kGlesCapScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->SetScissor(GlesRectOf(rect));
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    DisableGlCap(m_Table, kGlesCapScissorTest);
    m_State.scissorEnabled = false;
}

// Leaves m_State.viewport as it was, so a per-eye rectangle does not replace the one the engine
// reads back.
void GfxDeviceGLES::ApplyEyeViewport(const RectInt& rect)
{
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->SetViewport(GlesRectOf(rect));
}

void GfxDeviceGLES::ApplyEyeScissor(const RectInt& rect)
{
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->SetScissor(GlesRectOf(rect));
}

void GfxDeviceGLES::SetEyeScissorRects(const RectInt&, const RectInt&)
{
    // A mark only: the eyes scissor themselves through ApplyEyeScissor.
    // The GL cache takes the test as on too, so a later disable reaches GL.
    m_State.scissorEnabled = true;
    m_Table.cache.enabledCaps |= 1u << kGlesCapScissorTest;
}

// The draw waits in m_PendingStereoDraw and this runs it once per call; both arguments are unused,
// and with nothing pending nothing is drawn.
void GfxDeviceGLES::DrawStereo(const StereoDrawArguments&, bool)
{
    if (m_PendingStereoDraw != nullptr)
        m_PendingStereoDraw(m_PendingStereoDrawContext);
}

bool GfxDeviceGLES::IsScissorEnabled()
{
    return m_State.scissorEnabled;
}

RectInt GfxDeviceGLES::GetScissorRect()
{
    return m_State.scissor;
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    flags.transformsDirty = true;
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = m_Table.Caps();
    // Needed only when advanced equations are supported without coherence: overlapping draws could
    // then read stale destination colours unless a barrier separates them.
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && m_Table.glBlendBarrier)
        m_Table.glBlendBarrier();
}

// ---- textures ----

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture, int dim)
{
    if (texture.m_ID > ResourceIdMap::kMaxId)
    {
        GetResource(texture);
        return;
    }
    GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr)
        record = GlesNewTextureRecord(texture);
    // The pointer carries a GL texture name as an integer and is never dereferenced. The texture
    // stays the property of whoever made it: UnregisterNativeTexture drops the record without
    // deleting the name.
    record->name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
    record->target = GetGlTextureTarget(m_Table, dim, record->name);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr)
        return;
    // Cached bindings of the name are dropped first, as GL may give the same number to a new
    // texture later. The map entry is cleared before the record is freed, so no lookup can return
    // a dangling pointer.
    ForgetDeviceTexture(m_Table, textures, record->name);
    GetResourceIdMap().UpdateResource(texture.m_ID, nullptr);
    delete record;
}

int GfxDeviceGLES::StoredTextureFormat(int format) const
{
    // The first format of the fallback chain that samples; a format with no
    // such fallback, or one the CPU cannot convert into it, is handed to GL
    // as it is.
    const int stored = m_Table.Caps().FindCompatibleFormat(format, 0);
    if (stored <= 0 || stored == format || stored >= GlesTranslation::kFormatCount)
        return format;
    return CanConvertGlesTexels(format, stored) ? stored : format;
}

// Returns a record whose storage fits the request, making the record on first use. mipCount is
// corrected in the caller's variable, so a count of 0 or less uploads one level. Names 0 and
// 0xFFFFFFFF both mean that there is no GL texture to delete or reuse.
GlesTextureRecord* GfxDeviceGLES::PrepareTextureStorage(TextureID texture, uint32_t target, int format, int& mipCount,
                                                       int width, int height, int depth)
{
    GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr)
        record = GlesNewTextureRecord(texture);
    mipCount = std::max(mipCount, 1);
    const int stored = StoredTextureFormat(format);
    // A cube records its six faces as its depth.
    const uint32_t recordedDepth = target == GL_TEXTURE_CUBE_MAP ? 6u : static_cast<uint32_t>(depth);
    // Storage is remade only when its shape changed; the same shape keeps
    // its GL name and is written over.
    if (record->name == 0 || record->name == 0xFFFFFFFFu || record->target != target ||
        record->width != static_cast<uint32_t>(width) || record->height != static_cast<uint32_t>(height) ||
        record->depth != recordedDepth || record->format != static_cast<uint32_t>(stored) ||
        record->mipCount != static_cast<uint32_t>(mipCount))
    {
        if (record->name != 0 && record->name != 0xFFFFFFFFu)
        {
            ForgetDeviceTexture(m_Table, textures, record->name);
            DeleteGlTexture(m_Table, record->name);
        }
        // An image view saw the old storage.
        if (record->viewName != 0 && record->viewName != 0xFFFFFFFFu)
            DeleteGlTexture(m_Table, record->viewName);
        record->viewName = 0;
        record->name = CreateGlTexture(m_Table, target, stored, mipCount, 1, width, height, depth);
        // Converted texels are already in the stored format's channel order.
        if (stored == format)
            ApplyGlFormatSwizzle(m_Table, record->name, target, format);
        record->target = target;
        record->mipCount = static_cast<uint32_t>(mipCount);
        ApplyGlesRecordSampler(m_Table, *record);
    }
    record->target = target;
    record->format = static_cast<uint32_t>(stored);
    record->width = static_cast<uint32_t>(width);
    record->height = static_cast<uint32_t>(height);
    record->depth = recordedDepth;
    record->mipCount = static_cast<uint32_t>(mipCount);
    // The upload must not overtake compute writes to the texture.
    IssueGlesBarrierNow(m_State, 0x100, record->lastGpuWrite);
    return record;
}

// Each level follows the one above it, halved down to one texel; a level the
// data does not hold ends the upload.  Texels of another format than the
// stored one are converted level by level into `scratch`.
size_t GfxDeviceGLES::UploadTextureLevels(const GlesTextureRecord& record, int faceOrLayer, int format, int mipCount,
                                          const uint8_t* data, size_t dataSize, std::vector<uint8_t>& scratch)
{
    const int stored = static_cast<int>(record.format);
    size_t offset = 0, uploaded = 0;
    int w = static_cast<int>(record.width), h = static_cast<int>(record.height);
    // Only a 3D texture has a depth that halves with its levels. Cubes and arrays come in one face
    // or layer at a time, so they count as one slice.
    int d = record.target == GL_TEXTURE_3D ? static_cast<int>(record.depth) : 1;
    for (int level = 0; level < mipCount; ++level)
    {
        // The step through the data is measured in the source format, and the bytes passed to GL
        // in the stored one. Levels of an 8 by 4 image go 8x4, 4x2, 2x1, 1x1.
        const size_t size = GlesLevelSize(format, w, h, d);
        if (offset + size > dataSize)
            break;
        const uint8_t* texels = data + offset;
        size_t storedSize = size;
        if (stored != format)
        {
            storedSize = GlesLevelSize(stored, w, h, d);
            // The buffer only grows, so the smaller levels and later faces reuse the first
            // allocation.
            if (scratch.size() < storedSize)
                scratch.resize(storedSize);
            ConvertGlesTexels(format, stored, w, h, d, texels, size, scratch.data());
            texels = scratch.data();
        }
        UploadGlTextureImage(m_Table, record.name, record.target, faceOrLayer, stored, level, w, h, d,
                             static_cast<int>(storedSize), texels);
        uploaded += storedSize;
        offset += size;
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        d = std::max(d / 2, 1);
    }
    return uploaded;
}

// Walks the faces or layers, which lie faceStride bytes apart, and returns the number of bytes
// uploaded in the stored format. Null data or a zero stride uploads nothing, so storage can be
// made without contents. With 1000 bytes and a stride of 400, faces 0 and 1 go up and the partial
// third is left out.
size_t GfxDeviceGLES::UploadTextureImpl(const GlesTextureRecord& record, int format, const uint8_t* data, size_t faceStride,
                                        int faces, int mipCount, size_t dataSize)
{
    if (data == nullptr || faceStride == 0)
        return 0;
    if (static_cast<int>(record.format) != format && IsCompressedGraphicsFormat(static_cast<GraphicsFormat>(format)))
        PrintUnsupportedGraphicsFormatWarning(static_cast<GraphicsFormat>(format));
    // One conversion buffer for every face and level: level 0 is the largest.
    std::vector<uint8_t> scratch;
    size_t uploaded = 0;
    // Only whole faces: a face the data ends inside is left out.
    for (int face = 0; face < faces && faceStride * static_cast<size_t>(face + 1) <= dataSize; ++face)
    {
        const size_t at = faceStride * static_cast<size_t>(face);
        // The stride is also passed as the size of the data, so the levels of one face never run
        // into the next.
        uploaded += UploadTextureLevels(record, face, format, mipCount, data + at, faceStride, scratch);
    }
    return uploaded;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width,
                                    int height, int format, int mipCount, uint32_t)
{
    UseDeviceContext();
    if (texture.m_ID > ResourceIdMap::kMaxId)
    {
        GetResource(texture);
        return;
    }
    const uint32_t target = GlesTranslation::DefaultTarget(dim != 0 ? dim : 2);
    GlesTextureRecord* record = PrepareTextureStorage(texture, target, format, mipCount, width, height, 1);
    UploadTextureImpl(*record, format, data, dataSize, 1, mipCount, dataSize);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize,
                                      int size, int format, int mipCount, uint32_t)
{
    UseDeviceContext();
    if (texture.m_ID > ResourceIdMap::kMaxId)
        return;
    GlesTextureRecord* record = PrepareTextureStorage(texture, GL_TEXTURE_CUBE_MAP, format, mipCount, size, size, 1);
    // Tested after the storage is made, so the cube exists even without face data.
    if (faceDataSize <= 0)
        return;
    // The six faces one after another, each with its own levels.
    UploadTextureImpl(*record, format, data, static_cast<size_t>(faceDataSize), 6, mipCount, dataSize);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    UseDeviceContext();
    if (texture.m_ID > ResourceIdMap::kMaxId)
        return;
    GlesTextureRecord* record = PrepareTextureStorage(texture, GL_TEXTURE_3D, format, mipCount, width, height, depth);
    // All slices count as one face: each level holds its whole volume, and UploadTextureLevels
    // halves the depth.
    UploadTextureImpl(*record, format, data, dataSize, 1, mipCount, dataSize);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                         int height, int depth, int format, int mipCount, uint32_t)
{
    UseDeviceContext();
    // The data must hold elementSize bytes for every layer, as the total is computed and not
    // passed in.
    if (texture.m_ID > ResourceIdMap::kMaxId || depth < 1)
        return;
    GlesTextureRecord* record =
        PrepareTextureStorage(texture, GL_TEXTURE_2D_ARRAY, format, mipCount, width, height, depth);
    // The layers one after another, each with its own levels.
    UploadTextureImpl(*record, format, data, elementSize, depth, mipCount, elementSize * static_cast<size_t>(depth));
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int size,
                                           int count, int format, int mipCount, uint32_t)
{
    UseDeviceContext();
    if (texture.m_ID > ResourceIdMap::kMaxId || count < 1)
        return;
    // A cube array is stored as layers, six for each cube: 2 cubes give 12 layers, recorded as its
    // depth.
    const int layers = 6 * count;
    GlesTextureRecord* record =
        PrepareTextureStorage(texture, GL_TEXTURE_CUBE_MAP_ARRAY, format, mipCount, size, size, layers);
    UploadTextureImpl(*record, format, data, elementSize, layers, mipCount, elementSize * static_cast<size_t>(layers));
}

// The bindings the program's texture section lists: unit, sampler, the
// multisample flag and the texture id.  An id out of range or unknown binds
// no texture on its unit.
void GfxDeviceGLES::SetTextures(int, int count, const ShaderTextureBinding* bindings)
{
    const auto* records = reinterpret_cast<const SamplerTextureBinding*>(bindings);
    for (int i = 0; i < count; ++i)
    {
        const SamplerTextureBinding& b = records[i];
        const GlesTextureRecord* record = GetResource(TextureID{static_cast<uint32_t>(b.textureId)});
        const bool known = record != nullptr && record->name != 0 && record->name != 0xFFFFFFFFu;
        if (known)
            OweGlesBarrier(m_State, 0x8, record->lastGpuWrite);
        // Binding name 0 for an unknown id clears the unit, so the program cannot sample a texture
        // left from an earlier draw.
        BindDeviceTexture(m_Table, textures, known ? record->name : 0, known ? record->target : GL_TEXTURE_2D,
                          b.textureIndex, -1);
    }
}

// The description is kept with the record, so that storage made later (an
// upload after the settings, a resized render surface) samples the same.
void GfxDeviceGLES::SetTextureParams(TextureID texture, const TextureSamplerParams& params)
{
    UseDeviceContext();
    if (params.dimension < 2 || params.dimension > 6)
        return;
    GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr)
        return;
    GlesSamplerDesc& desc = record->sampler;
    desc.filter = params.filter;
    desc.wrapU = params.wrapU;
    desc.wrapV = params.wrapV;
    desc.wrapW = params.wrapW;
    desc.anisotropy = params.anisotropy;
    desc.mipBias = params.mipBias;
    // Shadow sampling: 0 compares depths, 1 reads them raw, 2 leaves it.
    desc.compareMode = params.shadowSamplingMode == 0 ? 0 : params.shadowSamplingMode == 1 ? 1 : -1;
    record->samplerWantsMipmaps = params.hasMipMap != 0;
    // Decode index 1 decodes sRGB storage, 0 reads it as stored.
    record->samplerDecode = params.colorSpace == 1 ? 1 : 0;
    record->hasSampler = true;
    ApplyGlesRecordSampler(m_Table, *record);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel,
                                           int x, int y, int width, int height, int format)
{
    UseDeviceContext();
    GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr || data == nullptr || record->name == 0 || record->name == 0xFFFFFFFFu)
        return;
    // The size follows from the rectangle; data shorter than that is refused whole, so GL never
    // reads past its end.
    const size_t size = GlesLevelSize(format, width, height, 1);
    if (size > dataSize)
        return;
    IssueGlesBarrierNow(m_State, 0x100, record->lastGpuWrite);
    UploadTextureSubData2DImpl(record->name, static_cast<int>(record->format), format, data, size, mipLevel, x, y, width, height);
}

void GfxDeviceGLES::UploadTextureSubData2DImpl(uint32_t name, int stored, int format, const uint8_t* data, size_t size, int mipLevel,
                                               int x, int y, int width, int height)
{
    // Texels GL samples as they are go up unconverted (GL takes them into
    // the storage); only a format the device cannot sample is converted.
    if (stored == format || StoredTextureFormat(format) == format || !CanConvertGlesTexels(format, stored))
    {
        UploadGlTextureSubImage(m_Table, name, GL_TEXTURE_2D, format, mipLevel, x, y, width, height, static_cast<int>(size), data);
        return;
    }
    std::vector<uint8_t> converted(GlesLevelSize(stored, width, height, 1));
    ConvertGlesTexels(format, stored, width, height, 1, data, size, converted.data());
    UploadGlTextureSubImage(m_Table, name, GL_TEXTURE_2D, stored, mipLevel, x, y, width, height, static_cast<int>(converted.size()),
                            converted.data());
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    UseDeviceContext();
    ForgetSparseTexture(texture);
    DeleteGlesTexture(m_Table, textures, texture);
}

void GfxDeviceGLES::ForgetSparseTexture(TextureID texture)
{
    m_SparseTextures.erase(texture.m_ID);
}

// Returns the tile size packed in one word, height in the upper 32 bits and width in the lower: 1
// by 1 is 0x100000001. That value is also the answer when sparse storage cannot be made; the id
// then has no entry in m_SparseTextures, and UploadSparseTextureTile ignores it.
uint64_t GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    UseDeviceContext();
    constexpr uint64_t kOneByOne = 0x100000001ull;
    ForgetSparseTexture(texture);
    if (texture.m_ID > ResourceIdMap::kMaxId)
    {
        GetResource(texture);
        return kOneByOne;
    }
    GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr)
        record = GlesNewTextureRecord(texture);
    // Sparse storage is immutable: earlier storage of the id goes first.
    if (record->name != 0 && record->name != 0xFFFFFFFFu)
    {
        ForgetDeviceTexture(m_Table, textures, record->name);
        DeleteGlTexture(m_Table, record->name);
    }
    m_Table.glGenTextures(1, &record->name);
    mipCount = std::max(mipCount, 1);
    record->target = GL_TEXTURE_2D;
    record->format = static_cast<uint32_t>(format);
    record->width = static_cast<uint32_t>(width);
    record->height = static_cast<uint32_t>(height);
    record->depth = 1;
    record->mipCount = static_cast<uint32_t>(mipCount);
    // CreateSparseGlTexture is given the target and not the name, so the new texture has to be
    // bound first.
    BindDeviceTexture(m_Table, textures, record->name, GL_TEXTURE_2D, 0, kGlesSamplerCodeCount);
    int tileWidth = 1, tileHeight = 1, sparseLevels = 0;
    if (!m_Table.Caps().hasSparseTextures ||
        !CreateSparseGlTexture(m_Table, GL_TEXTURE_2D, format, mipCount, width, height, tileWidth, tileHeight, sparseLevels))
        return kOneByOne;
    m_SparseTextures[texture.m_ID] = SparseTexture{width, height, tileWidth, tileHeight, sparseLevels, format};
    return (static_cast<uint64_t>(static_cast<uint32_t>(tileHeight)) << 32) | static_cast<uint32_t>(tileWidth);
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                            int dataStride)
{
    UseDeviceContext();
    const auto found = m_SparseTextures.find(texture.m_ID);
    const GlesTextureRecord* record = found != m_SparseTextures.end() ? GetResource(texture) : nullptr;
    if (record == nullptr || record->name == 0 || mip < 0)
        return;
    const SparseTexture& sparse = found->second;
    BindDeviceTexture(m_Table, textures, record->name, GL_TEXTURE_2D, 0, kGlesSamplerCodeCount);
    const int x = sparse.tileWidth * tileX, y = sparse.tileHeight * tileY;
    // Levels past the sparse ones live in the tail, committed with the texture.
    if (mip < sparse.sparseLevels)
        CommitGlTexturePages(m_Table, GL_TEXTURE_2D, mip, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    // Null data is a request to release the tile: on a sparse level the call above has uncommitted
    // its pages, and no texels follow.
    if (data == nullptr)
        return;
    // Clips the tile to its level: with 256-texel tiles, level 3 of a 1024-texel texture is 128
    // wide, so 128 are uploaded.
    const int width = std::min(sparse.tileWidth, std::max(sparse.width >> mip, 1));
    const int height = std::min(sparse.tileHeight, std::max(sparse.height >> mip, 1));
    const size_t size = GlesLevelSize(sparse.format, width, height, 1);
    // The sign is tested first, because a negative size would turn into a huge unsigned one.
    if (dataSize < 0 || static_cast<size_t>(dataSize) < size)
        return;
    // Rows further apart than the tile's own are read with a row length.
    const GraphicsFormat format = static_cast<GraphicsFormat>(sparse.format);
    // Row length is counted in texels: rows 1280 bytes apart at 4 bytes each give 320, for a tile
    // 256 wide whose own row is 1024. A stride that is no multiple of the texel size cannot be
    // expressed this way.
    const int rowSize = static_cast<int>(GetRowSize(static_cast<uint32_t>(width), format));
    const int pixelBytes = static_cast<int>(GetBlockSize(format));
    const bool rowLength = dataStride > rowSize && !IsCompressedGraphicsFormat(format) && pixelBytes > 0 && dataStride % pixelBytes == 0;
    if (rowLength)
        m_Table.glPixelStorei(GL_UNPACK_ROW_LENGTH, dataStride / pixelBytes);
    UploadGlTextureSubImage(m_Table, record->name, GL_TEXTURE_2D, sparse.format, mip, x, y, width, height, static_cast<int>(size), data);
    // Row length is lasting GL state; left set, it would skew later uploads.
    if (rowLength)
        m_Table.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GfxDeviceGLES::GenerateTextureMips(TextureID texture)
{
    UseDeviceContext();
    const GlesTextureRecord* record = GetResource(texture);
    if (record == nullptr || record->target == kGlesTextureExternal)
        return;
    GenerateGlMipmaps(m_Table, record->name, record->target);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const GlesTextureRecord* record = GetResource(texture);
    // The GL name travels as a pointer value, the reverse of RegisterNativeTexture; it must not be
    // dereferenced.
    return record != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->name)) : nullptr;
}

// ---- render surfaces ----

void GfxDeviceGLES::EnsureRenderSurfaceTextureId(RenderSurfaceBase* surface)
{
    // Only layered multisampled surfaces that came without an id get one, and it must exist before
    // the storage is made.
    if (surface != nullptr && !surface->textureID.IsValid() && surface->depth > 1 && surface->samples > 1)
        surface->textureID = AllocateTextureID();
}

bool GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int format)
{
    UseDeviceContext();
    EnsureRenderSurfaceTextureId(surface);
    CreateSurfaceColorStorage(*this, AsGles(surface), format);
    // The pointer is kept until DestroyRenderSurfaceStorage, so the surface must be destroyed
    // through the device before its memory goes.
    m_LiveSurfaces.insert(surface);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int depthFormat)
{
    UseDeviceContext();
    EnsureRenderSurfaceTextureId(surface);
    CreateSurfaceDepthStorage(*this, AsGles(surface), depthFormat);
    m_LiveSurfaces.insert(surface);
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfaceStorage(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The live set, the mipmap queue, the framebuffer cache and the context records can all hold
    // this pointer, so each is told before the caller frees the surface.
    m_LiveSurfaces.erase(surface);
    ForgetPendingMipmaps(AsGles(surface));
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        ReleaseSurfaceStorage(*cache, AsGles(surface));
    if (m_Contexts)
        m_Contexts->ForgetSurface(surface);
}

void GfxDeviceGLES::RetainRenderSurface(RenderSurfaceBase* surface, TextureID texture)
{
    RetainSurfaceStorage(AsGles(surface), texture);
}

// Load and store actions are compared too, since the same surfaces with other actions are a
// different pass. Depth actions count only when there is a depth surface, and by the last line
// both setups have the same one.
static bool GlesSameSetup(const RenderTargetSetup& a, const RenderTargetSetup& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel ||
        a.cubemapFace != b.cubemapFace || a.depthSlice != b.depthSlice || a.flags != b.flags)
        return false;
    for (int i = 0; i < a.colorCount && i < kMaxColorRenderTargets; ++i)
        if (a.color[i] != b.color[i] || a.colorLoadAction[i] != b.colorLoadAction[i] ||
            a.colorStoreAction[i] != b.colorStoreAction[i])
            return false;
    return a.depth == nullptr || (a.depthLoadAction == b.depthLoadAction && a.depthStoreAction == b.depthStoreAction);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    if (cache == nullptr)
        return;
    // The flag says when to bind, not what, so it is left out of the comparison. When set, it also
    // forces the commit of an unchanged setup.
    constexpr uint32_t kBindNow = 0x10;
    RenderTargetSetup wanted = setup;
    wanted.flags &= ~kBindNow;
    RenderTargetSetup current = cache->GetPendingSetup();
    current.flags &= ~kBindNow;
    if (cache->IsPendingValid() && GlesSameSetup(wanted, current) && (setup.flags & kBindNow) == 0)
        return;
    ++m_FrameStats.stateChanges.count;
    cache->SetPendingSetup(setup);
    if ((setup.flags & kBindNow) != 0)
        cache->CommitPending(false);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The device's own back-buffer records carry the description only: set
    // again (as the render thread does for the client's), the default
    // framebuffer the display's storage made is kept.
    const bool ownRecords = (color == nullptr || color == GetBackBufferColorSurface()) &&
                            (depth == nullptr || depth == GetBackBufferDepthSurface());
    GlesFramebufferCache* cache = GetFramebufferCache();
    if (cache != nullptr && !ownRecords)
        cache->SetDefaultFramebuffer(AsGles(color), AsGles(depth));
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    // Answers from the pending setup, so it names the surfaces last asked for even if they are not
    // bound yet.
    if (cache == nullptr || index < 0 || index >= cache->GetPendingSetup().colorCount)
        return nullptr;
    return cache->GetPendingSetup().color[index];
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    return cache != nullptr ? cache->GetPendingSetup().depth : nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    return cache != nullptr ? cache->GetPendingSetup().colorCount : 0;
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->MarkDiscard(surface);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kAssert, "RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GlesTextureRecord* record = GetResource(destination->textureID);
    if (record == nullptr || record->name == 0)
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kAssert, "RenderTexture: Resolving NULL buffers.");
        return;
    }
    GlesFramebufferCache* cache = GetFramebufferCache();
    if (cache == nullptr)
        return;
    // Commits first, so that work still waiting on the pending targets lands before the copy reads
    // them.
    cache->CommitPending(false);
    const GraphicsCaps& caps = m_Table.Caps();
    // With multisampled render-to-texture the driver resolves by itself, and without MSAA there is
    // nothing to resolve.
    if (!caps.hasMSAA || caps.hasMultisampledRenderToTexture)
        return;
    const RenderSurfaceGLES* s = AsGles(source);
    // Both bindings are saved and put back below, because the resolve works on its own pair and
    // later draws still expect the earlier one.
    const GlesNamePair previousDraw = GetBoundGlFramebuffer(m_Table, 0);
    const GlesNamePair previousRead = GetBoundGlFramebuffer(m_Table, 1);
    const GlesNamePair from = cache->GetColorFramebuffer(source);
    const GlesNamePair to = cache->GetColorFramebuffer(destination);
    ResolveGlFramebuffer(m_Table, from, 3, to, s->width, s->height, kGlesBlitColor);
    BindGlFramebuffer(m_Table, 0, previousDraw);
    BindGlFramebuffer(m_Table, 1, previousRead);
}

void GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceBase* surface, uint32_t)
{
    // The request word only means something to back ends with lazy
    // resolves; here the chain is rebuilt from level 0 at once.
    if (surface == nullptr || !surface->colorSurface)
        return;
    const GlesTextureRecord* record = GetResource(surface->textureID);
    if (record == nullptr || record->name == 0 || record->mipCount <= 1 || record->target == kGlesTextureExternal)
        return;
    // Clears still pending on the surface belong to level 0 first.
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->CommitPending(false);
    GenerateGlMipmaps(m_Table, record->name, record->target);
}

// Copies a rectangle of the framebuffer the commit has bound into a colour surface's texture. A
// rectangle of 128 by 64 at 16, 32 is copied without scaling, since the destination takes the same
// size.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width, int height)
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    // The back buffer is never a grab's destination: it has no texture.
    if (color == nullptr || color->backBuffer || !color->colorSurface || width <= 0 || height <= 0 || cache == nullptr)
        return;
    cache->CommitPending(false);
    // The copy writes the texture through a framebuffer: compute writes to
    // it must land first.
    if (const GlesTextureRecord* record = GetResource(color->textureID))
        IssueGlesBarrierNow(m_State, 0x400, record->lastGpuWrite);
    // Read after the commit, so previousDraw is the engine's current target and serves as the
    // source of the copy.
    const GlesNamePair previousDraw = GetBoundGlFramebuffer(m_Table, 0);
    const GlesNamePair previousRead = GetBoundGlFramebuffer(m_Table, 1);
    const GlesNamePair to = cache->GetColorFramebuffer(color);
    GlesRect from;
    from.x = x;
    from.y = y;
    from.width = width;
    from.height = height;
    GlesRect into;
    into.width = width;
    into.height = height;
    BlitGlFramebuffer(m_Table, previousDraw, 1, to, GlesNamePair(), from, into, kGlesBlitColor);
    BindGlFramebuffer(m_Table, 0, previousDraw);
    BindGlFramebuffer(m_Table, 1, previousRead);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    GlesFramebufferCache* cache = GetFramebufferCache();
    if (cache == nullptr || destination == nullptr)
        return;
    cache->CommitPending(false);
    ResolveDepthBlit(*cache, AsGles(destination));
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil)
{
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->Clear(clearFlags, color, depth, static_cast<int>(stencil));
}

// GL clears obey the colour mask, the depth mask and the stencil write mask, so each is opened for
// the buffers being cleared. Going through interned states keeps the records equal to GL, so the
// next setter sees the difference and restores what a draw needs.
void GfxDeviceGLES::ClearTarget(uint32_t glMask, const GfxColor& color, float depth, int stencil)
{
    if ((glMask & GL_COLOR_BUFFER_BIT) != 0)
    {
        GfxBlendState d = m_State.blend->sourceState;
        for (GfxBlendTargetState& t : d.rt)
            t.writeMask = 15;
        ApplyBlend(InternBlend(d));
    }
    if ((glMask & GL_DEPTH_BUFFER_BIT) != 0)
    {
        GfxDepthState d = m_State.depth->sourceState;
        d.depthWrite = true;
        ApplyDepth(InternDepth(d));
    }
    if ((glMask & GL_STENCIL_BUFFER_BIT) != 0)
    {
        GfxStencilState d = m_State.stencil->sourceState;
        d.writeMask = 255;
        SetStencilState(InternStencil(d), m_State.stencilRef);
    }
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    ClearGl(m_Table, glMask, rgba, false, stencil, depth);
}

void GfxDeviceGLES::InvalidateDepthStencil()
{
    if (GlesFramebufferCache* cache = GetFramebufferCache())
        cache->InvalidateDepthStencil(false);
}
