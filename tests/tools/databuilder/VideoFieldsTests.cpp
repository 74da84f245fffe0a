// Video clips and players written by the data builder read back through
// the engine's own transfers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Checks video clips and players from the builder in two ways: once with every clip field written
// out in the description, and once with the fields taken from a real WebM movie that the builder
// packs. In both, the built file is opened and its objects are read into produced ones.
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
        // Hands ownership to the test, which destroys the object once its fields have been
        // compared.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(VideoFieldsTest, ClipAndPlayerReadBack)
{
    // Each audiotrack line adds one track with its channel count, sample rate and an optional
    // language. The resource line only states a name, offset and size, and the test supplies no
    // such bytes. In the player, "tracks 2" sets the track count, and volume, mute and track lines
    // give a track index followed by a value.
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
        // Cleared in each round so that a message from one case cannot be taken for that of the
        // next.
        error.clear();
        EXPECT_FALSE(BuildDataFromDescription(bad, m_Dir.Path(), error)) << bad;
    }
    error.clear();
    // The good build runs after the refused ones in the same directory, so it also shows that they
    // do not get in its way.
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
    // Only track 0 is checked for a language, as the second audiotrack line gives none.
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
    // The size is asserted first because the lines below index element 1.
    ASSERT_EQ(player->m_DirectAudioVolumes.size(), 2u);
    EXPECT_EQ(player->m_DirectAudioVolumes[1], 0.25f);
    // "mute 0 1" mutes track 0, while "track 1 0" switches track 1 off.
    EXPECT_TRUE(player->m_DirectAudioMutes[0]);
    EXPECT_FALSE(player->m_EnabledAudioTracks[1]);
    // The description has several spaces before the address, and none of them may end up in the
    // stored value.
    EXPECT_STREQ(player->m_Url.c_str(), "http://example.invalid/a.webm");
    EXPECT_STREQ(player->m_TargetMaterialProperty.GetName(), "_BaseMap");
    DestroySingleObject(player);
    DestroySingleObject(clip);
    level->Release();
}

// A WebM clip is packed into the resource file as a format 4 clip described
// from its tracks; a WebM file without VP8 video is refused.
TEST_F(VideoFieldsTest, PackedWebMClipsAreFormatFourOverTheirResourceRange)
{
    const std::string movie = m_Dir.File("clip.webm");
    // Makes half a second of video at 30 frames per second, hence the 15 frames expected below,
    // with a mono tone at 22050 Hz. libvpx is the VP8 encoder, and switching off its alternate
    // reference frames avoids packets that are never shown. The command needs ffmpeg with libvpx
    // and libvorbis, and the quotes keep the path one shell word.
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'testsrc2=s=96x64:r=30:d=0.5' -f lavfi -i "
                            "'sine=sample_rate=22050:duration=0.5' -c:v libvpx -auto-alt-ref 0 -c:a libvorbis '" + movie + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription("file level\nobject 1 VideoClip\nname Clip\npack " + movie + "\n", m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);
    VideoClip* clip = Produce<VideoClip>();
    ASSERT_TRUE(level->ReadObject(1, *clip, kReadWriteFromSerializedFile));
    EXPECT_EQ(clip->m_Format, 4);
    EXPECT_EQ(clip->Width, 96u);
    EXPECT_EQ(clip->Height, 64u);
    // The rate comes from the movie and not from a framerate line, so a small tolerance is
    // allowed.
    EXPECT_NEAR(clip->m_FrameRate, 30.0, 1e-3);
    EXPECT_EQ(clip->m_FrameCount, 15u);
    ASSERT_EQ(clip->GetAudioTrackCount(), 1);
    EXPECT_EQ(clip->m_AudioChannelCount[0], 1);
    EXPECT_EQ(clip->m_AudioSampleRate[0], 22050u);
    EXPECT_STREQ(clip->m_ExternalResources.m_Source.c_str(), "level.resource");
    const std::string bytes = zeruz_test::ReadFile(movie);
    const std::string resource = zeruz_test::ReadFile(m_Dir.File("level.resource"));
    ASSERT_EQ(clip->m_ExternalResources.m_Size, bytes.size());
    // The range is checked before the substr below, which would throw if the offset lay past the
    // end of the resource file.
    ASSERT_LE(clip->m_ExternalResources.m_Offset + bytes.size(), resource.size());
    // The movie must sit in the resource file byte for byte, not remuxed or re-encoded.
    EXPECT_EQ(resource.substr(clip->m_ExternalResources.m_Offset, bytes.size()), bytes);
    DestroySingleObject(clip);
    level->Release();

    std::string vp9 = bytes;
    // The codec name is replaced by one of the same length, so all element sizes in the WebM file
    // stay valid and only the codec differs. If the name were not found, replace would throw.
    vp9.replace(vp9.find("V_VP8"), 5, "V_VP9");
    const std::string other = m_Dir.Write("other.webm", vp9);
    error.clear();
    EXPECT_FALSE(BuildDataFromDescription("file second\nobject 1 VideoClip\npack " + other + "\n", m_Dir.Path(), error));
    // The whole message is compared: the output file, the line, the path of the movie and the
    // reason.
    EXPECT_EQ(error, "second: line 2: " + other + ": no VP8 video track");
}
}  // namespace
