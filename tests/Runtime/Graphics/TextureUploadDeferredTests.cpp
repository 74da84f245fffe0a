// Streamed texture uploads against real files in a temporary folder: a
// texture destroyed right after queueing its upload loses its device
// texture only after the upload ran; a failed read is reported and its
// request recycled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Graphics/TextureUploadService.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
using namespace texturetest;
// Initializing this constant registers the environment before any test starts; googletest takes
// ownership of the pointer.
const testing::Environment* const s_DeferredUploadEnvironment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

class TextureUploadDeferred : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // mkdtemp replaces the X's in place, so m_Folder must be a writable array; each test gets
        // a folder of its own.
        ASSERT_NE(mkdtemp(m_Folder), nullptr);
    }
    void TearDown() override
    {
        // rmdir only removes an empty folder, so the file goes first. In the test that never
        // writes it, remove simply fails and the result is ignored.
        std::remove((std::string(m_Folder) + "/pixels.resS").c_str());
        rmdir(m_Folder);
        TextureTest::TearDown();
    }
    std::string WritePixels(std::vector<uint8_t>& pixels)
    {
        const std::string path = std::string(m_Folder) + "/pixels.resS";
        pixels.resize(8 * 8 * 4);
        // 5 is odd, so the 256 bytes all differ: byte 0 is 1 and byte 51 is 256, which wraps to 0.
        // A shifted or cut upload cannot match.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 5 + 1);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
        return path;
    }
    Texture2D* Streamed(const std::string& path, uint32_t size)
    {
        Texture2D* t = MakePattern(8, 8, false);
        t->SetName("Streamed");
        StreamingInfo info;
        info.size = size;
        // The pointer refers to the caller's string, which both tests keep alive until they end.
        info.path = path.c_str();
        t->SetStreamedData(info);
        return t;
    }
    char m_Folder[40] = "/tmp/zeruz-upload-deferred-XXXXXX";
};

TEST_F(TextureUploadDeferred, ATextureDestroyedBeforeItsUploadRanLosesItsDeviceTextureAfterwards)
{
    std::vector<uint8_t> pixels;
    const std::string path = WritePixels(pixels);
    Texture2D* t = Streamed(path, uint32_t(pixels.size()));
    t->AwakeFromLoadThreaded();
    ASSERT_TRUE(t->HasPendingAsyncUpload());
    // Read now, because t cannot be used once it is destroyed below.
    const uint32_t id = t->GetTextureIDValue().m_ID;
    const size_t uploadsBefore = m_Device.uploads.size();
    Forget(t);
    DestroySingleObject(t);
    EXPECT_EQ(std::count(m_Device.deleted.begin(), m_Device.deleted.end(), id), 0);
    // Four updates at most, so a request that never finishes fails the check below instead of
    // looping forever.
    for (int step = 0; step < 4 && GetTextureUploadService().GetPendingCount() > 0; ++step)
        GetTextureUploadService().Update();
    EXPECT_EQ(GetTextureUploadService().GetPendingCount(), 0);
    // Asserted rather than expected, since back() on an empty vector is undefined.
    ASSERT_EQ(m_Device.uploads.size(), uploadsBefore + 1);
    EXPECT_EQ(m_Device.uploads.back().id, id);
    EXPECT_EQ(m_Device.uploads.back().bytes, pixels);
    EXPECT_EQ(std::count(m_Device.deleted.begin(), m_Device.deleted.end(), id), 1);
}

TEST_F(TextureUploadDeferred, AFailedReadIsReportedAndItsRequestRecycled)
{
    const std::string path = std::string(m_Folder) + "/missing.resS";
    Texture2D* t = Streamed(path, 256);
    // Capturing starts before the load, so the report is caught whether it is logged while
    // queueing or in an update.
    LogCapture log;
    t->AwakeFromLoadThreaded();
    for (int step = 0; step < 4 && GetTextureUploadService().GetPendingCount() > 0; ++step)
        GetTextureUploadService().Update();
    EXPECT_EQ(GetTextureUploadService().GetPendingCount(), 0);
    const std::string wanted = "async texture load: failed to load Streamed from " + path + "\n";
    bool found = false;
    for (const CapturedLog& e : LogCapture::Entries())
        found |= e.message == wanted;
    EXPECT_TRUE(found) << wanted;
}
}  // namespace
