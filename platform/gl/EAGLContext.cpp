#include "platform/gl/EAGLContext.h"

#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLLayer.h"
#include "platform/gl/GLESCallRecorder.h"
#include "platform/gl/GLESFunctions.h"

#include <algorithm>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifndef EGL_NO_CONFIG_KHR
#define EGL_NO_CONFIG_KHR ((EGLConfig)0)
#endif

namespace
{
EAGLContextFactory g_Factory = nullptr;
std::atomic<bool> g_Fails[4] = {};

// The one EGL display of the process, brought up on first use and kept
// until exit (contexts may outlive any owner that could terminate it).
struct EGLState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool available = false;
};
EGLState g_EGL;
std::once_flag g_EGLOnce;

void InitEGL()
{
    // Headless rendering is done by Mesa's software rasteriser, whatever
    // GPU the machine has; a caller's own choice is kept.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ExtensionListContains(clientExtensions, "EGL_EXT_platform_base") ||
        !ExtensionListContains(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        ErrorString("EGL has no surfaceless platform: OpenGL ES contexts cannot be created");
        return;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        ErrorStringMsg("EGL surfaceless display could not be initialised (EGL error 0x%x)", eglGetError());
        return;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (major < 1 || (major == 1 && minor < 5) ||
        !(ExtensionListContains(extensions, "EGL_KHR_no_config_context") || ExtensionListContains(extensions, "EGL_MESA_configless_context")) ||
        !ExtensionListContains(extensions, "EGL_KHR_surfaceless_context") || GetGLESFunctions() == nullptr)
    {
        ErrorStringMsg("EGL %d.%d display lacks what OpenGL ES contexts need here", major, minor);
        eglTerminate(display);
        return;
    }
    g_EGL.display = display;
    g_EGL.available = true;
}

EGLDisplay Display()
{
    std::call_once(g_EGLOnce, InitEGL);
    return g_EGL.available ? g_EGL.display : EGL_NO_DISPLAY;
}

EGLContext CreateRawContext(int api, EGLContext share)
{
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return EGL_NO_CONTEXT;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api == kEAGLRenderingAPIOpenGLES3 ? 3 : 2, EGL_NONE};
    return eglCreateContext(Display(), EGL_NO_CONFIG_KHR, share, attributes);
}

// Restores the calling thread's EGL binding on scope exit.
class SavedEGLBinding
{
public:
    SavedEGLBinding()
        : m_Display(eglGetCurrentDisplay()), m_Draw(eglGetCurrentSurface(EGL_DRAW)), m_Read(eglGetCurrentSurface(EGL_READ)),
          m_Context(eglGetCurrentContext())
    {
    }
    ~SavedEGLBinding()
    {
        if (m_Context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_Display, m_Draw, m_Read, m_Context);
        else
            eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

private:
    EGLDisplay m_Display;
    EGLSurface m_Draw, m_Read;
    EGLContext m_Context;
};
}

// Objects live as long as any context of the group: a hidden root context
// that no thread ever makes current holds them, so new contexts can always
// join the group even after its first context went away.
class EAGLSharegroup
{
public:
    explicit EAGLSharegroup(EGLContext root) : m_Root(root) {}
    ~EAGLSharegroup()
    {
        if (m_Root != EGL_NO_CONTEXT)
            eglDestroyContext(Display(), m_Root);
    }
    EGLContext Root() const { return m_Root; }

    void SetLayer(GLuint renderbuffer, CAEAGLLayer* layer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (layer != nullptr)
            m_Layers[renderbuffer] = layer;
        else
            m_Layers.erase(renderbuffer);
    }
    CAEAGLLayer* Layer(GLuint renderbuffer) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Layers.find(renderbuffer);
        return it != m_Layers.end() ? it->second : nullptr;
    }

private:
    EGLContext m_Root;
    mutable std::mutex m_Mutex;
    std::map<GLuint, CAEAGLLayer*> m_Layers;
};

