// Render surfaces, target binding with validation, render passes emulated
// with plain target binds, and the shared vertex input buffers.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderGlobals.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

namespace
{
// Counts the levels of a full mip chain by halving the largest dimension, rounding down, until it
// reaches 1. A 256x64 surface gives 9 levels (256, 128, ... 1) and a largest side of 100 gives 7
// (100, 50, 25, 12, 6, 3, 1). The count starts at 1, so even a zero size yields one level.
int MipCount(int width, int height, int depth)
{
    int largest = width > height ? width : height;
    largest = depth > largest ? depth : largest;
    int count = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++count;
    }
    return count;
}

// The most quads a 16-bit index can address: 16384 quads of 4 vertices are 65536 vertices, so the
// highest index is 65535. One more quad would wrap around to vertex 0.
constexpr int kQuadIndexBuffer16Quads = 16384;

// Each quad takes four consecutive vertices and becomes two triangles that share the diagonal from
// its first to its third corner. Quad 2 starts at vertex 8 and yields 8, 9, 10 and 8, 10, 11.
// Index must be wide enough for quads * 4 - 1, because the casts drop higher bits.
template<class Index>
std::vector<Index> MakeQuadIndices(int quads)
{
    std::vector<Index> indices(static_cast<size_t>(quads) * 6);
    for (int q = 0; q < quads; ++q)
    {
        const Index base = static_cast<Index>(q * 4);
        Index* out = &indices[static_cast<size_t>(q) * 6];
        out[0] = base;
        out[1] = static_cast<Index>(base + 1);
        out[2] = static_cast<Index>(base + 2);
        out[3] = base;
        out[4] = static_cast<Index>(base + 2);
        out[5] = static_cast<Index>(base + 3);
    }
    return indices;
}

const uint8_t kDefaultElement0[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
const float kDefaultElement1[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};

// The size in bytes of one default element, which must stay equal to the matching array above:
// seven floats make 28 bytes for kind 1, and the byte table takes 16. MakeDefaultVertexBuffer
// steps by this size but copies the whole array, so a smaller value here would make the last copy
// run past the buffer.
int DefaultElementSize(int kind)
{
    return kind == 1 ? 28 : 16;
}
}

// ---------------------------------------------------------------------------
// Surfaces

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    // A back end may report a larger struct that carries its own fields behind the common ones.
    // The size is raised to at least the base record so that the placement new below fits.
    size_t size = GetRenderSurfaceStructSize(colorSurface);
    if (size < sizeof(RenderSurfaceBase))
        size = sizeof(RenderSurfaceBase);
    // The 16-byte alignment has to be matched by the aligned delete in DeallocRenderSurface; an
    // ordinary delete on this memory would be undefined behaviour.
    void* memory = ::operator new(size, std::align_val_t(16));
    std::memset(memory, 0, size);
    // Constructing the base record runs its own initialisers over the zeroed bytes, which is why
    // several fields are set again afterwards. The bytes beyond the base record keep their zeros.
    RenderSurfaceBase* s = new (memory) RenderSurfaceBase();
    // The record starts zeroed, as back ends expect of their own fields.
    s->depth = 0;
    s->mipCount = 0;
    s->dim = 0;
    s->loadAction = 0;
    s->storeAction = 0;
    s->colorSurface = colorSurface ? 1 : 0;
    s->samples = 1;
    return s;
}

// Frees just the memory of the record. Storage made by the back end has to be destroyed before
// this, as DestroyRenderSurface does.
void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        ::operator delete(surface, std::align_val_t(16));
}

// Copies the whole record byte for byte, including the back end's own fields and the back-buffer
// mark. The size follows the source's kind, so the destination must have been allocated for the
// same kind, colour or depth. A null on either side, or copying a record onto itself, does
// nothing.
void GfxDevice::CopyRenderSurfaceDescription(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    std::memcpy(static_cast<void*>(destination), source, GetRenderSurfaceStructSize(source->colorSurface != 0));
}

