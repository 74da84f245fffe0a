/*
 * Builds, caches, binds and frees GL framebuffer objects for render target setups. The free
 * functions wrap GL calls and keep gl.cache in step with the real bindings, while
 * GlesFramebufferCache maps a key made from a setup's attachments to a framebuffer. A new setup
 * first becomes pending; CommitPending binds it, applies its load actions and takes over its store
 * actions, which the next SetPendingSetup turns into invalidations. When a surface is destroyed,
 * the framebuffers using it must go before its storage does. GlesContextMap keeps one cache per
 * context, and a cache whose context is not current queues such drops until Select reaches it.
 */
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kFboGlScaledResolveNicest = 0x90BB;
constexpr uint32_t kFboGlCoverageSamples = 0x8ED4;
constexpr uint32_t kFboGlCoverageBuffers = 0x8ED3;
constexpr uint32_t kFboGlBack = 0x0405;
// The default framebuffer has no attachment points, so an invalidate names its buffers with these
// three values instead of GL_COLOR_ATTACHMENT0 and the like.
constexpr uint32_t kFboGlColor = 0x1800;
constexpr uint32_t kFboGlDepth = 0x1801;
constexpr uint32_t kFboGlStencil = 0x1802;

// Framebuffer objects are not shared between GL contexts, so a name means something only in the
// context that generated it. Name 0 is exempt because it stands for the default framebuffer
// everywhere.
bool FboIsForeignName(const GlesFunctionTable& gl, const GlesNamePair& pair)
{
    return pair.name != 0 && pair.context != gl.currentContext;
}

// The range check keeps an unset or out-of-range format away from the descriptor lookup; such a
// format counts as having no stencil.
bool FboFormatHasStencil(int format)
{
    return format > 0 && format < GlesTranslation::kFormatCount &&
           (GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format)).flags & FormatFlagStencil) != 0;
}

// One surface stands for the whole setup when a size, depth or sample count is needed. Falling
// back to the depth surface gives depth-only setups a viewport too.
const RenderSurfaceGLES* FboFirstSurface(const RenderTargetSetup& setup)
{
    if (setup.colorCount > 0 && setup.color[0] != nullptr)
        return AsGles(setup.color[0]);
    return AsGles(setup.depth);
}

bool FboSetupHolds(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < setup.colorCount && i < kMaxColorRenderTargets; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

// colorCount is left alone, so the remaining targets keep their indices and the dropped one
// becomes a null hole.
void FboDropFromSetup(RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        if (setup.color[i] == surface)
            setup.color[i] = nullptr;
    if (setup.depth == surface)
        setup.depth = nullptr;
}

// A drawFramebufferTarget of 0 means that no separate draw target is set, and attachments then go
// through GL_FRAMEBUFFER.
uint32_t FboAttachTarget(const GlesFunctionTable& gl)
{
    const int target = gl.Caps().gles.drawFramebufferTarget;
    return target != 0 ? static_cast<uint32_t>(target) : GL_FRAMEBUFFER;
}

GlesRect FboSurfaceRect(const RenderSurfaceBase* s)
{
    GlesRect r;
    if (s != nullptr)
    {
        r.width = s->width;
        r.height = s->height;
    }
    return r;
}
}

// ---- function-table operations ----

GlesNamePair GenGlFramebuffer(GlesFunctionTable& gl)
{
    // The name is paired with the context that made it, which is what FboIsForeignName later
    // checks.
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return {name, gl.currentContext};
}

// Skips the GL call when the cache already shows the wanted binding; which 1 is the read point,
// any other value the draw point. Two pairs with name 0 count as equal whatever their contexts. A
// bind that bypasses this function leaves the cache out of date, and a later bind could then be
// skipped although GL needs it.
void BindGlFramebuffer(GlesFunctionTable& gl, int which, const GlesNamePair& framebuffer)
{
    GlesNamePair& cached = which == 1 ? gl.cache.readFramebuffer : gl.cache.drawFramebuffer;
    if (framebuffer.name == 0 && cached.name == 0)
        return;
    if (cached == framebuffer)
        return;
    // With plain GL_FRAMEBUFFER, one bind moves both the read and the draw point, so both cache
    // entries must follow. If only one were updated, the next bind to the other point would be
    // judged against a stale entry.
    const uint32_t target = gl.translation ? gl.translation->GetFramebufferTarget(which) : GL_FRAMEBUFFER;
    if (target == GL_FRAMEBUFFER)
        gl.cache.drawFramebuffer = gl.cache.readFramebuffer = framebuffer;
    else
        cached = framebuffer;
    // A name from another context could belong to an unrelated object here, so its number is not
    // passed on to GL.
    gl.glBindFramebuffer(target, FboIsForeignName(gl, framebuffer) ? 0xFFFFFFFFu : framebuffer.name);
}

GlesNamePair GetBoundGlFramebuffer(const GlesFunctionTable& gl, int which)
{
    return which == 1 ? gl.cache.readFramebuffer : gl.cache.drawFramebuffer;
}

// Moves both binding points off the framebuffer before deleting it, because GL would silently fall
// back to 0 for a bound one and the cache would not notice. The replacement is the default
// framebuffer, or name 0 when the default itself is deleted. The caller's pair ends up as
// kNoGlFramebuffer, so a second call does nothing.
void DeleteGlFramebuffer(GlesFunctionTable& gl, GlesNamePair& framebuffer, const GlesNamePair& defaultFramebuffer)
{
    if (framebuffer.name == 0 || framebuffer == kNoGlFramebuffer)
        return;
    const GlesNamePair replacement = framebuffer == defaultFramebuffer ? GlesNamePair{0, ~0ull} : defaultFramebuffer;
    if (gl.cache.drawFramebuffer == framebuffer)
    {
        BindGlFramebuffer(gl, 0, replacement);
        // When the default framebuffer has a non-zero name, a read binding still at 0 is moved to
        // it along with the draw binding.
        if (replacement == defaultFramebuffer && gl.cache.readFramebuffer.name == 0)
            BindGlFramebuffer(gl, 1, replacement);
    }
    if (gl.cache.readFramebuffer == framebuffer)
        BindGlFramebuffer(gl, 1, replacement);
    const GLuint name = FboIsForeignName(gl, framebuffer) ? 0xFFFFFFFFu : framebuffer.name;
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = kNoGlFramebuffer;
}

