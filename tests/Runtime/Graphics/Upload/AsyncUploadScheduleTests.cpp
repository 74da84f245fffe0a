// The frame's upload slice takes the current quality level's upload
// settings, and so does every preloading step.
#include <gtest/gtest.h>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/AsyncUploadManagerSchedule.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "tests/Runtime/Graphics/Settings/SettingsTestEnvironment.h"

using namespace settingstest;

namespace
{
class UploadScheduleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterLowerResBlitTextureClass();
        RegisterQualitySettingsClass();
        RegisterLightmapSettingsClass();
        RegisterPlayerSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_UploadScheduleEnvironment = testing::AddGlobalTestEnvironment(new UploadScheduleEnvironment);

int g_ScheduleUploads = 0;
int CountingUpload(GfxDevice*, const AsyncUploadInfo&)
{
    ++g_ScheduleUploads;
    return 0;
}
} // namespace

class UploadSchedule : public SettingsTest
{
protected:
    // Quality settings of one level with these upload settings, made current.
    QualitySettings* InstallOneLevel(int timeSliceMs, int bufferSizeMB, bool persistent)
    {
        QualitySettings* q = MakeObject<QualitySettings>();
        QualitySetting defaults[QualitySettings::kDefaultLevelCount];
        QualitySettings::InitializeDefaultLevels(defaults);
        defaults[0].asyncUploadTimeSlice = timeSliceMs;
        defaults[0].asyncUploadBufferSize = bufferSizeMB;
        defaults[0].asyncUploadPersistentBuffer = persistent;
        q->m_QualitySettings.push_back(defaults[0]);
        SetManagerPtrInContext(kQualitySettings, q);
        return q;
    }
};

TEST_F(UploadSchedule, SliceBufferAndPersistenceComeFromTheCurrentLevel)
{
    QualitySettings* q = InstallOneLevel(0, 3, false);

    AsyncUploadRequestCallbacks callbacks;
    callbacks.uploadCallback = &CountingUpload;
    g_ScheduleUploads = 0;
    uint32_t sequence = 0;
    // Nothing to read: ready as soon as the first slice sets the ring size.
    AsyncUploadRequest* request = GetAsyncUploadManager().QueueUploadRequest(core::string(""), 0, 0, 0, callbacks, sequence);
    ScheduleAsyncUpload();
    EXPECT_EQ(3, GetAsyncUploadManager().GetBufferSizeMB());
    EXPECT_EQ(3, GetAsyncUploadSettings().bufferSizeMB);
    EXPECT_FALSE(GetAsyncUploadSettings().persistentBuffer);
    EXPECT_EQ(0, g_ScheduleUploads);  // a slice of 0 ms
    EXPECT_FALSE(AsyncUploadManager::IsRequestComplete(request, sequence));

    q->m_QualitySettings[0].asyncUploadTimeSlice = 50;
    m_Device.EnableCallLog(true);
    m_Device.ClearCallLog();
    ScheduleAsyncUpload();
    EXPECT_EQ(1, g_ScheduleUploads);
    EXPECT_TRUE(AsyncUploadManager::IsRequestComplete(request, sequence));
    // The slice is the device's operation, which runs the manager's.
    ASSERT_EQ(1u, m_Device.GetCallLog().size());
    EXPECT_STREQ("AsyncResourceUpload", m_Device.GetCallLog()[0].name);
    EXPECT_EQ(0u, m_Device.GetCallLog()[0].arguments.rfind("50, ", 0)) << m_Device.GetCallLog()[0].arguments;
    m_Device.EnableCallLog(false);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    SetAsyncUploadSettings(AsyncUploadSettings());
}