namespace
{
// Shared by the colour and depth creators. It fills in the record first, then asks the back end
// for storage, then registers the surface for dynamic scaling if it qualifies. The scaled size
// starts equal to the full size, and a sample count of zero or less becomes 1.
RenderSurfaceBase* CreateSurface(GfxDevice& device, bool color, TextureID textureID, int width, int height, int samples, int depth, int dim,
                                 int format, uint32_t createFlags)
{
    RenderSurfaceBase* s = device.AllocRenderSurface(color);
    s->textureID = textureID;
    s->width = static_cast<uint16_t>(width);
    s->height = static_cast<uint16_t>(height);
    s->scaledWidth = s->width;
    s->scaledHeight = s->height;
    s->depth = static_cast<uint16_t>(depth);
    s->samples = static_cast<uint8_t>(samples > 0 ? samples : 1);
    s->flags = createFlags;
    s->dim = dim;
    s->backBuffer = 0;
    if ((createFlags & kSurfaceCreateMemoryless) != 0)
        s->storeAction = kStoreActionDontCare;
    // Depth adds to the chain length just for dim 3; for other values of dim it is passed as 1, so
    // a deep surface does not gain extra levels.
    if ((createFlags & kSurfaceCreateMipmap) != 0)
        s->mipCount = static_cast<uint8_t>(MipCount(width, height, dim == 3 ? depth : 1));
    else
        s->mipCount = 1;
    // Set before the storage is made: a threaded device hands this record to
    // its render thread there, which copies it while this thread goes on.
    s->loadAction = kLoadActionDontCare;
    // A storage failure does not return null. The caller still gets a record, marked with
    // kSurfaceCreateNeverUsed, and still has to destroy it.
    const bool created = color ? device.CreateColorSurfaceStorage(s, format) : device.CreateDepthSurfaceStorage(s, format);
    if (!created)
        s->flags |= kSurfaceCreateNeverUsed;
    if (IsDynamicallyScalableSurface(*s))
        DynamicResolutionScaler::Get().RegisterSurface(s);
    return s;
}
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int dim, int format,
                                                       uint32_t createFlags)
{
    return CreateSurface(*this, true, textureID, width, height, samples, depth, dim, format, createFlags);
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int dim,
                                                       int depthFormat, uint32_t createFlags)
{
    return CreateSurface(*this, false, textureID, width, height, samples, depth, dim, depthFormat, createFlags);
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase** surface)
{
    // Back-buffer records are left alone here, and the caller's pointer then keeps its value. In
    // the normal case the pointer is cleared at the end, so a second call with the same variable
    // does nothing.
    if (surface == nullptr || *surface == nullptr || (*surface)->backBuffer != 0)
        return;
    // The fences are synced through the main device, which need not be this one, and before
    // anything is unregistered or freed.
    if (GfxDevice* main = PeekGfxDevice())
        main->SyncPendingJobFences();
    // Its storage goes with it: nothing to bring back to full size.
    if (IsDynamicallyScalableSurface(**surface))
        DynamicResolutionScaler::Get().UnregisterSurface(*surface, false);
    // The storage goes before the record, since the back end needs the record's fields to find
    // what it must destroy.
    DestroyRenderSurfaceStorage(*surface);
    DeallocRenderSurface(*surface);
    *surface = nullptr;
}

// Makes a second record for the same surface under another texture ID, without creating storage of
// its own. The copied record still holds the source's texture ID, which is saved before being
// overwritten so that the back end can link the new ID to the old one. A null source gives null.
RenderSurfaceBase* GfxDevice::AliasRenderSurface(TextureID newTexture, RenderSurfaceBase* source)
{
    if (source == nullptr)
        return nullptr;
    RenderSurfaceBase* copy = AllocRenderSurface(source->colorSurface != 0);
    CopyRenderSurfaceDescription(copy, source);
    const TextureID oldTexture = copy->textureID;
    copy->textureID = newTexture;
    RegisterAliasedSurfaceTexture(copy, oldTexture);
    // The alias is a separate record, so it is registered for scaling in its own right;
    // DestroyRenderSurface later unregisters it by its own pointer.
    if (IsDynamicallyScalableSurface(*copy))
        DynamicResolutionScaler::Get().RegisterSurface(copy);
    return copy;
}

