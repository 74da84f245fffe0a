#include "MesaGfxDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "platform/gl/GLESCallRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
std::shared_ptr<EAGLContext> g_MesaGfxDeviceContext;
std::shared_ptr<EAGLContext> MesaGfxDeviceContext() { return g_MesaGfxDeviceContext; }
int g_MesaGfxDeviceRenderingAPI = 3;
int MesaGfxDeviceRenderingAPI() { return g_MesaGfxDeviceRenderingAPI; }
}  // namespace

void MesaGfxDevice::Create(MesaGfxDeviceOptions options)
{
    ASSERT_FALSE(m_Created) << "one device at a time";
    ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
    m_Created = true;
    if (options.jobWorkers > 0)
    {
        CreateJobQueue("Job", "Worker", options.jobWorkers);
        m_JobQueue = true;
    }
    m_SavedCaps = GetGraphicsCaps();
    g_MesaGfxDeviceContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(g_MesaGfxDeviceContext, nullptr);
    GlesPlatformHooks hooks;
    hooks.eaglContext = &MesaGfxDeviceContext;
    SetGlesPlatformHooks(hooks);
    // The shell's rendering API is one above the level it selects.
    g_MesaGfxDeviceRenderingAPI = std::clamp(options.level, 2, 4) + 1;
    GfxDeviceShellHooks shell;
    shell.selectedRenderingAPI = &MesaGfxDeviceRenderingAPI;
    SetGfxDeviceShellHooks(shell);
    if (options.recordCreation)
        StartGLESCallRecording();
    m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kRenderer));
    if (options.recordCreation)
        StopGLESCallRecording();
    ASSERT_NE(m_Device, nullptr);
    m_CurrentOnly = options.currentOnly;
    if (m_CurrentOnly)
        m_Previous = &GetGfxDevice();
    else
        SetRealGfxDevice(m_Device);
    SetGfxDevice(m_Device);
    // Pass set-up reads the built-in values from the device's own store, as
    // the player's device set-up makes it; the loops skip values that store
    // already holds, so a test on any other store would hide their faults.
    // The store active before is put back on Destroy; the process-wide
    // fallback is found as what shows with none active.
    BuiltinValueStore* before = &GetBuiltinValueStore();
    SetActiveBuiltinValueStore(nullptr);
    m_PreviousStore = before == &GetBuiltinValueStore() ? nullptr : before;
    SetActiveBuiltinValueStore(&m_Device->GetBuiltinValues());
    // Materials and kernels bind their textures' device names, as the
    // player's class set-up makes them; without the queries a texture binds
    // its instance id as its device name and samples nothing, silently.
    m_PreviousMaterialTextures = GetMaterialTextureQuery();
    m_PreviousComputeTextures = GetComputeTextureQuery();
    InstallMaterialTextureQuery();
}

void MesaGfxDevice::Destroy()
{
    if (!m_Created)
        return;
    m_Created = false;
    if (m_Device != nullptr)
    {
        if (&GetBuiltinValueStore() == &m_Device->GetBuiltinValues())
            SetActiveBuiltinValueStore(m_PreviousStore);
        m_PreviousStore = nullptr;
        SetMaterialTextureQuery(m_PreviousMaterialTextures);
        SetComputeTextureQuery(m_PreviousComputeTextures);
        m_PreviousMaterialTextures = nullptr;
        m_PreviousComputeTextures = nullptr;
        if (m_CurrentOnly)
            SetGfxDevice(m_Previous);
        else
        {
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
        }
        delete m_Device;
        m_Device = nullptr;
    }
    GetGraphicsCaps() = m_SavedCaps;
    SetGlesPlatformHooks(GlesPlatformHooks());
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
    SetCurrentEAGLContext(nullptr);
    g_MesaGfxDeviceContext.reset();
    if (m_JobQueue)
    {
        DestroyJobQueue();
        m_JobQueue = false;
    }
}

std::vector<uint8_t> MesaGfxDevice::ReadTexture(TextureID texture, int width, int height, TextureImage image)
{
    GlesFunctionTable& gl = GL();
    const GLuint name = GLuint(reinterpret_cast<uintptr_t>(m_Device->GetNativeTexturePointer(texture)));
    GLuint fbo = 0;
    gl.glGenFramebuffers(1, &fbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (image.layer >= 0)
        gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, image.mip, image.layer);
    else
    {
        const GLenum target = image.cubeFace < 0 ? GLenum(GL_TEXTURE_2D) : GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + image.cubeFace);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, image.mip);
    }
    EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xEE);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fbo);
    m_Device->InvalidateState();
    return out;
}
