/*
 * Allocates the GL buffers of one display, wraps them as engine surfaces, and at the end of a
 * frame resolves, scales and presents the image. The build steps read each other's results, so
 * their order matters: system buffers, target buffers, depth buffer, then engine surfaces. A build
 * step enters the surface's context and first releases what it made before, so it can be repeated
 * when the size or sample count changes. With a GLES device present the engine surfaces are the
 * device's own records; without one they are plain records made here, and engineSurfacesWrapped
 * remembers which kind has to be freed. The last part hands the shell's functions to the GLES back
 * end and registers it.
 */
#include "Classes/GLESRenderingSurface.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"

#include "Classes/ShellAssert.h"
#include "Classes/ShellViews.h"
#include "Classes/VideoTextureCache.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/GLESFunctions.h"

#include <atomic>

// These three stay false until InitRenderingGLES has run. The build functions read them to choose
// formats and layout, so initialisation has to come before the first build.
bool SupportsDiscardFramebuffer = false;
bool SupportsMultisample = false;
bool SupportsPackedDepthStencil = false;

namespace
{
const char* const kSurfaceSource = "GLESHelper";

// The GL entry points of the surface's context; null when the context has
// no GL behind it, and then every operation leaves the GL names alone.
const GLESFunctions* GLOf(const ZeruzDisplaySurfaceGLES* surface)
{
    return surface != nullptr && surface->context ? surface->context->GL() : nullptr;
}

// Dereferences the context without a check. Callers get here only after GLOf has returned a table,
// which implies that surface and context exist.
bool IsES3(const ZeruzDisplaySurfaceGLES* surface)
{
    return surface->context->API() == kEAGLRenderingAPIOpenGLES3;
}

// Framebuffer binding, target 0 draw and 1 read.  ES 2 has a single
// framebuffer binding unless the APPLE extension adds a read one, whose
// enum is the ES 3 read binding's.
void BindFramebuffer(const ZeruzDisplaySurfaceGLES* surface, int target, unsigned name)
{
    const GLESFunctions& gl = *GLOf(surface);
    if (target == 1)
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, name);
    else
        gl.glBindFramebuffer(IsES3(surface) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER, name);
}

// Must name the same binding point that BindFramebuffer uses for target 0, because the attachment
// calls act on whatever framebuffer is bound there.
GLenum DrawTarget(const ZeruzDisplaySurfaceGLES* surface)
{
    return IsES3(surface) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// Takes the name by reference and zeroes it. Zero means "not built" throughout this code, so
// releasing twice does nothing and later layout tests see that the buffer is gone.
void DeleteFramebuffer(const GLESFunctions& gl, unsigned& name)
{
    if (name != 0)
        gl.glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(const GLESFunctions& gl, unsigned& name)
{
    if (name != 0)
        gl.glDeleteRenderbuffers(1, &name);
    name = 0;
}

// Allocates storage for the renderbuffer bound to GL_RENDERBUFFER at the time of the call, so the
// caller has to bind the right one first.
void MultisampleStorage(const ZeruzDisplaySurfaceGLES* surface, GLenum format, GLsizei width, GLsizei height)
{
    const GLESFunctions& gl = *GLOf(surface);
    if (IsES3(surface))
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->sampleCount, format, width, height);
    else if (SupportsDiscardFramebuffer && gl.glRenderbufferStorageMultisampleAPPLE != nullptr)
        gl.glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, surface->sampleCount, format, width, height);
}

// Tells the driver that the attachments' contents are no longer needed, which spares a tile-based
// GPU from writing them back to memory. It is only a hint: where neither call is available the
// contents simply remain.
void DiscardAttachments(const ZeruzDisplaySurfaceGLES* surface, GLenum target, GLsizei count, const GLenum* attachments)
{
    const GLESFunctions& gl = *GLOf(surface);
    if (IsES3(surface))
        gl.glInvalidateFramebuffer(target, count, attachments);
    else if (SupportsDiscardFramebuffer && gl.glDiscardFramebufferEXT != nullptr)
        gl.glDiscardFramebufferEXT(target, count, attachments);
}

// A sample count alone is not enough. With sampleCount 4 on an ES 2 context that lacks the
// multisample extension this is false, and both colour and depth take the single-sampled path.
bool Multisampled(const ZeruzDisplaySurfaceGLES* surface)
{
    return SupportsMultisample && surface->sampleCount > 1;
}