// Turns a rectangle upside down within the surface height, for back buffers and surfaces created
// as flipped; others keep their rectangle. With height 100, y 10 and height 20, the result is y 70
// and height 20.
void GfxDevice::FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect)
{
    if (surface == nullptr || (surface->backBuffer == 0 && (surface->flags & kSurfaceCreateFlipped) == 0))
        return;
    const int height = surface->height;
    int y = height - rect.y - rect.height;
    y = y > 0 ? y : 0;
    // When the rectangle stayed inside the surface this gives back its old height. When y was
    // clamped it trims the overhang: height 100, y 90 and height 20 give y 0 and height 10. It
    // needs the old rect.y, so the rectangle is written after both values are known.
    int h = height - rect.y - y;
    h = h > 0 ? h : 0;
    rect.y = y;
    rect.height = h;
}

// The device keeps its own back-buffer records and copies the caller's descriptions into them, so
// pointers to those records stay the same from one call to the next. A null argument leaves the
// record of that kind as it was.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        CopyRenderSurfaceDescription(m_BackBufferColor, color);
        // The mark is set after the copy, because the copy overwrites it with the source's value.
        // Without it, DestroyRenderSurface and FlipRectForSurface would treat the record as an
        // ordinary surface.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        CopyRenderSurfaceDescription(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurfaceBase* GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceBase* GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

// Either output may be null when the caller does not want it; the count is returned regardless. A
// non-null colors array needs room for every active colour target.
int GfxDevice::GetActiveRenderTargets(RenderSurfaceBase** colors, RenderSurfaceBase** depthOut)
{
    const int count = GetActiveRenderTargetCount();
    for (int i = 0; i < count && colors != nullptr; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    if (depthOut != nullptr)
        *depthOut = GetActiveRenderDepthSurface();
    return count;
}

// The size comes from colour target 0 alone. With no colour surface there the result is 0, even if
// a depth surface is bound.
int GfxDevice::GetCurrentTargetWidth()
{
    RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    return s != nullptr ? s->width : 0;
}

int GfxDevice::GetCurrentTargetHeight()
{
    RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    return s != nullptr ? s->height : 0;
}

bool GfxDevice::IsActiveRenderTargetBackBuffer()
{
    RenderSurfaceBase* s = GetActiveRenderColorSurface(0);
    return s != nullptr && s->backBuffer != 0;
}

bool GfxDevice::SupportsRenderTargetCount(int colorCount, int otherCount)
{
    const int maxTargets = GetGraphicsCaps().maxMRTs;
    return maxTargets >= colorCount && maxTargets >= otherCount;
}

// ---------------------------------------------------------------------------
// Target binding

void GfxDevice::ValidateAndSetRenderTargets(const RenderTargetSetup& setup)
{
    // All checks run before any state changes, so a rejected setup leaves the previous targets,
    // mip level, face and slice in force. Null colour entries and a null depth surface pass these
    // checks.
    if (setup.colorCount < 0 || setup.colorCount > kMaxColorRenderTargets)
    {
        ErrorString("SetRenderTargets: Invalid color render target count");
        return;
    }
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] != nullptr && setup.color[i]->colorSurface == 0)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface != 0)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    m_CurrentMipLevel = setup.mipLevel;
    m_CurrentCubeFace = setup.cubemapFace;
    m_CurrentDepthSlice = setup.depthSlice;
    SetRenderTargets(setup);
}

// ---------------------------------------------------------------------------
// Render passes