// Copies or resolves a rectangle and restores the bindings, read buffer and sRGB state it changed.
// readAttachment 1 keeps the source's read buffer; 3 and up select colour attachment
// readAttachment - 3, so 5 reads attachment 2; other values read attachment 0. intermediate is
// used only for a scaled copy from a multisampled source without scaled resolve, and must then
// cover src at its original coordinates.
void BlitGlFramebuffer(GlesFunctionTable& gl, const GlesNamePair& source, int readAttachment,
                       const GlesNamePair& destination, const GlesNamePair& intermediate, const GlesRect& src,
                       const GlesRect& dst, int kind)
{
    const GlesCaps& gles = gl.Caps().gles;
    const GlesNamePair savedRead = gl.cache.readFramebuffer, savedDraw = gl.cache.drawFramebuffer;
    // GL_SAMPLES describes the draw framebuffer, so the source is bound for
    // both while it is asked.
    BindGlFramebuffer(gl, 1, source);
    BindGlFramebuffer(gl, 0, source);
    const int samples = GetGlInteger(gl, GL_SAMPLES);
    const bool sameSize = src.width == dst.width && src.height == dst.height;
    // Equal sizes copy texel for texel. A 1920x1080 source going to 960x540 takes the scaled
    // resolve filter if it is multisampled and linear filtering if it is not. The two-step path
    // below ignores this value and uses its own filters.
    const uint32_t filter = sameSize ? GL_NEAREST : (samples > 0 ? kFboGlScaledResolveNicest : GL_LINEAR);

    const bool colour = kind == kGlesBlitColor || kind == kGlesBlitColorAndDepth;
    // With framebuffer sRGB enabled, GL would encode colours written to an sRGB destination. It is
    // switched off for colour copies, and switched on again at the end only if it was on before.
    const bool srgbOff = colour && (gl.cache.enabledCaps & (1u << kGlesCapFramebufferSRGB)) != 0;
    if (srgbOff)
        DisableGlCap(gl, kGlesCapFramebufferSRGB);

    int32_t savedReadBuffer = 0;
    const bool setReadBuffer = readAttachment != 1 && gl.glReadBuffer != nullptr;
    if (setReadBuffer)
    {
        // The read buffer belongs to the bound read framebuffer, so this query has to come after
        // the source is bound. A source with name 0 has no colour attachments and is read from the
        // back buffer instead.
        savedReadBuffer = GetGlInteger(gl, GL_READ_BUFFER);
        const int index = readAttachment >= 3 ? readAttachment - 3 : 0;
        gl.glReadBuffer(source.name == 0 ? kFboGlBack : GL_COLOR_ATTACHMENT0 + index);
    }
    uint32_t mask = GL_COLOR_BUFFER_BIT;
    if (kind == kGlesBlitDepth)
        mask = GL_DEPTH_BUFFER_BIT;
    else if (kind == kGlesBlitStencil)
        mask = GL_STENCIL_BUFFER_BIT;
    else if (kind == kGlesBlitColorAndDepth)
        mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

    // Core GL refuses to scale while resolving. A single blit therefore suffices only when the
    // sizes match, the driver offers scaled resolve, or the source has no samples to resolve.
    if (sameSize || gles.hasBlitScaled || samples <= 0)
    {
        BindGlFramebuffer(gl, 0, destination);
        gl.glBlitFramebuffer(src.x, src.y, src.x + src.width, src.y + src.height, dst.x, dst.y, dst.x + dst.width,
                             dst.y + dst.height, mask, filter);
    }
    else
    {
        // Resolve at the source size first, then scale from the resolved copy.
        BindGlFramebuffer(gl, 0, intermediate);
        gl.glBlitFramebuffer(src.x, src.y, src.x + src.width, src.y + src.height, src.x, src.y, src.x + src.width,
                             src.y + src.height, mask, GL_NEAREST);
        BindGlFramebuffer(gl, 1, intermediate);
        BindGlFramebuffer(gl, 0, destination);
        gl.glBlitFramebuffer(src.x, src.y, src.x + src.width, src.y + src.height, dst.x, dst.y, dst.x + dst.width,
                             dst.y + dst.height, mask, GL_LINEAR);
    }

    if (setReadBuffer)
    {
        // The two-step path leaves the intermediate bound for reading, so the source is bound
        // again; otherwise the saved read buffer would be written into the wrong framebuffer.
        BindGlFramebuffer(gl, 1, source);
        gl.glReadBuffer(static_cast<GLenum>(savedReadBuffer));
    }
    BindGlFramebuffer(gl, 1, savedRead);
    BindGlFramebuffer(gl, 0, savedDraw);
    if (srgbOff)
        EnableGlCap(gl, kGlesCapFramebufferSRGB);
}

// The same rectangle serves as source and destination, so BlitGlFramebuffer takes its one-step
// path and never binds the kNoGlFramebuffer given as intermediate. Without blit support nothing is
// copied and no error is reported.
void ResolveGlFramebuffer(GlesFunctionTable& gl, const GlesNamePair& source, int readAttachment,
                          const GlesNamePair& destination, int width, int height, int kind)
{
    if (!gl.Caps().gles.hasBlitFramebuffer)
        return;
    GlesRect rect;
    rect.width = width;
    rect.height = height;
    BlitGlFramebuffer(gl, source, readAttachment, destination, kNoGlFramebuffer, rect, rect, kind);
}

// ES has no glDrawBuffer, so levels 1 to 4 use the array call even for a single buffer. On the
// other levels one buffer goes through glDrawBuffer, and a count of 0 changes nothing.
void SetGlDrawBuffers(GlesFunctionTable& gl, int count, const uint32_t* buffers)
{
    const int level = gl.Caps().gles.level;
    if (count > 1 || (level >= 1 && level <= 4))
        gl.glDrawBuffers(count, buffers);
    else if (count == 1)
        gl.glDrawBuffer(buffers[0]);
}

// Describes whichever framebuffer is bound at the time. Slots 0 to 5 hold red, green, blue, alpha,
// depth and stencil bits, 6 and 7 the samples and sample buffers, 8 and 9 the coverage
// counterparts. Slots whose feature is missing stay 0, as GL is not asked about them.
void QueryGlFramebufferBits(GlesFunctionTable& gl, int32_t bits[10])
{
    const GraphicsCaps& caps = gl.Caps();
    static const uint32_t kBits[6] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                                      GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 10; ++i)
        bits[i] = 0;
    for (int i = 0; i < 6; ++i)
        bits[i] = GetGlInteger(gl, kBits[i]);
    if (caps.hasMSAA)
    {
        bits[6] = GetGlInteger(gl, GL_SAMPLES);
        bits[7] = GetGlInteger(gl, GL_SAMPLE_BUFFERS);
    }
    if (caps.gles.hasCoverageSample)
    {
        bits[8] = GetGlInteger(gl, kFboGlCoverageSamples);
        bits[9] = GetGlInteger(gl, kFboGlCoverageBuffers);
    }
}