// Freshly allocated buffers hold undefined contents: every colour buffer of
// the surface starts as the clear colour, depth as 1 and stencil as 0.
void ClearFramebuffer(const ZeruzDisplaySurfaceGLES* surface, unsigned framebuffer, bool withDepth)
{
    // Callers pass the multisample, target and system names without checking them, and a layout
    // that lacks one of these passes 0.
    if (framebuffer == 0)
        return;
    const GLESFunctions& gl = *GLOf(surface);
    BindFramebuffer(surface, 0, framebuffer);
    // glClear obeys the scissor test and the write masks. The test is switched off and the masks
    // opened so that the clear reaches every pixel and channel, and the test is restored
    // afterwards.
    const GLboolean scissor = gl.glIsEnabled(GL_SCISSOR_TEST);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glClearColor(surface->clearColor[0], surface->clearColor[1], surface->clearColor[2], surface->clearColor[3]);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (withDepth && surface->depthRenderbuffer != 0)
    {
        gl.glDepthMask(GL_TRUE);
        gl.glStencilMask(0xFF);
        gl.glClearDepthf(1.0f);
        gl.glClearStencil(0);
        // The stencil bit is added only with a packed format, because a plain GL_DEPTH_COMPONENT24
        // buffer has no stencil to clear.
        mask |= GL_DEPTH_BUFFER_BIT | (SupportsPackedDepthStencil ? GL_STENCIL_BUFFER_BIT : 0);
    }
    gl.glClear(mask);
    if (scissor)
        gl.glEnable(GL_SCISSOR_TEST);
}

ZeruzDisplaySurfaceGLES* AsGLES(const ZeruzDisplaySurfaceBase* surface)
{
    // Null, Metal surfaces and records that are not of the GLES type all come back as null, so
    // callers need a single test. The const_cast lets callers holding a const base pointer reach
    // the mutable surface.
    if (surface == nullptr || surface->api == apiMetal)
        return nullptr;
    return const_cast<ZeruzDisplaySurfaceGLES*>(dynamic_cast<const ZeruzDisplaySurfaceGLES*>(surface));
}
}

namespace
{
// The GLES device when it renders the surface's context: the engine
// surfaces are then its own records.
GfxDeviceGLES* DeviceFor(const ZeruzDisplaySurfaceGLES* surface)
{
    GfxDeviceGLES* device = PeekGlesDevice();
    return device != nullptr && GLOf(surface) != nullptr ? device : nullptr;
}

RenderSurfaceBase* WrapEngineSurface(GfxDeviceGLES& device, bool colour, unsigned textureName, unsigned renderbuffer,
                                     unsigned format, const RenderSurfaceSize& size, bool dummy)
{
    GlesDisplaySurfaceDesc desc;
    desc.width = desc.scaledWidth = static_cast<int>(size.width);
    desc.height = desc.scaledHeight = static_cast<int>(size.height);
    // The surface uses both 0 and 1 for no multisampling, while the description is given at least
    // 1: a count of 0 becomes 1, and 4 stays 4.
    desc.samples = std::max(size.samples, 1);
    RenderSurfaceGLES* s = AsGles(device.AllocRenderSurface(colour));
    s->format = static_cast<int32_t>(GlesTranslation::FormatOfInternalFormat(format));
    TextureID texture;
    if (textureName != 0)
        texture = WrapDisplayTexture(s, textureName);
    // A dummy gets no texture, renderbuffer or GL format here, only its size and the flag. It
    // stands in for a depth buffer that does not exist.
    if (dummy)
        return WrapDisplaySurface(device, s, colour, 2, TextureID(), 0, 0, kGlesSurfaceDummy, desc);
    return WrapDisplaySurface(device, s, colour, 2, texture, renderbuffer, format, 0, desc);
}

// The device's record goes; the GL objects stay with the shell.
void ReleaseWrappedSurface(GfxDeviceGLES& device, RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceGLES* s = AsGles(surface);
    if (s->textureID.IsValid())
    {
        // The order matters: the texture object is deleted, its table slot emptied, and only then
        // is the id given back. An id released earlier could be handed out again while the slot
        // still pointed at the deleted object.
        delete GetResource(s->textureID);
        GetResourceIdMap().UpdateResource(s->textureID.m_ID, nullptr);
        ReleaseTextureID(s->textureID);
    }
    // The count is freed separately and its pointer cleared before the record returns to the
    // device, so the record does not carry a dangling pointer.
    delete s->sharedCount;
    s->sharedCount = nullptr;
    device.DeallocRenderSurface(s);
}

void ReleaseTextureEntry(GLESRenderSurface* s)
{
    // Id 0 means that the surface has no table entry, as for renderbuffers and placeholders.
    // Zeroing the id at the end lets a reused record be given a new one later.
    if (s->resourceId == 0)
        return;
    delete static_cast<GLESTextureEntry*>(GetResourceIdMap().GetResource(s->resourceId));
    GetResourceIdMap().UpdateResource(s->resourceId, nullptr);
    ReleaseTextureID(TextureID(s->resourceId));
    s->resourceId = 0;
}
}

