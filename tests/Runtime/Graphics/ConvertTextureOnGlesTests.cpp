// Format conversions on the GLES device over Mesa's software rasteriser: the
// source is drawn through the packed blit shaders into a pooled render
// texture, copied into the destination and read back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalReadback.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/Graphics/ConvertTextureGlesShaders.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

// The player settings header and the device header both define the colour
// type: the settings are reached through functions of their own.
void RegisterPlayerSettingsClass();
// Player settings of a linear project, installed as the manager while they live.
Object* InstallLinearPlayerSettingsForConvertTest();
void RemovePlayerSettingsForConvertTest(Object* settings);

namespace
{
class ConvertGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterCubemapClass();
        RegisterCubemapArrayClass();
        RegisterRenderTextureClass();
        RegisterPlayerSettingsClass();
        RegisterConvertGlesShaderClasses();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_ConvertGlesEnvironment = testing::AddGlobalTestEnvironment(new ConvertGlesEnvironment);

enum class ConvertDevice
{
    kGles,
    kMetal,
};

// Every case runs on both devices.
class ConvertTextureOnDevice : public testing::TestWithParam<ConvertDevice>
{
protected:
    bool OnMetal() const { return GetParam() == ConvertDevice::kMetal; }
    // What the Metal stand-in cannot draw yet, each case that needs it says
    // so rather than pass.
    static constexpr const char* kStandInNo565Targets = "the Metal stand-in draws into no 16-bit colour format";
    static constexpr const char* kMetalCubeReadOutsidePool =
        "reading a cube face on the Metal device outside a frame opens an encoder with no autorelease pool";
    void SetUp() override
    {
        if (OnMetal())
            ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        else
        {
            ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
            m_Device = m_Gles.Device();
        }
        CreateRenderSurfaceRegistry();
        std::string error;
        ASSERT_TRUE(LoadConvertGlesShaders(std::getenv("ZERUZ_SOURCE_DIR"), error, OnMetal() ? MetalStandInGfxDevice::kRenderer : 11))
            << error;
    }
    void TearDown() override
    {
        GetTextureUploadService().Update();
        UnloadConvertGlesShaders();
        CleanupRenderBufferManager();
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        GfxThreadableDevice* device = m_Device != nullptr ? static_cast<GfxThreadableDevice*>(m_Device) : m_Metal.Device();
        if (device != nullptr)
        {
            device->SetShadersThreadable(nullptr, nullptr);
            device->ReleasePerFrameGeometry();
            device->ReleaseSharedGeometryBuffers();
            // The blit quad's cached declarations belong to this device.
            GetMeshVertexFormatManager().ClearCachedDeclarations();
        }
        DestroyRenderSurfaceRegistry();
        m_Gles.Destroy();
        m_Metal.Destroy();
        m_Device = nullptr;
    }
    // A texture whose texel i of an RGBA32 source is (4i, 255 - 3i, 8i + 5, 255).
    Texture2D* Make2D(int size, TextureFormat format, bool fill, int colorSpace = 0)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        m_Objects.push_back(t);
        EXPECT_TRUE(t->InitTexture(size, size, format, 0));
        t->SetStoredColorSpace(colorSpace);
        if (fill)
        {
            uint8_t* p = t->GetTextureData()->GetData();
            for (int i = 0; i < size * size; ++i)
                p[i * 4 + 0] = uint8_t(4 * i), p[i * 4 + 1] = uint8_t(255 - 3 * i), p[i * 4 + 2] = uint8_t(8 * i + 5), p[i * 4 + 3] = 255;
        }
        t->UpdateImageDataDontTouchMipmap();
        GetTextureUploadService().Update();
        return t;
    }
    // The texels of a 2D texture at level 0 as the device holds them, as RGBA bytes.
    // cubeFace picks a face of a cube map, layer a layer of an array.
    std::vector<uint8_t> ReadDevice(const Texture* t, int size, int cubeFace = -1, int layer = -1, int mip = 0)
    {
        if (!OnMetal())
            return m_Gles.ReadTexture(t->GetTextureIDValue(), size, size, {.cubeFace = cubeFace, .layer = layer, .mip = mip});
        // Metal's bytes in the texture's own format, turned into RGBA bytes
        // by the engine's image conversion.
        m_Metal.Finish();
        MTLTexture* texture = GetTextureMetal(t->GetTextureIDValue());
        if (texture == nullptr)
            return {};
        const int slice = cubeFace >= 0 ? cubeFace : layer >= 0 ? layer : 0;
        std::vector<uint8_t> bytes = texture->standInReadLevel(NSUInteger(mip), NSUInteger(slice));
        const int width = std::max(size >> mip, 1);
        const TextureFormat format = TextureFormat(MetalToReadbackTextureFormat(texture->pixelFormat()));
        if (bytes.empty() || bytes.size() % size_t(width) != 0)
            return {};
        std::vector<uint8_t> rgba(size_t(width) * width * 4);
        ImageReference from(width, width, int(bytes.size() / size_t(width)), format, bytes.data());
        ImageReference to(width, width, width * 4, kTexFormatRGBA32, rgba.data());
        to.BlitImage(from);
        return rgba;
    }
    // A readable RGBA32 cube map whose texel i of face f is (40f + 10, 8i, 255 - 4i, 255).
    Cubemap* MakeCube(int size, bool fill)
    {
        Cubemap* cube = Cubemap::CreateFromCode(0x20, kMemBaseObject);
        m_Objects.push_back(cube);
        EXPECT_TRUE(cube->InitTexture(size, size, kTexFormatRGBA32, 0));
        cube->SetStoredColorSpace(0);
        for (int face = 0; face < 6; ++face)
        {
            int format = 0;
            uint8_t* p = GetReadableTextureData(cube, face, format);
            for (int i = 0; i < size * size; ++i)
                p[i * 4 + 0] = fill ? uint8_t(40 * face + 10) : 0, p[i * 4 + 1] = fill ? uint8_t(8 * i) : 0,
                          p[i * 4 + 2] = fill ? uint8_t(255 - 4 * i) : 0, p[i * 4 + 3] = fill ? 255 : 0;
        }
        cube->UpdateImageData();
        GetTextureUploadService().Update();
        return cube;
    }
    GfxDeviceGLES* m_Device = nullptr;
    MesaGfxDevice m_Gles;
    MetalStandInGfxDevice m_Metal;
    std::vector<Object*> m_Objects;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Devices, ConvertTextureOnDevice, testing::Values(ConvertDevice::kGles, ConvertDevice::kMetal),
                         [](const testing::TestParamInfo<ConvertDevice>& info) {
                             return info.param == ConvertDevice::kGles ? "Gles" : "Metal";
                         });