namespace
{
class EGLEAGLContext final : public EAGLContext
{
public:
    EGLEAGLContext(int api, std::shared_ptr<EAGLSharegroup> group, EGLContext context)
        : EAGLContext(api, std::move(group)), m_Context(context)
    {
    }
    ~EGLEAGLContext() override { eglDestroyContext(Display(), m_Context); }

    // Reads what the context offers; it must be current.
    void Describe()
    {
        m_GL = *GetGLESFunctions();
        const GLubyte* extensions = m_GL.glGetString(GL_EXTENSIONS);
        m_Extensions = extensions != nullptr ? reinterpret_cast<const char*>(extensions) : "";
        if (HasExtension("GL_EXT_discard_framebuffer"))
            m_GL.glDiscardFramebufferEXT = reinterpret_cast<ZeruzPFNGLDISCARDFRAMEBUFFEREXT>(eglGetProcAddress("glDiscardFramebufferEXT"));
        if (HasExtension("GL_APPLE_framebuffer_multisample"))
        {
            m_GL.glRenderbufferStorageMultisampleAPPLE = reinterpret_cast<ZeruzPFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLE>(
                eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
            m_GL.glResolveMultisampleFramebufferAPPLE = reinterpret_cast<ZeruzPFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLE>(
                eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
        }
        // The APPLE fence names ride on the core ES 3.0 fences; the context
        // advertises them so callers ask as they would on the device.
        const GLubyte* version = m_GL.glGetString(GL_VERSION);
        const char* text = version != nullptr ? reinterpret_cast<const char*>(version) : "";
        const char* number = std::strstr(text, "OpenGL ES ");
        if (number != nullptr && std::atoi(number + 10) >= 3 && m_GL.glFenceSync != nullptr)
        {
            m_GL.glFenceSyncAPPLE = m_GL.glFenceSync;
            m_GL.glClientWaitSyncAPPLE = m_GL.glClientWaitSync;
            m_GL.glDeleteSyncAPPLE = m_GL.glDeleteSync;
            if (!HasExtension("GL_APPLE_sync"))
                m_Extensions += m_Extensions.empty() ? "GL_APPLE_sync" : " GL_APPLE_sync";
        }
    }

    bool HasExtension(const char* name) const override { return ExtensionListContains(m_Extensions.c_str(), name); }
    const GLESFunctions* GL() const override { return RecordingGLESFunctions(&m_GL); }

    bool MakeCurrentOnThisThread() override
    {
        if (eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context))
            return true;
        const EGLint error = eglGetError();
        if (error == EGL_BAD_ACCESS)
            ErrorString("EAGL context could not be made current: it is current on another thread");
        else
            ErrorStringMsg("EAGL context could not be made current (EGL error 0x%x)", error);
        return false;
    }

    void ReleaseFromThisThread() override
    {
        if (eglGetCurrentContext() == m_Context)
            eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    bool renderbufferStorage(unsigned target, CAEAGLLayer* layer) override
    {
        if (target != GL_RENDERBUFFER || eglGetCurrentContext() != m_Context)
            return false;
        GLint bound = 0;
        m_GL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        if (bound == 0)
            return false;
        const GLuint name = static_cast<GLuint>(bound);
        if (layer == nullptr)
        {
            sharegroup()->SetLayer(name, nullptr);
            return true;
        }
        const GLenum format = layer->drawableProperties.colorFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8;
        while (m_GL.glGetError() != GL_NO_ERROR)
        {
        }
        m_GL.glRenderbufferStorage(GL_RENDERBUFFER, format, layer->drawableWidth(), layer->drawableHeight());
        if (m_GL.glGetError() != GL_NO_ERROR)
        {
            ErrorStringMsg("Layer storage of %d x %d pixels could not be allocated", layer->drawableWidth(), layer->drawableHeight());
            return false;
        }
        sharegroup()->SetLayer(name, layer);
        return true;
    }

    bool presentRenderbuffer(unsigned target) override
    {
        if (target != GL_RENDERBUFFER || eglGetCurrentContext() != m_Context)
            return false;
        GLint bound = 0;
        m_GL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        CAEAGLLayer* layer = bound != 0 ? sharegroup()->Layer(static_cast<GLuint>(bound)) : nullptr;
        if (layer == nullptr)
            return false;
        if (!EAGLPresentReadBack() && !LayerShowsInWindowSink(*layer))
        {
            // Nobody looks at the frame: no read-back, so the presenting
            // thread goes on to the next frame while this one rasterises,
            // as far as the layer's drawables allow.
            NoteGLESCall("presentRenderbuffer(" + std::to_string(bound) + ")");
            layer->CountPresentWithoutFrame();
            SubmitAndWaitForAFreeDrawable();
            return true;
        }
        EAGLFrame frame;
        if (!ReadRenderbuffer(static_cast<GLuint>(bound), frame))
            return false;
        NoteGLESCall("presentRenderbuffer(" + std::to_string(bound) + ")");
        // An opaque layer shows its colours whatever the renderbuffer's
        // alpha holds (blending writes it too).
        // Through a plain pointer: element access costs a call per pixel in
        // unoptimised and instrumented builds.
        if (layer->opaque)
        {
            uint8_t* pixel = frame.pixels.data();
            for (uint8_t* end = pixel + frame.pixels.size(); pixel + 3 < end; pixel += 4)
                pixel[3] = 255;
        }
        if (ShowFrameInWindow(*layer, frame))
            eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
        layer->SetPresentedFrame(std::move(frame));
        return true;
    }

private:
    // The present submits the frame (the fence flushes it) and a layer has
    // three drawables: a present past them waits until the oldest frame
    // presented is rasterised. Without the bound the driver queues every
    // frame a fast presenter makes, and whichever later call has to wait
    // for the rasteriser pays for the whole backlog at once.
    static constexpr size_t kDrawables = 3;
    void SubmitAndWaitForAFreeDrawable()
    {
        if (m_GL.glFenceSync == nullptr || m_GL.glClientWaitSync == nullptr || m_GL.glDeleteSync == nullptr)
        {
            m_GL.glFlush();
            return;
        }
        if (m_Presented.size() == kDrawables)
        {
            GLsync oldest = m_Presented.front();
            m_Presented.erase(m_Presented.begin());
            while (m_GL.glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull) == GL_TIMEOUT_EXPIRED)
            {
            }
            m_GL.glDeleteSync(oldest);
        }
        if (GLsync fence = m_GL.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); fence != nullptr)
            m_Presented.push_back(fence);
        m_GL.glFlush();
    }

