// Clears on the GLES device over Mesa's software rasteriser, with the
// internal clear shader packed from data/ by the shader packer and served
// as the built-in resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
using namespace runtimetest;

int32_t g_ClearShaderInstanceID = 0;
int32_t ClearShaderResolver(const char*, int64_t localID)
{
    return localID == 68 ? g_ClearShaderInstanceID : 0;
}

class GlesClear : public testing::Test
{
protected:
    void SetUp() override
    {
        // Made while recording, so that its calls can be recorded later.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.recordCreation = true}));
        m_Device = m_Gles.Device();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();

        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        m_Clear = Pack("Internal-Clear.shader");
        ASSERT_NE(m_Clear, nullptr);
        g_ClearShaderInstanceID = m_Clear->GetInstanceID();
        SetBuiltinResourceInstanceIDResolver(&ClearShaderResolver);
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        resources.RegisterResource(68, "Internal-Clear.shader", TypeOf<Shader>(), 0);
        resources.SortEntries();
        resources.SetReady(true);

        m_Target = m_Device->CreateRenderColorSurface(AllocateTextureID(), kSize, kSize, 1, 1, 2, 8, 0);
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    }
    void TearDown() override
    {
        GetBuiltinResourceManager().Release();
        SetBuiltinResourceInstanceIDResolver(nullptr);
        if (m_Device != nullptr)
        {
            m_Device->SetShadersThreadable(nullptr, nullptr);
            if (m_Target != nullptr)
                m_Device->DestroyRenderSurface(&m_Target);
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    Shader* Pack(const char* name)
    {
        Shader* shader = PackGlesTestShader(DataShaderPath(name));
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    uint32_t Pixel(int x, int y)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        GLint previous = 0;
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Device->GetFramebufferCache()->GetColorFramebuffer(m_Target).name);
        uint32_t pixel = 0;
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        return pixel;
    }

    // The recorded calls whose text starts with one of the prefixes.
    static std::vector<std::string> Calls(const std::vector<std::string>& all, std::initializer_list<const char*> prefixes)
    {
        std::vector<std::string> out;
        for (const std::string& c : all)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0)
                    out.push_back(c);
        return out;
    }

    static constexpr int kSize = 32;
    static constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes in memory order
    static constexpr uint32_t kGreen = 0xFF00FF00u;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Clear = nullptr;
    std::vector<Shader*> m_Owned;
    RenderSurfaceBase* m_Target = nullptr;
    ShaderPropertySheet m_Global{kMemShader};
    MesaGfxDevice m_Gles;
};
}  // namespace

TEST_F(GlesClear, AHalfViewportWithoutScissoredClearsDrawsTheClearShadersPass)
{
    ASSERT_EQ(Shader::GetClearShader(), m_Clear);
    ASSERT_EQ(m_Clear->GetShaderFormShader()->subShaders[0]->passes.size(), 8u);
    PassApplyContext context;
    context.globalProperties = &m_Global;
    // The whole target: one device clear, the scissor test left alone.
    StartGLESCallRecording();
    GraphicsHelper::Clear(7, GfxColor(1, 0, 0, 1), 1.0f, 0, context);
    const std::vector<std::string> whole = StopGLESCallRecording();
    EXPECT_EQ(Calls(whole, {"glClear("}).size(), 1u);
    EXPECT_TRUE(Calls(whole, {"glEnable(3089)", "glDisable(3089)"}).empty());
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), kRed);

    GetGraphicsCaps().noScissoredClear = true;
    m_Device->SetViewport(RectInt{0, 0, kSize / 2, kSize});
    StartGLESCallRecording();
    GraphicsHelper::Clear(1, GfxColor(0, 1, 0, 1), 1.0f, 0, context);
    const std::vector<std::string> half = StopGLESCallRecording();
    EXPECT_TRUE(Calls(half, {"glClear("}).empty());
    EXPECT_EQ(Calls(half, {"glDrawArrays(", "glDrawElements("}).size(), 1u);
    const int probes[][2] = {{0, 0}, {kSize / 2 - 1, kSize - 1}, {kSize / 4, kSize / 2}};
    for (const auto& p : probes)
        EXPECT_EQ(Pixel(p[0], p[1]), kGreen) << p[0] << "," << p[1];
    const int outside[][2] = {{kSize / 2, 0}, {kSize - 1, kSize - 1}, {3 * kSize / 4, kSize / 2}};
    for (const auto& p : outside)
        EXPECT_EQ(Pixel(p[0], p[1]), kRed) << p[0] << "," << p[1];

    // Flags 0 pick pass 0, which writes no colour.
    GraphicsHelper::Clear(0, GfxColor(0, 0, 1, 1), 1.0f, 0, context);
    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), kGreen);
    EXPECT_EQ(Pixel(3 * kSize / 4, kSize / 2), kRed);
}
