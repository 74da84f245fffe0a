// The video player component, its manager and the managed video API over a
// scripting domain: the player's preparation, play, pause, end and error
// paths driven through a test playback, with every event observed by
// managed handlers; the stored forms of players and clips; the internal
// calls and the clip playable's equality.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoModuleHost.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Modules/Video/VideoScriptingClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "platform/audiokit/HostSettings.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.VideoModule/VideoModule.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/Modules/Video/VideoNullDeviceSetup.h"
#include "tests/support/video/TestVideoPlayback.h"

namespace ZE = ZeruzEngine;
namespace ZV = ZeruzEngine::Video;
using rt::Ref;
using Zeruz::VideoPlayer;

namespace
{
// Set up once by the environment below and shared by the cases, so state that one case leaves in
// the scripting domain is still there for the next.
MonoManager* g_VideoApiMono = nullptr;
// Where captured log messages go, or null when nobody listens. It points into a vector owned by
// someone else, so the owner must put it back to null before that vector dies.
std::vector<std::string>* g_VideoApiLog = nullptr;
// The seconds that the module's clock reads through TestRealtime. Time stands still between
// updates unless a case moves this value.
double g_RealTime = 0.0;
bool g_HaveTime = true;

// Returns true for an entry nobody listens to, and false once the entry is stored. A null message
// is stored as an empty string, since a std::string must not be built from a null pointer.
bool VideoApiCapture(const LogEntry& entry)
{
    if (g_VideoApiLog == nullptr)
        return true;
    g_VideoApiLog->push_back(entry.message ? entry.message : "");
    return false;
}

bool TestRealtime(double& seconds)
{
    seconds = g_RealTime;
    return g_HaveTime;
}

// gtest runs SetUp once before the first case and TearDown once after the last, so the cases share
// one null device, one scripting domain and one global video manager. A case must therefore
// destroy its players and undo any manager it installs.
class VideoApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        SetLogEntryCallback(&VideoApiCapture);
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterAudioClasses();
        RegisterTexture2DClass();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        RegisterRendererClasses();
        RegisterShaderClass();
        RegisterScriptMapperClass();
        RegisterMaterialClass();
        RegisterVideoClipClass();
        RegisterVideoPlayerClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        SetIsWorldPlaying(true);
        // Frame textures come from the render-texture pool on the null device.
        for (uint32_t& usage : GetGraphicsCaps().formatUsage)
            usage = 0xFFFFFFFFu;
        GetGraphicsCaps().maxTextureSize = 16384;
        m_Device = CreateNullGfxDevice();
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
        CreateFileSystem();
        // The player's decode shader, as the game's bundle lists it: without
        // it the first case whose player needs a frame decoded would report
        // the missing shader, once a process, into whichever case ran first.
        std::string packError;
        ASSERT_TRUE(m_DecodeShader.Pack(packError)) << packError;
        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_VideoApiMono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.VideoModule.dll", "Game.dll"})
            g_VideoApiMono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        // Matched by position with the assembly names pushed above: the three engine assemblies
        // get 2 and Game.dll gets 1. A name added to that list needs an entry at the same place
        // here.
        g_VideoApiMono->m_AssemblyTypes = {2, 2, 2, 1};
        std::vector<std::string> start;
        // Messages logged while the assemblies load and the class table is built go into this
        // local vector and are dropped. The pointer is cleared again before SetUp returns, as the
        // vector ends with it.
        g_VideoApiLog = &start;
        g_VideoApiMono->AwakeFromLoad(0);
        // Loading the assemblies may already have built the table; it is built here only when it
        // is not there yet.
        if (!IsVideoScriptingClassesBuilt())
            BuildVideoScriptingClasses();
        g_VideoApiLog = nullptr;
        VideoModuleHost host;
        host.realtimeSinceStartup = &TestRealtime;
        // The host carries the test clock and is set before the module loads. The playback factory
        // goes in last, and from then on players get the playbacks that the cases queue.
        SetVideoModuleHost(host);
        LoadVideoModule();
        InstallTestVideoPlaybackFactory();
    }
    void TearDown() override
    {
        // The module goes first, while the scripting runtime, the object model and the device it
        // may still use are alive. Those follow, roughly in reverse order of SetUp.
        UnloadVideoModule();
        SetVideoPlaybackBackend(nullptr);
        DestroySingleObject(g_VideoApiMono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        m_DecodeShader.Unpack();
        DestroyFileSystem();
        GetRenderBufferManager().GetTextures().Cleanup();
        ShutdownObjectModel();
        // Both device pointers are cleared before the device is deleted, so neither is left
        // pointing at freed memory.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        SetLogEntryCallback(nullptr);
    }

private:
    GfxDevice* m_Device = nullptr;
    PackedVideoDecodeShader m_DecodeShader;
};
// This runs during static initialisation, so the environment is registered before the tests start.
// gtest takes ownership of the object and deletes it, and the pointer kept here is never read.
[[maybe_unused]] testing::Environment* const s_VideoApiEnvironment = testing::AddGlobalTestEnvironment(new VideoApiEnvironment);

// Captures log messages for as long as it lives. The destructor sets the sink to null and does not
// restore an earlier one, so keep only one alive at a time.
struct VideoApiLog
{
    std::vector<std::string> lines;
    VideoApiLog() { g_VideoApiLog = &lines; }
    ~VideoApiLog() { g_VideoApiLog = nullptr; }
    // Counts the lines that contain the text, not its occurrences: a line holding it twice adds 1.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }
};

