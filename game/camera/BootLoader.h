// The first scene's component: over its first frames it applies the
// process-wide settings, sets up a pixel-exact orthographic camera, plays
// the intro video chosen by the screen's aspect ratio, checks the save once,
// and then loads the main scene behind the loading overlay, whose bar
// advances in randomised steps; the new scene activates only once both the
// bar and the load are nearly complete.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct AsyncOperation;
struct Camera;
struct GameObject;
}  // namespace ZeruzEngine

namespace Game
{
struct LoadingOverlay;

struct BootLoader : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kVariantCount = 5;
    static constexpr int32_t kStepCount = 5;
    static constexpr const char* kCameraName = "BootCamera";
    static constexpr const char* kVideoRootName = "IntroVideo";
    static constexpr const char* kVariantNames[kVariantCount] = {"Intro4x3", "IntroTall", "Intro3x2", "Intro16x9", "IntroWide"};
    static constexpr const char* kLogoName = "Logo";
    static constexpr const char* kMainSceneName = "Assets/Scenes/Main.zeruz";
    static constexpr float kProgressSteps[kStepCount] = {10.0f, 30.0f, 55.0f, 75.0f, 90.0f};
    static constexpr float kMaxDelta = 0.016666668f;
    static constexpr float kOverlayDelay = 0.1f, kLoadDelay = 0.3f;
    static constexpr float kBarCap = 96.0f, kActivationBar = 95.0f, kLoadReady = 0.9f;

    Ref<ZeruzEngine::Camera> m_hCamera;
    Ref<ZeruzEngine::Camera> m_hVideoCamera;
    int32_t m_videoFrames;
    Ref<ZeruzEngine::GameObject> m_hVideoObject;
    // The chosen variant's video player (held as a component: the video
    // module's calls go through their internal-call names).
    Ref<ZeruzEngine::Component> m_hVideoPlayer;
    float m_fLoadTime;
    int32_t m_progressStep;
    float m_fStepCountdown;
    float m_fTargetProgress;
    float m_fShownProgress;
    Ref<rt::Array<float>> m_hProgressSteps;
    Ref<LoadingOverlay> m_hOverlay;
    bool m_allowActivation;
    Ref<ZeruzEngine::AsyncOperation> m_hLoad;
    bool m_setupPending;
    int32_t m_frame;
    bool m_saveChecked;
    bool m_checkSave;
    // The playback gave up (its player raised an error): the video phase
    // ends as a finished clip ends it, instead of waiting for ever.
    bool m_videoFailed;

    // Set when the boot found no usable saved record.
    static inline bool s_bFirstLaunch;

    void Ctor();
    void Update();
    void ApplyBootSettings();
    void CheckSave();
    void SetUp();
    static void FlushPlatformResult();
    // The chosen player's error event.
    void OnVideoError(Ref<ZeruzEngine::Component> source, Ref<System::String> message);
    // One frame of the bar: the scripted targets, then random steps up to
    // the cap, approached by a fraction of the frame.
    void AdvanceBar(float dt);
    // Whether the held load may activate now.
    static bool MayActivate(float shownProgress, float loadProgress, bool allowActivation, bool activationAllowed);
    // The variant for a screen of this size (0 to 4).
    static int32_t ChooseVariant(int32_t width, int32_t height);
    ZERUZ_CLASS(BootLoader, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "BootLoader");

private:
    bool VideoIsPlaying();
    void ListenForVideoError();
};
}  // namespace Game
