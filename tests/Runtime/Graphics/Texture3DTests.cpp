// Volume and array textures on the null device: the creation limits and
// their messages, layouts and fill bytes, uploads, mip rebuilding, pixel
// reads, and stored forms including hostile sizes.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// Replaces the base SetUp without calling it, so whatever these tests need has to be registered
// here. The class registrations stand before InitializeObjectModel, as in the seed writer.
class LayeredTextureEnvironment : public TextureEnvironment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterTexture3DClass();
        RegisterTexture2DArrayClass();
        RegisterCubemapArrayClass();
        InitializeObjectModel();
    }
};
// The initializer of this constant runs before main, so the environment is known to googletest
// before RUN_ALL_TESTS starts. Googletest takes ownership of the object, which is why nothing here
// deletes it.
const testing::Environment* const s_LayeredEnvironment = testing::AddGlobalTestEnvironment(new LayeredTextureEnvironment);

// One recorded upload call. The meaning of size and depth depends on the kind: a volume records
// the bytes of the whole upload and its depth, a 2D array the bytes of one element and its slice
// count, and a cube array (kind 6) the bytes of one face and its number of cubes. The data pointer
// is only noted, not copied, so it may dangle once the texture drops its pixels.
struct RecordedLayeredUpload
{
    int kind;  // 3 volume, 5 array
    size_t size;
    int width, height, depth, mipCount;
    const uint8_t* data;
};

// Forwards an upload to the base recorder first and then appends to its own list, so the base
// bookkeeping, such as the deleted IDs, keeps working beside the layered records.
class LayeredRecordingDevice : public RecordingTextureDevice
{
public:
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        RecordingTextureDevice::UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        layered.push_back({3, dataSize, width, height, depth, mipCount, data});
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format,
                              int mipCount, uint32_t uploadFlags) override
    {
        RecordingTextureDevice::UploadTexture2DArray(texture, data, elementSize, width, height, depth, format, mipCount, uploadFlags);
        layered.push_back({5, elementSize, width, height, depth, mipCount, data});
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int size, int count, int format, int mipCount,
                                uint32_t uploadFlags) override
    {
        RecordingTextureDevice::UploadTextureCubeArray(texture, data, elementSize, size, count, format, mipCount, uploadFlags);
        // The single edge length fills both width and height, and the cube count goes into depth
        // without being multiplied by six.
        layered.push_back({6, elementSize, size, size, count, mipCount, data});
    }
    std::vector<RecordedLayeredUpload> layered;
};

// Runs the tests against the recording device with volume, array and cube array support switched
// on. Tests may change the capabilities, because SetUp assigns these values again before the next
// one.
class LayeredTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The device is installed after the base SetUp, as both the real and the current device,
        // so uploads through either accessor reach m_Layered.
        SetRealGfxDevice(&m_Layered);
        SetGfxDevice(&m_Layered);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = caps.has3DAndArrayTextures = caps.hasCubeArrayTextures = true;
        // This limit also bounds cube arrays: 2048 / 6 leaves room for 341 whole cubes, the number
        // the cube array test expects.
        caps.maxTextureArraySlices = 2048;
    }
    template<class T>
    T* MakeLayered()
    {
        T* t = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(t);
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    LayeredRecordingDevice m_Layered;
};