// What the managed handlers heard, in order: "Name" or "Name:argument".
std::vector<std::string> g_Heard;
// The handlers ignore which player sent the event and share one list. A case that subscribes two
// rigs could not tell their events apart.
void OnPrepareCompleted(Ref<ZV::VideoPlayer>) { g_Heard.push_back("PrepareCompleted"); }
void OnLoopPointReached(Ref<ZV::VideoPlayer>) { g_Heard.push_back("LoopPointReached"); }
void OnStarted(Ref<ZV::VideoPlayer>) { g_Heard.push_back("Started"); }
void OnFrameDropped(Ref<ZV::VideoPlayer>) { g_Heard.push_back("FrameDropped"); }
void OnSeekCompleted(Ref<ZV::VideoPlayer>) { g_Heard.push_back("SeekCompleted"); }
void OnError(Ref<ZV::VideoPlayer>, Ref<System::String> message) { g_Heard.push_back("ErrorReceived:" + rt::ToUtf8(message.Get())); }
void OnFrameReady(Ref<ZV::VideoPlayer>, int64_t frame) { g_Heard.push_back("FrameReady:" + std::to_string(frame)); }
// std::to_string writes a double with six decimals, so a third of a second is recorded as
// 0.333333. Expected values must be formatted in the same way.
void OnResync(Ref<ZV::VideoPlayer>, double seconds) { g_Heard.push_back("ClockResyncOccurred:" + std::to_string(seconds)); }

// Builds a delegate for the events whose handler takes only the player. The error, frame and time
// events pass a second argument and have delegate types of their own, so Subscribe builds those by
// hand with both parameter types.
ZV::VideoSourceEvent* SourceHandler(rt::RuntimeMethod* method)
{
    return static_cast<ZV::VideoSourceEvent*>(
        ZE::Delegates::Create(rt::ClassOf<ZV::VideoSourceEvent>(), {rt::TypeOf<Ref<ZV::VideoPlayer>>()}, nullptr, method));
}

// A game object with a video player playing a URL through the next queued
// test playback, its managed wrapper subscribed to all eight events.
struct PlayerRig
{
    GameObject* go = nullptr;
    VideoPlayer* player = nullptr;
    // Once the player has taken the queued playback, the player destroys it. After that this
    // pointer dangles, so check playbackDestroyed, which the playback sets through its destroyed
    // pointer, before using it.
    TestVideoPlayback* playback = nullptr;
    bool playbackDestroyed = false;
    // The modes the player chose when it was added, read before the constructor replaces the audio
    // mode; -1 means not read yet.
    int32_t renderModeOnAdd = -1, audioModeOnAdd = -1;

    // Clears the events left by an earlier rig, then sets the player up without starting it. Pass
    // false for queuePlayback when the case needs a player that gets no playback, or when it
    // queues one itself.
    explicit PlayerRig(bool subscribe = true, bool queuePlayback = true)
    {
        g_Heard.clear();
        go = CreateGameObjectWithComponents("Video", {"Transform", "VideoPlayer"});
        player = go->QueryComponent<VideoPlayer>();
        player->m_DataSource = kVideoSourceUrl;
        player->m_Url = "movies/clip.webm";
        // Both modes are read before the audio output is switched to none; afterwards the player's
        // own choice of audio mode could no longer be seen.
        renderModeOnAdd = player->m_RenderMode;
        audioModeOnAdd = player->m_AudioOutputMode;
        player->m_AudioOutputMode = kVideoAudioNone;
        if (queuePlayback)
        {
            playback = new TestVideoPlayback();
            // The playback writes to this flag when it is destroyed, so the rig must stay at the
            // same address while the playback lives.
            playback->destroyed = &playbackDestroyed;
            QueueTestVideoPlayback(playback);
        }
        if (subscribe)
            Subscribe();
    }
    // A case that destroys the game object early must set both go and player to null. A go left in
    // place would be destroyed twice, and a null player is what lets the rig delete a playback
    // that nobody has destroyed.
    ~PlayerRig()
    {
        if (go != nullptr)
            DestroyObject(go);
        if (playback != nullptr && !playbackDestroyed && player == nullptr)
            delete playback;
    }
    ZV::VideoPlayer* Script() { return rt::FromObject<ZV::VideoPlayer>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(player))); }
    void Subscribe()
    {
        ZV::VideoPlayer* s = Script();
        s->add_prepareCompleted(SourceHandler(ZE::Delegates::MethodOf<&OnPrepareCompleted>()));
        s->add_loopPointReached(SourceHandler(ZE::Delegates::MethodOf<&OnLoopPointReached>()));
        s->add_started(SourceHandler(ZE::Delegates::MethodOf<&OnStarted>()));
        s->add_frameDropped(SourceHandler(ZE::Delegates::MethodOf<&OnFrameDropped>()));
        s->add_seekCompleted(SourceHandler(ZE::Delegates::MethodOf<&OnSeekCompleted>()));
        s->add_errorReceived(static_cast<ZV::VideoErrorEvent*>(ZE::Delegates::Create(rt::ClassOf<ZV::VideoErrorEvent>(),
            {rt::TypeOf<Ref<ZV::VideoPlayer>>(), rt::TypeOf<Ref<System::String>>()}, nullptr, ZE::Delegates::MethodOf<&OnError>())));
        s->add_frameReady(static_cast<ZV::VideoFrameEvent*>(ZE::Delegates::Create(rt::ClassOf<ZV::VideoFrameEvent>(),
            {rt::TypeOf<Ref<ZV::VideoPlayer>>(), rt::TypeOf<int64_t>()}, nullptr, ZE::Delegates::MethodOf<&OnFrameReady>())));
        s->add_clockResyncOccurred(static_cast<ZV::VideoTimeEvent*>(ZE::Delegates::Create(rt::ClassOf<ZV::VideoTimeEvent>(),
            {rt::TypeOf<Ref<ZV::VideoPlayer>>(), rt::TypeOf<double>()}, nullptr, ZE::Delegates::MethodOf<&OnResync>())));
    }
    // Updates the global manager, so any other player registered there moves on as well, not just
    // this rig's.
    void Update() { GetVideoManagerPtr()->Update(); }
    // Hands over the events and empties the list, so each call returns only what was heard since
    // the last one. Cases also call it without using the result, to drop events they do not care
    // about.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> out;
        out.swap(g_Heard);
        return out;
    }
};