// Falls back to single-sampled storage when MSAA or its entry point is missing, so the result can
// have fewer samples than requested. samples of 0 and 1 both mean single-sampled. The renderbuffer
// binding is left at 0.
uint32_t CreateGlRenderbuffer(GlesFunctionTable& gl, int samples, int format, int width, int height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const uint32_t internal = gl.translation ? gl.translation->GetFormat(format).internalFormat : GL_RGBA8;
    if (samples > 1 && gl.Caps().hasMSAA && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

// 0xFFFFFFFF marks a deleted renderbuffer, which makes a repeated call harmless; ForgetSurface
// skips the same two values.
void DeleteGlRenderbuffer(GlesFunctionTable& gl, uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == 0xFFFFFFFFu)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = 0xFFFFFFFFu;
}

// ---- keys ----

GlesFramebufferKey GlesFramebufferKey::Of(const RenderTargetSetup& setup)
{
    // The key holds texture IDs and renderbuffer names rather than surface pointers, so different
    // surface objects over the same storage, mip, slice and face share one framebuffer. That is
    // also why entries must be dropped when storage is freed: a reused number would otherwise find
    // a framebuffer with dead attachments.
    GlesFramebufferKey key;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    // A lone dummy colour target counts as no colour, so GetFramebuffer treats the setup as
    // depth-only when it chooses draw buffers. Dummies among several targets still count and keep
    // their index.
    key.colorCount = (count == 1 && IsDummySurface(setup.color[0])) ? 0 : count;
    for (int i = 0; i < count; ++i)
        if (const RenderSurfaceGLES* s = AsGles(setup.color[i]))
        {
            key.colorTextures[i] = s->textureID.m_ID;
            key.colorBuffers[i] = s->colorBuffer;
        }
    if (const RenderSurfaceGLES* d = AsGles(setup.depth))
    {
        key.hasDepth = !IsDummySurface(d);
        key.depthTexture = d->textureID.m_ID;
        key.depthBuffer = d->colorBuffer;
        key.depthSecondBuffer = d->secondBuffer;
    }
    key.mipLevel = setup.mipLevel;
    key.slice = setup.depthSlice;
    key.face = setup.cubemapFace;
    return key;
}

// Zero arguments are skipped because a texture-backed target has a colorBuffer of 0; comparing
// zeros would match framebuffers that have nothing to do with the surface. The second depth buffer
// is checked too, since stencil may live there.
bool GlesFramebufferKey::Uses(uint32_t textureId, uint32_t renderbuffer) const
{
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        if ((textureId != 0 && colorTextures[i] == textureId) || (renderbuffer != 0 && colorBuffers[i] == renderbuffer))
            return true;
    if (textureId != 0 && depthTexture == textureId)
        return true;
    return renderbuffer != 0 && (depthBuffer == renderbuffer || depthSecondBuffer == renderbuffer);
}

// ---- the cache ----

GlesFramebufferCache::GlesFramebufferCache(GlesContextRecord* owner, GlesFunctionTable& gl, GlesDeviceLink& link,
                                           GlesContextMap* contexts)
    : m_Owner(owner), m_Gl(&gl), m_Link(&link), m_Contexts(contexts)
{
    // Until SetDefaultSurfaces supplies real values, name 0 and two placeholder surfaces describe
    // the back buffer. m_Default points at members of this same object, so a byte-wise copy of the
    // cache would still point into the old one.
    m_DefaultFramebuffer = {0, owner != nullptr ? owner->handle : gl.currentContext};
    m_BackColor.colorSurface = 1;
    m_BackColor.backBuffer = 1;
    m_BackDepth.colorSurface = 0;
    m_BackDepth.backBuffer = 1;
    m_Default.color[0] = &m_BackColor;
    m_Default.depth = &m_BackDepth;
    m_Default.colorCount = 1;
    m_Default.depthSlice = -1;
}

GlesFramebufferCache::~GlesFramebufferCache()
{
    // GL objects belong to the context; the device releases them with Destroy.
}

// Returns the cached framebuffer for the setup, or builds one. Building binds the new object for
// drawing, attaches the targets, sets the draw buffers and then restores the former draw binding,
// so a caller that wants to draw must still bind the result.
GlesNamePair GlesFramebufferCache::GetFramebuffer(const RenderTargetSetup& setup)
{
    GlesFunctionTable& gl = *m_Gl;
    const GraphicsCaps& caps = gl.Caps();
    const GlesFramebufferKey key = GlesFramebufferKey::Of(setup);
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;

    const GlesNamePair framebuffer = GenGlFramebuffer(gl);
    const GlesNamePair savedDraw = gl.cache.drawFramebuffer;
    BindGlFramebuffer(gl, 0, framebuffer);
    const uint32_t target = FboAttachTarget(gl);
    // All attachments of this framebuffer share the flag, so an unsupported mip level is reported
    // once rather than once per target.
    bool mipWarned = false;

    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* s = AsGles(setup.color[i]);
        if (s == nullptr || IsDummySurface(s))
            continue;
        // A non-zero colorBuffer wins over the texture: such a surface is attached as a
        // renderbuffer even when its texture ID is valid. The depth surface follows the same rule.
        const GlesTextureRecord* record =
            s->textureID.IsValid() && s->colorBuffer == 0 ? GetResource(s->textureID) : nullptr;
        if (record != nullptr && record->name != 0)
            AttachTexture(s, GL_COLOR_ATTACHMENT0 + i, *record, setup.mipLevel, setup.depthSlice, setup.cubemapFace,
                          mipWarned);
        else
            gl.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, s->colorBuffer);
    }

    const RenderSurfaceGLES* d = AsGles(setup.depth);
    if (d != nullptr && !IsDummySurface(d))
    {
        const bool stencil = FboFormatHasStencil(d->format);
        const GlesTextureRecord* record =
            d->textureID.IsValid() && d->colorBuffer == 0 ? GetResource(d->textureID) : nullptr;
        if (record != nullptr && record->name != 0)
        {
            AttachTexture(d, GL_DEPTH_ATTACHMENT, *record, setup.mipLevel, setup.depthSlice, setup.cubemapFace,
                          mipWarned);
            // The stencil point has three cases. Without stencil in the format, or on
            // isAdrenoES2Only, it is emptied; a separate secondBuffer is attached if there is one;
            // otherwise the packed depth-stencil texture is attached a second time.
            if (!stencil || caps.gles.isAdrenoES2Only)
                gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            else if (d->secondBuffer != 0)
                gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->secondBuffer);
            else
                AttachTexture(d, GL_STENCIL_ATTACHMENT, *record, setup.mipLevel, setup.depthSlice, setup.cubemapFace,
                              mipWarned);
        }
        else
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->colorBuffer);
            // A packed depth-stencil renderbuffer goes to both points, a separate secondBuffer
            // takes the stencil point, and 0 detaches stencil when the format has none.
            const uint32_t stencilBuffer = stencil ? (d->secondBuffer != 0 ? d->secondBuffer : d->colorBuffer) : 0;
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilBuffer);
        }
    }

    if (key.colorCount > 0 && caps.gles.hasMRT)
    {
        // Draw buffers are stored in the framebuffer object, so setting them once, while it is
        // bound, is enough. A dummy target becomes GL_NONE without shifting its neighbours: real,
        // dummy, real gives attachment 0, none, attachment 2.
        uint32_t buffers[kMaxColorRenderTargets];
        for (int i = 0; i < count; ++i)
            buffers[i] = IsDummySurface(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        SetGlDrawBuffers(gl, count, buffers);
    }
    else if (key.colorCount == 0 && caps.gles.desktopCompatWorkaround)
    {
        // Desktop GL may call a framebuffer incomplete when its draw buffer names an empty
        // attachment, so a setup without colour selects none.
        const uint32_t none = GL_NONE;
        SetGlDrawBuffers(gl, 1, &none);
    }

    if (caps.gles.hasDebugLabel)
    {
        // The framebuffer takes its attachments' label when they all agree.
        std::string label;
        bool agreed = true, any = false;
        // agreed never returns to true once two labels differ, so overwriting label afterwards
        // does no harm. An attachment without a label counts as an empty text and breaks the
        // agreement with a labelled one.
        auto take = [&](const RenderSurfaceGLES* s) {
            if (s == nullptr || IsDummySurface(s))
                return;
            char buffer[128] = {};
            int length = 0;
            const GlesTextureRecord* record =
                s->textureID.IsValid() && s->colorBuffer == 0 ? GetResource(s->textureID) : nullptr;
            if (record != nullptr && record->name != 0)
                GetGlObjectLabel(gl, 7, record->name, sizeof(buffer), &length, buffer);
            else
                GetGlObjectLabel(gl, 8, s->colorBuffer, sizeof(buffer), &length, buffer);
            // The clamp to 127 keeps a reported length outside the buffer from reading past it,
            // with one byte left for the terminator.
            const std::string text(buffer, static_cast<size_t>(std::clamp(length, 0, 127)));
            if (any && text != label)
                agreed = false;
            label = text;
            any = true;
        };
        for (int i = 0; i < count; ++i)
            take(AsGles(setup.color[i]));
        take(d);
        if (any && agreed && !label.empty())
            SetGlObjectLabel(gl, 9, framebuffer.name, label.c_str());
    }

    BindGlFramebuffer(gl, 0, savedDraw);
    m_Framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Picks the attach call from the surface's dim and sample settings. It works on the framebuffer
// bound for drawing, so the caller binds that first. slice -1 asks for all slices, and a negative
// face means that no cube face was named.
void GlesFramebufferCache::AttachTexture(const RenderSurfaceGLES* s, uint32_t attachment,
                                         const GlesTextureRecord& record, int mipLevel, int slice, int face,
                                         bool& mipWarned)
{
    GlesFunctionTable& gl = *m_Gl;
    const GraphicsCaps& caps = gl.Caps();
    const uint32_t target = FboAttachTarget(gl);
    int mip = mipLevel;
    if (mip != 0 && !caps.gles.hasFboRenderMipmap)
    {
        if (!mipWarned)
            DebugStringToFile("Warning: Rendering to mipmap levels other than zero is not supported on this device",
                              0, "", 150, kScriptingWarning);
        mipWarned = true;
        mip = 0;
    }
    // A level past the end is pulled back to the last one: with mipCount 5, a request for level 7
    // attaches level 4. A mipCount of 0 gives no limit, so the request stays as it is.
    if (record.mipCount > 0 && mip >= static_cast<int>(record.mipCount))
        mip = static_cast<int>(record.mipCount) - 1;
    const bool allSlices = slice == -1;
    const uint32_t name = record.name;

    switch (s->dim)
    {
        case 4:  // cube map
            // A named face is drawn alone even when every slice is asked
            // for: a cube has one slice, and its faces are what set it.
            if (allSlices && face < 0 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, name, mip);
            else
            {
                // The six face constants are consecutive, so face 2 becomes
                // GL_TEXTURE_CUBE_MAP_POSITIVE_Y. Values outside 0 to 5 are clamped to the first
                // or last face.
                const uint32_t faceTarget = face < 0    ? GL_TEXTURE_CUBE_MAP_POSITIVE_X
                                            : face <= 5 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face
                                                        : GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
                gl.glFramebufferTexture2D(target, attachment, faceTarget, name, mip);
            }
            return;
        case 3:
        case 5:
        case 6:
            if (s->dim == 5 && allSlices && (s->flags & kGlesSurfaceMultiview) != 0 && caps.gles.hasMultiview)
            {
                // Multiview attaches the array as views 0 to depth - 1, so one draw reaches every
                // layer. The multisampled variant is taken only when the surface has samples and
                // both the capability and the entry point exist.
                if (s->samples > 1 && caps.hasMultiviewMSAA && gl.glFramebufferTextureMultisampleMultiviewOVR)
                    gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachment, name, mip,
                                                                   s->samples, 0, s->depth);
                else if (gl.glFramebufferTextureMultiviewOVR)
                    gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachment, name, mip, 0, s->depth);
                // The repeated call passes a different attachment value, so this branch is not
                // entered again and the recursion ends after one level.
                if (attachment == GL_STENCIL_ATTACHMENT)
                    AttachTexture(s, GL_DEPTH_STENCIL_ATTACHMENT, record, mipLevel, slice, face, mipWarned);
                return;
            }
            // Where glFramebufferTexture is missing, a request for all slices attaches only layer
            // 0.
            if (allSlices && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(target, attachment, name, mip);
            else
                gl.glFramebufferTextureLayer(target, attachment, name, mip, allSlices ? 0 : slice);
            return;
        default:
            // A true multisample texture needs its own texture target. With multisampled
            // render-to-texture the texture itself is single-sampled, and the sample count belongs
            // to the attachment while GL resolves implicitly.
            if ((s->flags & kGlesSurfaceMultisampleTexture) != 0)
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D_MULTISAMPLE, name, mip);
            else if (s->samples > 1 && caps.hasMultisampledRenderToTexture &&
                     gl.glFramebufferTexture2DMultisample != nullptr)
                gl.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, name, mip, s->samples);
            else
                gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, mip);
            return;
    }
}

