// Textures whose pixels lie in a resource file beside the serialized file:
// the read, the upload through the upload service, the failures of missing
// and short files, and destruction with the upload still pending.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace
{
using namespace texturetest;

class StreamedTexture : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/zeruz-streamed-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // Pending requests may still need the resource file, so they are finished before it is
        // removed. The file in turn goes before the folder, since rmdir takes only an empty one.
        GetTextureUploadService().Update();
        std::remove((m_Folder + "/texture.resS").c_str());
        rmdir(m_Folder.c_str());
        TextureTest::TearDown();
    }
    // Writes the pattern's pixels at offset 16 of the resource file (cut to
    // `keepBytes` when not negative) and answers the serialized texture.
    std::vector<uint8_t> WriteStreamed(int width, int height, const char* path, long keepBytes, std::vector<uint8_t>* pixels, bool mips = false)
    {
        Texture2D* source = MakePattern(width, height, mips);
        source->SetIsReadable(false);
        const SharedTextureData* data = source->GetTextureData();
        pixels->assign(data->GetData(), data->GetData() + data->GetDataSize());
        // Sixteen filler bytes make the offset matter: a read that started at 0 would bring 0xAB
        // values into the uploaded pixels and fail the comparison.
        std::vector<uint8_t> file(16, 0xAB);
        file.insert(file.end(), pixels->begin(), pixels->end());
        // The cut counts the filler too, so keeping 40 bytes leaves 24 bytes of pixels, while
        // info.size below still states the full amount.
        if (keepBytes >= 0)
            file.resize(size_t(keepBytes));
        FILE* f = std::fopen((m_Folder + "/texture.resS").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        StreamingInfo info;
        info.offset = 16;
        info.size = uint32_t(pixels->size());
        // The path goes into the serialized texture only. The file is always written as
        // texture.resS, so a different path here gives a texture whose file is absent.
        info.path = path;
        source->SetStreamedData(info);
        std::vector<uint8_t> bytes;
        WriteObjectToVector(*source, bytes);
        return bytes;
    }
    Texture2D* Load(const std::vector<uint8_t>& bytes)
    {
        Texture2D* t = Make();
        ReadObjectFromVector(*t, bytes);
        // Starts the asynchronous read and upload. Tests complete it with AwakeFromLoad, or with
        // an Update of the upload service.
        t->AwakeFromLoadThreaded();
        return t;
    }
    std::string ResourcePath() const { return m_Folder + "/texture.resS"; }
    std::string m_Folder;
};

TEST_F(StreamedTexture, LoadsThroughTheUploadServiceAndDropsTheCPUData)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> bytes = WriteStreamed(8, 4, ResourcePath().c_str(), -1, &pixels);
    Texture2D* t = Load(bytes);
    EXPECT_TRUE(t->HasPendingAsyncUpload());
    EXPECT_TRUE(m_Device.uploads.empty()) << "nothing reaches the device before the awake";
    t->AwakeFromLoad(0);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].id, t->GetTextureIDValue().m_ID);
    EXPECT_EQ(m_Device.uploads[0].width, 8);
    EXPECT_EQ(m_Device.uploads[0].bytes, pixels);
    EXPECT_EQ(t->GetTextureData(), nullptr);
    EXPECT_TRUE(t->IsUploadedToDevice());
    EXPECT_EQ(Texture::FindTextureByID(t->GetTextureIDValue()), t);
    EXPECT_FALSE(t->HasPendingAsyncUpload());
}

TEST_F(StreamedTexture, NonPowerOfTwoStreamedDataGetsItsScaledAndUnscaledImages)
{
    // With no support for odd sizes the 100 wide image is scaled to 128, and a second, unscaled
    // image is uploaded under its own ID.
    GetGraphicsCaps().npotSupport = 0;
    std::vector<uint8_t> pixels;
    Texture2D* t = Load(WriteStreamed(100, 60, ResourcePath().c_str(), -1, &pixels));
    t->AwakeFromLoad(0);
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[0].width, 128);
    EXPECT_EQ(m_Device.uploads[1].id, t->GetUnscaledTextureIDValue().m_ID);
    const uint8_t* u = m_Device.uploads[1].bytes.data();
    // Rows of the unscaled image are 128 texels long, so texel (30, 20) starts at byte (20 * 128 +
    // 30) * 4 = 10360. Column 110 lies past the 100 real columns and repeats the last one, hence
    // 99.
    EXPECT_EQ(u[(20 * 128 + 30) * 4 + 0], 30);
    EXPECT_EQ(u[(20 * 128 + 110) * 4 + 0], 99);
    // The texel size follows the original width of 100, not the 128 of the device image.
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 100);
    EXPECT_EQ(t->GetUnscaledTextureID(), t->GetUnscaledTextureIDValue());
}