// A small valid volume is made first, and then a series of bad requests is tried on the same
// object. A refusal has to log its exact message and leave the earlier layout in place, which
// means InitTexture must check before it changes anything.
TEST_F(LayeredTextureTest, VolumeCreationChecksInOrderAndKeepsThePreviousLayout)
{
    struct Case
    {
        const char* what;
        int npot, width, height, depth, format;
        bool mips;
        const char* message;
    };
    // The first row keeps its sides within 2048, so only the size can refuse it: 1024 x 1024 x 512
    // x 4 bytes is exactly 2^31. The fourth is refused for its side of 3 under restricted support,
    // and the last two have valid sizes but unusable formats.
    const Case cases[] = {
        {"2 GB is too large", 2, 1024, 1024, 512, 4, false, "Texture3D (1024x1024x512) is too large, currently up to 2GB is allowed"},
        {"too wide", 2, 2049, 1, 1, 4, false, "Texture3D has out of range width / height / depth (2049x1x1, max allowed 2048)"},
        {"negative", 2, -1, 4, 4, 4, false, "Texture3D has out of range width / height / depth (-1x4x4, max allowed 2048)"},
        {"restricted support with mips", 1, 3, 4, 4, 4, true, "NPOT Texture3D is not supported (3x4x4)"},
        {"compressed", 2, 4, 4, 4, 10, false, "Texture3D does not support compressed formats (format 10)"},
        {"invalid format", 2, 4, 4, 4, 9999, false, "Invalid texture format (9999) for Texture3D"},
    };
    Texture3D* t = MakeLayered<Texture3D>();
    ASSERT_TRUE(t->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().npotSupport = c.npot;
        EXPECT_FALSE(t->InitTexture(c.width, c.height, c.depth, TextureFormat(c.format), c.mips));
        EXPECT_EQ(LogLast(), c.message);
        EXPECT_EQ(t->GetDataWidth(), 2);
        // 2 x 2 x 2 pixels of 4 bytes, the layout from before the loop.
        EXPECT_EQ(t->GetDataSize(), 32u);
    }
    GetGraphicsCaps().npotSupport = 1;
    // The same 3 x 4 x 4 size that was refused with a mip chain passes without one, so level 1 of
    // npotSupport restricts only mipmapped volumes of such sizes.
    EXPECT_TRUE(t->InitTexture(3, 4, 4, kTexFormatRGBA32, false));
    // A fresh volume is filled with 0xCD.
    EXPECT_EQ(t->GetPixelData()[t->GetDataSize() - 1], 0xCD);
}

TEST_F(LayeredTextureTest, VolumeJustBelowTwoGigabytesIsAccepted)
{
    Texture3D* t = MakeLayered<Texture3D>();
    // One slice fewer than the refused case: 1024 x 1024 x 511 x 4 = 2143289344 bytes, 4 MiB below
    // 2^31. The value exceeds the positive range of no 32-bit int, but is close enough to it to
    // expose a limit that is set too low.
    ASSERT_TRUE(t->InitTexture(1024, 1024, 511, kTexFormatRGBA32, false));
    EXPECT_EQ(t->GetDataSize(), 2143289344u);
}

