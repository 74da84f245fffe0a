// Texture copies on the GLES device over Mesa's software rasteriser and on
// the Metal device over its stand-in: the device copies are read back (a
// framebuffer read on GLES, the texture's own bytes on Metal) and compared
// with the expected texels and with the readable CPU copies made alongside.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/metal/MetalStandInGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace
{
// Writes known texels into readable textures, uploads them, calls CopyTexture and checks that the
// device and the CPU copy both hold the expected result. The fixture creates the device named by
// the test parameter and destroys the textures before it. ReadDevice hides how each device is
// read, while Readable returns the CPU bytes, so the test bodies are the same for both. Uploads
// made through the upload service need its Update call before the device is read.
class CopyGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterTexture2DArrayClass();
        RegisterCubemapClass();
        RegisterTexture3DClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_CopyGlesEnvironment = testing::AddGlobalTestEnvironment(new CopyGlesEnvironment);

enum class CopyDevice
{
    kGles,
    kMetal,
};

// Every case runs on both devices.
class CopyTextureOnDevice : public testing::TestWithParam<CopyDevice>
{
protected:
    void SetUp() override
    {
        // A fatal failure inside Create only leaves Create itself; the wrapper makes SetUp stop as
        // well, so the test body does not run without a device.
        if (GetParam() == CopyDevice::kGles)
            ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        else
            ASSERT_NO_FATAL_FAILURE(m_Metal.Create());
        ASSERT_NE(GetGraphicsCaps().copyTextureSupport, 0);
    }
    void TearDown() override
    {
        // Pending uploads are dealt with while their textures and the device still exist. Textures
        // are then destroyed before the devices.
        GetTextureUploadService().Update();
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        // Only one of the two was created, so Destroy has to accept a device that never was.
        m_Gles.Destroy();
        m_Metal.Destroy();
    }
    // A readable RGBA32 texture whose texel i is (i, 2i + seed, seed, 255).
    Texture2D* Make2D(int size, uint8_t seed)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        // Recorded before InitTexture, so TearDown destroys the texture even if initialising it
        // fails.
        m_Objects.push_back(t);
        EXPECT_TRUE(t->InitTexture(size, size, kTexFormatRGBA32, 0));
        t->SetStoredColorSpace(0);
        uint8_t* p = t->GetTextureData()->GetData();
        for (int i = 0; i < size * size; ++i)
        {
            // With seed 10, texel 5 is (5, 20, 10, 255). The largest texture used is 8 x 8, so red
            // runs from 0 to 63 without wrapping and identifies the texel.
            p[i * 4 + 0] = uint8_t(i), p[i * 4 + 1] = uint8_t(2 * i + seed), p[i * 4 + 2] = seed, p[i * 4 + 3] = 255;
        }
        t->UpdateImageDataDontTouchMipmap();
        // Processes the queued upload, so the device holds the texels before a test copies or
        // reads them.
        GetTextureUploadService().Update();
        return t;
    }
    // The texels of one layer (or the 2D texture) at level 0 as the device holds them.
    std::vector<uint8_t> ReadDevice(const Texture* t, int size, int layer = -1, bool cubeFace = false)
    {
        if (GetParam() == CopyDevice::kGles)
        {
            // The conditional picks which field receives the index: the cube face or the array
            // layer. The default of -1 stands for a plain 2D texture.
            MesaGfxDevice::TextureImage image;
            (cubeFace ? image.cubeFace : image.layer) = layer;
            return m_Gles.ReadTexture(t->GetTextureIDValue(), size, size, image);
        }
        // Metal keeps rows in upload order as the GLES read gives them; a
        // volume's layer is a depth slice of its one level.
        m_Metal.Finish();
        MTLTexture* texture = GetTextureMetal(t->GetTextureIDValue());
        if (texture == nullptr)
            return {};
        const bool volume = texture->textureType() == MTLTextureType3D;
        // A volume is read as one whole level from slice 0 and cut below; for an array or cube the
        // layer goes straight to the read.
        std::vector<uint8_t> level = texture->standInReadLevel(0, volume || layer < 0 ? 0 : NSUInteger(layer));
        if (!volume)
            return level;
        // For size 4 a slice is 64 bytes, so layer 1 starts at byte 64. If the slice would run
        // past the level, the result is empty instead of an out of range read.
        const size_t slice = size_t(size) * size * 4, at = slice * size_t(layer < 0 ? 0 : layer);
        return at + slice <= level.size() ? std::vector<uint8_t>(level.begin() + at, level.begin() + at + slice) : std::vector<uint8_t>();
    }
    static std::vector<uint8_t> Readable(Texture* t, int element, int size)
    {
        int format = 0;
        const uint8_t* p = GetReadableTextureData(t, element, format);
        // The length assumes four bytes per texel, so this fits RGBA32 only; the returned format
        // is not checked. A null pointer gives an empty vector.
        return p != nullptr ? std::vector<uint8_t>(p, p + size_t(size) * size * 4) : std::vector<uint8_t>();
    }
    template<class T>
    T* MakeLayered()
    {
        // Builds an object of a layered class with an instance ID and default state. The caller
        // still has to call InitTexture on it.
        T* t = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(t);
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    MesaGfxDevice m_Gles;
    MetalStandInGfxDevice m_Metal;
    std::vector<Object*> m_Objects;
};
} // namespace