namespace
{
// The 8-bit value a channel of `bits` bits holds after quantising v, read
// back with its high bits repeated below.
int ConvertQuantised(int v, int bits)
{
    const int maxValue = (1 << bits) - 1;
    const int q = (v * maxValue + 127) / 255;
    return (q << (8 - bits)) | (q >> (2 * bits - 8));
}
} // namespace

TEST_P(ConvertTextureOnDevice, Rgba32ConvertsIntoRgb565OnTheDevice)
{
    if (OnMetal())
        GTEST_SKIP() << kStandInNo565Targets;
    constexpr int kSize = 16;
    Texture2D* src = Make2D(kSize, kTexFormatRGBA32, true);
    Texture2D* dst = Make2D(kSize, kTexFormatRGB565, false);
    LogCapture capture;
    ASSERT_TRUE(ConvertTexture(src, 0, dst, 0)) << LogLast();
    EXPECT_EQ(LogCount(), 0u) << LogLast();
    const std::vector<uint8_t> texels = ReadDevice(dst, kSize);
    const uint8_t* expected = src->GetTextureData()->GetData();
    int mismatches = 0;
    for (int i = 0; i < kSize * kSize && mismatches < 4; ++i)
    {
        const int bits[3] = {5, 6, 5};
        for (int c = 0; c < 3; ++c)
        {
            // Rounding may land one step either side; anything else is a wrong texel.
            const int want = ConvertQuantised(expected[i * 4 + c], bits[c]);
            const int step = 255 / ((1 << bits[c]) - 1) + 1;
            if (std::abs(int(texels[size_t(i) * 4 + c]) - want) > step)
            {
                ADD_FAILURE() << "texel " << i << " channel " << c << ": " << int(texels[size_t(i) * 4 + c]) << " against " << want;
                ++mismatches;
            }
        }
        EXPECT_EQ(texels[size_t(i) * 4 + 3], 255);
    }
    // The texels hold only what five and six bits can: an 8-bit copy would not.
    bool only565 = true;
    for (int i = 0; i < kSize * kSize; ++i)
        only565 = only565 && texels[size_t(i) * 4] == ConvertQuantised(texels[size_t(i) * 4], 5) &&
                  texels[size_t(i) * 4 + 1] == ConvertQuantised(texels[size_t(i) * 4 + 1], 6);
    EXPECT_TRUE(only565);
    // The temporary is back in the pool and no longer the render target.
    EXPECT_EQ(GetRenderBufferManager().GetTextures().GetFreeDescriptorCount(), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_P(ConvertTextureOnDevice, MippedDestinationGetsEveryLevelOfTheConversion)
{
    if (OnMetal())
        GTEST_SKIP() << kStandInNo565Targets;
    constexpr int kSize = 16;
    // One colour everywhere: every level of a right mip chain holds it too.
    Texture2D* src = Make2D(kSize, kTexFormatRGBA32, false);
    uint8_t* p = src->GetTextureData()->GetData();
    for (int i = 0; i < kSize * kSize; ++i)
        p[i * 4 + 0] = 200, p[i * 4 + 1] = 100, p[i * 4 + 2] = 48, p[i * 4 + 3] = 255;
    src->UpdateImageDataDontTouchMipmap();
    GetTextureUploadService().Update();
    Texture2D* dst = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(dst);
    ASSERT_TRUE(dst->InitTexture(kSize, kSize, kTexFormatRGB565, kTexInitMipChain));
    dst->SetStoredColorSpace(0);
    dst->UpdateImageDataDontTouchMipmap();
    GetTextureUploadService().Update();
    ASSERT_EQ(dst->GetMipmapCount(), 5);
    LogCapture capture;
    ASSERT_TRUE(ConvertTexture(src, 0, dst, 0)) << LogLast();
    EXPECT_EQ(LogCount(), 0u) << LogLast();
    for (int mip : {0, 2, 4})
    {
        const std::vector<uint8_t> level = ReadDevice(dst, kSize, -1, -1, mip);
        ASSERT_FALSE(level.empty()) << mip;
        EXPECT_NEAR(level[0], ConvertQuantised(200, 5), 9) << "level " << mip;
        EXPECT_NEAR(level[1], ConvertQuantised(100, 6), 5) << "level " << mip;
        EXPECT_NEAR(level[2], ConvertQuantised(48, 5), 9) << "level " << mip;
    }
}

TEST_P(ConvertTextureOnDevice, CubeFaceConvertsIntoItsDestinationElementTexelForTexel)
{
    if (OnMetal())
        GTEST_SKIP() << kMetalCubeReadOutsidePool;
    constexpr int kSize = 8;
    Cubemap* src = MakeCube(kSize, true);
    Cubemap* dst = MakeCube(kSize, false);
    LogCapture capture;
    ASSERT_TRUE(ConvertTexture(src, 3, dst, 5)) << LogLast();
    EXPECT_EQ(LogCount(), 0u) << LogLast();
    int format = 0;
    const uint8_t* face3 = GetReadableTextureData(src, 3, format);
    const std::vector<uint8_t> expected(face3, face3 + kSize * kSize * 4);
    EXPECT_EQ(ReadDevice(dst, kSize, 5), expected);
    // The other faces of the destination are untouched.
    EXPECT_EQ(ReadDevice(dst, kSize, 3), std::vector<uint8_t>(size_t(kSize) * kSize * 4, 0));
}

// Into a cube array only the source's face is drawn, and it lands in the
// destination element (cube 1, face 2 here).
TEST_P(ConvertTextureOnDevice, CubeFaceConvertsIntoAnElementOfACubeArray)
{
    constexpr int kSize = 8;
    if (OnMetal())
        GTEST_SKIP() << "the Metal device has no cube arrays";
    ASSERT_TRUE(GetGraphicsCaps().hasCubeArrayTextures);
    Cubemap* src = MakeCube(kSize, true);
    CubemapArray* dst = CubemapArray::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(dst);
    ASSERT_TRUE(dst->InitTexture(kSize, kSize, 2, kTexFormatRGBA32, false));
    dst->SetStoredColorSpace(0);
    dst->UploadTexture();
    LogCapture capture;
    ASSERT_TRUE(ConvertTexture(src, 2, dst, 8)) << LogLast();
    EXPECT_EQ(LogCount(), 0u) << LogLast();
    int format = 0;
    const uint8_t* face2 = GetReadableTextureData(src, 2, format);
    EXPECT_EQ(ReadDevice(dst, kSize, -1, 8), std::vector<uint8_t>(face2, face2 + kSize * kSize * 4));
}

// In a linear project an sRGB texture converts into an sRGB one unchanged:
// sampling decodes, the temporary's sRGB writes encode again.  Without the
// writes the texels would come back darkened.
TEST_P(ConvertTextureOnDevice, SrgbTexelsSurviveALinearProjectsConversion)
{
    Object* settings = InstallLinearPlayerSettingsForConvertTest();
    constexpr int kSize = 16;
    Texture2D* src = Make2D(kSize, kTexFormatRGBA32, true, 1);
    Texture2D* dst = Make2D(kSize, kTexFormatRGBA32, false, 1);
    LogCapture capture;
    const bool converted = ConvertTexture(src, 0, dst, 0);
    const std::vector<uint8_t> texels = ReadDevice(dst, kSize);
    RemovePlayerSettingsForConvertTest(settings);
    ASSERT_TRUE(converted) << LogLast();
    const uint8_t* expected = src->GetTextureData()->GetData();
    int worst = 0;
    for (int i = 0; i < kSize * kSize * 4; ++i)
        worst = std::max(worst, std::abs(int(texels[size_t(i)]) - int(expected[i])));
    EXPECT_LE(worst, 2);
}

// A render texture source is created on first use and drawn like any 2D
// texture: here one filled by a blit converts into RGB565.
TEST_P(ConvertTextureOnDevice, RenderTextureSourceConvertsIntoATexture)
{
    if (OnMetal())
        GTEST_SKIP() << kStandInNo565Targets;
    constexpr int kSize = 16;
    Texture2D* pixels = Make2D(kSize, kTexFormatRGBA32, true);
    RenderTexture* rt = RenderTexture::CreateFromCode(kMemBaseObject);
    m_Objects.push_back(rt);
    rt->AwakeFromLoad(4);
    rt->SetWidth(kSize);
    rt->SetHeight(kSize);
    BlitForScripting(pixels, rt);
    RenderTexture::SetActive(nullptr);
    Texture2D* dst = Make2D(kSize, kTexFormatRGB565, false);
    LogCapture capture;
    ASSERT_TRUE(ConvertTexture(rt, 0, dst, 0)) << LogLast();
    const std::vector<uint8_t> texels = ReadDevice(dst, kSize);
    const uint8_t* expected = pixels->GetTextureData()->GetData();
    int worst = 0;
    for (int i = 0; i < kSize * kSize; ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(texels[size_t(i) * 4 + c]) - int(expected[i * 4 + c])));
    // Five bits of red and blue: within one step of 8.
    EXPECT_LE(worst, 9);
}

// A 2D texture converts into one face of a cube map, leaving the others.
TEST_P(ConvertTextureOnDevice, TextureConvertsIntoOneFaceOfACubeMap)
{
    constexpr int kSize = 8;
    Texture2D* src = Make2D(kSize, kTexFormatRGBA32, true);
    Cubemap* dst = MakeCube(kSize, false);
    LogCapture capture;
    ASSERT_TRUE(ConvertTexture(src, 0, dst, 4)) << LogLast();
    const uint8_t* expected = src->GetTextureData()->GetData();
    EXPECT_EQ(ReadDevice(dst, kSize, 4), std::vector<uint8_t>(expected, expected + kSize * kSize * 4));
    EXPECT_EQ(ReadDevice(dst, kSize, 0), std::vector<uint8_t>(size_t(kSize) * kSize * 4, 0));
}
