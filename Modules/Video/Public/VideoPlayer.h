// The component that plays video on a game object: it takes its media from
// a clip or a URL, has a playback made for it, fetches frames into its frame
// texture, routes the audio tracks and tells scripts what happens through
// eight events, queued and run in one batch at the end of its update.  It
// decodes nothing itself.  Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoClock.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioSource;
class Camera;
class RenderTexture;
class Renderer;
class VideoClip;
class VideoPlayback;

enum VideoRenderMode : int32_t
{
    kVideoRenderCameraFarPlane = 0,
    kVideoRenderCameraNearPlane = 1,
    kVideoRenderRenderTexture = 2,
    kVideoRenderMaterialOverride = 3,
    kVideoRenderAPIOnly = 4,
    kVideoRenderNone = 5,
};
enum VideoAudioOutputMode : int32_t { kVideoAudioNone = 0, kVideoAudioSource = 1, kVideoAudioDirect = 2, kVideoAudioAPIOnly = 3 };
enum VideoTimeReference : int32_t { kVideoTimeFreeRun = 0, kVideoTimeInternal = 1, kVideoTimeExternal = 2 };
enum VideoSource : int32_t { kVideoSourceClip = 0, kVideoSourceUrl = 1 };

// Where a frame lands in its target, in units of the target.
struct VideoFrameRect
{
    float x, y, width, height;
};
// The placement of a vw x vh frame in a W x H target for an aspect-ratio
// mode (0 to 5), with s the eye shift of the camera's projection.
VideoFrameRect ComputeVideoFrameRect(int aspectRatio, float targetWidth, float targetHeight, float videoWidth, float videoHeight, float eyeShift);

// The cell of one cube face in a frame of aspect r (width / height): the
// grid, the face's column and row, and whether it is drawn turned by 180
// degrees.
struct VideoCubeCell
{
    int columns, rows, column, row;
    bool turned;
};
VideoCubeCell GetVideoCubeCell(float aspect, int face);

// The events, in the order of the managed invokers' table.
enum VideoEventKind : int32_t
{
    kVideoEventPrepareCompleted,
    kVideoEventStarted,
    kVideoEventLoopPointReached,
    kVideoEventFrameDropped,
    kVideoEventErrorReceived,
    kVideoEventSeekCompleted,
    kVideoEventClockResyncOccurred,
    kVideoEventFrameReady,
};

// In the engine's namespace: the shell's own movie player holds the global
// name.
namespace Zeruz
{
class VideoPlayer : public Behaviour
{
    ZERUZ_OBJECT_TYPE(VideoPlayer)
    ZERUZ_DECLARE_TRANSFER(VideoPlayer)
public:
    enum PlayCondition : int32_t { kPlayConditionAlways = 0, kPlayConditionNotPaused = 1, kPlayConditionScript = 2 };
    typedef void (*SeekCallback)(void* userData);

    struct PendingEvent
    {
        VideoEventKind kind;
        std::string message;
        int64_t frame = 0;
        double seconds = 0.0;
    };

    explicit VideoPlayer(MemLabelId label);
    ~VideoPlayer() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // AddComponent's hook right after Reset, before AwakeFromLoad.
    void AfterReset() override { ResetOnAdd(); }
    void ResetOnAdd();

    void Play(int reason);
    void Prepare();
    void Stop();
    bool IsPlaying() const;
    void UpdatePlayback();
    void SeekToTime(double seconds, SeekCallback callback, void* userData);
    void SeekToFrame(int64_t frame, SeekCallback callback, void* userData);
    void ApplyPendingSeek();
    double GetTime() const;
    float GetFrameRate() const;
    uint64_t GetFrameCount() const;
    void ApplySettings();
    void ConfigureTimeReference();
    void ConfigureAudioOutput();
    void ApplyDirectAudioSettings();
    void ReportError(int status);
    // The manager's pause of this player (the resume is Play(1)).
    void PauseForApplication();
    void SetPlayCondition(int index, bool value) { m_PlayConditions[index] = value; }
    bool GetPlayCondition(int index) const { return m_PlayConditions[index]; }