// The lambda supplies the suffix of the test names, so a failure shows which device it came from.
INSTANTIATE_TEST_SUITE_P(Devices, CopyTextureOnDevice, testing::Values(CopyDevice::kGles, CopyDevice::kMetal),
                         [](const testing::TestParamInfo<CopyDevice>& info) { return info.param == CopyDevice::kGles ? "Gles" : "Metal"; });

TEST_P(CopyTextureOnDevice, RegionCopyLandsOnTheDeviceAsOnTheCpu)
{
    Texture2D* src = Make2D(8, 10);
    Texture2D* dst = Make2D(8, 99);
    // These are copies, taken now because CopyTexture also changes the readable data of the
    // destination.
    const std::vector<uint8_t> before = Readable(dst, 0, 8);
    const std::vector<uint8_t> srcTexels = Readable(src, 0, 8);
    // Checks the starting point: the upload has arrived and both reads use the same row order.
    // Otherwise a later mismatch could not be blamed on the copy.
    ASSERT_EQ(ReadDevice(dst, 8), before);

    // Takes 3 x 4 texels at (1, 2) of the source to (5, 3) of the destination, so the region ends
    // exactly at the right edge.
    ASSERT_TRUE(CopyTexture(src, 0, 0, 1, 2, 3, 4, dst, 0, 0, 5, 3));
    const std::vector<uint8_t> device = ReadDevice(dst, 8);
    const std::vector<uint8_t> cpu = Readable(dst, 0, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 5 && x < 8 && y >= 3 && y < 7;
            const size_t at = size_t(y * 8 + x) * 4;
            // Destination (5, 3) maps back to source (1, 2), which is texel 17 at byte 68. Outside
            // the region the sum can be negative and wrap, but the value is used only when inside
            // is true.
            const size_t from = size_t((y - 3 + 2) * 8 + (x - 5 + 1)) * 4;
            const uint8_t* want = inside ? &srcTexels[from] : &before[at];
            ASSERT_EQ(std::memcmp(&device[at], want, 4), 0) << "device " << x << "," << y;
        }
    EXPECT_EQ(cpu, device);
}

TEST_P(CopyTextureOnDevice, ElementOfAnArrayCopiesIntoA2DTexture)
{
    ASSERT_TRUE(GetGraphicsCaps().has3DAndArrayTextures);
    Texture2DArray* array = MakeLayered<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 3, kTexFormatRGBA32, false));
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < 16; ++i)
        {
            // Layers lie GetSliceSize bytes apart. Red is 0, 40 or 80 and so tells which layer a
            // texel came from.
            uint8_t* t = array->GetPixelData() + array->GetSliceSize() * uint64_t(layer) + i * 4;
            t[0] = uint8_t(40 * layer), t[1] = uint8_t(i * 9), t[2] = uint8_t(200 - layer), t[3] = 255;
        }
    array->UploadTexture();
    Texture2D* dst = Make2D(4, 1);

    ASSERT_TRUE(CopyTexture(array, 2, 0, dst, 0, 0));
    const std::vector<uint8_t> layer2 = ReadDevice(array, 4, 2);
    // 80 is 40 * 2, which shows that the reference read really is layer 2 before the copies are
    // compared with it.
    EXPECT_EQ(layer2[0], 80);
    EXPECT_EQ(ReadDevice(dst, 4), layer2);
    EXPECT_EQ(Readable(dst, 0, 4), layer2);

    // And a whole-texture copy between two 2D textures.
    Texture2D* other = Make2D(4, 77);
    // Seed 77 differs from what dst holds by now, so a copy that did nothing would be noticed.
    ASSERT_TRUE(CopyTexture(other, dst));
    EXPECT_EQ(ReadDevice(dst, 4), Readable(other, 0, 4));
    EXPECT_EQ(Readable(dst, 0, 4), Readable(other, 0, 4));
}