    // Reads the renderbuffer through a framebuffer of its own, leaving every
    // binding the caller (and the device's binding cache) relies on as it was.
    bool ReadRenderbuffer(GLuint renderbuffer, EAGLFrame& frame)
    {
        GLint width = 0, height = 0;
        GLint readFramebuffer = 0, packBuffer = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
        m_GL.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        m_GL.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        m_GL.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        m_GL.glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
        m_GL.glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
        m_GL.glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);

        // One read framebuffer for the context's life (it goes with the
        // context), not one made and deleted on every present.
        if (m_ReadFramebuffer == 0)
            m_GL.glGenFramebuffers(1, &m_ReadFramebuffer);
        m_GL.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFramebuffer);
        m_GL.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        bool ok = m_GL.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok)
        {
            // The storage size is read from GL, not trusted from the layer.
            ok = QueryRenderbufferSize(renderbuffer, width, height) && width > 0 && height > 0;
        }
        if (ok)
        {
            m_GL.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            m_GL.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            m_GL.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            m_GL.glPixelStorei(GL_PACK_SKIP_ROWS, 0);
            m_GL.glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
            const size_t row = static_cast<size_t>(width) * 4;
            frame.pixels.resize(row * static_cast<size_t>(height));
            while (m_GL.glGetError() != GL_NO_ERROR)
            {
            }
            m_GL.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
            ok = m_GL.glGetError() == GL_NO_ERROR;
            if (ok)
            {
                frame.width = width;
                frame.height = height;
                // GL reads bottom-up; the frame is top-down: rows swap in
                // place, a row at a time through memcpy, which stays fast in
                // unoptimised and instrumented builds too.
                std::vector<uint8_t> spare(row);
                for (GLint y = 0; y < height / 2; ++y)
                {
                    uint8_t* top = &frame.pixels[static_cast<size_t>(y) * row];
                    uint8_t* bottom = &frame.pixels[static_cast<size_t>(height - 1 - y) * row];
                    memcpy(spare.data(), top, row);
                    memcpy(top, bottom, row);
                    memcpy(bottom, spare.data(), row);
                }
            }
            else
                frame.pixels.clear();
            m_GL.glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
            m_GL.glPixelStorei(GL_PACK_ALIGNMENT, alignment);
            m_GL.glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
            m_GL.glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
            m_GL.glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
        }
        m_GL.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        m_GL.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        return ok;
    }

    bool QueryRenderbufferSize(GLuint renderbuffer, GLint& width, GLint& height)
    {
        GLint previous = 0;
        m_GL.glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        m_GL.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        m_GL.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        m_GL.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        m_GL.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
        return true;
    }

    EGLContext m_Context;
    GLuint m_ReadFramebuffer = 0;
    std::vector<GLsync> m_Presented;  // fences of the frames on the layer's drawables, oldest first
    GLESFunctions m_GL;
    std::string m_Extensions;
};