typedef std::vector<std::string> Events;
}  // namespace

TEST(VideoPlayerComponent, PlayBeforePreparationWaitsOrStartsAtOnce)
{
    {
        // Waiting for the first frame: nothing starts until the playback is
        // ready; then Started and PrepareCompleted in that update.
        PlayerRig rig;
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        // Play takes the queued playback at once, without waiting for an update, even though the
        // playback is not ready yet.
        ASSERT_EQ(rig.player->GetPlayback(), rig.playback);
        EXPECT_TRUE(rig.player->IsPlayPending());
        EXPECT_FALSE(rig.playback->playing);
        rig.Update();
        EXPECT_EQ(rig.Heard(), Events{});
        rig.playback->ready = true;
        rig.Update();
        EXPECT_TRUE(rig.playback->playing);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces. A list with one event does without
        // them.
        EXPECT_EQ(rig.Heard(), (Events{"Started", "PrepareCompleted"}));
        // The next updates fetch frames: FrameReady only when asked for.
        rig.Update();
        EXPECT_EQ(rig.Heard(), Events{});
        rig.player->m_FrameReadyEventEnabled = true;
        rig.playback->nextFrame = 1;
        rig.Update();
        rig.Update(); // the same frame again is no new frame
        // Going from frame 1 to 4 skips frames 2 and 3. That gives a single FrameDropped, not one
        // for each skipped frame, and it comes before FrameReady:4.
        rig.playback->nextFrame = 4;
        rig.Update();
        EXPECT_EQ(rig.Heard(), (Events{"FrameReady:1", "FrameDropped", "FrameReady:4"}));
    }
    {
        PlayerRig rig;
        // Without the wait, playback starts inside Play and Started is heard an update before
        // PrepareCompleted. In the block above both arrived in the same update.
        rig.player->m_WaitForFirstFrame = false;
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        EXPECT_TRUE(rig.playback->playing);
        rig.Update();
        EXPECT_EQ(rig.Heard(), Events{"Started"});
        rig.playback->ready = true;
        rig.Update();
        EXPECT_EQ(rig.Heard(), Events{"PrepareCompleted"});
    }
}

TEST(VideoPlayerComponent, NonLoopingPlayBeforePreparationSeeksToZeroWithoutCompletion)
{
    PlayerRig rig;
    rig.player->Play(VideoPlayer::kPlayConditionScript);
    // The playback cannot seek yet, so the player remembers the target time. It becomes a real
    // seek on the playback in the update that finds it ready.
    EXPECT_EQ(rig.player->GetPendingSeek(), 0.0);
    rig.playback->ready = true;
    rig.Update();
    ASSERT_EQ(rig.playback->pendingSeeks.size(), 1u);
    EXPECT_EQ(rig.playback->pendingSeeks[0].time, 0.0);
    rig.playback->CompleteSeek();
    rig.Update();
    // Completing this seek adds no SeekCompleted, because the player asked for it only as part of
    // starting. The replay after the end of media, tested further down, does report its seek.
    EXPECT_EQ(rig.Heard(), (Events{"Started", "PrepareCompleted"}));
}

TEST(VideoPlayerComponent, PauseAndResumeOfTheApplication)
{
    PlayerRig rig;
    rig.playback->ready = true;
    rig.player->Play(VideoPlayer::kPlayConditionScript);
    rig.Update();
    ASSERT_TRUE(rig.playback->playing);
    // Drops the events of the first start, so that the Started expected at the end can only come
    // from resuming.
    rig.Heard();
    // State 2 pauses and state 0 below resumes. The callback reaches the playback directly: its
    // playing flag is checked with no update in between.
    GetEngineCallbackRegistry().pauseStateChanged.Invoke(2);
    EXPECT_FALSE(rig.playback->playing);
    EXPECT_FALSE(rig.player->GetPlayCondition(VideoPlayer::kPlayConditionNotPaused));
    // A script's Play while paused is only recorded.
    rig.player->Play(VideoPlayer::kPlayConditionScript);
    EXPECT_FALSE(rig.playback->playing);
    EXPECT_TRUE(rig.player->GetPlayCondition(VideoPlayer::kPlayConditionScript));
    GetEngineCallbackRegistry().pauseStateChanged.Invoke(0);
    EXPECT_TRUE(rig.playback->playing);
    rig.Update();
    EXPECT_EQ(rig.Heard(), Events{"Started"});
}