TEST_P(CopyTextureOnDevice, CubeFaceCopiesIntoA2DTextureAndARegionIntoAnotherFace)
{
    Cubemap* cube = Cubemap::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(cube);
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0));
    cube->SetStoredColorSpace(0);
    for (int face = 0; face < 6; ++face)
    {
        int format = 0;
        // The pointer leads into the cube's own readable memory, so the loop below fills the face
        // in place. UpdateImageData then sends all six faces.
        uint8_t* p = GetReadableTextureData(cube, face, format);
        for (int i = 0; i < 16; ++i)
            p[i * 4 + 0] = uint8_t(30 * face), p[i * 4 + 1] = uint8_t(i), p[i * 4 + 2] = 5, p[i * 4 + 3] = 255;
    }
    cube->UpdateImageData();
    GetTextureUploadService().Update();
    Texture2D* dst = Make2D(4, 3);

    ASSERT_TRUE(CopyTexture(cube, 4, 0, dst, 0, 0));
    const std::vector<uint8_t> device = ReadDevice(dst, 4);
    // Red is 30 * face, so 120 means face 4.
    EXPECT_EQ(device[0], 120);
    EXPECT_EQ(device, Readable(cube, 4, 4));
    EXPECT_EQ(Readable(dst, 0, 4), device);

    // A 2 x 2 region of the 2D texture into face 1 at (1, 1).
    ASSERT_TRUE(CopyTexture(dst, 0, 0, 0, 0, 2, 2, cube, 1, 0, 1, 1));
    const std::vector<uint8_t> face1 = ReadDevice(cube, 4, 1, true);
    EXPECT_EQ(face1, Readable(cube, 1, 4));
    // Texel (1, 1) is index 5, byte 20, the first one inside the region; texel 0 lies outside and
    // must keep 30.
    EXPECT_EQ(face1[(1 * 4 + 1) * 4], 120);
    EXPECT_EQ(face1[0], 30);
}

TEST_P(CopyTextureOnDevice, VolumeRegionCopiesBetweenSlices)
{
    ASSERT_TRUE(GetGraphicsCaps().has3DTextures);
    Texture3D* src = MakeLayered<Texture3D>();
    Texture3D* dst = MakeLayered<Texture3D>();
    ASSERT_TRUE(src->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(dst->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    const size_t slice = 4 * 4 * 4;
    for (size_t i = 0; i < slice * 4; ++i)
    {
        // Every fourth byte is alpha. The others start at 60 times the slice number, so slice 3
        // holds 180 to 194, well apart from the 1 that fills the destination.
        src->GetPixelData()[i] = uint8_t(i % 4 == 3 ? 255 : (i / slice) * 60 + i % 16);
        dst->GetPixelData()[i] = uint8_t(i % 4 == 3 ? 255 : 1);
    }
    src->UploadTexture();
    dst->UploadTexture();

    // For a volume the element is the depth slice: rows 0 and 1 of slice 3 go to rows 1 and 2 of
    // slice 1.
    ASSERT_TRUE(CopyTexture(src, 3, 0, 0, 0, 4, 2, dst, 1, 0, 0, 1));
    const std::vector<uint8_t> device = ReadDevice(dst, 4, 1);
    const std::vector<uint8_t> cpu(dst->GetPixelData() + slice, dst->GetPixelData() + 2 * slice);
    EXPECT_EQ(device, cpu);
    // Texel 4, at byte 16, begins row 1; the source byte at 192 is 3 * 60 + 0 = 180.
    EXPECT_EQ(device[(1 * 4) * 4], src->GetPixelData()[slice * 3]) << "row 0 of slice 3 lands on row 1 of slice 1";
    EXPECT_EQ(ReadDevice(dst, 4, 0)[0], 1) << "slice 0 untouched";
}