RenderSurfaceBase* CreateExternalSurfaceGLES(RenderSurfaceBase* reuse, bool colour, unsigned textureName, unsigned renderbufferName,
                                             unsigned format, const RenderSurfaceSize& size)
{
    // Reuse fills in the same record and returns the same pointer, so its address survives a
    // rebuild. The cast requires that `reuse` was made here and is not one of the device's own
    // records.
    GLESRenderSurface* s = static_cast<GLESRenderSurface*>(reuse);
    if (s == nullptr)
        s = new GLESRenderSurface();
    // An id is allocated the first time the surface gets a texture and is kept on later refreshes.
    // Code that refers to the texture by id then finds the new GL name in the same entry.
    if (s->resourceId == 0 && textureName != 0)
        s->resourceId = AllocateTextureID().m_ID;
    if (s->resourceId != 0)
    {
        auto* entry = static_cast<GLESTextureEntry*>(GetResourceIdMap().GetResource(s->resourceId));
        if (entry == nullptr)
        {
            entry = new GLESTextureEntry();
            entry->target = GL_TEXTURE_2D;
            GetResourceIdMap().UpdateResource(s->resourceId, entry);
        }
        // This also runs when a surface changes from a texture to a renderbuffer: the id is kept
        // and the entry's name becomes 0.
        entry->name = textureName;
    }
    s->width = static_cast<int>(size.width);
    s->height = static_cast<int>(size.height);
    s->colour = colour;
    // Both fields are reset because the reused record may have been a placeholder, whose
    // no-storage flag must not stick to a surface that now has a buffer.
    s->placeholder = false;
    s->flags = 0;
    s->textureName = textureName;
    s->renderbufferName = renderbufferName;
    s->format = format;
    s->samples = size.samples;
    return s;
}

RenderSurfaceBase* CreateDummySurface(RenderSurfaceBase* reuse, bool colour, const RenderSurfaceSize& size)
{
    // The entry goes first, which zeroes resourceId. The call below then finds neither an id nor a
    // texture name and creates no table entry. The placeholder marks are set after that call
    // because it clears them.
    if (reuse != nullptr)
        ReleaseTextureEntry(static_cast<GLESRenderSurface*>(reuse));
    GLESRenderSurface* s = static_cast<GLESRenderSurface*>(CreateExternalSurfaceGLES(reuse, colour, 0, 0, 0, size));
    s->placeholder = true;
    s->flags = kSurfaceFlagNoStorage;
    return s;
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    // Null is accepted because the rebuild and release paths pass all their slots here, including
    // those the current layout does not use.
    if (surface == nullptr)
        return;
    auto* s = static_cast<GLESRenderSurface*>(surface);
    ReleaseTextureEntry(s);
    delete s;
}

void InitRenderingGLES()
{
    const int api = ZeruzSelectedRenderingAPI();
    ZERUZ_SHELL_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3, "InitRenderingGLES", kSurfaceSource,
                       "api == apiOpenGLES2 || api == apiOpenGLES3");
    if (api == apiOpenGLES2)
    {
        SupportsDiscardFramebuffer = HasGLESExtension("GL_EXT_discard_framebuffer");
        SupportsMultisample = HasGLESExtension("GL_APPLE_framebuffer_multisample");
        SupportsPackedDepthStencil = HasGLESExtension("GL_OES_packed_depth_stencil");
    }
    else
    {
        // ES 3 has these features in its core: glInvalidateFramebuffer, multisampled renderbuffers
        // and the packed 24/8 depth and stencil format. No extension needs to be looked up.
        SupportsDiscardFramebuffer = SupportsMultisample = SupportsPackedDepthStencil = true;
    }
}

// The new context takes the API version of the given one and receives it as the context to share
// with. Null in gives null out.
std::shared_ptr<EAGLContext> CreateSharedEAGLContext(const std::shared_ptr<EAGLContext>& context)
{
    if (!context)
        return nullptr;
    return CreateEAGLContext(context->API(), context);
}

void MakeEAGLContextCurrent(const std::shared_ptr<EAGLContext>& context)
{
    SetCurrentEAGLContext(context);
}

std::shared_ptr<EAGLContext> GetCurrentEAGLContextForShell()
{
    return GetCurrentEAGLContext();
}

ScopedEAGLContext::ScopedEAGLContext(const std::shared_ptr<EAGLContext>& context)
{
    Enter(context);
}