GlesNamePair GlesFramebufferCache::GetSurfaceFramebuffer(RenderSurfaceBase* surface)
{
    return GetFramebufferForLayer(surface, -1);
}

GlesNamePair GlesFramebufferCache::GetColorFramebuffer(RenderSurfaceBase* color)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depthSlice = -1;
    return GetFramebuffer(setup);
}

// Wraps a single surface in a setup of its own, in the colour or depth slot according to its kind.
// The result enters the same cache as ordinary setups, so repeated calls are lookups and
// DropFramebuffersUsing finds it when the surface goes.
GlesNamePair GlesFramebufferCache::GetFramebufferForLayer(RenderSurfaceBase* surface, int slice)
{
    RenderTargetSetup setup;
    if (surface != nullptr && surface->colorSurface)
    {
        setup.color[0] = surface;
        setup.colorCount = 1;
    }
    else
        setup.depth = surface;
    setup.depthSlice = slice;
    return GetFramebuffer(setup);
}

// Replaces the mapping for an existing key and deletes no GL object.
void GlesFramebufferCache::RegisterFramebuffer(const RenderTargetSetup& setup, const GlesNamePair& framebuffer)
{
    m_Framebuffers[GlesFramebufferKey::Of(setup)] = framebuffer;
}

// Copies the surfaces so that m_Default never points at the caller's objects; a null argument
// keeps the previous description. Registering comes last because the key is computed from the new
// copies, and from then on GetFramebuffer(m_Default) returns the given framebuffer without
// building one.
void GlesFramebufferCache::SetDefaultSurfaces(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth,
                                              const GlesNamePair& defaultFramebuffer)
{
    if (color != nullptr)
        m_BackColor = *color;
    if (depth != nullptr)
        m_BackDepth = *depth;
    m_BackColor.sharedCount = m_BackDepth.sharedCount = nullptr;
    m_Default = RenderTargetSetup();
    m_Default.color[0] = &m_BackColor;
    m_Default.depth = &m_BackDepth;
    m_Default.colorCount = 1;
    m_Default.depthSlice = -1;
    m_DefaultFramebuffer = defaultFramebuffer;
    RegisterFramebuffer(m_Default, defaultFramebuffer);
}