TEST_F(LayeredTextureTest, ArrayLimitsLayoutAndFill)
{
    Texture2DArray* a = MakeLayered<Texture2DArray>();
    ASSERT_TRUE(a->InitTexture(256, 256, 4, kTexFormatRGBA32, true));
    // 256 halves down to 1 in nine levels. They hold 87381 pixels, or 349524 bytes a slice, and
    // four slices make 1398096 bytes.
    EXPECT_EQ(a->GetMipmapCount(), 9);
    EXPECT_EQ(a->GetSliceSize(), 349524u);
    EXPECT_EQ(a->GetDataSize(), 1398096u);
    for (uint64_t i = 0; i < a->GetDataSize(); ++i)
        if (a->GetPixelData()[i] != 0xFF)
            FAIL() << "byte " << i;
    // Arrays accept format 10, which a volume refuses as compressed. This 8 x 8 layout is also
    // what the refused requests below must leave standing.
    EXPECT_TRUE(a->InitTexture(8, 8, 2, TextureFormat(10), false));

    LogCapture log;
    struct Case
    {
        int width, height, depth;
        const char* message;
    };
    // The last row stays at the limit in width and height: one slice takes 16384 x 16384 x 4 =
    // 2^30 bytes, so two slices reach 2^31 and are refused by size alone.
    const Case cases[] = {
        {0, 4, 1, "Texture2DArray has out of range width (got 0 max supported 16384)"},
        {4, 16385, 1, "Texture2DArray has out of range height (got 16385 max supported 16384)"},
        {4, 4, 2049, "Texture2DArray has out of range depth (got 2049 max supported 2048)"},
        {16384, 16384, 2, "Texture2DArray is too large; only support up to 2GB sizes"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(a->InitTexture(c.width, c.height, c.depth, kTexFormatRGBA32, false));
        EXPECT_EQ(LogLast(), c.message);
    }
    EXPECT_EQ(a->GetDataWidth(), 8);
    // Switched off only after the range cases, since without support a valid 4 x 4 request is
    // refused as well.
    GetGraphicsCaps().has3DAndArrayTextures = false;
    EXPECT_FALSE(a->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(LogLast(), "Texture2DArray is not supported on this platform/GPU");
}

// Compares what the two upload calls pass to the device, then follows a non-readable array through
// losing its pixels and being unloaded.
TEST_F(LayeredTextureTest, UploadsReachTheDeviceAndNonReadableTexturesDropTheirPixels)
{
    Texture3D* v = MakeLayered<Texture3D>();
    ASSERT_TRUE(v->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    v->UploadTexture();
    ASSERT_EQ(m_Layered.layered.size(), 1u);
    EXPECT_EQ(m_Layered.layered[0].kind, 3);
    // A volume passes the size of its complete mip chain in one call. The largest side is 4, so
    // the levels have sides 4, 2 and 1, three in all.
    EXPECT_EQ(m_Layered.layered[0].size, size_t(CalculateVolumeMipsSize(4, 4, 2, kTexFormatRGBA32, 3)));
    EXPECT_EQ(m_Layered.layered[0].mipCount, 3);
    EXPECT_TRUE(v->IsUploadedToDevice());

    Texture2DArray* a = MakeLayered<Texture2DArray>();
    ASSERT_TRUE(a->InitTexture(4, 4, 3, kTexFormatRGBA32, false));
    // Must be set before the upload, because the upload is the point at which a non-readable
    // texture gives up its pixel buffer.
    a->SetIsReadable(false);
    a->UploadTexture();
    ASSERT_EQ(m_Layered.layered.size(), 2u);
    EXPECT_EQ(m_Layered.layered[1].kind, 5);
    // An array passes the size of one slice, 4 x 4 x 4 = 64 bytes, rather than the 192 bytes of
    // the store; the three slices are told through depth.
    EXPECT_EQ(m_Layered.layered[1].size, 64u);
    EXPECT_EQ(m_Layered.layered[1].depth, 3);
    EXPECT_EQ(a->GetPixelData(), nullptr);
    EXPECT_EQ(a->GetRuntimeMemorySize(), 0);
    // The destination has a row pitch of 16 bytes but no memory behind it. ExtractImage has to
    // refuse because the pixels are gone, before it writes anything.
    ImageReference destination(4, 4, 16, kTexFormatRGBA32, nullptr);
    EXPECT_FALSE(a->ExtractImage(destination, 0, false, 0));
    // Unloading deletes the device texture.
    a->UnloadFromGfxDevice(true);
    EXPECT_FALSE(a->IsUploadedToDevice());
    ASSERT_FALSE(m_Layered.deleted.empty());
    // The texture still reports its ID after the unload, so it can be compared with the last ID
    // the device was asked to delete.
    EXPECT_EQ(m_Layered.deleted.back(), a->GetTextureIDValue().m_ID);
}

TEST_F(LayeredTextureTest, VolumePixelsOfALevelAndMipRebuilding)
{
    Texture3D* v = MakeLayered<Texture3D>();
    ASSERT_TRUE(v->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    // This pointer is used again after RebuildMipMap, so the test relies on the rebuild working in
    // the existing buffer.
    uint8_t* p = v->GetPixelData();
    // Level 1 (2 x 2 x 2) starts 64 pixels in.
    for (int i = 0; i < 8; ++i)
    {
        // Level 0 has 4 x 4 x 4 = 64 pixels, so the first texel written is at byte 256. Red runs
        // from 0 to 210 in steps of 30, which gives the eight texels different values and shows
        // their order.
        uint8_t* texel = p + (64 + i) * 4;
        texel[0] = uint8_t(i * 30);
        texel[1] = texel[2] = 0;
        texel[3] = 255;
    }
    ColorRGBAf colors[8];
    // The caller provides room for the level, here 2 x 2 x 2 = 8 colours. GetPixels writes floats,
    // so a red byte of 30 comes back as 30 / 255.
    ASSERT_TRUE(v->GetPixels(colors, 1));
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(colors[i].r, float(i * 30) / 255.0f, 1e-6f);
    LogCapture log;
    // A side of 4 gives levels 0 to 2, so 3 is the first invalid one.
    EXPECT_FALSE(v->GetPixels(colors, 3));
    EXPECT_EQ(LogLast(), "Invalid mip level");

    // A rebuilt chain of a uniform volume is uniform.
    std::memset(p, 90, 256);
    // Only the 256 bytes of level 0 were set to 90. The chain has 64 + 8 + 1 = 73 pixels, so the
    // byte checked next, index 291, lies in the 1 x 1 x 1 level and can be 90 only if the rebuild
    // went down to the end.
    v->RebuildMipMap();
    EXPECT_EQ(p[v->GetDataSize() - 1], 90);

    Texture2DArray* compressed = MakeLayered<Texture2DArray>();
    ASSERT_TRUE(compressed->InitTexture(8, 8, 2, TextureFormat(10), false));
    // With a single level there is nothing to rebuild, so a compressed array is left alone
    // silently. The count is taken first because the capture already holds the earlier mip
    // message; the error is expected only once a chain exists.
    const size_t before = LogCount();
    compressed->RebuildMipMap();
    EXPECT_EQ(LogCount(), before);
    ASSERT_TRUE(compressed->InitTexture(8, 8, 2, TextureFormat(10), true));
    compressed->RebuildMipMap();
    EXPECT_EQ(LogLast(), "Rebuilding mipmaps of compressed 2DArray textures is not supported");
}

// Writes textures and reads them into fresh objects, then patches single fields of the stored
// array to see that sizes which contradict each other are refused.
TEST_F(LayeredTextureTest, StoredFormsRoundTripAndRefuseHostileSizes)
{
    Texture2DArray* a = MakeLayered<Texture2DArray>();
    ASSERT_TRUE(a->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    // A slice has 16 + 4 + 1 = 21 pixels, or 84 bytes, and three slices have 252. The index
    // therefore never wraps and no two bytes are equal, so the comparison below notices any
    // misplaced byte.
    for (uint64_t i = 0; i < a->GetDataSize(); ++i)
        a->GetPixelData()[i] = uint8_t(i);
    // The value 7 does not survive as such: the object read back reports 1.
    a->SetStoredColorSpace(7);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*a, bytes);
    Texture2DArray* read = MakeLayered<Texture2DArray>();
    ReadObjectFromVector(*read, bytes);
    EXPECT_EQ(read->GetColorSpace(), 1);
    EXPECT_EQ(read->GetSliceSize(), a->GetSliceSize());
    ASSERT_EQ(read->GetDataSize(), a->GetDataSize());
    EXPECT_EQ(std::memcmp(read->GetPixelData(), a->GetPixelData(), size_t(a->GetDataSize())), 0);

    Texture3D* v = MakeLayered<Texture3D>();
    ASSERT_TRUE(v->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    std::vector<uint8_t> volume;
    WriteObjectToVector(*v, volume);
    Texture3D* readVolume = MakeLayered<Texture3D>();
    ReadObjectFromVector(*readVolume, volume);
    EXPECT_EQ(readVolume->GetDataDepth(), 2);
    EXPECT_EQ(readVolume->GetDataSize(), 32u);

    // The stored depth raised so the layout needs more bytes than stored, and
    // the data size raised past the bytes present.
    const std::string name = a->GetName();
    // Looks at unaligned offsets too, as fields need not start on a multiple of four in the scan.
    // A value that is not found gives b.size(), which the ASSERT_LT checks after the calls catch.
    auto findInt = [](const std::vector<uint8_t>& b, int32_t value, size_t from) {
        for (size_t i = from; i + 4 <= b.size(); ++i)
        {
            int32_t v32;
            std::memcpy(&v32, b.data() + i, 4);
            if (v32 == value)
                return i;
        }
        return b.size();
    };
    // The first 4 found is taken as the width; adding 8 steps over width and height, and the next
    // 3 is the depth. If the width were missing, the start would lie past the end and the search
    // would again return the size.
    const size_t depthAt = findInt(bytes, 3, findInt(bytes, 4, 0) + 8);
    ASSERT_LT(depthAt, bytes.size());
    const uint32_t dataSize = uint32_t(a->GetDataSize());
    // The search starts at the depth so that an equal number earlier in the bytes cannot be taken
    // for the data size of 252.
    const size_t sizeAt = findInt(bytes, int32_t(dataSize), depthAt);
    ASSERT_LT(sizeAt, bytes.size());
    struct Change
    {
        const char* what;
        size_t at;
        int32_t value;
    };
    // Against 252 stored bytes, a depth of 30 needs 30 x 84 = 2520. The raised data size claims
    // 1008 bytes, and the lowered one, 248, is 4 bytes less than the unchanged layout requires.
    const Change changes[] = {
        {"depth beyond the bytes", depthAt, 30},
        {"negative depth", depthAt, -3},
        {"data size beyond the bytes", sizeAt, int32_t(dataSize * 4)},
        {"data size short of the layout", sizeAt, int32_t(dataSize - 4)},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.what);
        // Starts from the unmodified bytes again, so a case has one wrong field and the refusal
        // can be traced to it.
        std::vector<uint8_t> hostile = bytes;
        std::memcpy(hostile.data() + c.at, &c.value, 4);
        Texture2DArray* h = MakeLayered<Texture2DArray>();
        LogCapture log;
        ReadObjectFromVector(*h, hostile);
        // A refused read leaves an empty texture, with no pixels and a width of 0, rather than the
        // stored dimensions without data to match them.
        EXPECT_EQ(h->GetPixelData(), nullptr);
        EXPECT_EQ(h->GetDataWidth(), 0);
        ASSERT_GT(LogCount(), 0u);
        EXPECT_NE(LogLast().find("has invalid stored pixel data"), std::string::npos) << LogLast();
    }
}
} // namespace

namespace
{
// Takes one cube array through its count limit, the square face rule, storing, uploading and a
// device without support. The steps share the object, so their order matters.
TEST_F(LayeredTextureTest, CubeArrayCountLimitSquareFacesUploadAndStoredForm)
{
    // CreateFromCode already assigns an instance ID but allocates no pixels. The object does not
    // come from MakeLayered, so it is added to m_Objects by hand.
    CubemapArray* c = CubemapArray::CreateFromCode(4, kMemBaseObject);
    m_Objects.push_back(c);
    EXPECT_NE(c->GetInstanceID(), 0);
    EXPECT_EQ(c->GetPixelData(), nullptr);
    LogCapture log;
    // 342 cubes would need 342 x 6 = 2052 slices, more than the 2048 allowed. The 341 cubes
    // accepted next take 2046, and GetDataDepth() reports that number of faces, not of cubes.
    EXPECT_FALSE(c->InitTexture(4, 4, 342, kTexFormatRGBA32, false));
    EXPECT_EQ(LogLast(), "TextureCubeArray has out of range cubemap count (got 342 max supported 341)");
    ASSERT_TRUE(c->InitTexture(4, 4, 341, kTexFormatRGBA32, false));
    EXPECT_EQ(c->GetDataDepth(), 2046);
    // The requested height of 32 is replaced by the width, so the faces are 64 x 64 with seven
    // levels, and the store holds six such faces.
    ASSERT_TRUE(c->InitTexture(64, 32, 1, kTexFormatRGBA32, true));
    EXPECT_EQ(c->GetDataHeight(), 64);
    EXPECT_EQ(c->GetFaceSize(), uint32_t(CalculateImageMipMapsSize(64, 64, kTexFormatRGBA32, 7)));
    EXPECT_EQ(c->GetDataSize(), uint64_t(c->GetFaceSize()) * 6);
    EXPECT_EQ(c->GetPixelData()[c->GetDataSize() - 1], 0xFF);
    // Differs from the 0xFF fill, so finding 7 after the round trip shows that the stored pixels
    // were read and not a fresh fill.
    c->GetPixelData()[0] = 7;

    std::vector<uint8_t> bytes;
    WriteObjectToVector(*c, bytes);
    CubemapArray* read = MakeLayered<CubemapArray>();
    ReadObjectFromVector(*read, bytes);
    EXPECT_EQ(read->GetCubemapCount(), 1);
    EXPECT_EQ(read->GetFaceSize(), c->GetFaceSize());
    ASSERT_NE(read->GetPixelData(), nullptr);
    EXPECT_EQ(read->GetPixelData()[0], 7);

    c->UploadTexture();
    ASSERT_EQ(m_Layered.layered.size(), 1u);
    EXPECT_EQ(m_Layered.layered[0].kind, 6);
    // The upload passes the size of one face with its mip chain, and depth counts cubes: 1 here,
    // although the store has six faces.
    EXPECT_EQ(m_Layered.layered[0].size, size_t(c->GetFaceSize()));
    EXPECT_EQ(m_Layered.layered[0].depth, 1);
    EXPECT_EQ(m_Layered.layered[0].mipCount, 7);

    // Only this flag is cleared; has3DAndArrayTextures stays true, so the refusal comes from the
    // cube array capability itself.
    GetGraphicsCaps().hasCubeArrayTextures = false;
    EXPECT_FALSE(c->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(LogLast(), "TextureCubeArray is not supported on this platform/GPU");
}
} // namespace