// For a null or non-GLES surface no context is entered, and the current one stays as it is.
ScopedEAGLContext::ScopedEAGLContext(const ZeruzDisplaySurfaceBase* surface)
{
    if (ZeruzDisplaySurfaceGLES* gles = AsGLES(surface))
        Enter(gles->context);
}

void ScopedEAGLContext::Enter(const std::shared_ptr<EAGLContext>& context)
{
    m_Previous = GetCurrentEAGLContext();
    m_Context = context;
    // Switching only on a difference makes nesting cheap. When a build function calls its release
    // function, the inner scope finds the context already current, so its destructor restores
    // nothing and the outer scope stays in force.
    if (m_Previous != m_Context)
    {
        SetCurrentEAGLContext(m_Context);
        m_Switched = true;
    }
}

ScopedEAGLContext::~ScopedEAGLContext()
{
    if (m_Switched)
        SetCurrentEAGLContext(m_Previous);
}

void BuildSystemBuffersGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    // Without a target or multisample framebuffer this also deletes the depth buffer, so a rebuild
    // of the system buffers has to be followed by BuildDepthBufferGLES.
    ReleaseSystemBuffersGLES(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (surface->layer != nullptr)
    {
        // The layer's properties are read when renderbufferStorage allocates the drawable, so they
        // are set before that call. Without retained backing the buffer's contents are undefined
        // after a present, and a frame cannot build on the previous one.
        surface->layer->opaque = true;
        surface->layer->drawableProperties.retainedBacking = false;
        surface->layer->drawableProperties.colorFormat = kEAGLColorFormatRGBA8;
    }
    // Set before the GL check because BuildEngineSurfacesGLES records this format even when there
    // is no GL behind the context.
    surface->colorFormat = GL_RGBA8;
    if (gl == nullptr)
        return;
    gl->glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    // Takes width, height and memory from the layer for the renderbuffer bound just above. A
    // failure is logged and the build carries on.
    if (!surface->context->renderbufferStorage(GL_RENDERBUFFER, surface->layer))
        ErrorString("The layer's storage could not be given to the system colour renderbuffer");
    gl->glGenFramebuffers(1, &surface->systemFramebuffer);
    BindFramebuffer(surface, 0, surface->systemFramebuffer);
    gl->glFramebufferRenderbuffer(DrawTarget(surface), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
}

void ReleaseSystemBuffersGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (gl == nullptr)
        return;
    // Unbinds both kinds of object before the names are deleted, so the context is not left bound
    // to something on its way out.
    gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindFramebuffer(surface, 0, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        // Storage from a null layer detaches the drawable from the renderbuffer. It acts on the
        // bound renderbuffer, hence the binding before it and the unbinding after it.
        surface->context->renderbufferStorage(GL_RENDERBUFFER, nullptr);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(*gl, surface->systemColorRenderbuffer);
    }
    // Without a target or multisampled framebuffer the depth buffer hangs
    // off the system framebuffer and goes with it.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        DeleteRenderbuffer(*gl, surface->depthRenderbuffer);
    DeleteFramebuffer(*gl, surface->systemFramebuffer);
}

void BuildTargetBuffersGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    ReleaseTargetBuffersGLES(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (gl == nullptr)
        return;
    const GLsizei w = static_cast<GLsizei>(surface->targetWidth), h = static_cast<GLsizei>(surface->targetHeight);
    // A separate target is needed when the render size differs from the system size or when a
    // video texture is asked for. Rendering 1280x720 on a 2560x1440 display makes a texture that
    // PreparePresentGLES scales up. With equal sizes and no video texture the engine draws
    // straight into the system framebuffer.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight || surface->useVideoTextureCache)
    {
        if (surface->useVideoTextureCache)
            surface->cvTextureCache = CreateVideoTextureCache();
        if (surface->cvTextureCache != nullptr)
            surface->cvTextureCacheTexture = CreateTargetTextureFromCVTextureCache(surface->cvTextureCache, surface->targetWidth,
                                                                                   surface->targetHeight, &surface->cvPixelBuffer);
        // If the cache or its texture could not be made, an ordinary GL texture takes its place.
        // From here on cvTextureCacheTexture tells who owns the GL name: null means that it was
        // generated here.
        if (surface->cvTextureCacheTexture != nullptr)
            surface->targetColorTexture = GetGLTextureFromCVTextureCache(surface->cvTextureCacheTexture);
        else
            gl->glGenTextures(1, &surface->targetColorTexture);
        GLint previous = 0;
        // The texture binding is saved and restored because this may run in a context whose
        // bindings other code relies on.
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl->glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture);
        // The default minification filter expects mipmaps, which this texture lacks, and ES 2 also
        // requires edge clamping for sizes that are not powers of two. Without these settings the
        // texture could not be sampled.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A texture from the cache already has its storage in the pixel buffer, so only an
        // ordinary one is allocated here.
        if (surface->cvTextureCacheTexture == nullptr)
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glGenFramebuffers(1, &surface->targetFramebuffer);
        BindFramebuffer(surface, 0, surface->targetFramebuffer);
        gl->glFramebufferTexture2D(DrawTarget(surface), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    // Independent of the target texture: with multisampling the engine draws into this buffer,
    // which is later resolved into the target texture if there is one, otherwise into the system
    // buffer.
    if (Multisampled(surface))
    {
        gl->glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        gl->glGenFramebuffers(1, &surface->msaaFramebuffer);
        BindFramebuffer(surface, 0, surface->msaaFramebuffer);
        // Uses the colorFormat set by BuildSystemBuffersGLES, which therefore has to run before
        // this function.
        MultisampleStorage(surface, surface->colorFormat, w, h);
        gl->glFramebufferRenderbuffer(DrawTarget(surface), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
    }
}

void ReleaseTargetBuffersGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (gl == nullptr)
        return;
    // A name that came from the texture cache belongs to the cache and must not be deleted here.
    // The test has to come before the cache pointers are cleared below, since afterwards the two
    // cases look alike.
    if (surface->targetColorTexture != 0 && surface->cvTextureCacheTexture == nullptr)
        gl->glDeleteTextures(1, &surface->targetColorTexture);
    surface->targetColorTexture = 0;
    BindFramebuffer(surface, 0, 0);
    BindFramebuffer(surface, 1, 0);
    CFRelease(surface->cvTextureCacheTexture);
    CFRelease(surface->cvPixelBuffer);
    CFRelease(surface->cvTextureCache);
    surface->cvTextureCacheTexture = surface->cvPixelBuffer = surface->cvTextureCache = nullptr;
    DeleteFramebuffer(*gl, surface->targetFramebuffer);
    DeleteRenderbuffer(*gl, surface->msaaColorRenderbuffer);
    DeleteFramebuffer(*gl, surface->msaaFramebuffer);
}

void BuildDepthBufferGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    ReleaseDepthBufferGLES(surface);
    const GLESFunctions* gl = GLOf(surface);
    // With depth disabled, depthRenderbuffer stays 0, which BuildEngineSurfacesGLES takes as the
    // sign to make a placeholder.
    if (gl == nullptr || surface->disableDepthAndStencil != 0)
        return;
    surface->depthFormat = SupportsPackedDepthStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    const GLsizei w = static_cast<GLsizei>(surface->targetWidth), h = static_cast<GLsizei>(surface->targetHeight);
    gl->glGenRenderbuffers(1, &surface->depthRenderbuffer);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    // The depth buffer must have the same sample count as the colour buffer it is attached beside,
    // or the framebuffer is incomplete.
    if (Multisampled(surface))
        MultisampleStorage(surface, surface->depthFormat, w, h);
    else
        gl->glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, w, h);
    // Picks the framebuffer the engine draws into: multisample before target before system. With 4
    // samples and a scaled target both extra framebuffers exist, and depth goes to the multisample
    // one. BuildEngineSurfacesGLES has to choose in the same order.
    const unsigned fb = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                        : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                          : surface->systemFramebuffer;
    BindFramebuffer(surface, 0, fb);
    gl->glFramebufferRenderbuffer(DrawTarget(surface), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    // One renderbuffer holds both depth and stencil, so it is attached twice. This works on ES 2
    // as well, which has no combined attachment point.
    if (SupportsPackedDepthStencil)
        gl->glFramebufferRenderbuffer(DrawTarget(surface), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
}

void ReleaseDepthBufferGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (gl != nullptr)
        DeleteRenderbuffer(*gl, surface->depthRenderbuffer);
}