// Used when the back buffer is itself made of ordinary surfaces: the framebuffer is found or built
// from them first, then registered as the default. GetFramebuffer only reads the surfaces, so the
// casts do not lead to writes.
void GlesFramebufferCache::SetDefaultFramebuffer(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth)
{
    RenderTargetSetup setup;
    setup.color[0] = const_cast<RenderSurfaceGLES*>(color);
    setup.depth = const_cast<RenderSurfaceGLES*>(depth);
    setup.colorCount = 1;
    setup.depthSlice = -1;
    SetDefaultSurfaces(color, depth, GetFramebuffer(setup));
}

// Records the next setup and looks up its framebuffer, but leaves the binding to CommitPending.
// The outgoing discards must come first, because InvalidateAttachments acts on the framebuffer
// still bound, and m_Pending and m_StoreActions are about to stop describing it.
void GlesFramebufferCache::SetPendingSetup(const RenderTargetSetup& setup)
{
    const GraphicsCaps& caps = m_Gl->Caps();
    // The previous setup's discards become invalidations before it is left.
    uint32_t discardColors = 0;
    for (int i = 0; i < m_Pending.colorCount && i < kMaxColorRenderTargets; ++i)
    {
        const RenderSurfaceGLES* s = AsGles(m_Pending.color[i]);
        if (m_StoreActions[i] != kStoreActionDontCare || s == nullptr)
            continue;
        // Here the attachment is the texture that receives the implicit resolve, so invalidating
        // it would lose the resolved image as well.
        if (s->samples > 1 && (s->flags & kSurfaceCreateMemoryless) != 0 && caps.hasMultisampledRenderToTexture)
            continue;
        discardColors |= 1u << i;
    }
    const bool discardDepth = m_Pending.depth != nullptr && m_StoreActions[kDepthSlot] == kStoreActionDontCare;
    if (discardColors != 0 || discardDepth)
        InvalidateAttachments(discardColors, discardDepth);

    m_Pending = setup;
    m_PendingValid = true;
    m_BindingPending = true;
    // Every new setup resets viewport and scissor to the full surface. A caller that wants a
    // smaller area must set it after this call.
    m_RequestedViewport = m_RequestedScissor = FboSurfaceRect(FboFirstSurface(setup));
    m_PendingFramebuffer = GetFramebuffer(setup);
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_LoadActions[i] = setup.colorLoadAction[i];
    m_LoadActions[kDepthSlot] = setup.depthLoadAction;
    const RenderSurfaceGLES* first = FboFirstSurface(setup);
    // Generated on first need for a layered multisampled target and then kept. ReleaseSurface
    // deletes it, after which this line can make a new one.
    if (first != nullptr && first->depth > 1 && first->samples > 1 && m_LayeredFramebuffer == kNoGlFramebuffer)
        m_LayeredFramebuffer = GenGlFramebuffer(*m_Gl);
}