// A load waited for between frames integrates with the current level's
// upload buffer and gets its uploads done: the preloading step runs the
// level's slice before anything else, even with nothing to integrate and no
// frame run since the level changed.
TEST_F(UploadSchedule, EveryPreloadingStepRunsTheCurrentLevelsSlice)
{
    InstallOneLevel(2, 7, false);
    SetAsyncUploadSettings(AsyncUploadSettings());

    InstallAsyncUploadForPreloading();
    m_Device.EnableCallLog(true);
    m_Device.ClearCallLog();
    EXPECT_FALSE(GetPreloadManager().UpdatePreloadingSingleStep(0, 0)) << "nothing to integrate";
    PreloadManager::SetStepSettingsHook(nullptr);
    EXPECT_EQ(7, GetAsyncUploadSettings().bufferSizeMB);
    EXPECT_FALSE(GetAsyncUploadSettings().persistentBuffer);
    ASSERT_EQ(1u, m_Device.GetCallLog().size());
    EXPECT_STREQ("AsyncResourceUpload", m_Device.GetCallLog()[0].name);
    EXPECT_EQ(0u, m_Device.GetCallLog()[0].arguments.rfind("2, ", 0)) << m_Device.GetCallLog()[0].arguments;
    m_Device.EnableCallLog(false);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    SetAsyncUploadSettings(AsyncUploadSettings());
}

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/support/TempDir.h"

namespace
{
// A 4 x 4 texture whose pixels stream from a resource file, its read queued.
Texture2D* StreamedTexture(const std::string& path, size_t size)
{
    Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    EXPECT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 0u));
    StreamingInfo info;
    info.size = uint32_t(size);
    info.path = path.c_str();
    t->SetStreamedData(info);
    t->AwakeFromLoadThreaded();
    return t;
}
} // namespace

// The same slice creates the streamed textures whose bytes were queued.
TEST_F(UploadSchedule, TheSliceUploadsStreamedTextures)
{
    zeruz_test::TempDir dir;
    const std::string pixels(4 * 4 * 4, '\x5A');
    const std::string path = dir.Write("pixels.resS", pixels);

    Texture2D* t = StreamedTexture(path, pixels.size());
    ASSERT_TRUE(t->HasPendingAsyncUpload());
    EXPECT_FALSE(t->IsAsyncUploadComplete());
    ScheduleAsyncUpload();
    EXPECT_TRUE(t->IsAsyncUploadComplete());
    DestroySingleObject(t);
    ScheduleAsyncUpload();
}

#include "Runtime/File/FileSystem.h"

// A texture waiting for its streamed pixels has the device run the upload
// with the current level's buffer settings, read when it waits: the level
// changed after the last frame's slice.
TEST_F(UploadSchedule, AWaitingTextureHasTheDeviceUploadWithTheCurrentLevelsBuffer)
{
    zeruz_test::TempDir dir;
    const std::string pixels(4 * 4 * 4, '\x3C');
    const std::string path = dir.Write("pixels.resS", pixels);
    CreateFileSystem();
    CreateAsyncReadManager();
    QualitySettings* q = InstallOneLevel(2, 16, true);
    ScheduleAsyncUpload();
    q->m_QualitySettings[0].asyncUploadBufferSize = 5;
    q->m_QualitySettings[0].asyncUploadPersistentBuffer = false;
    InstallAsyncUploadQualitySettings();

    Texture2D* t = StreamedTexture(path, pixels.size());
    m_Device.EnableCallLog(true);
    m_Device.ClearCallLog();
    t->AwakeFromLoad(0);
    EXPECT_TRUE(t->IsUploadedToDevice());
    EXPECT_TRUE(t->IsAsyncUploadComplete());
    size_t asked = 0;
    for (const GfxCallRecord& r : m_Device.GetCallLog())
        asked += std::strcmp(r.name, "AsyncResourceUploadWithCallback") == 0 ? 1 : 0;
    EXPECT_EQ(1u, asked);
    EXPECT_EQ(5, GetAsyncUploadManager().GetBufferSizeMB());
    EXPECT_EQ(16, GetAsyncUploadSettings().bufferSizeMB) << "the wait leaves the frame's settings alone";

    m_Device.EnableCallLog(false);
    SetAsyncUploadSettingsSource(nullptr);
    DestroySingleObject(t);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    ScheduleAsyncUpload();
    SetAsyncUploadSettings(AsyncUploadSettings());
    DestroyAsyncReadManager();
    DestroyFileSystem();
}