std::shared_ptr<EAGLContext> CreateEGLContext(int api, const std::shared_ptr<EAGLSharegroup>& wanted)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    if (g_Fails[api].load(std::memory_order_relaxed))
        return nullptr;
    if (Display() == EGL_NO_DISPLAY)
        return nullptr;
    std::shared_ptr<EAGLSharegroup> group = wanted;
    if (!group)
    {
        EGLContext root = CreateRawContext(api, EGL_NO_CONTEXT);
        if (root == EGL_NO_CONTEXT)
            return nullptr;
        group = std::make_shared<EAGLSharegroup>(root);
    }
    EGLContext raw = CreateRawContext(api, group->Root());
    if (raw == EGL_NO_CONTEXT)
    {
        ErrorStringMsg("OpenGL ES %d context could not be created (EGL error 0x%x)", api, eglGetError());
        return nullptr;
    }
    auto context = std::make_shared<EGLEAGLContext>(api, std::move(group), raw);
    {
        SavedEGLBinding saved;
        if (!eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, raw))
            return nullptr;
        context->Describe();
    }
    return context;
}

std::shared_ptr<EAGLContext> DefaultFactory(int api)
{
    return CreateEGLContext(api, nullptr);
}

// The thread's current context; leaving the thread releases it from EGL
// too, so that the context can be destroyed and made current elsewhere.
struct CurrentContextSlot
{
    std::shared_ptr<EAGLContext> context;
    ~CurrentContextSlot()
    {
        if (context)
            context->ReleaseFromThisThread();
    }
};
thread_local CurrentContextSlot t_Current;
}

void SetEAGLContextFactory(EAGLContextFactory factory)
{
    g_Factory = factory;
}

std::shared_ptr<EAGLContext> CreateEAGLContext(int api)
{
    return g_Factory != nullptr ? g_Factory(api) : DefaultFactory(api);
}

std::shared_ptr<EAGLContext> CreateEAGLContext(int api, const std::shared_ptr<EAGLContext>& share)
{
    if (share == nullptr || share->sharegroup() == nullptr)
        return CreateEAGLContext(api);
    return CreateEGLContext(api, share->sharegroup());
}

void SetEAGLContextCreationFails(int api, bool fails)
{
    if (api >= 0 && api < 4)
        g_Fails[api].store(fails, std::memory_order_relaxed);
}

bool SetCurrentEAGLContext(const std::shared_ptr<EAGLContext>& context)
{
    if (context == t_Current.context)
        return true;
    if (t_Current.context)
        t_Current.context->ReleaseFromThisThread();
    t_Current.context.reset();
    if (!context)
        return true;
    if (!context->MakeCurrentOnThisThread())
        return false;
    t_Current.context = context;
    return true;
}

std::shared_ptr<EAGLContext> GetCurrentEAGLContext()
{
    return t_Current.context;
}

bool IsEGLAvailable()
{
    return Display() != EGL_NO_DISPLAY;
}