TEST(VideoPlayerComponent, EndOfMediaPausesUnlessLooping)
{
    for (bool looping : {false, true})
    {
        PlayerRig rig;
        rig.player->m_Looping = looping;
        rig.playback->ready = true;
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        rig.Update();
        rig.Heard();
        ASSERT_NE(rig.playback->callbacks.loopPoint, nullptr);
        // Calls the player's callback with the stored user data, as a playback does on reaching
        // its end. The play state changes inside this call, while the LoopPointReached event waits
        // for the next update.
        rig.playback->callbacks.loopPoint(rig.playback->callbacks.userData);
        EXPECT_EQ(rig.playback->playing, looping);
        // Reaching the end without looping also withdraws the script's wish to play. Otherwise the
        // player would still count as asked to play, and a later Play would not be a new request.
        EXPECT_EQ(rig.player->GetPlayCondition(VideoPlayer::kPlayConditionScript), looping);
        EXPECT_EQ(rig.playback->GetLoop(), looping);
        rig.Update();
        EXPECT_EQ(rig.Heard(), Events{"LoopPointReached"});
        if (!looping)
        {
            // Playing again from the last frame seeks back first.
            rig.playback->mediaTime = 9.99;
            rig.playback->frameCount = 300;
            rig.player->Play(VideoPlayer::kPlayConditionScript);
            // Exactly one seek must be waiting. It is completed by hand, and only then does the
            // update report SeekCompleted, after the Started of the new Play.
            ASSERT_EQ(rig.playback->pendingSeeks.size(), 1u);
            rig.playback->CompleteSeek();
            rig.Update();
            EXPECT_EQ(rig.Heard(), (Events{"Started", "SeekCompleted"}));
        }
    }
}