void GfxDevice::ValidateAndBeginRenderPass(const RenderPassSetup& setup)
{
    // Validation runs in stages: counts and indices first, then surfaces, then kinds, because each
    // stage indexes or dereferences what an earlier one has checked. The pass becomes current
    // after the last check, so a failed begin leaves the earlier pass state untouched.
    if (setup.attachmentCount <= 0)
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return;
    }
    if (setup.subPassCount <= 0)
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return;
    }
    // Counts and indices must stay inside the descriptor's arrays.
    if (setup.attachmentCount > kMaxRenderPassAttachments || setup.subPassCount > kMaxRenderSubPasses ||
        setup.depthAttachment >= setup.attachmentCount || setup.depthAttachment < -1)
    {
        ErrorString("BeginRenderPass: Attachment or subpass index out of range");
        return;
    }
    for (int j = 0; j < setup.subPassCount; ++j)
    {
        const RenderSubPass& sp = setup.subPasses[j];
        if (sp.colorCount < 0 || sp.colorCount > kMaxColorRenderTargets || sp.inputCount < 0 || sp.inputCount > kMaxSubPassInputs)
        {
            ErrorString("BeginRenderPass: Attachment or subpass index out of range");
            return;
        }
        // One loop walks the colour list and then the input list. With two colours and one input,
        // k = 2 reads inputs[0].
        for (int k = 0; k < sp.colorCount + sp.inputCount; ++k)
        {
            const int index = k < sp.colorCount ? sp.colors[k] : sp.inputs[k - sp.colorCount];
            if (index < 0 || index >= setup.attachmentCount)
            {
                ErrorString("BeginRenderPass: Attachment or subpass index out of range");
                return;
            }
        }
    }

    int refWidth = 0, refHeight = 0, refSamples = 0;
    bool haveReference = false;
    for (int i = 0; i < setup.attachmentCount; ++i)
    {
        const RenderSurfaceBase* s = setup.attachments[i].surface;
        if (s == nullptr)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return;
        }
        // The reference is the first attachment with a non-zero size; until one turns up, each
        // attachment replaces it. Sizes 0x0, 1920x1080 and 1280x720 make the second the reference,
        // and the third is then rejected. Later attachments of zero size skip both the size and
        // the sample comparison.
        if (!haveReference || refWidth == 0 || refHeight == 0)
        {
            refWidth = s->width;
            refHeight = s->height;
            refSamples = s->samples;
            haveReference = true;
            continue;
        }
        if (s->width == 0 || s->height == 0)
            continue;
        if (s->width != refWidth || s->height != refHeight)
        {
            ErrorStringMsg("BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d", refWidth, refHeight,
                           static_cast<int>(s->width), static_cast<int>(s->height), i);
            return;
        }
        if (s->samples != refSamples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return;
        }
    }
    if (setup.depthAttachment >= 0 && setup.attachments[setup.depthAttachment].surface->colorSurface != 0)
    {
        ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
        return;
    }
    for (int j = 0; j < setup.subPassCount; ++j)
    {
        const RenderSubPass& sp = setup.subPasses[j];
        for (int k = 0; k < sp.colorCount; ++k)
        {
            if (setup.attachments[sp.colors[k]].surface->colorSurface == 0)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return;
            }
        }
    }
    // The caller may pass the stored pass itself, in which case there is nothing to copy.
    if (&setup != &m_CurrentRenderPass)
        m_CurrentRenderPass = setup;
    // The index must be 0 before BeginRenderPass runs, since the emulated path reads it to choose
    // which subpass to bind.
    m_CurrentSubPass = 0;
    BeginRenderPass(m_CurrentRenderPass);
}

void GfxDevice::ValidateAndNextSubPass()
{
    if (m_CurrentSubPass < 0)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // The index moves before NextSubPass is called, because that call binds whichever subpass the
    // index names. A step past the end reports an error and binds nothing, and the pass can still
    // be ended since the index is not negative.
    ++m_CurrentSubPass;
    if (m_CurrentSubPass < m_CurrentRenderPass.subPassCount)
        NextSubPass();
    else
        ErrorString("NextSubPass: Already at the last subpass");
}

void GfxDevice::ValidateAndEndRenderPass()
{
    if (m_CurrentSubPass < 0)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    EndRenderPass();
    // A value of -1 means that no pass is open. It is set after EndRenderPass has finished, and
    // from then on the next-subpass and end calls are refused until another pass begins.
    m_CurrentSubPass = -1;
}