TEST_F(StreamedTexture, DroppedTopLevelsAreNotReadOrUploaded)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> bytes = WriteStreamed(64, 64, ResourcePath().c_str(), -1, &pixels, true);
    // Bytes of levels 0 and 1: 64 * 64 * 4 + 32 * 32 * 4 = 16384 + 4096 = 20480. The upload must
    // equal the file's pixels from there on.
    const size_t skipped = size_t(CalculateImageMipMapsSize(64, 64, kTexFormatRGBA32, 2));
    // Set before Load, because the request is made there. A 64 x 64 chain has 7 levels, so
    // dropping 2 leaves 5, starting at width 16.
    Texture::SetMasterTextureLimit(2, false);
    Texture2D* t = Load(bytes);
    t->AwakeFromLoad(0);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 16);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 5);
    EXPECT_EQ(m_Device.uploads[0].bytes, std::vector<uint8_t>(pixels.begin() + long(skipped), pixels.end()));

    // The streaming's request for one dropped level.
    Texture::SetMasterTextureLimit(0, false);
    // Level 1 is 32 wide and has 6 levels from there down. This adds a second upload beside the
    // first one, with the limit back at 0 so that it does not hold the level back.
    EXPECT_TRUE(t->RequestMipLevel(1));
    GetTextureUploadService().Update();
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[1].width, 32);
    EXPECT_EQ(m_Device.uploads[1].mipCount, 6);
}

TEST_F(StreamedTexture, MissingOrShortFilesFailWithoutCrashing)
{
    struct Case
    {
        const char* what;
        bool missing;
        long keep;
    };
    // The missing case writes a full file but names another one; the short case names the right
    // file, cut to 40 bytes.
    for (const Case& c : {Case{"missing", true, -1}, Case{"short", false, 40}})
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels;
        const std::string path = c.missing ? m_Folder + "/absent.resS" : ResourcePath();
        Texture2D* t = Load(WriteStreamed(8, 8, path.c_str(), c.keep, &pixels));
        m_Device.uploads.clear();
        // Capturing starts after Load, so the two messages counted below are those logged from the
        // awake on.
        LogCapture log;
        t->AwakeFromLoad(0);
        EXPECT_TRUE(m_Device.uploads.empty());
        // An ASSERT, as the lines below index both entries.
        ASSERT_EQ(LogCount(), 2u);
        // rfind with position 0 tests for a prefix, leaving the rest of the message free to vary.
        EXPECT_EQ(LogCapture::Entries()[0].message.rfind("async texture load: failed to load", 0), 0u);
        EXPECT_EQ(LogCapture::Entries()[1].message, "No texture data available. Please mark the texture readable or don't instantiate it.");
        EXPECT_EQ(LogCapture::Entries()[1].instanceID, t->GetInstanceID());
        EXPECT_FALSE(t->IsUploadedToDevice());
    }
}

TEST_F(StreamedTexture, DestroyedWhileUploadingDeletesItsTexturesAfterTheUpload)
{
    std::vector<uint8_t> pixels;
    Texture2D* t = Load(WriteStreamed(8, 8, ResourcePath().c_str(), -1, &pixels));
    // The ID is read now because the object is gone by the time the device calls are checked.
    const uint32_t id = t->GetTextureIDValue().m_ID;
    Forget(t);
    DestroySingleObject(t);
    // Destroying the object neither uploads nor deletes anything yet. The pending upload still
    // owns the device ID, so the next Update uploads to it first and deletes it afterwards.
    EXPECT_TRUE(m_Device.deleted.empty());
    EXPECT_TRUE(m_Device.uploads.empty());
    GetTextureUploadService().Update();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].id, id);
    ASSERT_FALSE(m_Device.deleted.empty());
    EXPECT_EQ(m_Device.deleted[0], id);
    EXPECT_EQ(Texture::FindTextureByID(TextureID(id)), nullptr);
}

TEST_F(StreamedTexture, MoreRequestsThanThePoolHoldsAllLoad)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> bytes = WriteStreamed(8, 8, ResourcePath().c_str(), -1, &pixels);
    std::vector<Texture2D*> loaded;
    // Three more requests than the pool has places for, all reading the same bytes of one file.
    // None may be dropped or refused.
    for (int i = 0; i < TextureUploadService::kPoolSize + 3; ++i)
        loaded.push_back(Load(bytes));
    for (Texture2D* t : loaded)
        EXPECT_TRUE(t->HasPendingAsyncUpload());
    GetTextureUploadService().Update();
    for (Texture2D* t : loaded)
        t->AwakeFromLoad(0);
    // Update and the awakes together must give one upload for each texture, neither lost nor
    // repeated.
    ASSERT_EQ(m_Device.uploads.size(), size_t(TextureUploadService::kPoolSize + 3));
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        // Uploads are compared by position, so they must also reach the device in the order of
        // loading.
        EXPECT_EQ(m_Device.uploads[i].id, loaded[i]->GetTextureIDValue().m_ID);
        EXPECT_EQ(m_Device.uploads[i].bytes, pixels);
    }
}
} // namespace