TEST(VideoPlayerComponent, StatusErrorInTheReadyUpdateStopsFirst)
{
    // Codes 8 and 9 have texts of their own, while 3 and 42 fall to the general message that
    // carries the number. The texts are compared letter for letter with what the player reports.
    struct Case { int status; const char* text; } cases[] = {
        {8, "Resource not availble."}, {3, "Unexpected error code (3)."}, {9, "Network error."}, {42, "Unexpected error code (42)."}};
    for (const Case& c : cases)
    {
        PlayerRig rig;
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        // Ready and the error status are both set after Play, so the same update finds them
        // together.
        rig.playback->ready = true;
        rig.playback->status = c.status;
        rig.Update();
        // The player has destroyed its playback, so rig.playback dangles from here on and only the
        // flag may be read.
        EXPECT_EQ(rig.player->GetPlayback(), nullptr);
        EXPECT_TRUE(rig.playbackDestroyed);
        // The error comes first and PrepareCompleted still follows, but there is no Started: the
        // player was stopped before it could begin playing.
        EXPECT_EQ(rig.Heard(), (Events{std::string("ErrorReceived:VideoPlayer cannot play url : movies/clip.webm\n\n") + c.text, "PrepareCompleted"}));
        EXPECT_FALSE(rig.player->GetPlayCondition(VideoPlayer::kPlayConditionScript));
    }
    {
        // A clip source names the clip's original path; no playback gives
        // the message without a status text.
        PlayerRig rig(true, false);
        VideoClip* clip = static_cast<VideoClip*>(Object::Produce(TypeOf<VideoClip>(), TypeOf<VideoClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->m_OriginalPath = "Assets/intro.mp4";
        rig.player->m_DataSource = kVideoSourceClip;
        rig.player->m_VideoClip.m_InstanceID = clip->GetInstanceID();
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        rig.Update();
        EXPECT_EQ(rig.Heard(), Events{"ErrorReceived:VideoPlayer cannot play clip : Assets/intro.mp4"});
        DestroySingleObject(clip);
    }
}

TEST(VideoPlayerComponent, ConsistencyWarningsAndAudioConfiguration)
{
    VideoApiLog log;
    {
        PlayerRig rig(false, false);
        rig.player->m_Url = " \t \t";
        // A count above the limit: 70 is cut to 64, and the per-track arrays grow to match. The
        // last entry, index 63, shows that new tracks get the full volume of 1.
        rig.player->m_ControlledAudioTrackCount = 70;
        rig.player->CheckConsistency();
        EXPECT_EQ(rig.player->m_Url, "");
        EXPECT_EQ(rig.player->m_ControlledAudioTrackCount, 64);
        EXPECT_EQ(rig.player->m_EnabledAudioTracks.size(), 64u);
        EXPECT_EQ(rig.player->m_DirectAudioVolumes.size(), 64u);
        EXPECT_EQ(rig.player->m_DirectAudioVolumes[63], 1.0f);
        rig.player->m_Url = "  a.webm ";
        rig.player->CheckConsistency();
        EXPECT_EQ(rig.player->m_Url, "a.webm");
        // The reset on add: one track, "_MainTex", render mode 2 without a
        // renderer or camera, direct audio without a source.
        EXPECT_EQ(std::string(rig.player->m_TargetMaterialProperty.GetName()), "_MainTex");
        EXPECT_EQ(rig.renderModeOnAdd, kVideoRenderRenderTexture);
        EXPECT_EQ(rig.audioModeOnAdd, kVideoAudioDirect);

        // A disabled player refuses both calls with one warning each. Play must not record the
        // script's wish either, or the player would carry it over to when it is enabled.
        rig.player->SetEnabled(false);
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        rig.player->Prepare();
        EXPECT_EQ(log.Count("Cannot Play a disabled VideoPlayer"), 1u);
        EXPECT_EQ(log.Count("Cannot Prepare a disabled VideoPlayer"), 1u);
        EXPECT_FALSE(rig.player->GetPlayCondition(VideoPlayer::kPlayConditionScript));
    }
    {
        // Direct output on a back end without it.
        AudioManager* audio = static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        audio->Reset();
        // Installed for this block only. It is taken out of the context again before it is
        // destroyed, so that later cases do not find a dead manager there.
        SetManagerPtrInContext(kAudioManager, audio);
        PlayerRig rig(false);
        rig.playback->supportsDirectAudio = false;
        rig.player->m_AudioOutputMode = kVideoAudioDirect;
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        // The warning comes from Play itself, before any update. The track still gets an output,
        // but a disabled one, so it stays silent.
        EXPECT_EQ(log.Count("Direct audio output mode not yet supported for this VideoPlayer backend. Use the AudioSource output mode instead."), 1u);
        ASSERT_EQ(rig.playback->GetAudioTrackOutputs().size(), 1u);
        EXPECT_FALSE(rig.playback->GetAudioTrackOutputs()[0].enabled);
        // The rig was declared after the audio manager was made and would otherwise be destroyed
        // only at the end of the block, after the manager is gone. So the player is destroyed here
        // by hand, and go and player are cleared for the rig's destructor.
        DestroyObject(rig.go);
        rig.go = nullptr;
        rig.player = nullptr;
        SetManagerPtrInContext(kAudioManager, nullptr);
        DestroySingleObject(audio);
    }
}

TEST(VideoPlayerComponent, DisablingStopsAndEnablingPlaysFromTheStart)
{
    PlayerRig rig;
    rig.playback->ready = true;
    rig.player->Play(VideoPlayer::kPlayConditionScript);
    rig.Update();
    rig.player->SetEnabled(false);
    EXPECT_TRUE(rig.playbackDestroyed);
    EXPECT_EQ(rig.player->GetPlayback(), nullptr);
    // Disabling also takes the player off the global manager. The count of 0 holds only if no
    // earlier case has left an enabled player behind.
    EXPECT_EQ(GetVideoManagerPtr()->GetPlayers().size(), 0u);
    TestVideoPlayback* second = new TestVideoPlayback();
    second->ready = true;
    // Queued before the player is enabled, because enabling fetches a playback at once: the check
    // after it runs without an update.
    QueueTestVideoPlayback(second);
    // The first playback is already destroyed, and the second belongs to the player, so the rig
    // keeps no pointer to either.
    rig.playback = nullptr;
    rig.player->SetEnabled(true);
    ASSERT_EQ(rig.player->GetPlayback(), second);
    rig.Update();
    EXPECT_TRUE(second->playing);
    EXPECT_EQ(GetVideoManagerPtr()->GetPlayers().size(), 1u);
}

TEST(VideoManager, SharedClockAndRegistration)
{
    VideoApiLog log;
    // A manager of its own, so the clock starts at 0 whatever other cases did to the global one.
    // It is declared before the rig and therefore outlives the rig's player.
    VideoManager manager;
    // The first update takes 100 as its starting point and adds nothing. The next adds 100.5 - 100
    // = 0.5, and the last adds 130.5 - 100.5 = 30, giving 30.5. These values are exact in binary,
    // so they can be compared with EXPECT_EQ.
    g_RealTime = 100.0;
    manager.Update();
    EXPECT_EQ(manager.GetSharedClock().seconds, 0.0); // the first step advances by 0
    g_RealTime = 100.5;
    manager.Update();
    EXPECT_EQ(manager.GetSharedClock().seconds, 0.5);
    manager.SetPaused(true);
    g_RealTime = 130.5;
    manager.SetPaused(false);
    manager.Update(); // the whole gap, paused time included
    EXPECT_EQ(manager.GetSharedClock().seconds, 30.5);

    PlayerRig rig(false, false);
    manager.SetPaused(true);
    // A player that joins a paused manager is paused at once, without waiting for the next pause
    // call.
    manager.AddVideoPlayer(rig.player);
    EXPECT_FALSE(rig.player->GetPlayCondition(VideoPlayer::kPlayConditionNotPaused));
    // Adding the same player twice and adding null are both refused with the same message, hence
    // two warnings but still one player in the list.
    manager.AddVideoPlayer(rig.player);
    manager.AddVideoPlayer(nullptr);
    EXPECT_EQ(log.Count("VideoManager::AddVideoPlayer() : Invalid VideoPlayer"), 2u);
    EXPECT_EQ(manager.GetPlayers().size(), 1u);
    manager.RemoveVideoPlayer(rig.player);
    // Removing a player that is no longer in the list is allowed and changes nothing.
    manager.RemoveVideoPlayer(rig.player);
    EXPECT_TRUE(manager.GetPlayers().empty());
}

TEST(VideoApi, PlayIsPlayingAndDestroyedPlayers)
{
    PlayerRig rig(false);
    rig.playback->ready = true;
    ZV::VideoPlayer* script = rig.Script();
    EXPECT_FALSE(script->get_isPlaying());
    script->Play();
    rig.Update();
    EXPECT_TRUE(script->get_isPlaying());

    PlayerRig gone(false, false);
    // The managed wrapper is taken while the player lives and kept after the native object is
    // destroyed. Calls through it must end in a managed exception and not reach the dead player.
    ZV::VideoPlayer* stale = gone.Script();
    DestroyObject(gone.go);
    gone.go = nullptr;
    gone.player = nullptr;
    EXPECT_EQ(apitest::Thrown([&] { stale->Play(); }), "NullReferenceException");
    EXPECT_EQ(apitest::Thrown([&] { stale->get_isPlaying(); }), "NullReferenceException");
    EXPECT_EQ(apitest::Thrown([] { ZV::VideoPlayer::InvokeStartedCallback_Internal(nullptr); }), "NullReferenceException");
}

TEST(VideoApi, UnhandledErrorIsSilentAndEventsKeepQueueOrder)
{
    VideoApiLog log;
    {
        // No handler is subscribed, so the error has nobody to go to. The empty log shows that it
        // is not written there instead.
        PlayerRig rig(false);
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        rig.playback->ready = true;
        rig.playback->status = 2;
        rig.Update();
        EXPECT_TRUE(log.lines.empty());
    }
    // Every event through its invoker, in the order it was queued.
    PlayerRig rig;
    rig.player->m_FrameReadyEventEnabled = true;
    // Ties the player to the manager's shared clock; the resynchronisation further down depends on
    // it.
    rig.player->m_TimeReference = kVideoTimeInternal;
    rig.player->Play(VideoPlayer::kPlayConditionScript);
    rig.playback->ready = true;
    rig.Update();
    ASSERT_TRUE(rig.playback->CompleteSeek()); // the remembered seek to 0: no completion event
    // An error reported through the callback is passed on as an event but does not stop the
    // player, unlike an error status found when it becomes ready: frames are still fetched below.
    rig.playback->callbacks.error(rig.playback->callbacks.userData, "decoder hiccup");
    rig.playback->nextFrame = 3;
    rig.Update();
    // Frames 4 and 5 skipped, and the media far behind the shared clock:
    // a resynchronising seek by 20 frames times the gain.
    rig.playback->nextFrame = 6;
    // The correction is capped at 20 frames. At 30 frames a second that is 0.666667 s, and the
    // gain of 0.5 makes it 0.333333 s, however far behind the media really is.
    rig.playback->mediaTime = -30.0;
    rig.Update();
    // This seek was made by the clock correction, so it shows up as ClockResyncOccurred and not as
    // SeekCompleted.
    ASSERT_TRUE(rig.playback->CompleteSeek());
    rig.playback->callbacks.loopPoint(rig.playback->callbacks.userData);
    rig.playback->mediaTime = 9.99; // paused on the last frame
    rig.player->Play(VideoPlayer::kPlayConditionScript);
    ASSERT_TRUE(rig.playback->CompleteSeek());
    // Play asked for a single seek; with that completed, nothing is left to complete.
    EXPECT_FALSE(rig.playback->CompleteSeek());
    rig.Update();
    const Events expected = {"Started", "PrepareCompleted", "ErrorReceived:decoder hiccup", "FrameReady:3", "FrameDropped", "FrameReady:6",
                             "ClockResyncOccurred:" + std::to_string((20.0 / 30.0) * 0.5), "LoopPointReached", "Started", "SeekCompleted"};
    // The events of all four updates are collected in one go, so the comparison checks their order
    // across updates as well as within each.
    EXPECT_EQ(rig.Heard(), expected);
}

TEST(VideoApi, ClipPlayableEquality)
{
    ZE::Experimental::Video::VideoClipPlayable a, b;
    int node = 0;
    // The address of a local serves as the shared identity, so at first the two handles differ
    // only in their version. Both parts must match for the playables to be equal.
    a.m_Handle.m_Handle = b.m_Handle.m_Handle = &node;
    a.m_Handle.m_Version = 1;
    b.m_Handle.m_Version = 2;
    EXPECT_FALSE(a.Equals(b));
    b.m_Handle.m_Version = 1;
    EXPECT_TRUE(a.Equals(b));
    System::Object* boxed = rt::Box(b);
    EXPECT_TRUE(a.Equals(boxed));
    EXPECT_FALSE(a.Equals(static_cast<const System::Object*>(nullptr)));
    // The boxed handle holds the same values but is of another type, and that alone makes it
    // unequal.
    EXPECT_FALSE(a.Equals(rt::Box(b.m_Handle)));
}

TEST(VideoApi, ClassTableFindsEveryVideoClassAndInvoker)
{
    VideoApiLog log;
    // SetUp has already built the table and dropped its messages. Releasing and building it again
    // lets this case see every "Unable to find" message, and leaves a built table for the cases
    // after it.
    ReleaseVideoScriptingClasses();
    BuildVideoScriptingClasses();
    EXPECT_EQ(log.Count("Unable to find"), 0u) << (log.lines.empty() ? "" : log.lines[0]);
    const VideoScriptingClasses& table = GetVideoScriptingClasses();
    EXPECT_EQ(table.VideoPlayer, rt::ClassOf<ZV::VideoPlayer>());
    EXPECT_NE(table.VideoPlayer_InvokeFrameReadyCallback_Internal, nullptr);
    EXPECT_NE(table.VideoClipPlayable, nullptr);
    // The events' delegate types, by the names scripts use.
    EXPECT_EQ(GetScriptingClass("ZeruzEngine.VideoModule.dll", "ZeruzEngine.Video", "VideoSourceEvent"), rt::ClassOf<ZV::VideoSourceEvent>());
    EXPECT_EQ(GetScriptingClass("ZeruzEngine.VideoModule.dll", "ZeruzEngine.Video", "VideoErrorEvent"), rt::ClassOf<ZV::VideoErrorEvent>());
    EXPECT_EQ(GetScriptingClass("ZeruzEngine.VideoModule.dll", "ZeruzEngine.Video", "VideoFrameEvent"), rt::ClassOf<ZV::VideoFrameEvent>());
    EXPECT_EQ(GetScriptingClass("ZeruzEngine.VideoModule.dll", "ZeruzEngine.Video", "VideoTimeEvent"), rt::ClassOf<ZV::VideoTimeEvent>());
}

namespace
{
// Makes an object with no game object to own it, so the caller must destroy it with
// DestroySingleObject.
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
}  // namespace

TEST(VideoSerialization, WriteReadWriteIsIdenticalForClipsAndPlayers)
{
    VideoClip* clip = Produce<VideoClip>();
    clip->m_OriginalPath = "abcde"; // 5 bytes, then 3 zero bytes
    clip->m_ProxyWidth = 0x11111111;
    clip->Width = 1280;
    clip->Height = 720;
    clip->m_FrameRate = 29.97;
    // Every byte is different, so a value cut short or with its halves swapped would not compare
    // equal.
    clip->m_FrameCount = 0x0102030405060708ull;
    clip->m_Format = 4;
    clip->m_AudioChannelCount = {2, 6, 1};
    clip->m_AudioSampleRate = {48000, 44100, 8000};
    clip->m_AudioLanguage = {core::string("en"), core::string(std::string(300, 'x').c_str()), core::string("")};
    clip->m_ExternalResources.m_Source = "archive:/CAB-video.resource";
    clip->m_ExternalResources.m_Offset = 4096;
    clip->m_ExternalResources.m_Size = 123456789;
    clip->m_HasSplitAlpha = true;
    std::vector<uint8_t> first, second;
    WriteObjectToVector(*clip, first);
    // After the name (an empty string: a 4-byte count), the original path.
    ASSERT_GE(first.size(), 16u);
    int32_t length = 0;
    // The layout is: bytes 0-3 the count of the empty name, 4-7 the path's length, 8-12 its five
    // characters, 13-15 zeros up to the next multiple of 4. The proxy width therefore starts at
    // byte 16.
    std::memcpy(&length, first.data() + 4, 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data() + 8), 5), "abcde");
    EXPECT_EQ(first[13], 0);
    EXPECT_EQ(first[14], 0);
    EXPECT_EQ(first[15], 0);
    uint32_t proxy = 0;
    std::memcpy(&proxy, first.data() + 16, 4);
    EXPECT_EQ(proxy, 0x11111111u);
    VideoClip* copy = Produce<VideoClip>();
    ReadObjectFromVector(*copy, first);
    WriteObjectToVector(*copy, second);
    EXPECT_EQ(first, second);
    // Equal bytes alone would not reveal a field that is neither written nor read, so some fields
    // are also compared directly.
    EXPECT_EQ(copy->m_AudioLanguage[1].size(), 300u);
    EXPECT_EQ(copy->m_FrameCount, clip->m_FrameCount);
    EXPECT_TRUE(copy->m_HasSplitAlpha);
    // Empty arrays: count 0 and nothing else.
    VideoClip* empty = Produce<VideoClip>();
    std::vector<uint8_t> emptyBytes, emptyAgain;
    WriteObjectToVector(*empty, emptyBytes);
    // Read into the copy that still holds the earlier data: reading a count of 0 must empty the
    // arrays, not leave the old entries in place.
    ReadObjectFromVector(*copy, emptyBytes);
    WriteObjectToVector(*copy, emptyAgain);
    EXPECT_EQ(emptyBytes, emptyAgain);
    EXPECT_TRUE(copy->m_AudioChannelCount.empty());

    PlayerRig rig(false, false);
    VideoPlayer* p = rig.player;
    p->m_VideoClip.m_InstanceID = clip->GetInstanceID();
    p->m_Url = "http://example.invalid/a.webm";
    p->m_TargetCameraAlpha = 0.5f;
    p->m_ControlledAudioTrackCount = 3;
    // The arrays are resized along with the track count, so that indices 0 to 2 exist before they
    // are set below.
    p->ResizeAudioTrackArrays(3);
    p->m_DirectAudioMutes[2] = true;
    p->m_DirectAudioVolumes[1] = 0.25f;
    p->m_EnabledAudioTracks[0] = false;
    std::vector<uint8_t> pa, pb;
    WriteObjectToVector(*p, pa);
    PlayerRig other(false, false);
    // Changed from the default first. Finding "_MainTex" after the read then proves that the name
    // came from the stored bytes.
    other.player->m_TargetMaterialProperty.Init("_Other");
    ReadObjectFromVector(*other.player, pa);
    WriteObjectToVector(*other.player, pb);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(other.player->m_TargetMaterialProperty, FastPropertyName("_MainTex"));
    EXPECT_EQ(other.player->m_DirectAudioVolumes[1], 0.25f);
    EXPECT_TRUE(other.player->m_DirectAudioMutes[2]);
    EXPECT_FALSE(other.player->m_EnabledAudioTracks[0]);
    EXPECT_EQ(other.player->m_Url, p->m_Url);
    DestroySingleObject(empty);
    DestroySingleObject(copy);
    DestroySingleObject(clip);
}

