// Cube maps on the null device: creation limits, the cube upload with its
// clamped wraps, mip rebuilding, undecodable crunched faces and the stored
// form with its source references.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// Replaces only the set-up of the shared texture environment, so that the cube map class is
// registered before the object model starts. The rest is inherited.
class CubemapEnvironment : public TextureEnvironment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterCubemapClass();
        InitializeObjectModel();
    }
};
const testing::Environment* const s_CubemapEnvironment = testing::AddGlobalTestEnvironment(new CubemapEnvironment);

// The arguments of one cube upload, with a copy of the pixels, so that a test can inspect them
// after the call has returned.
struct RecordedCubeUpload
{
    uint32_t id;
    size_t dataSize;
    int faceSize, size, mipCount;
    uint32_t flags;
    std::vector<uint8_t> bytes;
};

// Stands in for the device and notes each cube upload. The call goes to the base recorder first,
// so that whatever the base keeps stays complete.
class CubeRecordingDevice : public RecordingTextureDevice
{
public:
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format, int mipCount,
                           uint32_t uploadFlags) override
    {
        RecordingTextureDevice::UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags);
        RecordedCubeUpload u{texture.m_ID, dataSize, faceDataSize, size, mipCount, uploadFlags, {}};
        // A null data pointer is recorded as an upload with an empty byte list.
        if (data != nullptr)
            u.bytes.assign(data, data + dataSize);
        cubes.push_back(u);
    }
    std::vector<RecordedCubeUpload> cubes;
};

class CubemapTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that the cube recorder installed next is the device in
        // force during the test.
        TextureTest::SetUp();
        SetRealGfxDevice(&m_Cube);
        SetGfxDevice(&m_Cube);
    }
    Cubemap* MakeCube(int size, bool mips)
    {
        // Creation returns null when the shape is refused. Only a real cube joins the object list,
        // and the null is passed on for the test to check.
        Cubemap* c = CreateCubemapForScripting(size, GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear), mips ? kTexInitMipChain : 0u,
                                               nullptr);
        if (c != nullptr)
            m_Objects.push_back(c);
        return c;
    }
    CubeRecordingDevice m_Cube;
};

TEST_F(CubemapTest, CreationChecksSupportAndShape)
{
    // 100 is not a power of two, so the same request can be repeated under each support level set
    // below.
    Cubemap* c = MakeCube(100, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDataWidth(), 100);
    EXPECT_EQ(c->GetDataHeight(), 100);
    EXPECT_EQ(c->GetTextureData()->GetImageCount(), 6);
    EXPECT_EQ(c->GetDimension(), kTexDimCUBE);

    GetGraphicsCaps().npotSupport = 0;
    LogCapture log;
    EXPECT_EQ(MakeCube(100, false), nullptr);
    EXPECT_EQ(LogLast(), "NPOT Cubemaps are not supported");
    // Restricted support allows a non-power-of-two face only without mips.
    GetGraphicsCaps().npotSupport = 1;
    EXPECT_NE(MakeCube(100, false), nullptr);
    EXPECT_EQ(MakeCube(100, true), nullptr);

    GetGraphicsCaps().npotSupport = 2;
    Cubemap* square = MakeCube(16, false);
    ASSERT_NE(square, nullptr);
    // A refused InitTexture must leave the cube as it was: the height checked below is still 16,
    // not 8.
    EXPECT_FALSE(square->InitTexture(16, 8, kTexFormatRGBA32, 0));
    EXPECT_EQ(LogLast(), "Cubemap faces must be square");
    EXPECT_EQ(square->GetDataHeight(), 16);
}

TEST_F(CubemapTest, UploadSendsSixFacesAndClampsTheWraps)
{
    Cubemap* c = MakeCube(4, false);
    ASSERT_NE(c, nullptr);
    uint8_t* p = c->GetTextureData()->GetData();
    // A 4 x 4 face at 4 bytes per texel takes 64 bytes. Faces are filled with 10 to 15, so their
    // order can be checked in the upload.
    for (int face = 0; face < 6; ++face)
        std::memset(p + face * 64, 10 + face, 64);
    // The wraps start at 0, so the value 1 found after the upload must have been set by it.
    c->GetSettings().m_WrapU = c->GetSettings().m_WrapV = c->GetSettings().m_WrapW = 0;
    // Drops the sampler records left by creation, so that the last one read below belongs to this
    // upload.
    m_Cube.samplers.clear();
    c->UploadTexture();
    ASSERT_EQ(m_Cube.cubes.size(), 1u);
    const RecordedCubeUpload& u = m_Cube.cubes[0];
    EXPECT_EQ(u.id, c->GetTextureIDValue().m_ID);
    EXPECT_EQ(u.dataSize, 384u);
    EXPECT_EQ(u.faceSize, 64);
    EXPECT_EQ(u.size, 4);
    EXPECT_EQ(u.flags, 1u);
    // Checks the last byte of each face: for face 5 that is byte 383, the end of the 384 uploaded,
    // and it holds 15.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(u.bytes[size_t(face) * 64 + 63], uint8_t(10 + face));
    EXPECT_TRUE(c->IsUploadedToDevice());
    EXPECT_EQ(c->GetSettings().m_WrapU, 1);
    EXPECT_EQ(c->GetSettings().m_WrapV, 1);
    EXPECT_EQ(c->GetSettings().m_WrapW, 1);
    ASSERT_FALSE(m_Cube.samplers.empty());
    EXPECT_EQ(m_Cube.samplers.back().params.wrapU, 1);
    EXPECT_EQ(m_Cube.samplers.back().params.wrapW, 1);
}

