// Shader warm-up on the real back ends with packed shaders: on the GLES
// device over Mesa the warm-up links every program and draws nothing
// visible, and a later draw links none; on the Metal device over its
// executing stand-in a later draw of a warmed variant makes no library.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/GpuPrograms/ShaderWarmup.h"
#include "platform/gl/GLESCallRecorder.h"
#include "platform/metal/MetalStandInCounters.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/ShaderRuntimeSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace warmupdevicetest
{
using namespace runtimetest;

constexpr int kSize = 16;

// What both back ends share: the error shader and the coloured shader
// packed for the device, a target cleared to one colour, the coloured
// shader's pass applied and a triangle drawn over the middle.
class WarmupDeviceTest : public testing::Test
{
protected:
    void Begin(GfxDevice& device, bool metal)
    {
        m_Device = &device;
        m_Metal = metal;
        std::vector<Object*> existing;
        Object::FindObjectsOfType(TypeOf<Shader>(), existing);
        ASSERT_TRUE(existing.empty()) << "the summary counts only this test's shaders";
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        m_Colored = Pack("Internal-Colored.shader");
        ASSERT_NE(m_Colored, nullptr);
        m_TargetID = AllocateTextureID();
        m_Target = device.CreateRenderColorSurface(m_TargetID, kSize, kSize, 1, 1, 2, 8, 0);
        BindTarget();
        device.Clear(7, GfxColor(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }
    // The warm-up's frame ends with the back buffer bound: a frame's draws
    // bind their target again.
    void BindTarget()
    {
        RenderTargetSetup setup;
        setup.color[0] = m_Target;
        setup.colorCount = 1;
        setup.depthSlice = -1;
        m_Device->SetRenderTargets(setup);
        m_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    }
    void End()
    {
        if (m_Device != nullptr)
        {
            static_cast<GfxThreadableDevice*>(m_Device)->SetShadersThreadable(nullptr, nullptr);
            if (m_Buffer != nullptr)
                m_Device->DeleteBuffer(m_Buffer);
            m_Buffer = nullptr;
            if (m_Metal)
            {
                m_MetalDevice.Finish();
                GfxDeviceMetal& metal = *m_MetalDevice.Device();
                RenderTargetSetup back;
                back.color[0] = &metal.GetBackBufferColor();
                back.colorCount = 1;
                back.depth = &metal.GetBackBufferDepth();
                metal.SetRenderTargets(back);
            }
            m_Device->DestroyRenderSurface(&m_Target);
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        if (m_Mapper != nullptr)
            RemoveTestScriptMapper(m_Mapper);
        m_Mapper = nullptr;
        m_Gles.Destroy();
        m_MetalDevice.Destroy();
        m_Device = nullptr;
    }
    void TearDown() override { End(); }

    Shader* Pack(const char* name)
    {
        const std::string path = DataShaderPath(name);
        Shader* shader = m_Metal ? PackMetalTestShader(path) : PackGlesTestShader(path);
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // The coloured shader's pass with the keywords, then a red triangle
    // over the target's middle.
    void DrawColored(const ShaderKeywordSet& keywords)
    {
        BindTarget();
        ShaderPropertySheet& material = m_Material;
        material.SetVector(FastPropertyName("_Color"), ShaderVector4f{1, 1, 1, 1}, 0);
        material.SetFloat(FastPropertyName("_SrcBlend"), 0, 1);
        material.SetFloat(FastPropertyName("_DstBlend"), 0, 0);
        material.SetFloat(FastPropertyName("_ZTest"), 0, 8);
        ParsedShader* runtime = m_Colored->GetShaderFormShader();
        PassApplyContext context;
        context.keywords = keywords;
        context.globalProperties = &GetGlobalShaderProperties();
        const uint32_t key = ComputeStateKey(runtime->referencedProperties, &material, context.globalProperties);
        runtime->PrepareStateKey(key, &material, context.globalProperties);
        ASSERT_NE(runtime->subShaders[0]->passes[0]->ApplyPass(key, &material, context, m_Colored, 0, nullptr, nullptr, nullptr), -1);
        const float vertices[] = {-0.8f, -0.8f, 0, 1, 0, 0, 1, 0.8f, -0.8f, 0, 1, 0, 0, 1, 0, 0.8f, 0, 1, 0, 0, 1};
        GfxBufferDesc desc;
        desc.size = sizeof vertices;
        if (m_Buffer == nullptr)
        {
            m_Buffer = m_Device->CreateBuffer(desc);
            m_Device->InitializeBuffer(m_Buffer, vertices, desc.size);
        }
        VertexChannelsInfo layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        layout.channels[3] = ChannelInfo{0, 12, 0, 4};
        VertexStreamSource stream{m_Buffer, 28};
        DrawBuffersRange range = {};
        range.vertexCount = 3;
        range.instanceCount = 1;
        m_Device->DrawBuffers(nullptr, kIndexFormat16, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(layout));
    }
    // RGBA8 of the target, top row first.
    std::vector<uint8_t> Read()
    {
        if (m_Metal)
        {
            int w = 0, h = 0;
            return m_MetalDevice.ReadSurface(m_Target, w, h);
        }
        m_Gles.Device()->FinishCommands();
        const std::vector<uint8_t> bottomUp = m_Gles.ReadTexture(m_TargetID, kSize, kSize);
        std::vector<uint8_t> image(bottomUp.size());
        for (int y = 0; y < kSize; ++y)
            std::memcpy(image.data() + size_t(y) * kSize * 4, bottomUp.data() + size_t(kSize - 1 - y) * kSize * 4, kSize * 4);
        return image;
    }
    static std::vector<int> At(const std::vector<uint8_t>& image, int x, int y)
    {
        const uint8_t* p = image.data() + (size_t(y) * kSize + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Every target pixel still the clear colour.
    static bool AllBlue(const std::vector<uint8_t>& image)
    {
        for (size_t i = 0; i + 3 < image.size(); i += 4)
            if (image[i] != 0 || image[i + 1] != 0 || image[i + 2] != 255)
                return false;
        return !image.empty();
    }

    MesaGfxDevice m_Gles;
    MetalStandInGfxDevice m_MetalDevice;
    GfxDevice* m_Device = nullptr;
    bool m_Metal = false;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Owned;
    Shader* m_Colored = nullptr;
    TextureID m_TargetID;
    RenderSurfaceBase* m_Target = nullptr;
    GfxBuffer* m_Buffer = nullptr;
    ShaderPropertySheet m_Material{kMemShader};
};

ShaderKeywordSet FogLinear()
{
    ShaderKeywordSet set;
    set.Enable(CreateShaderKeyword("FOG_LINEAR"));
    return set;
}

size_t CountCalls(const std::vector<std::string>& calls, const char* prefix)
{
    size_t n = 0;
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(WarmupDeviceTest, OnGlesEveryProgramIsLinkedAndNothingShowsThenALaterDrawLinksNone)
{
    MesaGfxDeviceOptions options;
    options.recordCreation = true;
    ASSERT_NO_FATAL_FAILURE(m_Gles.Create(options));
    ASSERT_NO_FATAL_FAILURE(Begin(*m_Gles.Device(), false));

    OutputCapture output;
    StartGLESCallRecording();
    WarmupAllShaders();
    const std::vector<std::string> warm = StopGLESCallRecording();
    // The error shader's pass (1) and the coloured pass's four variants
    // (no fog and each fog mode).
    EXPECT_TRUE(std::regex_match(output.console, std::regex(R"(Shader warmup: 2 shaders 5 combinations \d+\.\d{3}s\n)")))
        << output.console;
    EXPECT_GE(CountCalls(warm, "glLinkProgram"), 5u);
    EXPECT_EQ(CountCalls(warm, "glDrawArrays"), 5u);
    EXPECT_TRUE(AllBlue(Read())) << "the warm-up triangle covers no pixel";

    StartGLESCallRecording();
    // The fogged variant first: the plain one's colour is the one read.
    ASSERT_NO_FATAL_FAILURE(DrawColored(FogLinear()));
    ASSERT_NO_FATAL_FAILURE(DrawColored(ShaderKeywordSet()));
    const std::vector<std::string> later = StopGLESCallRecording();
    EXPECT_EQ(CountCalls(later, "glLinkProgram"), 0u);
    EXPECT_EQ(CountCalls(later, "glCompileShader"), 0u);
    EXPECT_EQ(CountCalls(later, "glDrawArrays"), 2u);
    const std::vector<uint8_t> image = Read();
    EXPECT_EQ(At(image, 8, 10), (std::vector<int>{255, 0, 0})) << "the later draws drew";
    EXPECT_EQ(At(image, 1, 1), (std::vector<int>{0, 0, 255}));
}

TEST_F(WarmupDeviceTest, OnMetalALaterDrawOfAWarmedVariantMakesNoLibrary)
{
    ASSERT_NO_FATAL_FAILURE(m_MetalDevice.Create());
    m_Metal = true;
    ASSERT_NO_FATAL_FAILURE(Begin(*m_MetalDevice.Device(), true));
    MTLDevice* mtl = m_MetalDevice.MTL();

    const uint64_t before = MTLStandInLibrariesMade(mtl);
    OutputCapture output;
    WarmupAllShaders();
    EXPECT_EQ(output.console.substr(0, 40), "Shader warmup: 2 shaders 5 combinations ");
    const uint64_t warmed = MTLStandInLibrariesMade(mtl);
    // A vertex and a fragment library for each of the five variants.
    EXPECT_EQ(warmed - before, 10u);
    EXPECT_TRUE(AllBlue(Read())) << "the warm-up triangle covers no pixel";

    // The fogged variant first: the plain one's colour is the one read.
    ASSERT_NO_FATAL_FAILURE(DrawColored(FogLinear()));
    ASSERT_NO_FATAL_FAILURE(DrawColored(ShaderKeywordSet()));
    const std::vector<uint8_t> image = Read();
    EXPECT_EQ(MTLStandInLibrariesMade(mtl), warmed) << "every drawn variant had its libraries";
    EXPECT_EQ(At(image, 8, 10), (std::vector<int>{255, 0, 0})) << "the later draws drew";
    EXPECT_EQ(At(image, 1, 1), (std::vector<int>{0, 0, 255}));

    // A shader read after the warm-up compiles at its first draw.
    Shader* late = Pack("Internal-Colored.shader");
    ASSERT_NE(late, nullptr);
    m_Colored = late;
    ASSERT_NO_FATAL_FAILURE(DrawColored(ShaderKeywordSet()));
    Read();
    EXPECT_GT(MTLStandInLibrariesMade(mtl), warmed);
}
}  // namespace warmupdevicetest
