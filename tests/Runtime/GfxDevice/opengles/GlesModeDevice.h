// The GLES device on a real ES 3 context of Mesa's software rasteriser, made
// in one threading mode: the device itself, or the client over it (with its
// render thread in the threaded mode).  Scripts drive `Device()` and read
// the real device's targets back once the client has handed the context over.
#pragma once
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "platform/gl/EAGLContext.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <vector>

namespace glesmodedevice
{
inline std::shared_ptr<EAGLContext> g_Context;
inline std::shared_ptr<EAGLContext> Context()
{
    return g_Context;
}
// The device's creation notes are not what these scripts look at.
inline bool QuietConsole(int, const char*, va_list)
{
    return false;
}
}  // namespace glesmodedevice

class GlesModeDevice
{
public:
    explicit GlesModeDevice(int mode)
    {
        glesmodedevice::g_Context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        GlesPlatformHooks hooks;
        hooks.eaglContext = &glesmodedevice::Context;
        SetGlesPlatformHooks(hooks);
        SetConsolePrintCallback(&glesmodedevice::QuietConsole);
        m_Real = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        if (m_Real == nullptr)
            return;
        m_Device = m_Real;
        if (mode != kGfxThreadingModeDirect)
        {
            m_Client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(m_Real, mode, false));
            m_Device = m_Client;
        }
        SetGfxDevice(m_Device);
    }
    GlesModeDevice(const GlesModeDevice&) = delete;
    GlesModeDevice& operator=(const GlesModeDevice&) = delete;

    ~GlesModeDevice()
    {
        if (m_Client != nullptr)
        {
            m_Client->DetachRenderThread();
            SetGfxDevice(nullptr);
            delete m_Client;
        }
        else if (m_Real != nullptr)
        {
            SetGfxDevice(nullptr);
            delete m_Real;
        }
        SetConsolePrintCallback(nullptr);
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetCurrentEAGLContext(nullptr);
        glesmodedevice::g_Context.reset();
    }

    bool Ready() const { return m_Real != nullptr; }
    GfxDevice& Device() { return *m_Device; }
    GfxDeviceGLES& Real() { return *m_Real; }
    GfxDeviceClient* Client() { return m_Client; }

    // The program with the two sheets, as the mode takes them: the client
    // packs them on the main thread; the device directly gets them packed
    // as a pass packs them for a threadable device (into `packed`, which
    // must outlive the draws).
    void SetProgram(GpuProgram* program, const ShaderPropertySheet& material, const ShaderPropertySheet& global,
                    dynamic_array<uint8_t>& packed)
    {
        GpuProgram* stages[kGfxShaderStageCount] = {};
        stages[1] = program;
        if (m_Client != nullptr)
        {
            m_Device->SetShadersMainThread(stages, &material, &global);
            return;
        }
        const GpuProgramParameterTable& table = static_cast<GlslGpuProgramGLES*>(program)->GetParameters();
        table.PackValues(&material, &global, packed, 0, nullptr, nullptr);
        GfxShaderStageParameters parameters;
        parameters.owners[1] = &table;
        parameters.blocks[1] = packed.data();
        parameters.sizes[1] = static_cast<uint32_t>(packed.size());
        m_Real->SetShadersThreadable(stages, &parameters);
    }

    // The width x height pixels at (x, y) of a colour target as RGBA words,
    // rows from the bottom, read on the real device.  Client modes must hold
    // the context (`AcquireThreadOwnership`).
    std::vector<uint32_t> ReadPixels(RenderSurfaceBase* target, int x, int y, int width, int height)
    {
        GlesFunctionTable& gl = m_Real->GetFunctionTable();
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        RenderSurfaceBase* real = m_Client != nullptr ? static_cast<ClientRenderSurface*>(target)->real : target;
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Real->GetFramebufferCache()->GetColorFramebuffer(real).name);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }

private:
    GfxDeviceGLES* m_Real = nullptr;
    GfxDeviceClient* m_Client = nullptr;
    GfxDevice* m_Device = nullptr;
};