// Makes the pending setup the bound one, and returns at once when nothing is pending. Clear passes
// skipClears as true when it is about to overwrite the whole target, so that the target is not
// cleared twice.
void GlesFramebufferCache::CommitPending(bool skipClears)
{
    if (!m_BindingPending)
        return;
    if (!m_PendingValid)
    {
        // A surface of the pending setup was destroyed meanwhile: never bind
        // its framebuffer, draw into the back buffer instead.
        m_Pending = m_Default;
        m_PendingFramebuffer = GetFramebuffer(m_Default);
        m_PendingValid = true;
    }
    const GlesCaps& gles = m_Gl->Caps().gles;
    const int count = std::clamp(m_Pending.colorCount, 0, kMaxColorRenderTargets);
    uint32_t dontCare = 0;
    int dontCareCount = 0;
    for (int i = 0; i < count; ++i)
        if (m_LoadActions[i] == kLoadActionDontCare)
        {
            dontCare |= 1u << i;
            ++dontCareCount;
        }
    const bool depthDontCare = m_Pending.depth != nullptr && m_LoadActions[kDepthSlot] == kLoadActionDontCare;

    // Store actions are taken over only after the bind, so they describe the framebuffer now in
    // use. MarkDiscard can still change them until the next SetPendingSetup acts on them.
    BindSetup(1);
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_StoreActions[i] = m_Pending.colorStoreAction[i];
    m_StoreActions[kDepthSlot] = m_Pending.depthStoreAction;

    // Mipmaps queued earlier are handled before this setup's own targets join the queue, because
    // those targets have not been drawn to yet.
    m_Link->GeneratePendingMipmaps();
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceGLES* s = AsGles(m_Pending.color[i]);
        if (s != nullptr && (s->flags & kSurfaceCreateMipmap) != 0 && (s->flags & kGlesSurfaceAutoMipmaps) != 0)
            m_Link->QueueMipmaps(s);
    }

    if (gles.useFramebufferInvalidate)
        InvalidateAttachments(dontCare, depthDontCare);
    else if (gles.framebufferInvalidateDisabled && !skipClears)
    {
        // A colour clear hits all draw buffers, so it can replace invalidation only if no colour
        // target has to keep its contents. With two targets and one marked don't care, counts of 1
        // and 2 differ and the attachments are named individually instead.
        if (count > 0 && dontCareCount == count)
            ClearWithLoadActions(1u | (depthDontCare ? 6u : 0u));
        else if (dontCare != 0 || depthDontCare)
            InvalidateAttachments(dontCare, depthDontCare);
    }
    m_BindingPending = false;
}

// Bit 1 clears colour, and bit 2 clears depth and stencil together, so a separate stencil bit in
// flags has no effect here.
void GlesFramebufferCache::ClearWithLoadActions(uint32_t flags)
{
    uint32_t mask = (flags & 1) ? GL_COLOR_BUFFER_BIT : 0;
    if (flags & 2)
        mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    m_Link->ClearTarget(mask, GfxColor(0, 0, 0, 1), 1.0f, 0);
}

// which 1 binds the pending setup, any other value the back buffer. m_Bound is a copy, so
// replacing m_Pending later does not change what is recorded as bound.
void GlesFramebufferCache::BindSetup(int which)
{
    if (which == 1)
    {
        m_Bound = m_Pending;
        m_BoundFramebuffer = m_PendingFramebuffer;
    }
    else
    {
        m_Bound = m_Default;
        m_BoundFramebuffer = GetFramebuffer(m_Default);
    }
    BindGlFramebuffer(*m_Gl, 0, m_BoundFramebuffer);
    m_BoundValid = true;
    ApplyViewportAndScissor();
}

// The applied rectangles mirror what GL last received. The flags are false before the first call
// and after Reset, when GL's values are not known, and then force the call even if the rectangles
// compare equal.
void GlesFramebufferCache::ApplyViewportAndScissor()
{
    GlesFunctionTable& gl = *m_Gl;
    if (!m_ViewportApplied || m_AppliedViewport != m_RequestedViewport)
    {
        const GlesRect& r = m_RequestedViewport;
        gl.glViewport(r.x, r.y, r.width, r.height);
        m_AppliedViewport = r;
        m_ViewportApplied = true;
    }
    if (!m_ScissorApplied || m_AppliedScissor != m_RequestedScissor)
    {
        const GlesRect& r = m_RequestedScissor;
        gl.glScissor(r.x, r.y, r.width, r.height);
        m_AppliedScissor = r;
        m_ScissorApplied = true;
    }
}

// While a setup is pending the rectangle is only stored, and BindSetup applies it on commit.
// Otherwise it goes to GL at once unless it is already in force.
void GlesFramebufferCache::SetViewport(const GlesRect& rect)
{
    m_RequestedViewport = rect;
    if (!m_BindingPending && (!m_ViewportApplied || m_AppliedViewport != rect))
    {
        m_Gl->glViewport(rect.x, rect.y, rect.width, rect.height);
        m_AppliedViewport = rect;
        m_ViewportApplied = true;
    }
}

// Follows the viewport's rule with its own applied state, so changing one does not resend the
// other.
void GlesFramebufferCache::SetScissor(const GlesRect& rect)
{
    m_RequestedScissor = rect;
    if (!m_BindingPending && (!m_ScissorApplied || m_AppliedScissor != rect))
    {
        m_Gl->glScissor(rect.x, rect.y, rect.width, rect.height);
        m_AppliedScissor = rect;
        m_ScissorApplied = true;
    }
}

// Forces the next CommitPending to bind again and resend viewport and scissor, for use when GL
// state may have changed elsewhere. Load actions become load because the targets may already hold
// drawing that a don't-care would throw away.
void GlesFramebufferCache::Reset()
{
    m_BindingPending = true;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_LoadActions[i] = kLoadActionLoad;
    if (m_Pending.depth != nullptr)
        m_LoadActions[kDepthSlot] = kLoadActionLoad;
    m_BoundFramebuffer = m_Gl->cache.drawFramebuffer;
    m_ViewportApplied = m_ScissorApplied = false;
}

// The load actions are overwritten after SetPendingSetup because that call copies them from the
// setup; in the other order they would be lost. The bind itself waits for CommitPending.
void GlesFramebufferCache::BindBackBuffer()
{
    SetPendingSetup(m_Default);
    for (uint32_t& action : m_LoadActions)
        action = kLoadActionDontCare;
}

// flags holds 1 for colour, 2 for depth and 4 for stencil. Pending state is committed before
// clearing, even if no bit survives the checks, so a call with flags 0 still binds the target.
void GlesFramebufferCache::Clear(uint32_t flags, const GfxColor& color, float depth, int stencil)
{
    const GlesCaps& gles = m_Gl->Caps().gles;
    const RenderTargetSetup& setup = m_BindingPending ? m_Pending : m_Bound;
    const RenderSurfaceGLES* first = FboFirstSurface(setup);
    const RenderSurfaceGLES* d = AsGles(setup.depth);
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    // covers becomes true when this clear overwrites everything, which makes the substitute clear
    // in CommitPending redundant. A 512x512 viewport on a 1024x1024 target leaves it false, and so
    // does a real attachment whose flag is missing.
    bool covers = false;
    if (gles.framebufferInvalidateDisabled && m_BindingPending)
    {
        const GlesRect full = FboSurfaceRect(first);
        covers = m_RequestedViewport == full;
        for (int i = 0; i < count; ++i)
            if (setup.color[i] != nullptr && !IsDummySurface(setup.color[i]) && (flags & 1) == 0)
                covers = false;
        if (d != nullptr && !IsDummySurface(d))
        {
            if ((flags & 2) == 0)
                covers = false;
            if (FboFormatHasStencil(d->format) && (flags & 4) == 0)
                covers = false;
        }
    }
    CommitPending(covers);

    // Bits without a real attachment are removed. A back buffer depth surface counts as having
    // stencil even if its format does not say so.
    uint32_t mask = 0;
    if ((flags & 1) != 0 && count > 0 && setup.color[0] != nullptr && !IsDummySurface(setup.color[0]))
        mask |= GL_COLOR_BUFFER_BIT;
    const bool realDepth = d != nullptr && !IsDummySurface(d);
    if ((flags & 2) != 0 && realDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & 4) != 0 && realDepth && (FboFormatHasStencil(d->format) || d->backBuffer))
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask != 0)
        m_Link->ClearTarget(mask, color, depth, stencil);
}

