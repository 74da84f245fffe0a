// The image-preparation job of the texture upload on job workers against the
// same job run inline: the prepared images must be identical.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
struct PreparedImages
{
    std::vector<uint8_t> loaded, main, unscaled;
    TextureUploadInstruction instruction;
};

void SetUpPreparation(PreparedImages& p, uint32_t seed)
{
    p.loaded.resize(100 * 60 * 4);
    for (size_t i = 0; i < p.loaded.size(); ++i)
        p.loaded[i] = uint8_t((i * 2654435761u + seed) >> 13);
    TextureUploadInstruction& r = p.instruction;
    r.loaded.pixels = p.loaded.data();
    r.loaded.imageSize = int64_t(p.loaded.size());
    r.loaded.width = 100;
    r.loaded.height = 60;
    r.loaded.imageCount = r.loaded.mipCount = 1;
    r.loaded.format = kTexFormatRGBA32;
    for (TextureImageDescription* d : {&r.mainImage, &r.unscaledImage})
    {
        d->width = 128;
        d->height = 64;
        d->imageCount = 1;
        d->mipCount = 8;
        d->format = kTexFormatRGBA32;
        d->imageSize = CalculateImageMipMapsSize(128, 64, kTexFormatRGBA32, 8);
    }
    p.main.assign(size_t(r.mainImage.imageSize), 0);
    p.unscaled.assign(size_t(r.unscaledImage.imageSize), 0);
    r.mainImage.pixels = p.main.data();
    r.unscaledImage.pixels = p.unscaled.data();
    r.flags = 4 | 8;
}

void PrepareTrampoline(void* data) { PrepareUploadImagesJob(*static_cast<TextureUploadInstruction*>(data)); }

TEST(TextureUploadJobThreads, WorkersPrepareTheSameImagesAsTheCallingThread)
{
    PreparedImages inlined;
    SetUpPreparation(inlined, 5);
    ASSERT_EQ(GetJobQueueThreadCount(), 0u);
    RunJobOrInline(&PrepareTrampoline, &inlined.instruction);

    CreateJobQueue("Job", "Worker", 3);
    ASSERT_GE(GetJobQueueThreadCount(), 1u);
    std::vector<PreparedImages> threaded(4);
    for (PreparedImages& p : threaded)
    {
        SetUpPreparation(p, 5);
        RunJobOrInline(&PrepareTrampoline, &p.instruction);
    }
    DestroyJobQueue();
    for (const PreparedImages& p : threaded)
    {
        EXPECT_EQ(p.main, inlined.main);
        EXPECT_EQ(p.unscaled, inlined.unscaled);
    }
    // The padded image holds the source where it lies.
    EXPECT_EQ(inlined.unscaled[(7 * 128 + 9) * 4], inlined.loaded[(7 * 100 + 9) * 4]);
}
} // namespace

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/Runtime/Graphics/TextureTestSupport.h"

namespace
{
using namespace texturetest;
const testing::Environment* const s_ThreadedTextureEnvironment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

class TextureUploadThreads : public TextureTest
{
};

TEST_F(TextureUploadThreads, RequestsFromTheLoadingThreadUploadInTheMainThreadSteps)
{
    char folder[] = "/tmp/zeruz-upload-threads-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/pixels.resS";
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);

    const int kCount = 40;
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kCount; ++i)
    {
        Texture2D* t = MakePattern(8, 8, false);
        StreamingInfo info;
        info.size = uint32_t(pixels.size());
        info.path = path.c_str();
        t->SetStreamedData(info);
        textures.push_back(t);
    }
    std::atomic<int> scheduled{0};
    std::thread loader([&] {
        for (Texture2D* t : textures)
        {
            t->AwakeFromLoadThreaded();
            scheduled.fetch_add(1, std::memory_order_release);
        }
    });
    while (scheduled.load(std::memory_order_acquire) < kCount)
        GetTextureUploadService().Update();
    loader.join();
    GetTextureUploadService().Update();
    for (Texture2D* t : textures)
        EXPECT_TRUE(t->IsAsyncUploadComplete());
    ASSERT_EQ(m_Device.uploads.size(), size_t(kCount));
    for (const RecordedUpload& u : m_Device.uploads)
        EXPECT_EQ(u.bytes, pixels);
    std::remove(path.c_str());
    rmdir(folder);
}
} // namespace