TEST(VideoPlayerRendering, RenderTextureTargetsDirectOrPooled)
{
    for (int width : {64, 128})
    {
        PlayerRig rig(false);
        RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
        target->SetWidth(width);
        target->SetHeight(32);
        rig.player->m_RenderMode = kVideoRenderRenderTexture;
        rig.player->m_TargetTexture.m_InstanceID = target->GetInstanceID();
        rig.playback->ready = true; // a 64 x 32 video
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        rig.Update();
        // The first update finishes the preparation and the second fetches a frame, so both are
        // needed before there is a fetch target to look at.
        rig.Update();
        ASSERT_FALSE(rig.playback->fetchTargets.empty());
        RenderTexture* frame = rig.playback->fetchTargets.back();
        if (width == 64)
        {
            // The video's own size: the playback writes into the target.
            EXPECT_TRUE(rig.player->UsesTargetTextureDirectly());
            EXPECT_EQ(frame, target);
        }
        else
        {
            // Another size: a pooled texture of the video's size, copied.
            EXPECT_FALSE(rig.player->UsesTargetTextureDirectly());
            ASSERT_NE(frame, nullptr);
            EXPECT_NE(frame, target);
            EXPECT_EQ(frame->GetWidth(), 64);
            EXPECT_EQ(frame->GetHeight(), 32);
        }
        // The player goes before the target texture it renders to. Left to the rig's destructor,
        // it would outlive the texture.
        DestroyObject(rig.go);
        rig.go = nullptr;
        rig.player = nullptr;
        DestroySingleObject(target);
    }
}