// For a bound surface the store action changes, and the next SetPendingSetup turns that into an
// invalidation. While a binding is pending, only the surface's own load action is touched.
void GlesFramebufferCache::MarkDiscard(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (!m_BindingPending)
    {
        for (int i = 0; i < m_Bound.colorCount && i < kMaxColorRenderTargets; ++i)
            if (m_Bound.color[i] == surface)
                m_StoreActions[i] = kStoreActionDontCare;
        if (m_Bound.depth == surface)
            m_StoreActions[kDepthSlot] = kStoreActionDontCare;
    }
    surface->loadAction = kLoadActionDontCare;
}

// Works on m_BoundFramebuffer, with bit i of colorFlags standing for colour target i. On a
// framebuffer object, flags 0b101 plus depth list attachments 0 and 2, then depth and stencil. The
// two spare places in the list are for that last pair.
void GlesFramebufferCache::InvalidateAttachments(uint32_t colorFlags, bool depth)
{
    GlesFunctionTable& gl = *m_Gl;
    if (!gl.Caps().gles.hasInvalidateFramebuffer || gl.glInvalidateFramebuffer == nullptr)
        return;
    const bool isDefault = m_BoundFramebuffer.name == 0;
    uint32_t list[kMaxColorRenderTargets + 2];
    int n = 0;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        if (colorFlags & (1u << i))
        {
            if (isDefault)
            {
                // The default framebuffer has one colour entry for all flags, so the loop stops
                // after adding it.
                list[n++] = kFboGlColor;
                break;
            }
            list[n++] = GL_COLOR_ATTACHMENT0 + i;
        }
    if (depth)
    {
        if (!isDefault)
        {
            list[n++] = GL_DEPTH_ATTACHMENT;
            list[n++] = GL_STENCIL_ATTACHMENT;
        }
        else if (const RenderSurfaceGLES* d = AsGles(m_Bound.depth))
        {
            list[n++] = kFboGlDepth;
            if (FboFormatHasStencil(d->format) || d->backBuffer)
                list[n++] = kFboGlStencil;
        }
    }
    if (n > 0)
        gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, n, list);
}

void GlesFramebufferCache::InvalidateDepthStencil(bool onlyWhenDefaultBound)
{
    if (!m_Gl->Caps().gles.hasInvalidateFramebuffer)
        return;
    if (onlyWhenDefaultBound && !(m_BoundFramebuffer == m_DefaultFramebuffer))
        return;
    InvalidateAttachments(0, true);
}

// Removes the cached framebuffers that refer to the given texture or renderbuffers; 0 means not
// asked. The names belong to this cache's context, which must therefore be current. Other contexts
// go through ForgetSurface and FlushReleases instead.
void GlesFramebufferCache::DropFramebuffersUsing(uint32_t textureId, uint32_t renderbuffer,
                                                 uint32_t secondRenderbuffer)
{
    GlesFunctionTable& gl = *m_Gl;
    const uint32_t target = FboAttachTarget(gl);
    const GlesNamePair previousDraw = gl.cache.drawFramebuffer;
    bool droppedBound = false;
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        const GlesFramebufferKey& key = it->first;
        if (!key.Uses(textureId, renderbuffer) && !(secondRenderbuffer != 0 && key.Uses(0, secondRenderbuffer)))
        {
            ++it;
            continue;
        }
        // A copy is taken because DeleteGlFramebuffer resets its argument. The comparisons with
        // previousDraw and m_PendingFramebuffer have to come before that reset, or they would
        // never match.
        GlesNamePair framebuffer = it->second;
        BindGlFramebuffer(gl, 0, framebuffer);
        for (int i = 0; i < key.colorCount; ++i)
            gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (key.hasDepth)
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        if (framebuffer == previousDraw)
            droppedBound = true;
        if (framebuffer == m_PendingFramebuffer)
            m_PendingFramebuffer = kNoGlFramebuffer;
        DeleteGlFramebuffer(gl, framebuffer, m_DefaultFramebuffer);
        it = m_Framebuffers.erase(it);
    }
    // The earlier draw binding is restored only if it survived; binding it after deletion would
    // hand GL a dead name.
    BindGlFramebuffer(gl, 0, droppedBound ? m_DefaultFramebuffer : previousDraw);
}

// The order matters. Other contexts and the mipmap queue forget the surface, framebuffers using it
// are dropped, the bound and pending setups move off it, and its storage goes last. Freeing
// storage first would let GL reuse names that cached keys still contain.
void GlesFramebufferCache::ReleaseSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* s = AsGles(surface);
    if (s == nullptr)
        return;
    GlesFunctionTable& gl = *m_Gl;
    if (!(m_LayeredFramebuffer == kNoGlFramebuffer))
        DeleteGlFramebuffer(gl, m_LayeredFramebuffer, m_DefaultFramebuffer);
    if (m_Contexts != nullptr)
        m_Contexts->ForgetSurface(surface);
    m_Link->ForgetPendingMipmaps(s);

    DropFramebuffersUsing(s->textureID.m_ID, s->colorBuffer, s->secondBuffer);

    // Dropping framebuffers can have moved the draw binding to the default one, so the record is
    // read back from the cache.
    m_BoundFramebuffer = gl.cache.drawFramebuffer;
    const bool pendingHeld = m_PendingValid && FboSetupHolds(m_Pending, surface);
    if (m_BoundValid && FboSetupHolds(m_Bound, surface))
        m_BoundValid = false;
    if (pendingHeld)
    {
        m_PendingValid = false;
        DebugStringToFile("RenderTexture warning: Destroying active render texture. Switching to main context.", 0,
                          "", 822, kError);
    }
    if (!m_BoundValid)
    {
        // Store actions still describe the setup that lost its surface. Left in place, a
        // don't-care would make a later SetPendingSetup discard contents of the framebuffer bound
        // next.
        for (uint32_t& action : m_StoreActions)
            action = kStoreActionStore;
        // An intact pending setup is bound right away; otherwise drawing moves to the back buffer.
        BindSetup(m_PendingValid ? 1 : 0);
    }
    if (!m_PendingValid)
    {
        // The destroyed setup's discards no longer apply.
        m_Pending = RenderTargetSetup();
        SetPendingSetup(m_Default);
    }
    ReleaseSurfaceStorage(*this, s);
}