#include <algorithm>
#include <chrono>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// Runs the service's update until no request is left, for as long as a read
// on the read manager's thread may take on a loaded machine.
void PumpUploadsUntilNonePending()
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetTextureUploadService().GetPendingCount() > 0 && std::chrono::steady_clock::now() < giveUp)
    {
        GetTextureUploadService().Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
}  // namespace

namespace
{
// Streamed bytes read on the async read manager's thread while the main
// thread keeps stepping the service; the texture destroyed right after its
// upload was queued loses its device texture only once the upload ran.
TEST_F(TextureUploadThreads, BytesReadOnTheReadManagerThreadReachTheDeviceAndDeferTheDeletion)
{
    char folder[] = "/tmp/zeruz-upload-reads-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/pixels.resS";
    // Two images in one file: the second texture reads from an offset.
    std::vector<uint8_t> bytes(2 * 8 * 8 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 11 + 3);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 256), second(bytes.begin() + 256, bytes.end());

    CreateFileSystem();
    CreateAsyncReadManager();
    ASSERT_NE(GetAsyncReadManager(), nullptr);
    const int kCount = 12;
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kCount; ++i)
    {
        Texture2D* t = MakePattern(8, 8, false);
        StreamingInfo info;
        info.size = 256;
        info.offset = (i & 1) != 0 ? 256 : 0;
        info.path = path.c_str();
        t->SetStreamedData(info);
        textures.push_back(t);
    }
    std::thread loader([&] {
        for (Texture2D* t : textures)
            t->AwakeFromLoadThreaded();
    });
    loader.join();
    // The reads go through the upload manager, which keeps each request
    // until its upload step has run in an update.
    EXPECT_EQ(GetAsyncUploadManager().GetPendingCount(), size_t(kCount));
    // The last one goes away while its read may still be in flight.
    Texture2D* doomed = textures.back();
    textures.pop_back();
    const uint32_t doomedID = doomed->GetTextureIDValue().m_ID;
    Forget(doomed);
    DestroySingleObject(doomed);
    EXPECT_EQ(std::count(m_Device.deleted.begin(), m_Device.deleted.end(), doomedID), 0);
    PumpUploadsUntilNonePending();
    GetTextureUploadService().Update();
    EXPECT_EQ(GetTextureUploadService().GetPendingCount(), 0);
    EXPECT_EQ(GetAsyncUploadManager().GetPendingCount(), 0u);
    ASSERT_EQ(m_Device.uploads.size(), size_t(kCount));
    for (int i = 0; i < kCount - 1; ++i)
    {
        EXPECT_TRUE(textures[size_t(i)]->IsAsyncUploadComplete());
        const uint32_t id = textures[size_t(i)]->GetTextureIDValue().m_ID;
        auto u = std::find_if(m_Device.uploads.begin(), m_Device.uploads.end(), [&](const RecordedUpload& r) { return r.id == id; });
        ASSERT_NE(u, m_Device.uploads.end());
        EXPECT_EQ(u->bytes, (i & 1) != 0 ? second : first);
    }
    const auto doomedUpload =
        std::find_if(m_Device.uploads.begin(), m_Device.uploads.end(), [&](const RecordedUpload& r) { return r.id == doomedID; });
    EXPECT_NE(doomedUpload, m_Device.uploads.end());
    EXPECT_EQ(std::count(m_Device.deleted.begin(), m_Device.deleted.end(), doomedID), 1);
    DestroyAsyncReadManager();
    DestroyFileSystem();
    std::remove(path.c_str());
    rmdir(folder);
}