namespace
{
void BuildWrappedEngineSurfaces(GfxDeviceGLES& device, ZeruzDisplaySurfaceGLES* surface, unsigned framebuffer,
                                unsigned texture, unsigned renderbuffer, const RenderSurfaceSize& engineSize,
                                const RenderSurfaceSize& systemSize)
{
    // Fresh records each time: the stand-ins or an earlier set go first.
    ReleaseEngineSurfacesGLES(surface);
    // Set only after the release above, which reads the old value to decide how the earlier
    // records are freed and then clears it.
    surface->engineSurfacesWrapped = true;
    surface->engineColorBuffer = WrapEngineSurface(device, true, texture, renderbuffer, surface->colorFormat, engineSize, false);
    surface->engineDepthBuffer = WrapEngineSurface(device, false, 0, surface->depthRenderbuffer, surface->depthFormat, engineSize,
                                                   surface->depthRenderbuffer == 0);
    // The system pair exists only when the engine draws somewhere else. In the plain layout the
    // engine pair already stands for the system buffers.
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        surface->systemColorBuffer =
            WrapEngineSurface(device, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, systemSize, false);
        surface->systemDepthBuffer = WrapEngineSurface(device, false, 0, 0, 0, systemSize, true);
        // With both multisampling and a separate target the image passes through three buffers,
        // and this record stands for the middle one, the resolved texture at render size.
        if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
            surface->resolvedColorBuffer =
                WrapEngineSurface(device, true, surface->targetColorTexture, 0, surface->colorFormat, engineSize, false);
    }
    // The depth buffer hangs off just one framebuffer, so only one of these calls clears it. With
    // a target but no multisampling, the second call clears colour and depth, and the third clears
    // the system colour alone.
    ClearFramebuffer(surface, surface->msaaFramebuffer, true);
    ClearFramebuffer(surface, surface->targetFramebuffer, surface->msaaFramebuffer == 0);
    ClearFramebuffer(surface, surface->systemFramebuffer, surface->msaaFramebuffer == 0 && surface->targetFramebuffer == 0);
    // The display's framebuffer becomes the context's default one: the
    // device renders the back buffer into it.
    if (GlesFramebufferCache* cache = GetGlesFramebufferCache(device))
    {
        cache->SetDefaultSurfaces(AsGles(surface->engineColorBuffer), AsGles(surface->engineDepthBuffer),
                                  GlesNamePair{framebuffer, GetCurrentContextHandle()});
        cache->BindBackBuffer();
    }
    // The shell's GL calls went around the device's caches.
    device.InvalidateState();
}
}

void BuildEngineSurfacesGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    RenderSurfaceSize engineSize;
    engineSize.width = surface->targetWidth;
    engineSize.height = surface->targetHeight;
    engineSize.samples = surface->sampleCount;
    RenderSurfaceSize systemSize;
    systemSize.width = surface->systemWidth;
    systemSize.height = surface->systemHeight;

    // Starts from the plain layout, where the engine draws into the system buffers, and then
    // replaces the names. The multisample test comes first, matching the framebuffer that received
    // the depth buffer.
    unsigned framebuffer = surface->systemFramebuffer;
    unsigned texture = 0, renderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        renderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        texture = surface->targetColorTexture;
        renderbuffer = 0;
    }
    if (GfxDeviceGLES* device = DeviceFor(surface))
    {
        BuildWrappedEngineSurfaces(*device, surface, framebuffer, texture, renderbuffer, engineSize, systemSize);
        return;
    }
    // Records wrapped by a device that no longer exists are of another type. They have to be
    // dropped here, or the calls below would reuse them as GLESRenderSurface.
    if (surface->engineSurfacesWrapped)
        ReleaseEngineSurfacesGLES(surface);
    surface->engineColorBuffer = CreateExternalSurfaceGLES(surface->engineColorBuffer, true, texture, renderbuffer, surface->colorFormat, engineSize);
    if (surface->depthRenderbuffer != 0)
        surface->engineDepthBuffer =
            CreateExternalSurfaceGLES(surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer, surface->depthFormat, engineSize);
    else
        surface->engineDepthBuffer = CreateDummySurface(surface->engineDepthBuffer, false, engineSize);

    // Existing records are passed back in so that they are refreshed in place. Those the new
    // layout does not need are destroyed in the branches below, for example when multisampling is
    // switched off between two builds.
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        surface->systemColorBuffer =
            CreateExternalSurfaceGLES(surface->systemColorBuffer, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, systemSize);
        surface->systemDepthBuffer = CreateDummySurface(surface->systemDepthBuffer, false, systemSize);
        if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
            surface->resolvedColorBuffer =
                CreateExternalSurfaceGLES(surface->resolvedColorBuffer, true, surface->targetColorTexture, 0, surface->colorFormat, engineSize);
        else
        {
            DestroyRenderSurface(surface->resolvedColorBuffer);
            surface->resolvedColorBuffer = nullptr;
        }
    }
    else
    {
        DestroyRenderSurface(surface->systemColorBuffer);
        DestroyRenderSurface(surface->systemDepthBuffer);
        DestroyRenderSurface(surface->resolvedColorBuffer);
        surface->systemColorBuffer = surface->systemDepthBuffer = surface->resolvedColorBuffer = nullptr;
    }

    // Without GL the records above still describe the sizes and formats, but there is nothing to
    // clear or bind.
    if (GLOf(surface) != nullptr)
    {
        ClearFramebuffer(surface, surface->msaaFramebuffer, true);
        ClearFramebuffer(surface, surface->targetFramebuffer, surface->msaaFramebuffer == 0);
        ClearFramebuffer(surface, surface->systemFramebuffer, surface->msaaFramebuffer == 0 && surface->targetFramebuffer == 0);
        // The engine renders into F; the GLES device will attach the
        // engine pair to it once it exists.
        BindFramebuffer(surface, 0, framebuffer);
    }
}