// Meant for a cache whose context is not current, so it makes no GL calls. The surface pointers
// are dropped at once, and the cleared valid flag sends CommitPending to the back buffer. The
// names are queued for FlushReleases.
void GlesFramebufferCache::ForgetSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* s = AsGles(surface);
    if (s == nullptr)
        return;
    if (FboSetupHolds(m_Pending, surface))
    {
        FboDropFromSetup(m_Pending, surface);
        m_PendingValid = false;
    }
    if (FboSetupHolds(m_Bound, surface))
    {
        FboDropFromSetup(m_Bound, surface);
        m_BoundValid = false;
    }
    if (s->textureID.IsValid())
        m_ReleasedTextures.push_back(s->textureID.m_ID);
    for (uint32_t buffer : {s->colorBuffer, s->secondBuffer})
        if (buffer != 0 && buffer != 0xFFFFFFFFu)
            m_ReleasedRenderbuffers.push_back(buffer);
}

// Needs this cache's context to be current, and should run before the next GetFramebuffer there: a
// texture ID or renderbuffer name reused in the meantime could match a stale key.
void GlesFramebufferCache::FlushReleases()
{
    if (m_ReleasedTextures.empty() && m_ReleasedRenderbuffers.empty())
        return;
    for (uint32_t id : m_ReleasedTextures)
        DropFramebuffersUsing(id, 0, 0);
    for (uint32_t buffer : m_ReleasedRenderbuffers)
        DropFramebuffersUsing(0, buffer, 0);
    m_ReleasedTextures.clear();
    m_ReleasedRenderbuffers.clear();
}

void GlesFramebufferCache::Destroy()
{
    m_Framebuffers.clear();
    m_Blit.Release(*m_Link);
}

GlesBlitProgram& GlesFramebufferCache::GetBlitProgram()
{
    m_Blit.Init(*m_Link, 1, 0);
    return m_Blit;
}

// ---- contexts ----

GlesContextRecord* GlesContextMap::Select(GlesFunctionTable& gl, uint64_t handle)
{
    // For kCurrentContext the handle is replaced by that of the context the platform has current.
    // If a master record exists, it then stands for that context whatever the handle is. When the
    // switch fails, the previous record is returned unchanged.
    if (handle == kCurrentContext)
    {
        handle = GetCurrentContextHandle();
        if (!gl.SetCurrentContext(handle))
            return m_Current;
        if (m_Master != nullptr)
        {
            m_Current = m_Master;
            m_CurrentHandle = m_MasterHandle;
            ResetGlState(gl, *m_Master);
            return m_Master;
        }
    }
    else if (!gl.SetCurrentContext(handle))
        return m_Current;

    if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        // Records are held by pointer, so m_Current and m_Master stay valid when the map grows.
        // The first record made while there is no master becomes the master.
        std::unique_ptr<GlesContextRecord>& slot = m_Records[handle];
        if (!slot)
        {
            slot = std::make_unique<GlesContextRecord>();
            slot->handle = handle;
            slot->gl = &gl;
            slot->framebuffers = std::make_unique<GlesFramebufferCache>(slot.get(), gl, *m_Link, this);
            // Vertex array objects are not shared between contexts, so each record gets its own
            // default one.
            if (gl.Caps().gles.hasVertexArrayObject && gl.glGenVertexArrays != nullptr)
                slot->defaultVertexArray = GenGlVertexArray(gl);
            if (m_Master == nullptr)
            {
                m_Master = slot.get();
                m_MasterHandle = handle;
            }
        }
        m_Current = slot.get();
        m_CurrentHandle = handle;
    }
    // After a switch, gl.cache still describes the previous context. It is reset before
    // FlushReleases, whose binds rely on it to decide which GL calls can be skipped.
    ResetGlState(gl, *m_Current);
    m_Current->framebuffers->FlushReleases();
    return m_Current;
}

void GlesContextMap::ReleaseAll()
{
    for (auto& entry : m_Records)
    {
        entry.second->framebuffers->Destroy();
        BindGlVertexArray(*entry.second->gl, entry.second->defaultVertexArray);
    }
    // With no current record, the default framebuffer and vertex array queries return name 0 with
    // context ~0 until a Select succeeds.
    m_Current = nullptr;
    m_CurrentHandle = kNoGlContext;
}

// The current context is left out because ReleaseSurface drops its framebuffers directly; the
// others can only queue the work.
void GlesContextMap::ForgetSurface(RenderSurfaceBase* surface)
{
    for (auto& entry : m_Records)
        if (entry.second.get() != m_Current)
            entry.second->framebuffers->ForgetSurface(surface);
}

GlesNamePair GlesContextMap::GetContextDefaultVertexArray()
{
    if (m_Current == nullptr)
        return {0, ~0ull};
    GlesFunctionTable& gl = *m_Current->gl;
    // GL is asked whether the array still exists, and a new one replaces it if not, so the
    // returned name can differ from that of an earlier call.
    if (gl.Caps().gles.hasVertexArrayObject && gl.glIsVertexArray != nullptr &&
        !IsGlVertexArray(gl, m_Current->defaultVertexArray))
        m_Current->defaultVertexArray = GenGlVertexArray(gl);
    return m_Current->defaultVertexArray;
}

GlesNamePair GlesContextMap::GetContextDefaultFramebuffer() const
{
    return m_Current != nullptr ? m_Current->framebuffers->GetDefaultFramebuffer() : GlesNamePair{0, ~0ull};
}

GlesFramebufferCache* GetGlesFramebufferCache(const GlesContextMap& contexts)
{
    GlesContextRecord* record = contexts.GetCurrent();
    return record != nullptr ? record->framebuffers.get() : nullptr;
}

// Passes this context's own default framebuffer and vertex array to the other overload. A record
// that has no framebuffer cache yet supplies an empty pair.
void ResetGlState(GlesFunctionTable& gl, const GlesContextRecord& record)
{
    GlesContextDefaults defaults;
    defaults.framebuffer = record.framebuffers ? record.framebuffers->GetDefaultFramebuffer() : GlesNamePair{};
    defaults.vertexArray = record.defaultVertexArray;
    ResetGlState(gl, defaults);
}