TEST(VideoPlayerRendering, CameraStagesFollowModeAlphaAndFormat)
{
    // Stage 0 is the far plane, 1 the opaque near plane and 2 the near plane with blending, chosen
    // by an alpha below 1 or by pixel format 1. Stage 3 means that no camera is hooked.
    struct Case { int mode; float alpha; int format; int stage; } cases[] = {
        {kVideoRenderCameraFarPlane, 1.0f, 0, 0}, {kVideoRenderCameraNearPlane, 1.0f, 0, 1}, {kVideoRenderCameraNearPlane, 0.5f, 0, 2},
        {kVideoRenderCameraNearPlane, 1.0f, 1, 2}, {kVideoRenderRenderTexture, 1.0f, 0, 3}};
    for (const Case& c : cases)
    {
        PlayerRig rig(false);
        GameObject* cameraObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
        Camera* camera = cameraObject->QueryComponent<Camera>();
        rig.player->m_RenderMode = c.mode;
        rig.player->m_TargetCamera.m_InstanceID = camera->GetInstanceID();
        rig.player->m_TargetCameraAlpha = c.alpha;
        rig.playback->pixelFormat = c.format;
        rig.player->Play(VideoPlayer::kPlayConditionScript);
        // Checked right after Play: the camera is hooked before the playback is ready and without
        // an update.
        EXPECT_EQ(rig.player->GetHookedStage(), c.stage) << c.mode << " " << c.alpha << " " << c.format;
        EXPECT_EQ(rig.player->GetHookedCamera(), c.stage == 3 ? 0 : camera->GetInstanceID());
        // Stop must unhook the player before the camera is destroyed below, or the player would
        // stay hooked to a camera that no longer exists.
        rig.player->Stop();
        EXPECT_EQ(rig.player->GetHookedStage(), 3);
        DestroyObject(cameraObject);
    }
}