TEST_F(CubemapTest, RebuildMipMapFillsEachFaceOrLeavesItAlone)
{
    LogCapture log;
    Cubemap* flat = MakeCube(4, false);
    ASSERT_NE(flat, nullptr);
    // Without a mip chain there is nothing to rebuild, and the call must return without logging.
    flat->RebuildMipMap();
    EXPECT_EQ(LogCount(), 0u);

    Cubemap* c = MakeCube(4, true);
    ASSERT_NE(c, nullptr);
    SharedTextureData* d = c->GetTextureData();
    // Fills only the 64 bytes of level 0 of each face. The largest value, 40 * 5 = 200, still fits
    // a byte, and averaging equal values gives the same value at each level.
    for (int face = 0; face < 6; ++face)
        std::memset(d->GetData() + d->GetImageSize() * face, 40 * face, 64);
    c->RebuildMipMap();
    EXPECT_EQ(LogCount(), 0u);
    // The last level of each face is the face's own colour.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(d->GetData()[d->GetImageSize() * face + d->GetImageSize() - 1], uint8_t(40 * face));
}

TEST_F(CubemapTest, UndecodableCrunchedFacesStayOffTheDevice)
{
    Cubemap* c = MakeCube(4, false);
    ASSERT_NE(c, nullptr);
    // The cube's own pixels go first, so the junk data shared below is all it has to upload.
    c->ReleaseTextureData();
    SharedTextureData* junk = CreateSharedTextureData(kMemTexture, 4, 4, kTexFormatDXT1Crunched, 40, 6, 1, true, false);
    std::memset(junk->GetData(), 0x5A, 40 * 6);
    ASSERT_TRUE(c->ShareTextureData(junk));
    // Drops the creator's reference, leaving the cube as the one holder. The count of 1 checked at
    // the end shows that the failed upload neither kept nor released a reference.
    junk->Release();
    LogCapture log;
    c->UploadTexture();
    EXPECT_EQ(LogLast(), "Decrunching failed.");
    EXPECT_TRUE(m_Cube.cubes.empty());
    EXPECT_FALSE(c->IsUploadedToDevice());
    EXPECT_EQ(c->GetTextureData()->GetRefCount(), 1);
}

TEST_F(CubemapTest, StoredFormKeepsFacesAndSourceReferences)
{
    Cubemap* c = MakeCube(8, true);
    ASSERT_NE(c, nullptr);
    SharedTextureData* d = c->GetTextureData();
    // The multiplier 7 runs through all 256 byte values before repeating, so shifted or dropped
    // bytes show up in the comparison.
    for (int64_t i = 0; i < d->GetDataSize(); ++i)
        d->GetData()[i] = uint8_t(i * 7);
    Texture2D* face = MakePattern(8, 8, false);
    // Only entry 2 is set, so reading back both it and the empty entry 0 shows that references
    // keep their positions.
    c->GetSourceTextures()[2].m_InstanceID = face->GetInstanceID();
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*c, bytes);

    Cubemap* read = Cubemap::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(read);
    EXPECT_NE(read->GetInstanceID(), 0);
    ReadObjectFromVector(*read, bytes);
    ASSERT_EQ(read->GetSourceTextures().size(), 6u);
    EXPECT_EQ(read->GetSourceTextures()[2].m_InstanceID, face->GetInstanceID());
    EXPECT_EQ(read->GetSourceTextures()[0].m_InstanceID, 0);
    EXPECT_EQ(read->GetDataWidth(), 8);
    ASSERT_NE(read->GetTextureData(), nullptr);
    EXPECT_EQ(read->GetTextureData()->GetImageCount(), 6);
    // Writing the copy again and comparing the bytes covers the stored fields and pixels that have
    // no check of their own.
    std::vector<uint8_t> again;
    WriteObjectToVector(*read, again);
    EXPECT_EQ(again, bytes);
}
} // namespace
