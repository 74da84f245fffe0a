// The platform playback over the media stand-in on the null device, with
// the engine's decode shader packed from data/shaders (so the playback
// opens): seeks by frame, the time past the end without looping, split
// alpha honoured only for byte ranges, and the manager destroying a
// released platform playback at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Platform/VideoPlaybackMgr.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Modules/Video/VideoNullDeviceSetup.h"
#include "tests/support/TempDir.h"
#include "tools/shaderpacker/ShaderPacker.h"

namespace
{
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class PlaybackEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        m_Device = StartVideoNullDevice();
        CreateFileSystem();
        const char* root = std::getenv("ZERUZ_SOURCE_DIR");
        const std::string folder = std::string(root ? root : ".") + "/data/shaders";
        std::ifstream in(folder + "/VideoDecode.shader");
        std::stringstream text;
        text << in.rdbuf();
        ShaderDescription parsed;
        std::string error;
        ASSERT_TRUE(ParseShaderDescription(text.str(), parsed, error)) << error;
        m_Shader = Produce<Shader>();
        ASSERT_TRUE(PackShader(parsed, folder, *m_Shader, m_Blobs, error)) << error;
        m_Shader->SetName(parsed.name.c_str());
        m_Shader->AwakeFromLoad(0);
        m_Mapper = Produce<ScriptMapper>();
        m_Mapper->AddShader(m_Shader, core::string("Hidden/VideoDecode"));
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        ReleaseVideoDecodeResources();
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        DestroyFileSystem();
        StopVideoNullDevice(m_Device);
    }

private:
    GfxDevice* m_Device = nullptr;
    Shader* m_Shader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    ShaderProgramBlobs m_Blobs;
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new PlaybackEnvironment);

// A 4 s clip at 30 fps, 64 x 32.
std::string MakeLongClip(const zeruz_test::TempDir& dir)
{
    const std::string path = dir.File("long.mp4");
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x32:rate=30:duration=4 -c:v libx264 "
                                "-pix_fmt yuv420p -g 30 '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

uint64_t FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<uint64_t>(in.tellg());
}

template<class Done>
bool UpdateUntil(VideoPlayback& playback, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        playback.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct SeekFlag
{
    bool done = false;
    static void OnDone(void* self) { static_cast<SeekFlag*>(self)->done = true; }
};

TEST(VideoPlatformPlayback, SeeksByFrameAndStaysBelowTheDurationWithoutLooping)
{
    ASSERT_TRUE(IsVideoDecodeAvailable());
    zeruz_test::TempDir dir;
    const std::string path = MakeLongClip(dir);
    AVFoundationVideoPlayback playback(path, 0, FileSize(path), false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(playback.GetStatus(), 0);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return playback.IsReady(); }));
    EXPECT_FLOAT_EQ(playback.GetFrameRate(), 30.0f);
    EXPECT_NEAR(playback.GetDuration(), 4.0f, 1e-4f);
    EXPECT_EQ(playback.GetFrameCount(), 120u);
    EXPECT_EQ(playback.GetPresentationClock(), static_cast<VideoPresentationClock*>(&playback));

    SeekFlag flag;
    playback.SeekToFrameImpl(90, &SeekFlag::OnDone, &flag);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return flag.done; }));
    EXPECT_DOUBLE_EQ(playback.GetTime(), 3.0);
    EXPECT_DOUBLE_EQ(playback.GetPresentationClock()->GetMediaTime(), 3.0);

    // Past the end the time reads just below the duration (4 - 2^-52 is 4
    // itself in a double: the next double below it is taken).
    SeekFlag end;
    playback.SeekImpl(10.0, &SeekFlag::OnDone, &end);
    ASSERT_TRUE(UpdateUntil(playback, [&] { return end.done; }));
    const double duration = playback.GetDuration();
    EXPECT_LT(playback.GetTime(), duration);
    EXPECT_EQ(playback.GetTime(), std::nextafter(duration, 0.0));
}

TEST(VideoPlatformPlayback, SplitAlphaOnlyForByteRanges)
{
    zeruz_test::TempDir dir;
    const std::string path = MakeLongClip(dir);
    AVFoundationVideoPlayback range(path, 0, FileSize(path), true, nullptr, nullptr, nullptr, nullptr);
    AVFoundationVideoPlayback url("file://" + path, 0, 0, true, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(UpdateUntil(range, [&] { return range.IsReady(); }));
    ASSERT_TRUE(UpdateUntil(url, [&] { return url.IsReady(); }));
    EXPECT_EQ(range.GetWidth(), 32u);
    EXPECT_EQ(range.GetPixelFormat(), 1);
    EXPECT_TRUE(range.GetPriv()->splitAlpha);
    EXPECT_FALSE(url.GetPriv()->splitAlpha);
}

TEST(VideoPlatformPlayback, ManagerDestroysAReleasedPlatformPlaybackAtOnce)
{
    InstallPlatformVideoBackend();
    zeruz_test::TempDir dir;
    const std::string path = MakeLongClip(dir);
    VideoClipSourceDesc source;
    source.path = path;
    source.size = FileSize(path);
    source.containerKind = 0;
    VideoPlaybackCallbacks callbacks;
    VideoPlayback* playback = CreatePlaybackForClip(source, callbacks);
    ASSERT_NE(playback, nullptr);
    EXPECT_EQ(GetVideoPlaybackMgrIfExists()->GetNativePlaybackCount(), 1u);
    ReleaseVideoPlayback(playback);
    EXPECT_EQ(GetVideoPlaybackMgrIfExists()->GetNativePlaybackCount(), 0u);
    DestroyVideoPlaybackMgr();
    SetVideoPlaybackBackend(nullptr);
}
}  // namespace