void ReleaseEngineSurfacesGLES(ZeruzDisplaySurfaceGLES* surface)
{
    if (surface->engineSurfacesWrapped)
    {
        // Wrapped records go back through the device. If it no longer exists, only the pointers
        // are cleared.
        GfxDeviceGLES* device = PeekGlesDevice();
        for (RenderSurfaceBase** s : {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                                      &surface->systemDepthBuffer, &surface->resolvedColorBuffer})
        {
            if (device != nullptr)
                ReleaseWrappedSurface(*device, *s);
            *s = nullptr;
        }
        // Cleared so that the next build without a device starts with plain records.
        surface->engineSurfacesWrapped = false;
        return;
    }
    for (RenderSurfaceBase** s : {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                                  &surface->systemDepthBuffer, &surface->resolvedColorBuffer})
    {
        DestroyRenderSurface(*s);
        *s = nullptr;
    }
}

// Brings the finished image into the system colour renderbuffer in up to two steps, a multisample
// resolve and a scaled copy, and then discards what is no longer needed. It has to run before
// PresentGLES, which shows that renderbuffer as it stands.
void PreparePresentGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (gl == nullptr)
        return;
    const GLint w = static_cast<GLint>(surface->targetWidth), h = static_cast<GLint>(surface->targetHeight);
    const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    if (Multisampled(surface) && surface->msaaFramebuffer != 0)
    {
        BindFramebuffer(surface, 1, surface->msaaFramebuffer);
        BindFramebuffer(surface, 0, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
        // Only colour is resolved, so the multisampled depth and stencil can be dropped before the
        // blit.
        DiscardAttachments(surface, GL_READ_FRAMEBUFFER, 2, depthStencil);
        // ES 3 does not allow a blit from a multisampled buffer to change the size, so both
        // rectangles are the render size. Scaling has to wait for the copy further down. Without a
        // target texture the render size equals the system size, so nothing is left to scale.
        if (IsES3(surface))
            gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        else if (gl->glResolveMultisampleFramebufferAPPLE != nullptr)
            gl->glResolveMultisampleFramebufferAPPLE();
    }

    // The multisampled image has been resolved by now, but a separate target has not yet been
    // copied to the system buffer.
    if (surface->allowScreenshot && IsScreenshotRequested())
        CaptureRequestedScreenshot();
    // The delegate hears of the main display alone; frames of other displays pass without a call.
    if (ZeruzAppController* app = GetAppController())
        if (app->renderDelegate() != nullptr && app->renderDelegate()->respondsTo(kFrameResolved) && surface == GetMainDisplaySurfaceGLES())
            app->renderDelegate()->onFrameResolved();

    // A target texture means that the image is not in the system buffer yet. Without one, the
    // engine or the resolve has already put it there.
    if (surface->targetColorTexture != 0)
    {
        ZeruzDisplaySurfaceGLES* main = GetMainDisplaySurfaceGLES();
        // Makes the main display's context current for this block, or stays in the surface's own
        // if there is no main surface. The surface's context comes back when the block ends, which
        // the discards below rely on.
        ScopedEAGLContext mainScope(main != nullptr ? main->context : surface->context);
        ZERUZ_SHELL_ASSERT(surface->systemColorBuffer != nullptr && surface->systemDepthBuffer != nullptr, "PreparePresentGLES",
                           kSurfaceSource, "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // The full-screen copy of the engine's image over the system
        // buffer, scaled with linear filtering.  Framebuffers belong to one
        // context, so the copy makes its own over the shared texture and
        // renderbuffer, and leaves the main context's bindings as they were.
        const GLESFunctions* mgl = main != nullptr && main->context && main->context->GL() != nullptr ? main->context->GL() : gl;
        GLint readBinding = 0, drawBinding = 0;
        mgl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
        mgl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
        GLuint copy[2] = {};
        mgl->glGenFramebuffers(2, copy);
        mgl->glBindFramebuffer(GL_READ_FRAMEBUFFER, copy[0]);
        mgl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
        mgl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy[1]);
        mgl->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        // The scaling step: a 1280x720 source on a 2560x1440 display is stretched to twice its
        // width and height.
        mgl->glBlitFramebuffer(0, 0, w, h, 0, 0, static_cast<GLint>(surface->systemWidth), static_cast<GLint>(surface->systemHeight),
                               GL_COLOR_BUFFER_BIT, GL_LINEAR);
        mgl->glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
        mgl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
        mgl->glDeleteFramebuffers(2, copy);
        // The copy must land before this context presents the renderbuffer.
        mgl->glFlush();
    }

    if (SupportsDiscardFramebuffer)
    {
        // The multisample and target images have been copied on, so their colour can go along with
        // depth and stencil.
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFramebuffer != 0)
        {
            BindFramebuffer(surface, 1, surface->msaaFramebuffer);
            DiscardAttachments(surface, GL_READ_FRAMEBUFFER, 3, all);
        }
        if (surface->targetFramebuffer != 0)
        {
            BindFramebuffer(surface, 0, surface->targetFramebuffer);
            DiscardAttachments(surface, DrawTarget(surface), 3, all);
        }
        BindFramebuffer(surface, 0, surface->systemFramebuffer);
        // Count 2 with the depth and stencil list, not the full one: the system colour is about to
        // be presented and has to be kept.
        DiscardAttachments(surface, DrawTarget(surface), 2, depthStencil);
    }
}