TEST(VideoPlayerRendering, MaterialOverrideFollowsTheFirstFrameAndTheMode)
{
    // This rig's own player is never played. The player under test sits on the second object,
    // which the rig does not know about, so the case destroys that object itself at the end.
    PlayerRig rig(false, false);
    // Added beside a renderer, the player overrides its material property.
    GameObject* go = CreateGameObjectWithComponents("Screen", {"Transform", "MeshRenderer", "VideoPlayer"});
    VideoPlayer* player = go->QueryComponent<VideoPlayer>();
    Renderer* renderer = go->QueryComponent<Renderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(player->m_RenderMode, kVideoRenderMaterialOverride);
    TestVideoPlayback* playback = new TestVideoPlayback();
    QueueTestVideoPlayback(playback);
    player->m_DataSource = kVideoSourceUrl;
    player->m_Url = "screen.webm";
    player->m_AudioOutputMode = kVideoAudioNone;
    player->Play(VideoPlayer::kPlayConditionScript);
    GetVideoManagerPtr()->Update();
    EXPECT_EQ(player->GetOverrideRenderer(), 0); // preparing: no frame texture yet
    // Ready: the settings applied with the frame texture put it on the renderer.
    playback->ready = true;
    GetVideoManagerPtr()->Update();
    EXPECT_EQ(player->GetOverrideRenderer(), renderer->GetInstanceID());
    GetVideoManagerPtr()->Update();
    EXPECT_TRUE(player->IsFirstFrameFetched());
    EXPECT_EQ(player->GetOverrideRenderer(), renderer->GetInstanceID());
    EXPECT_NE(renderer->GetCustomProperties(), nullptr);
    // Another mode applied removes the override.
    player->m_RenderMode = kVideoRenderAPIOnly;
    // Changing the mode field alone does nothing to the renderer; the override is taken off when
    // the settings are applied.
    player->ApplySettings();
    EXPECT_EQ(player->GetOverrideRenderer(), 0);
    DestroyObject(go);
}