    // The frame texture the playback writes into.
    void SetupTargetTexture();
    void ReleaseTargetTexture();
    RenderTexture* GetCurrentTexture() const;
    RenderTexture* GetFrameTexture() const;
    bool UsesTargetTextureDirectly() const { return m_UsesTargetTextureDirectly; }
    // The drawing side: camera planes, render-texture targets (cube faces
    // included) and the material-property override.
    void ConfigureCameraHook(int mode);
    static void OnCameraRender(Camera& camera, void* player);
    void DrawVideo(float targetWidth, float targetHeight);
    void UpdateRenderTextureTarget();
    void ApplyMaterialOverride(int mode);
    int32_t GetHookedCamera() const { return m_HookedCamera; }
    int32_t GetHookedStage() const { return m_HookedStage; }
    int32_t GetOverrideRenderer() const { return m_OverrideRenderer; }
    bool IsFirstFrameFetched() const { return m_FirstFrameFetched; }

    VideoPlayback* GetPlayback() const { return m_Playback; }
    VideoClip* GetClip() const;
    bool HasSource() const;
    bool IsPreparing() const { return m_Preparing; }
    bool IsPrepared() const { return m_IsPrepared; }
    bool IsPlayPending() const { return m_PlayPending; }
    double GetPendingSeek() const { return m_PendingSeek; }
    const std::vector<PendingEvent>& GetPendingEvents() const { return m_PendingEvents; }
    VideoReferenceClock& GetExternalClock() { return m_ExternalClock; }
    void ResizeAudioTrackArrays(uint16_t count);

    // Serialized, in the order of the stored form's table.
    PPtr<VideoClip> m_VideoClip;
    float m_TargetCameraAlpha = 1.0f;
    int32_t m_TargetCamera3DLayout = 0;
    bool m_PlayOnAwake = true;
    PPtr<Camera> m_TargetCamera;
    PPtr<RenderTexture> m_TargetTexture;
    PPtr<Renderer> m_TargetMaterialRenderer;
    FastPropertyName m_TargetMaterialProperty;
    int32_t m_RenderMode = kVideoRenderNone;
    int32_t m_AspectRatio = 2;
    bool m_SkipOnDrop = true;
    core::string m_Url;
    int32_t m_DataSource = kVideoSourceClip;
    bool m_Looping = false;
    float m_PlaybackSpeed = 1.0f;
    bool m_WaitForFirstFrame = true;
    bool m_FrameReadyEventEnabled = false;
    int32_t m_AudioOutputMode = kVideoAudioNone;
    uint16_t m_ControlledAudioTrackCount = 0;
    dynamic_array<bool> m_EnabledAudioTracks;
    std::vector<PPtr<AudioSource>> m_TargetAudioSources;
    std::vector<float> m_DirectAudioVolumes;
    dynamic_array<bool> m_DirectAudioMutes;
    int32_t m_TimeReference = kVideoTimeFreeRun;

private:
    void QueueEvent(VideoEventKind kind) { m_PendingEvents.push_back(PendingEvent{kind, std::string(), 0, 0.0}); }
    void FlushEvents();
    void OnPrepared();
    void OnLoopPointReached();
    void PrepareOnEnable(bool stopFirst);
    bool IsEnabledAndActive() const;
    static void OnPlaybackError(void* self, const std::string& message);
    static void OnPlaybackEnd(void* self);
    static void OnFrameDropped(void* self, int64_t dropped);
    static void OnSeekCompleted(void* self);
    static void OnClockResync(void* self, double seconds);

    VideoPlayback* m_Playback = nullptr;
    int32_t m_FrameTextureID = 0;
    RenderTexture* m_FrameTexturePtr = nullptr;
    bool m_UsesTargetTextureDirectly = false;
    double m_PendingSeek = -1.0;
    bool m_PendingSeekIsTime = false;
    bool m_IsPrepared = false;
    bool m_FirstFrameFetched = false;
    bool m_PlayPending = false;
    bool m_Preparing = false;
    int32_t m_HookedCamera = 0;
    int32_t m_HookedStage = 3;
    int32_t m_OverrideRenderer = 0;
    int32_t m_OverrideProperty = -1;
    VideoReferenceClock m_ExternalClock;
    std::vector<PendingEvent> m_PendingEvents;
    bool m_PlayConditions[3] = {true, true, false};
};
}  // namespace Zeruz

void RegisterVideoPlayerClass();
