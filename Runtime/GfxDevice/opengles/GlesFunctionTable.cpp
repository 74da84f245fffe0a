/*
 * Fills a GlesFunctionTable with driver entry points; core names are looked up in the GLES library
 * and extension names through EGL, unless an installed resolver answers for both.
 * LoadQueryFunctions has to run before LoadFunctions, because the extension bits tested there are
 * built from strings read through the query entries. LoadFunctions first stores the core names and
 * then lets extension variants fill entries that are still null, so the order of its lines is the
 * order of preference. An entry that no look-up satisfies stays null, and a caller has to allow
 * for that. The remaining methods keep the context handle, the capability record and the
 * translation tables that belong to the same table.
 */
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"

#include "Runtime/GfxDevice/opengles/GlesCallRecorder.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace
{
// The release store and the acquire loads pair up, so a look-up on another thread that sees the
// resolver also sees whatever was written before it was installed.
std::atomic<GlProcResolver> g_Resolver{nullptr};

void* GlesLibrary()
{
    static void* handle = nullptr;
    static std::once_flag once;
    // The library is opened on the first look-up and stays open, since the addresses stored in
    // tables point into it. A failed open is not retried: the handle stays null and every later
    // core look-up through it answers null.
    std::call_once(once, [] { handle = dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_LOCAL); });
    return handle;
}

// Overwrites without a test, so a null address clears the entry. The cast trusts that F matches
// the real signature of the function; nothing checks this at run time.
template<class F>
void Store(F& entry, void* address)
{
    entry = reinterpret_cast<F>(address);
}

// Looks the variant up only while the entry is still empty; stores only a
// found address.
template<class F>
void Fallback(F& entry, const char* name, int extensionBit)
{
    if (entry != nullptr)
        return;
    if (void* address = GetGlExtensionProcAddress(name, extensionBit))
        Store(entry, address);
}

// Like Fallback, but for unsuffixed names from the core look-up, with no extension bit to prove
// that the function is supported.
template<class F>
void FallbackCore(F& entry, const char* name)
{
    if (entry != nullptr)
        return;
    if (void* address = GetGlProcAddress(name))
        Store(entry, address);
}
}

void SetGlProcResolver(GlProcResolver resolver)
{
    g_Resolver.store(resolver, std::memory_order_release);
}

void* GetGlProcAddress(const char* name)
{
    // An installed resolver has the last word: when it answers null, the library is not tried.
    if (GlProcResolver resolver = g_Resolver.load(std::memory_order_acquire))
        return resolver(name, false);
    void* library = GlesLibrary();
    return library != nullptr ? dlsym(library, name) : nullptr;
}