// Works out, for every subpass, which load and store actions a plain target bind needs to act like
// a real render pass. It finds the first and last subpass that uses each attachment, derives the
// actions from those, then binds subpass 0.
void GfxDevice::BeginRenderPass(const RenderPassSetup& setup)
{
    const int attachments = setup.attachmentCount;
    const int subPasses = setup.subPassCount;
    int firstUse[kMaxRenderPassAttachments];
    int lastUse[kMaxRenderPassAttachments];
    bool input[kMaxRenderPassAttachments];
    for (int a = 0; a < attachments; ++a)
    {
        // Starts above any real subpass index, so the first colour use lowers it. Reads as input
        // do not lower it.
        firstUse[a] = 0x7ffffff;
        lastUse[a] = 0;
        input[a] = false;
    }
    if (setup.depthAttachment >= 0)
    {
        // The depth attachment is bound in every subpass, so its use spans the whole pass.
        firstUse[setup.depthAttachment] = 0;
        lastUse[setup.depthAttachment] = subPasses - 1;
    }
    for (int j = 0; j < subPasses; ++j)
    {
        const RenderSubPass& sp = setup.subPasses[j];
        for (int k = 0; k < sp.inputCount; ++k)
        {
            // A later read keeps the attachment alive until that subpass.
            input[sp.inputs[k]] = true;
            lastUse[sp.inputs[k]] = j > lastUse[sp.inputs[k]] ? j : lastUse[sp.inputs[k]];
        }
        for (int k = 0; k < sp.colorCount; ++k)
        {
            const int a = sp.colors[k];
            firstUse[a] = j < firstUse[a] ? j : firstUse[a];
            lastUse[a] = j > lastUse[a] ? j : lastUse[a];
        }
    }
    m_SubPassActions.assign(static_cast<size_t>(subPasses), SubPassActions());
    for (int j = 0; j < subPasses; ++j)
    {
        SubPassActions& actions = m_SubPassActions[static_cast<size_t>(j)];
        std::memset(&actions, 0, sizeof(actions));
        const RenderSubPass& sp = setup.subPasses[j];
        // Adjusts the actions for one attachment in subpass j. Take a colour attachment with clear
        // and don't-care actions, written in subpasses 0 and 1 and read in 2. Subpass 0 clears and
        // stores, and subpass 1 loads and stores. Without the change to load, the second bind
        // would wipe the first one's result; without the change to store, the later read could
        // find nothing.
        auto decide = [&](int a) {
            const RenderPassAttachment& att = setup.attachments[a];
            uint8_t load = att.loadAction;
            if ((load == kLoadActionClear || load == kLoadActionDontCare) && firstUse[a] < j)
                load = kLoadActionLoad;
            uint8_t store = att.storeAction;
            // Resolving waits until EndRenderPass, so the samples must be kept until then. That is
            // why each bind stores instead of resolving.
            if (store == kStoreActionResolve || store == kStoreActionStoreAndResolve)
                store = kStoreActionStore;
            else if (store == kStoreActionDontCare && j < lastUse[a])
                store = kStoreActionStore;
            actions.load[a] = load;
            actions.store[a] = store;
        };
        for (int k = 0; k < sp.colorCount; ++k)
            decide(sp.colors[k]);
        if (setup.depthAttachment >= 0)
            decide(setup.depthAttachment);
    }
    GfxUnused(input);
    EmulatedNextSubPass();
}

void GfxDevice::NextSubPass()
{
    EmulatedNextSubPass();
}