void PresentGLES(ZeruzDisplaySurfaceGLES* surface)
{
    ScopedEAGLContext scope(surface);
    const GLESFunctions* gl = GLOf(surface);
    if (gl == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    // presentRenderbuffer shows whichever renderbuffer is bound to GL_RENDERBUFFER, and earlier
    // steps may have left another one there.
    gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->context->presentRenderbuffer(GL_RENDERBUFFER);
}

ZeruzDisplaySurfaceGLES* GetMainDisplaySurfaceGLES()
{
    // Null when there is no display manager, no main display, or when the main display's surface
    // is not a GLES one. Callers have to handle all of these as "no main surface".
    DisplayManager* dm = DisplayManager::Instance();
    DisplayConnection* main = dm != nullptr ? dm->mainDisplay() : nullptr;
    return main != nullptr ? AsGLES(main->surface()) : nullptr;
}

namespace
{
bool GlesRunsHere(int renderer)
{
    // Other renderer numbers are refused before a context is asked for. An accepted number still
    // needs a context with GL behind it.
    if (renderer != 8 && renderer != 11 && renderer != 17)
        return false;
    std::shared_ptr<EAGLContext> context = GetEAGLContext();
    return context && context->GL() != nullptr;
}

std::shared_ptr<EAGLContext> MainDisplayContextForDevice()
{
    ZeruzDisplaySurfaceGLES* main = GetMainDisplaySurfaceGLES();
    return main != nullptr ? main->context : nullptr;
}

void PresentForDevice(const ZeruzFrameStats& stats)
{
    NotifyPresent(&stats);
    // Presenting binds the shell's own framebuffers behind the device.
    if (GfxDeviceGLES* device = PeekGlesDevice())
        device->InvalidateState();
}
}

ScopedGfxDeviceOwnership::ScopedGfxDeviceOwnership()
{
    // Ownership is taken only when a device exists, rendering is threaded, and the caller is not
    // the device's own thread. The first test guards the others, as there is no device to ask
    // before it is created.
    if (IsGfxDeviceCreated() && GetGfxThreadingMode() >= kGfxThreadingModeThreaded && !IsRealGfxDeviceThread())
    {
        GetGfxDevice().AcquireThreadOwnership();
        m_Acquired = true;
    }
}

ScopedGfxDeviceOwnership::~ScopedGfxDeviceOwnership()
{
    // Goes by what the constructor did and does not test the conditions again, so acquire and
    // release stay paired even if the threading mode changes in between.
    if (m_Acquired)
        GetGfxDevice().ReleaseThreadOwnership();
}

void RegisterGlesBackend()
{
    // The device reaches the shell through these function pointers: to get a context, set up the
    // main display and present. They are installed before the back end is registered, so they are
    // in place by the time it can be chosen.
    GlesPlatformHooks hooks;
    hooks.eaglContext = &GetEAGLContext;
    hooks.initMainDisplayRendering = &InitMainDisplayRendering;
    hooks.mainDisplayContext = &MainDisplayContextForDevice;
    hooks.present = &PresentForDevice;
    SetGlesPlatformHooks(hooks);
    RegisterGfxDeviceBackend(GfxDeviceBackend{"gles", &GlesRunsHere, &CreateGfxDeviceGLES});
}