void* GetGlExtensionProcAddress(const char* name, int extensionBit)
{
    // The extension bit is tested even with a resolver installed, so a scripted driver must also
    // have the bit set before its extension names are asked for.
    if (GlProcResolver resolver = g_Resolver.load(std::memory_order_acquire))
        return HasGlExtension(extensionBit) ? resolver(name, true) : nullptr;
    if (!HasGlExtension(extensionBit))
        return nullptr;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

uint64_t GetCurrentContextHandle()
{
    std::shared_ptr<EAGLContext> context = GetCurrentEAGLContext();
    if (!context)
        return kNoGlContext;
    // The handle is the address of the context object used as an identity. The shared pointer ends
    // with this call, so the handle does not keep the context alive and must not be turned back
    // into a pointer.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context.get()));
}

// Zero is not a texture target, so the units start as 2D with texture name 0, which is what a new
// GL context has bound.
GlesTextureBindingCache::GlesTextureBindingCache()
{
    for (uint32_t& target : targets)
        target = GL_TEXTURE_2D;
}

// Keeps a pointer to capsRecord, not a copy, so the record must outlive its use through Caps(). A
// second call reuses the storage and refills it in place, which keeps earlier copies of the
// translation pointer valid. Copies of the whole table share that storage too.
void GlesFunctionTable::CreateTranslation(const GraphicsCaps& capsRecord, int level)
{
    caps = &capsRecord;
    if (!translationStorage)
        translationStorage = std::make_shared<GlesTranslation>();
    translation = translationStorage.get();
    translation->Init(capsRecord, level);
}

const GraphicsCaps& GlesFunctionTable::Caps() const
{
    return caps ? *caps : GetGraphicsCaps();
}

// Records the handle and makes no EGL or GL call. On refusal the handle recorded earlier is kept.
bool GlesFunctionTable::SetCurrentContext(uint64_t handle)
{
    if (handle == kNoGlContext)
        return false;
    currentContext = handle;
    return true;
}

void GlesFunctionTable::LoadQueryFunctions()
{
    Store(glGetString, GetGlProcAddress("glGetString"));
    Store(glGetIntegerv, GetGlProcAddress("glGetIntegerv"));
    // Missing on ES 2.0, where the extension list is one string from glGetString; the entry may
    // then be null.
    Store(glGetStringi, GetGlProcAddress("glGetStringi"));
}

// Levels 1 to 4 are handled as ES and 5 to 12 as desktop GL, which decides between suffixed and
// plain names below. Running it again first overwrites the core entries, nulls included, so a
// variant left there by an earlier load does not block the new choice.
void GlesFunctionTable::LoadFunctions(int level)
{
    // Every core name, unconditionally; a null result is not an error.
#define ZERUZ_GLES_LOAD_CORE(name, ret, params) Store(name, GetGlProcAddress(#name));
    // The list gives each name twice, as the member to fill and, stringised, as the name to look
    // up, so a member must be spelled exactly like its GL function.
    ZERUZ_GLES_CORE_ENTRIES(ZERUZ_GLES_LOAD_CORE)
#undef ZERUZ_GLES_LOAD_CORE

    if (HasGlExtension(kGL_ARB_draw_buffers_blend))
    {
        Fallback(glBlendFuncSeparatei, "glBlendFuncSeparateiARB", kGL_ARB_draw_buffers_blend);
        Fallback(glBlendEquationi, "glBlendEquationiARB", kGL_ARB_draw_buffers_blend);
        Fallback(glBlendEquationSeparatei, "glBlendEquationSeparateiARB", kGL_ARB_draw_buffers_blend);
    }
    // The EXT form is the one that also works on the render-to-texture path,
    // so it replaces the core function when both exist.
    if (void* address =
            GetGlExtensionProcAddress("glRenderbufferStorageMultisampleEXT", kGL_EXT_multisampled_render_to_texture))
        Store(glRenderbufferStorageMultisample, address);
    Fallback(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT",
             kGL_EXT_multisampled_render_to_texture);
    // The variants take the same parameters, so one entry can hold any of them. After the EXT
    // override the ranking is core, IMG, APPLE, NV: with no core function and both APPLE and NV
    // listed, the APPLE address is stored and the NV line does nothing.
    Fallback(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG",
             kGL_IMG_multisampled_render_to_texture);
    Fallback(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG",
             kGL_IMG_multisampled_render_to_texture);
    Fallback(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE",
             kGL_APPLE_framebuffer_multisample);
    Fallback(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE",
             kGL_APPLE_framebuffer_multisample);
    Fallback(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", kGL_NV_framebuffer_multisample);

    if (level >= 1 && level <= 4)
    {
        // KHR_debug gives its functions the KHR suffix on ES and plain names on desktop GL, hence
        // the two branches.
        Fallback(glDebugMessageControl, "glDebugMessageControlKHR", kGL_KHR_debug);
        Fallback(glDebugMessageCallback, "glDebugMessageCallbackKHR", kGL_KHR_debug);
        Fallback(glDebugMessageInsert, "glDebugMessageInsertKHR", kGL_KHR_debug);
        Fallback(glObjectLabel, "glObjectLabelKHR", kGL_KHR_debug);
        Fallback(glGetObjectLabel, "glGetObjectLabelKHR", kGL_KHR_debug);
        Fallback(glPushDebugGroup, "glPushDebugGroupKHR", kGL_KHR_debug);
        Fallback(glPopDebugGroup, "glPopDebugGroupKHR", kGL_KHR_debug);
    }
    else if (level >= 5 && level <= 12)
    {
        FallbackCore(glDebugMessageControl, "glDebugMessageControl");
        FallbackCore(glDebugMessageCallback, "glDebugMessageCallback");
        FallbackCore(glDebugMessageInsert, "glDebugMessageInsert");
        FallbackCore(glObjectLabel, "glObjectLabel");
        FallbackCore(glGetObjectLabel, "glGetObjectLabel");
        FallbackCore(glPushDebugGroup, "glPushDebugGroup");
        FallbackCore(glPopDebugGroup, "glPopDebugGroup");
    }
    // Markers and labels are extensions separate from KHR_debug, so they are looked up at every
    // level.
    Fallback(glPushGroupMarkerEXT, "glPushGroupMarkerEXT", kGL_EXT_debug_marker);
    Fallback(glPopGroupMarkerEXT, "glPopGroupMarkerEXT", kGL_EXT_debug_marker);
    Fallback(glLabelObjectEXT, "glLabelObjectEXT", kGL_EXT_debug_label);
    Fallback(glGetObjectLabelEXT, "glGetObjectLabelEXT", kGL_EXT_debug_label);

    // Query entries still empty take the timer-query variant first and the plain name after it.
    // The 64-bit result getter has the NV form as its last choice instead.
    Fallback(glGenQueries, "glGenQueriesEXT", kGL_EXT_disjoint_timer_query);
    Fallback(glDeleteQueries, "glDeleteQueriesEXT", kGL_EXT_disjoint_timer_query);
    Fallback(glBeginQuery, "glBeginQueryEXT", kGL_EXT_disjoint_timer_query);
    Fallback(glEndQuery, "glEndQueryEXT", kGL_EXT_disjoint_timer_query);
    Fallback(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", kGL_EXT_disjoint_timer_query);
    FallbackCore(glGenQueries, "glGenQueries");
    FallbackCore(glDeleteQueries, "glDeleteQueries");
    FallbackCore(glBeginQuery, "glBeginQuery");
    FallbackCore(glEndQuery, "glEndQuery");
    Fallback(glGetQueryObjectui64v, "glGetQueryObjectui64vNV", kGL_NV_timer_query);

    // Levels 3 and 4 can use the EXT form, 10 to 12 the plain name. At other levels the entry
    // keeps what the core pass stored.
    if (level >= 3 && level <= 4)
        Fallback(glTexBuffer, "glTexBufferEXT", kGL_EXT_texture_buffer);
    if (level >= 10 && level <= 12)
        FallbackCore(glTexBuffer, "glTexBuffer");
    // ARB_texture_view defines its function without a suffix, so that extension shares the plain
    // look-up with levels 10 to 12. The suffixed forms are considered when neither applies, OES
    // before EXT.
    if ((level >= 10 && level <= 12) || HasGlExtension(kGL_ARB_texture_view))
        FallbackCore(glTextureView, "glTextureView");
    else if (HasGlExtension(kGL_OES_texture_view))
        Fallback(glTextureView, "glTextureViewOES", kGL_OES_texture_view);
    else if (HasGlExtension(kGL_EXT_texture_view))
        Fallback(glTextureView, "glTextureViewEXT", kGL_EXT_texture_view);

    if (HasGlExtension(kGL_OES_texture_3D))
    {
        Fallback(glTexImage3D, "glTexImage3DOES", kGL_OES_texture_3D);
        Fallback(glTexSubImage3D, "glTexSubImage3DOES", kGL_OES_texture_3D);
    }
    if (HasGlExtension(kGL_OES_vertex_array_object))
    {
        Fallback(glBindVertexArray, "glBindVertexArrayOES", kGL_OES_vertex_array_object);
        Fallback(glDeleteVertexArrays, "glDeleteVertexArraysOES", kGL_OES_vertex_array_object);
        Fallback(glGenVertexArrays, "glGenVertexArraysOES", kGL_OES_vertex_array_object);
    }
    if (HasGlExtension(kGL_EXT_draw_buffers))
        Fallback(glDrawBuffers, "glDrawBuffersEXT", kGL_EXT_draw_buffers);
    else if (HasGlExtension(kGL_NV_draw_buffers))
        Fallback(glDrawBuffers, "glDrawBuffersNV", kGL_NV_draw_buffers);
    Fallback(glReadBuffer, "glReadBufferNV", kGL_NV_read_buffer);
    Fallback(glBlitFramebuffer, "glBlitFramebufferNV", kGL_NV_framebuffer_blit);
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so callers can use this entry without knowing which one they got.
    Fallback(glInvalidateFramebuffer, "glDiscardFramebufferEXT", kGL_EXT_discard_framebuffer);
    if (HasGlExtension(kGL_EXT_map_buffer_range))
    {
        Fallback(glMapBufferRange, "glMapBufferRangeEXT", kGL_EXT_map_buffer_range);
        Fallback(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", kGL_EXT_map_buffer_range);
        // The unmap entry point belongs to the map-buffer extension.
        if (glUnmapBuffer == nullptr)
        {
            void* unmap = GetGlExtensionProcAddress("glUnmapBufferOES", kGL_EXT_map_buffer_range);
            // The OES spelling is tried before the EXT one. When neither is found nothing is
            // stored, and the entry stays null for the OES_mapbuffer block below.
            if (unmap == nullptr)
                unmap = GetGlExtensionProcAddress("glUnmapBufferEXT", kGL_EXT_map_buffer_range);
            if (unmap != nullptr)
                Store(glUnmapBuffer, unmap);
        }
    }
    if (HasGlExtension(kGL_OES_mapbuffer))
    {
        Fallback(glMapBuffer, "glMapBufferOES", kGL_OES_mapbuffer);
        Fallback(glUnmapBuffer, "glUnmapBufferOES", kGL_OES_mapbuffer);
    }
    if (HasGlExtension(kGL_OES_get_program_binary))
    {
        Fallback(glGetProgramBinary, "glGetProgramBinaryOES", kGL_OES_get_program_binary);
        Fallback(glProgramBinary, "glProgramBinaryOES", kGL_OES_get_program_binary);
    }
    // In these else-if chains the first listed extension decides: with both OES and EXT present
    // the OES name is used and the EXT name is not looked up.
    if (HasGlExtension(kGL_OES_copy_image))
        Fallback(glCopyImageSubData, "glCopyImageSubDataOES", kGL_OES_copy_image);
    else if (HasGlExtension(kGL_EXT_copy_image))
        Fallback(glCopyImageSubData, "glCopyImageSubDataEXT", kGL_EXT_copy_image);
    if (HasGlExtension(kGL_OES_tessellation_shader))
        Fallback(glPatchParameteri, "glPatchParameteriOES", kGL_OES_tessellation_shader);
    else if (HasGlExtension(kGL_EXT_tessellation_shader))
        Fallback(glPatchParameteri, "glPatchParameteriEXT", kGL_EXT_tessellation_shader);
    if (HasGlExtension(kGL_OES_draw_elements_base_vertex))
    {
        Fallback(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", kGL_OES_draw_elements_base_vertex);
        Fallback(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES",
                 kGL_OES_draw_elements_base_vertex);
    }
    else if (HasGlExtension(kGL_EXT_draw_elements_base_vertex))
    {
        Fallback(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", kGL_EXT_draw_elements_base_vertex);
        Fallback(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT",
                 kGL_EXT_draw_elements_base_vertex);
    }
    if (HasGlExtension(kGL_ARB_sparse_texture))
        Fallback(glTexPageCommitment, "glTexPageCommitmentARB", kGL_ARB_sparse_texture);
    else if (HasGlExtension(kGL_EXT_sparse_texture))
        Fallback(glTexPageCommitment, "glTexPageCommitmentEXT", kGL_EXT_sparse_texture);
    if (HasGlExtension(kGL_EXT_texture_storage))
    {
        Fallback(glTexStorage2D, "glTexStorage2DEXT", kGL_EXT_texture_storage);
        Fallback(glTexStorage3D, "glTexStorage3DEXT", kGL_EXT_texture_storage);
    }
    if (HasGlExtension(kGL_KHR_blend_equation_advanced))
        Fallback(glBlendBarrier, "glBlendBarrierKHR", kGL_KHR_blend_equation_advanced);
    else if (HasGlExtension(kGL_NV_blend_equation_advanced))
        Fallback(glBlendBarrier, "glBlendBarrierNV", kGL_NV_blend_equation_advanced);
    // Multiview is limited to levels 2 to 4, and its multisampled form needs both extension bits,
    // so finding the second entry implies that multiview itself was listed.
    if (level >= 2 && level <= 4 && HasGlExtension(kGL_OVR_multiview))
    {
        Fallback(glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR", kGL_OVR_multiview);
        if (HasGlExtension(kGL_OVR_multiview_multisampled_render_to_texture))
            Fallback(glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR",
                     kGL_OVR_multiview_multisampled_render_to_texture);
    }
    FallbackCore(glTexImage2DMultisample, "glTexImage2DMultisample");
    FallbackCore(glTexStorage2DMultisample, "glTexStorage2DMultisample");
    // This name has no suffix but is still an extension function here, so it goes through the
    // extension look-up and its bit test.
    if (HasGlExtension(kGL_ARB_direct_state_access))
        Fallback(glGetTextureParameteriv, "glGetTextureParameteriv", kGL_ARB_direct_state_access);

    // Has to stay last: the wrapping works on the table as filled so far, and an entry stored
    // after it would not be covered.
    if (IsGLESCallRecording() || IsGLESCallCounting())
        WrapGlesFunctionTableForRecording(*this);
}