void GfxDevice::EmulatedNextSubPass()
{
    // Binds the subpass named by the current index, from the stored pass and the actions worked
    // out in BeginRenderPass. An index outside either one does nothing.
    const int j = m_CurrentSubPass;
    if (j < 0 || j >= m_CurrentRenderPass.subPassCount || static_cast<size_t>(j) >= m_SubPassActions.size())
        return;
    const RenderPassSetup& pass = m_CurrentRenderPass;
    const RenderSubPass& sp = pass.subPasses[j];
    const SubPassActions& actions = m_SubPassActions[static_cast<size_t>(j)];

    RenderTargetSetup rt;
    rt.colorCount = sp.colorCount;
    bool clearColor = false;
    GfxColor color;
    for (int k = 0; k < sp.colorCount; ++k)
    {
        const int a = sp.colors[k];
        rt.color[k] = pass.attachments[a].surface;
        rt.colorLoadAction[k] = actions.load[a];
        rt.colorStoreAction[k] = actions.store[a];
        if (actions.load[a] == kLoadActionClear)
        {
            clearColor = true;
            color = pass.attachments[a].clearColor;
        }
    }
    bool clearDepth = false;
    float depth = 1.0f;
    int stencil = 0;
    if (pass.depthAttachment >= 0)
    {
        const int d = pass.depthAttachment;
        rt.depth = pass.attachments[d].surface;
        rt.depthLoadAction = actions.load[d];
        rt.depthStoreAction = actions.store[d];
        clearDepth = actions.load[d] == kLoadActionClear;
        depth = pass.attachments[d].clearDepth;
        stencil = pass.attachments[d].clearStencil;
        if (sp.readOnlyDepth)
            rt.flags |= kRenderTargetFlagReadOnlyDepth;
    }
    // A plain bind takes a single mip level, face and slice, and the first colour attachment
    // supplies them. A subpass without colours keeps the setup's defaults.
    if (sp.colorCount > 0)
    {
        const RenderPassAttachment& first = pass.attachments[sp.colors[0]];
        rt.mipLevel = first.GetMipLevel();
        rt.cubemapFace = first.GetCubeFace();
        rt.depthSlice = first.GetDepthSlice();
    }
    // The targets are bound before the clear, because the clear acts on whatever is bound. Depth
    // and stencil are cleared together.
    ValidateAndSetRenderTargets(rt);
    if (clearColor || clearDepth)
        Clear((clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u), color, depth, static_cast<uint32_t>(stencil));
    // Earlier results are read back as ordinary global textures. The name is chosen by the input's
    // position k in this subpass, not by its attachment index, so the same attachment can appear
    // under different names in different subpasses.
    for (int k = 0; k < sp.inputCount; ++k)
    {
        const RenderSurfaceBase* s = pass.attachments[sp.inputs[k]].surface;
        SetGlobalShaderTexture(m_FramebufferInputNames[k], s != nullptr ? s->textureID : TextureID());
    }
}

void GfxDevice::EndRenderPass()
{
    // Performs the resolves that the subpass binds put off. It checks the attachment's original
    // store action, since the per-subpass copy had its resolve replaced by a store. An attachment
    // that cannot be resolved logs an error and is skipped, and the others still go ahead.
    const RenderPassSetup& pass = m_CurrentRenderPass;
    for (int a = 0; a < pass.attachmentCount; ++a)
    {
        const RenderPassAttachment& att = pass.attachments[a];
        if (att.storeAction != kStoreActionResolve && att.storeAction != kStoreActionStoreAndResolve)
            continue;
        if (att.surface == nullptr || att.surface->resolveSurface == nullptr)
        {
            ErrorString("Error: Attempting to resolve render surface with no resolve target specified.");
            continue;
        }
        if (att.surface->samples == 1)
        {
            ErrorString("Error: Attempting to resolve a render surface that isn't antialiased.");
            continue;
        }
        if (att.surface->colorSurface != 0)
            ResolveColorSurface(att.surface, att.surface->resolveSurface);
        else
            ResolveDepthIntoTexture(att.surface, att.surface->resolveSurface);
    }
}

// ---------------------------------------------------------------------------
// Vertex input

VertexDeclaration* GfxDevice::FindVertexDeclaration(const VertexChannelsInfo& channels, int cacheIndex)
{
    // An index outside 0 to 3 bypasses the front caches and asks for the declaration directly.
    if (cacheIndex < 0 || cacheIndex > 3)
        return GetVertexDeclaration(channels);
    // A small most-recently-used cache. The keys and declarations stay in fixed places, while
    // order lists those places from newest to oldest and ends at the first 0xFF. Reordering
    // therefore moves single bytes instead of whole keys.
    VertexDeclarationFrontCache& cache = m_FrontCaches[cacheIndex];
    constexpr int n = VertexDeclarationFrontCache::kSize;
    int used = 0;
    for (; used < n && cache.order[used] != 0xFF; ++used)
    {
        const uint8_t place = cache.order[used];
        if (cache.keys[place] == channels)
        {
            // A hit moves its place to the front and shifts the newer ones back by one. Order 2,
            // 0, 1 with a hit on place 1 becomes 1, 2, 0.
            for (int i = used; i > 0; --i)
                cache.order[i] = cache.order[i - 1];
            cache.order[0] = place;
            return cache.declarations[place];
        }
    }
    uint8_t place;
    if (used < n)
    {
        // The first place no order entry names.
        bool taken[n] = {};
        for (int i = 0; i < used; ++i)
            taken[cache.order[i]] = true;
        place = 0;
        while (taken[place])
            ++place;
        ++used;
    }
    else
    {
        // With every place in use, the least recently used one is at the end of the order, and its
        // contents are replaced.
        place = cache.order[n - 1];
    }
    // Because used already counts the new entry, this opens the front slot: order 1, 0 with new
    // place 2 becomes 2, 1, 0. When the cache was full, the shift overwrites the last entry, which
    // is the place being reused.
    for (int i = used - 1; i > 0; --i)
        cache.order[i] = cache.order[i - 1];
    cache.order[0] = place;
    cache.keys[place] = channels;
    cache.declarations[place] = GetVertexDeclaration(channels);
    return cache.declarations[place];
}

