// Tests on the GLES device over Mesa's software rasteriser with the internal
// clear and error shaders packed from data/ by the shader packer and served
// as built-in resources, drawing into a small colour target read back at
// probe pixels; the device records its GL calls from creation on.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

// SetUp makes the device, packs and registers the two internal shaders, and makes a colour target
// with a viewport over all of it. Tests then draw and check the result with Pixel, or check the
// recorded GL calls with Calls. TearDown undoes the set-up in an order that keeps the device alive
// until the objects made on it are gone.
class GlesClearShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Made while recording, so that its calls can be recorded later.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.recordCreation = true}));
        m_Device = m_Gles.Device();
        // The largest int, so that the LOD limit rules out no subshader.
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();

        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        s_ErrorShaderID = error->GetInstanceID();
        m_Clear = Pack("Internal-Clear.shader");
        ASSERT_NE(m_Clear, nullptr);
        s_ClearShaderID = m_Clear->GetInstanceID();
        // The ids Resolve hands out are stored above, before anything can look them up.
        SetBuiltinResourceInstanceIDResolver(&Resolve);
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // The numbers 68 and 17 are the local ids that Resolve tests for; change them in both
        // places together.
        resources.RegisterResource(68, "Internal-Clear.shader", TypeOf<Shader>(), 0);
        resources.RegisterResource(17, "Internal-ErrorShader.shader", TypeOf<Shader>(), 0);
        // Sorted after the last registration and before the manager is marked ready.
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
    // Also runs when SetUp stopped early, hence the null checks on the device and the target.
    void TearDown() override
    {
        GetBuiltinResourceManager().Release();
        SetBuiltinResourceInstanceIDResolver(nullptr);
        if (m_Device != nullptr)
        {
            // Unbinds the programs left by the last draw, because the shaders they came from are
            // destroyed below.
            m_Device->SetShadersThreadable(nullptr, nullptr);
            if (m_Target != nullptr)
                m_Device->DestroyRenderSurface(&m_Target);
        }
        // The default shader belongs to the error shader in m_Owned, so it is dropped before that
        // shader is destroyed.
        Shader::SetDefaultRuntimeShader(nullptr);
        // Newest first, so an object goes before those it was built on. With three entries i takes
        // 2, 1, 0; with none the body never runs.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    // A packed shader is kept in m_Owned and destroyed by TearDown, so callers must not destroy
    // it. On failure it returns null and keeps nothing.
    Shader* Pack(const char* name)
    {
        Shader* shader = PackGlesTestShader(DataShaderPath(name));
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // Reads from m_Target even when another target is active, and puts the read binding back so
    // that the device's view of the GL state stays true. Row 0 is the bottom row, as in GL.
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
        // A call that matches two prefixes is listed twice: "glDraw" together with "glDrawArrays("
        // would count one glDrawArrays as two. Pass prefixes that do not overlap.
        std::vector<std::string> out;
        for (const std::string& c : all)
            for (const char* p : prefixes)
                if (c.rfind(p, 0) == 0)
                    out.push_back(c);
        return out;
    }

    // Probe positions are worked out from halves, quarters and eighths of this, so it should stay
    // a multiple of 8.
    static constexpr int kSize = 32;
    // The bytes FF 00 00 FF read as a little-endian integer: red is the lowest byte and alpha the
    // highest.
    static constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA bytes in memory order
    static constexpr uint32_t kGreen = 0xFF00FF00u;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Clear = nullptr;
    // Order matters: add an object after the ones it depends on.
    std::vector<Object*> m_Owned;
    RenderSurfaceBase* m_Target = nullptr;
    ShaderPropertySheet m_Global{kMemShader};
    MesaGfxDevice m_Gles;

private:
    // The built-in resources' ids the packed shaders answer to.
    static int32_t Resolve(const char*, int64_t localID)
    {
        return localID == 68 ? s_ClearShaderID : localID == 17 ? s_ErrorShaderID : 0;
    }
    // Static because the resolver is a plain function without access to the fixture; SetUp stores
    // new ids for every test.
    static inline int32_t s_ClearShaderID = 0;
    static inline int32_t s_ErrorShaderID = 0;
};