// A read that fails on the read manager's thread is reported when the
// request is processed, leaves the device alone and hands its request
// back: neither the service nor the upload manager keeps it.
TEST_F(TextureUploadThreads, AReadFailingOnTheReadManagerThreadIsReportedAndItsRequestRecycled)
{
    char folder[] = "/tmp/zeruz-upload-failed-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/missing.resS";
    CreateFileSystem();
    CreateAsyncReadManager();
    Texture2D* t = MakePattern(8, 8, false);
    t->SetName("Missing");
    StreamingInfo info;
    info.size = 256;
    info.path = path.c_str();
    t->SetStreamedData(info);
    const size_t uploadsBefore = m_Device.uploads.size();
    LogCapture log;
    std::thread loader([&] { t->AwakeFromLoadThreaded(); });
    loader.join();
    PumpUploadsUntilNonePending();
    EXPECT_EQ(GetTextureUploadService().GetPendingCount(), 0);
    EXPECT_EQ(GetAsyncUploadManager().GetPendingCount(), 0u);
    EXPECT_TRUE(t->IsAsyncUploadComplete());
    EXPECT_EQ(m_Device.uploads.size(), uploadsBefore);
    const std::string wanted = "async texture load: failed to load Missing from " + path + "\n";
    int reported = 0;
    for (const CapturedLog& e : LogCapture::Entries())
        reported += e.message == wanted ? 1 : 0;
    EXPECT_EQ(reported, 1) << wanted;
    DestroyAsyncReadManager();
    DestroyFileSystem();
    rmdir(folder);
}
} // namespace

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"
#include "tests/support/TempDir.h"

namespace
{
// The texture device behind a threaded client: notes the thread each upload
// arrived on.
class RenderThreadTextureDevice : public RecordingTextureDevice
{
public:
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        RecordingTextureDevice::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        uploadThreads.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> uploadThreads;
};

// With rendering threaded, a texture that waits for its streamed pixels asks
// the device to run the pending upload: the request's upload step runs on
// the render thread with the real device, and its completion wakes the main
// thread.  A read that failed has no upload step: the waiting texture
// reports it and answers false without hanging.
TEST_F(TextureUploadThreads, AwaitingAStreamedTextureHasTheRenderThreadRunItsUpload)
{
    ClientRigWatchdog watchdog(60);
    zeruz_test::TempDir dir;
    std::vector<uint8_t> bytes(8 * 8 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13 + 5);
    const std::string path = dir.Write("pixels.resS", std::string(bytes.begin(), bytes.end()));
    CreateFileSystem();
    CreateAsyncReadManager();

    struct Case
    {
        std::string file;
        bool uploads;
    };
    for (const Case& c : {Case{path, true}, Case{dir.File("missing.resS"), false}})
    {
        SCOPED_TRACE(c.file);
        Texture2D* t = MakePattern(8, 8, false);
        t->SetName("Streamed");
        StreamingInfo info;
        info.size = uint32_t(bytes.size());
        info.path = c.file.c_str();
        t->SetStreamedData(info);
        const uint32_t id = t->GetTextureIDValue().m_ID;

        RenderThreadTextureDevice* real = new RenderThreadTextureDevice();
        real->EnableCallLog(true);
        GfxDeviceClient* client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(real, kGfxThreadingModeThreaded, false));
        SetGfxDevice(client);
        LogCapture log;
        t->AwakeFromLoadThreaded();
        t->AwakeFromLoad(0);
        client->FinishCommands();

        EXPECT_EQ(c.uploads, t->IsUploadedToDevice());
        EXPECT_TRUE(t->IsAsyncUploadComplete());
        size_t asked = 0;
        for (const GfxCallRecord& r : real->GetCallLog())
            asked += std::strcmp(r.name, "AsyncResourceUploadWithCallback") == 0 ? 1 : 0;
        EXPECT_EQ(1u, asked);
        std::vector<std::vector<uint8_t>> uploaded;
        for (size_t i = 0; i < real->uploads.size(); ++i)
            if (real->uploads[i].id == id)
            {
                uploaded.push_back(real->uploads[i].bytes);
                EXPECT_NE(std::this_thread::get_id(), real->uploadThreads[i]);
            }
        if (c.uploads)
            EXPECT_EQ(std::vector<std::vector<uint8_t>>{bytes}, uploaded);
        else
        {
            EXPECT_TRUE(uploaded.empty());
            int reported = 0;
            for (const CapturedLog& e : LogCapture::Entries())
                reported += (e.message == "async texture load: failed to load Streamed from " + c.file + "\n" ||
                             e.message == "No texture data available. Please mark the texture readable or don't instantiate it.")
                                ? 1
                                : 0;
            EXPECT_EQ(2, reported);
        }
        SetGfxDevice(&m_Device);
        delete client;
    }
    EXPECT_EQ(GetTextureUploadService().GetPendingCount(), 0);
    EXPECT_EQ(GetAsyncUploadManager().GetPendingCount(), 0u);
    DestroyAsyncReadManager();
    DestroyFileSystem();
}
} // namespace