GfxBuffer* GfxDevice::GetQuadIndexBuffer(int quadCount)
{
    // Small requests share one 16-bit buffer built once at its full size of 98304 indices, so it
    // does not need to grow. If creation fails the pointer stays null, and the next call tries
    // again.
    if (quadCount <= kQuadIndexBuffer16Quads)
    {
        if (m_QuadIndexBuffer16 == nullptr)
        {
            std::vector<uint16_t> indices = MakeQuadIndices<uint16_t>(kQuadIndexBuffer16Quads);
            GfxBufferDesc desc;
            desc.size = indices.size() * sizeof(uint16_t);
            desc.target = kGfxBufferTargetIndex;
            desc.stride = sizeof(uint16_t);
            m_QuadIndexBuffer16 = CreateBuffer(desc);
            if (m_QuadIndexBuffer16 != nullptr)
                InitializeBuffer(m_QuadIndexBuffer16, indices.data(), desc.size);
        }
        return m_QuadIndexBuffer16;
    }
    // Larger requests need 32-bit indices, and callers must handle a null result on devices
    // without them.
    if (!GetGraphicsCaps().has32BitIndices)
        return nullptr;
    if (m_QuadIndexBuffer32 != nullptr && m_QuadIndexBuffer32Quads >= quadCount)
        return m_QuadIndexBuffer32;
    // The old buffer is too small and is deleted before the larger one is made, so a pointer kept
    // from an earlier call is no longer valid.
    if (m_QuadIndexBuffer32 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer32);
    std::vector<uint32_t> indices = MakeQuadIndices<uint32_t>(quadCount);
    GfxBufferDesc desc;
    desc.size = indices.size() * sizeof(uint32_t);
    desc.target = kGfxBufferTargetIndex;
    desc.stride = sizeof(uint32_t);
    m_QuadIndexBuffer32 = CreateBuffer(desc);
    // A failed creation records 0 quads.
    m_QuadIndexBuffer32Quads = m_QuadIndexBuffer32 != nullptr ? quadCount : 0;
    if (m_QuadIndexBuffer32 != nullptr)
        InitializeBuffer(m_QuadIndexBuffer32, indices.data(), desc.size);
    return m_QuadIndexBuffer32;
}

void GfxDevice::DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                           const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl)
{
    // The index format follows from the buffer's stride: 4 bytes means 32-bit, any other stride is
    // taken as 16-bit, and no buffer means a draw without indices.
    int format = kIndexFormatNone;
    if (indexBuffer != nullptr)
        format = indexBuffer->GetStride() == 4 ? kIndexFormat32 : kIndexFormat16;
    DrawBuffers(indexBuffer, format, streams, streamCount, draws, drawCount, decl);
}

