// Video clips and players written by the data builder read back through
// the engine's own transfers.
#include <gtest/gtest.h>

#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
class VideoFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    template<class T>
    T* Produce()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(VideoFieldsTest, ClipAndPlayerReadBack)
{
    const std::string description = R"(
file level
object 1 VideoClip
name Intro
originalpath Assets/Movies/intro.webm
size 640 360
proxy 64 36
framerate 30
framecount 90
format 4
splitalpha 1
pixelaspect 2 1
audiotrack 2 48000 en
audiotrack 1 22050
resource level.resource 128 4096
object 2 RenderTexture
size 640 360
object 3 VideoPlayer
clip 1
texture 2
rendermode 2
aspect 5
alpha 0.5
loop 1
waitforfirstframe 0
audiomode 3
tracks 2
volume 1 0.25
mute 0 1
track 1 0
url   http://example.invalid/a.webm
property _BaseMap
)";
    std::string error;
    // A bad number, a reference to nothing and a reference of another class.
    for (const char* bad : {"file f\nobject 1 VideoPlayer\nrendermode x\n", "file f\nobject 1 VideoPlayer\nclip 9\n",
                            "file f\nobject 1 RenderTexture\nobject 2 VideoPlayer\nclip 1\n", "file f\nobject 1 VideoClip\nsize 64\n"})
    {
        error.clear();
        EXPECT_FALSE(BuildDataFromDescription(bad, m_Dir.Path(), error)) << bad;
    }
    error.clear();
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);

    VideoClip* clip = Produce<VideoClip>();
    ASSERT_TRUE(level->ReadObject(1, *clip, kReadWriteFromSerializedFile));
    EXPECT_STREQ(clip->GetName(), "Intro");
    EXPECT_STREQ(clip->m_OriginalPath.c_str(), "Assets/Movies/intro.webm");
    EXPECT_EQ(clip->Width, 640u);
    EXPECT_EQ(clip->Height, 360u);
    EXPECT_EQ(clip->m_ProxyWidth, 64u);
    EXPECT_EQ(clip->m_FrameRate, 30.0);
    EXPECT_EQ(clip->m_FrameCount, 90u);
    EXPECT_EQ(clip->m_Format, 4);
    EXPECT_TRUE(clip->m_HasSplitAlpha);
    EXPECT_EQ(clip->m_PixelAspecRatioNum, 2u);
    ASSERT_EQ(clip->GetAudioTrackCount(), 2);
    EXPECT_EQ(clip->m_AudioSampleRate[1], 22050u);
    EXPECT_STREQ(clip->m_AudioLanguage[0].c_str(), "en");
    EXPECT_STREQ(clip->m_ExternalResources.m_Source.c_str(), "level.resource");
    EXPECT_EQ(clip->m_ExternalResources.m_Offset, 128u);
    EXPECT_EQ(clip->m_ExternalResources.m_Size, 4096u);

    Zeruz::VideoPlayer* player = Produce<Zeruz::VideoPlayer>();
    ASSERT_TRUE(level->ReadObject(3, *player, kReadWriteFromSerializedFile));
    EXPECT_EQ(player->m_RenderMode, 2);
    EXPECT_EQ(player->m_AspectRatio, 5);
    EXPECT_EQ(player->m_TargetCameraAlpha, 0.5f);
    EXPECT_TRUE(player->m_Looping);
    EXPECT_FALSE(player->m_WaitForFirstFrame);
    EXPECT_EQ(player->m_AudioOutputMode, 3);
    EXPECT_EQ(player->m_ControlledAudioTrackCount, 2);
    ASSERT_EQ(player->m_DirectAudioVolumes.size(), 2u);
    EXPECT_EQ(player->m_DirectAudioVolumes[1], 0.25f);
    EXPECT_TRUE(player->m_DirectAudioMutes[0]);
    EXPECT_FALSE(player->m_EnabledAudioTracks[1]);
    EXPECT_STREQ(player->m_Url.c_str(), "http://example.invalid/a.webm");
    EXPECT_STREQ(player->m_TargetMaterialProperty.GetName(), "_BaseMap");
    DestroySingleObject(player);
    DestroySingleObject(clip);
    level->Release();
}
}  // namespace