namespace
{
// Fills a vertex buffer with the same default element repeated, for vertex inputs that a mesh does
// not supply. Returns null if the device cannot create the buffer.
GfxBuffer* MakeDefaultVertexBuffer(GfxDevice& device, int kind, int elements)
{
    const int elementSize = DefaultElementSize(kind);
    std::vector<uint8_t> data(static_cast<size_t>(elements) * static_cast<size_t>(elementSize));
    for (int i = 0; i < elements; ++i)
    {
        uint8_t* out = &data[static_cast<size_t>(i) * static_cast<size_t>(elementSize)];
        if (kind == 1)
            std::memcpy(out, kDefaultElement1, sizeof(kDefaultElement1));
        else
            std::memcpy(out, kDefaultElement0, sizeof(kDefaultElement0));
    }
    GfxBufferDesc desc;
    desc.size = data.size();
    desc.target = kGfxBufferTargetVertex;
    desc.stride = static_cast<uint32_t>(elementSize);
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, data.data(), data.size());
    return buffer;
}
}

GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount, uint32_t* strideOut)
{
    const int k = kind == 1 ? 1 : 0;
    const int elementSize = DefaultElementSize(k);
    const int v = vertexCount > 1 ? vertexCount : 1;
    // With zero-stride streams one element serves any vertex count, since every vertex reads the
    // same address. The caller must use the returned stride of 0, or vertices after the first
    // would read past the buffer.
    if (GetGraphicsCaps().hasZeroStrideVertexStreams)
    {
        if (m_DefaultVertexBuffers[k] == nullptr)
        {
            m_DefaultVertexBuffers[k] = MakeDefaultVertexBuffer(*this, k, 1);
            m_DefaultVertexBufferElements[k] = 1;
        }
        if (strideOut != nullptr)
            *strideOut = 0;
        return m_DefaultVertexBuffers[k];
    }
    if (m_DefaultVertexBuffers[k] == nullptr || m_DefaultVertexBufferElements[k] < v)
    {
        if (m_DefaultVertexBuffers[k] != nullptr)
            DeleteBuffer(m_DefaultVertexBuffers[k]);
        // Without zero stride there must be one element per vertex. The count is rounded up to a
        // power of two so that slowly rising requests do not rebuild the buffer each time: 100
        // vertices make 128 elements, or 3584 bytes for kind 1. Growing deletes the old buffer, so
        // earlier pointers become invalid.
        int elements = 1;
        while (elements < v)
            elements <<= 1;
        m_DefaultVertexBuffers[k] = MakeDefaultVertexBuffer(*this, k, elements);
        m_DefaultVertexBufferElements[k] = m_DefaultVertexBuffers[k] != nullptr ? elements : 0;
    }
    if (strideOut != nullptr)
        *strideOut = static_cast<uint32_t>(elementSize);
    return m_DefaultVertexBuffers[k];
}

void GfxDevice::ReleaseQuadIndexBuffers()
{
    if (m_QuadIndexBuffer16 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer16);
    if (m_QuadIndexBuffer32 != nullptr)
        DeleteBuffer(m_QuadIndexBuffer32);
    // Clearing the pointers and the quad count lets GetQuadIndexBuffer build the buffers again on
    // its next call, and makes a repeated release harmless.
    m_QuadIndexBuffer16 = nullptr;
    m_QuadIndexBuffer32 = nullptr;
    m_QuadIndexBuffer32Quads = 0;
}

void GfxDevice::ReleaseDefaultVertexBuffers()
{
    for (int k = 0; k < 2; ++k)
    {
        if (m_DefaultVertexBuffers[k] != nullptr)
            DeleteBuffer(m_DefaultVertexBuffers[k]);
        m_DefaultVertexBuffers[k] = nullptr;
        m_DefaultVertexBufferElements[k] = 0;
    }
}

// Makes both one-element buffers ahead of their first use and leaves existing ones alone. A device
// without zero-stride streams still replaces them in GetDefaultVertexBuffer once a draw needs more
// vertices.
void GfxThreadableDevice::CreateDefaultVertexBuffers()
{
    for (int k = 0; k < 2; ++k)
    {
        if (m_DefaultVertexBuffers[k] == nullptr)
        {
            m_DefaultVertexBuffers[k] = MakeDefaultVertexBuffer(*this, k, 1);
            m_DefaultVertexBufferElements[k] = m_DefaultVertexBuffers[k] != nullptr ? 1 : 0;
        }
    }
}

void GfxThreadableDevice::ReleaseSharedBuffers()
{
    ReleaseDefaultVertexBuffers();
    ReleaseQuadIndexBuffers();
}
