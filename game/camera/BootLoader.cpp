/*
 * Drives start-up from Update, which picks the phase each frame from stored state: setup while
 * m_setupPending holds, then the video if SetUp found one, then the overlay, the scene load and
 * the bar. An unfinished phase returns early, so load time does not build up while the video runs.
 * The save check is retried beside the later phases until storage is ready. AdvanceBar moves the
 * bar on its own timer, not from the load's progress, and MayActivate brings the two together
 * before the held scene is let in.
 */
#include "game/camera/BootLoader.h"

#include <cmath>

#include "game/menu/LoadingOverlay.h"
#include "game/services/Localization.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/SceneManagement/SceneManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The video module's two calls, by their internal-call names, so that the
// game's scripts need not link the video module's managed classes.
typedef void VideoPlayCall(void*);
typedef int32_t VideoIsPlayingCall(void*);

// The engine call is found by this string and receives the raw object behind the handle, so the
// player must not be null here.
void PlayVideo(Ref<Z::Component> player)
{
    ZERUZ_INTERNAL_CALL(VideoPlayCall, "ZeruzEngine.Video.VideoPlayer::Play()")(player.operator->());
}
}  // namespace

void BootLoader::Ctor()
{
    // Seconds until the bar first gets a new target; AdvanceBar draws later waits at random.
    m_fStepCountdown = 0.2f;
    // AdvanceBar reads this instance copy and its length, not the constants it is filled from.
    m_hProgressSteps = rt::NewArray<float>(kStepCount);
    for (int32_t i = 0; i < kStepCount; ++i)
        (*m_hProgressSteps)[i] = kProgressSteps[i];
    m_allowActivation = true;
    m_setupPending = true;
    m_checkSave = true;
}

int32_t BootLoader::ChooseVariant(int32_t width, int32_t height)
{
    // Cast before dividing: integer division would give 0 for a landscape screen.
    const float r = static_cast<float>(height) / static_cast<float>(width);
    if (r >= 0.74f)
        return 0;
    if (r >= 0.68f)
        return 1;
    if (r >= 0.61f)
        return 2;
    if (r >= 0.55f)
        return 3;
    return 4;
}

bool BootLoader::VideoIsPlaying()
{
    if (m_hVideoPlayer == nullptr)
        return false;
    return ZERUZ_INTERNAL_CALL(VideoIsPlayingCall, "ZeruzEngine.Video.VideoPlayer::get_isPlaying()")(m_hVideoPlayer.operator->()) != 0;
}

void BootLoader::OnVideoError(Ref<Z::Component>, Ref<System::String>)
{
    // Only a flag is set; Update reads it on its next pass and leaves the video phase, even if the
    // player still reports that it is playing.
    m_videoFailed = true;
}

void BootLoader::ListenForVideoError()
{
    // The player's error event, found on its own class: the game's scripts
    // do not link the video module's classes.
    System::Object* player = m_hVideoPlayer.GetObject();
    // Without such a field no handler is attached, and the video phase then ends only through the
    // playing state.
    RuntimeField* field = RuntimeClassGetFieldFromName(RuntimeObjectGetClass(player), "errorReceived");
    if (field == nullptr)
        return;
    // The delegate must have the event field's own type, which is read from the field because that
    // type is not linked here.
    RuntimeClass* handlerClass = RuntimeClassFromType(RuntimeFieldGetType(field));
    System::MulticastDelegate* handler = Z::Delegates::Create(handlerClass, {rt::TypeOf<Ref<Z::Component>>(), rt::TypeOf<Ref<System::String>>()}, this,
                                                           Z::Delegates::MethodOf<&BootLoader::OnVideoError>());
    // The field is reached by its byte offset from the start of the object. Combining with the
    // present value keeps handlers that are already attached.
    auto* slot = reinterpret_cast<System::Delegate**>(reinterpret_cast<char*>(player) + RuntimeFieldGetOffset(field));
    *slot = Z::Delegates::Combine(*slot, handler);
}

void BootLoader::FlushPlatformResult()
{
    PlatformServices& services = PlatformServices::GetInstance();
    if (services.IsStarted())
        services.Update();
}

void BootLoader::Update()
{
    // Counting from 0, the first two calls do nothing, the third applies the settings, the fourth
    // runs SetUp, and the fifth is the first to reach the code below the setup branch.
    const int32_t n = m_frame;
    m_frame = n + 1;
    if (m_setupPending)
    {
        if (n == 2)
            ApplyBootSettings();
        else if (n == 3)
            SetUp();
        return;
    }
    FlushPlatformResult();
    CheckSave();
    // A long frame counts as at most 1/60 s, so a hitch cannot skip the delays below or make the
    // bar jump.
    const float dt = std::fmin(Z::Time::get_deltaTime(), kMaxDelta);

    if (m_hVideoCamera != nullptr)
    {
        const bool playing = VideoIsPlaying();
        // Playback may take some frames to start, so "not playing" means finished only after at
        // least one playing frame has been counted. An error ends the wait in either case.
        if (!m_videoFailed && (m_videoFrames < 1 || playing))
        {
            if (playing)
                ++m_videoFrames;
            // From the fifth playing frame on, so the first decoded frames
            // are in before the video shows.
            m_hVideoCamera->set_enabled(m_videoFrames > 4);
            return;
        }
    }

    if (m_hVideoCamera != nullptr)
        m_hVideoCamera->set_enabled(false);
    // With the capped step, the overlay delay of 0.1 s takes at least six frames and the load
    // delay of 0.3 s at least eighteen.
    m_fLoadTime += dt;
    if (m_fLoadTime <= kOverlayDelay)
        return;
    if (m_hOverlay->GetState() == LoadingOverlay::kHidden)
        m_hOverlay->Show(m_hCamera);
    if (m_hLoad == nullptr)
    {
        if (m_fLoadTime > kLoadDelay)
        {
            // If no operation comes back, m_hLoad stays null and the next frame tries again.
            m_hLoad = Z::SceneManagement::SceneManager::LoadSceneAsync(rt::NewString(kMainSceneName), Z::SceneManagement::LoadSceneMode::Single);
            // Held from the start, so that a fast load cannot replace the boot scene before the
            // bar has filled.
            if (m_hLoad != nullptr)
                m_hLoad->set_allowSceneActivation(false);
        }
        return;
    }

    AdvanceBar(dt);
    if (MayActivate(m_fShownProgress, m_hLoad->get_progress(), m_allowActivation, m_hLoad->get_allowSceneActivation()))
        m_hLoad->set_allowSceneActivation(true);
}

void BootLoader::AdvanceBar(float dt)
{
    // Each expiry sets a new target: first the entries of the step array, then random additions.
    // From 90, an addition of 5 gives 95 and the next one stops at the cap of 96.
    m_fStepCountdown -= dt;
    if (m_fStepCountdown < 0.0f)
    {
        // The countdown is drawn before the step's own random number.
        m_fStepCountdown = Z::Random::Range(0.2f, 0.4f);
        if (m_progressStep < m_hProgressSteps->get_Length() - 1)
        {
            ++m_progressStep;
            m_fTargetProgress = (*m_hProgressSteps)[m_progressStep];
        }
        else
            m_fTargetProgress = std::fmin(m_fTargetProgress + Z::Random::Range(4.0f, 8.0f), kBarCap);
    }
    // Closes part of the remaining gap each frame: at 1/60 s the factor is about 0.133, so a bar
    // at 30 with target 55 moves to about 33.3. As this only approaches the target, the cap must
    // stay above kActivationBar or the scene would never activate.
    m_fShownProgress = Z::Mathf::Lerp(m_fShownProgress, m_fTargetProgress, dt * 8.0f);
    m_hOverlay->SetProgress(m_fShownProgress);
}

bool BootLoader::MayActivate(float shownProgress, float loadProgress, bool allowActivation, bool activationAllowed)
{
    // The engine holds a load at 0.9 until its activation is allowed.
    return shownProgress > kActivationBar && loadProgress >= kLoadReady && allowActivation && !activationAllowed;
}

void BootLoader::ApplyBootSettings()
{
    Z::Cursor::set_visible(false);
    Z::Application::set_targetFrameRate(60);
    // Orientation flags 1, 4, 8 and 2, in that order.
    Z::Screen::set_autorotateToPortrait(false);
    Z::Screen::set_autorotateToLandscapeLeft(false);
    Z::Screen::set_autorotateToLandscapeRight(false);
    Z::Screen::set_autorotateToPortraitUpsideDown(false);
    Z::Screen::set_sleepTimeout(-1);
    // An early attempt; if storage is not ready yet, Update repeats it after setup.
    if (!m_saveChecked)
        CheckSave();
}

void BootLoader::CheckSave()
{
    if (!m_checkSave || m_saveChecked)
        return;
    Ref<SaveData> save = Services::GetSaveData();
    // Returns without setting m_saveChecked, so the check stays pending for a later frame.
    if (save == nullptr || !save->IsStorageReady())
        return;
    // A result of 1 marks a first launch: the current language is stored as value 0 and written
    // out at once. Other results leave the record as loaded.
    if (save->Load() == 1)
    {
        s_bFirstLaunch = true;
        save->SetValue(0, Services::GetLocalization()->GetLanguage());
        save->SaveAndSync();
    }
    m_saveChecked = true;
}

void BootLoader::SetUp()
{
    m_setupPending = false;
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Refreshed before the width and height are read for the camera size and the variant.
    screen->Refresh();
    set_useGUILayout(false);

    Ref<Z::GameObject> cameraObject = Z::GameObject::Find(rt::NewString(kCameraName));
    m_hCamera = cameraObject->GetComponent<Z::Camera>();
    m_hCamera->set_eventMask(0);
    // Orthographic size is half the view height, so 1080 pixels give 540 and one world unit covers
    // one pixel.
    m_hCamera->set_orthographicSize(static_cast<float>(screen->m_iScreenHeight) * 0.5f);
    // The overlay sits on this object, which must outlive the boot scene when the single-mode load
    // replaces it.
    Z::Object::DontDestroyOnLoad(cameraObject.operator->());

    Ref<Z::GameObject> videoRoot = Z::GameObject::Find(rt::NewString(kVideoRootName));
    // Without this root m_hVideoCamera stays null, and Update goes straight on to loading.
    if (videoRoot != nullptr)
    {
        Ref<Z::Transform> root = videoRoot->get_transform();
        Ref<Z::Transform> variant = root->Find(rt::NewString(kVariantNames[ChooseVariant(screen->m_iScreenWidth, screen->m_iScreenHeight)]));
        m_hVideoCamera = videoRoot->GetComponent<Z::Camera>();
        m_hVideoCamera->set_eventMask(0);
        // Half the variant's height, rounded to a whole number: 1080 gives 540 and 1081 gives 541.
        m_hVideoCamera->set_orthographicSize(static_cast<float>(static_cast<int32_t>(variant->get_localScale().y * 0.5f + 0.5f)));
        // The chosen variant is one of these children, so it must be switched on after the loop.
        for (int32_t i = 0; i < root->get_childCount(); ++i)
            root->GetChild(i)->get_gameObject()->SetActive(false);
        m_hVideoObject = variant->get_gameObject();
        m_hVideoObject->SetActive(true);
        m_hVideoPlayer = m_hVideoObject->GetComponent(rt::NewString("VideoPlayer"));
        // Attached before playback starts, so that an error raised at once is still caught.
        ListenForVideoError();
        PlayVideo(m_hVideoPlayer);
    }
    if (Ref<Z::GameObject> logo = Z::GameObject::Find(rt::NewString(kLogoName)))
        logo->SetActive(false);
    // Set ahead of the load that Update starts later.
    Z::Application::set_backgroundLoadingPriority(Z::ThreadPriority::High);
    m_hOverlay = cameraObject->GetComponent<LoadingOverlay>();
    m_hOverlay->Hide();
}
}  // namespace Game

void Game::BootLoader::rt_Describe(rt::ClassBuilder<BootLoader>& b)
{
    using B = BootLoader;
    // Marks run-time state as private and not serialized. The step array, m_allowActivation and
    // m_checkSave are described without these flags.
    constexpr uint32_t kState = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&B::Ctor>()
        .Field("m_hCamera", &B::m_hCamera, kState)
        .Field("m_hVideoCamera", &B::m_hVideoCamera, kState)
        .Field("m_videoFrames", &B::m_videoFrames, kState)
        .Field("m_hVideoObject", &B::m_hVideoObject, kState)
        .Field("m_hVideoPlayer", &B::m_hVideoPlayer, kState)
        .Field("m_fLoadTime", &B::m_fLoadTime, kState)
        .Field("m_progressStep", &B::m_progressStep, kState)
        .Field("m_fStepCountdown", &B::m_fStepCountdown, kState)
        .Field("m_fTargetProgress", &B::m_fTargetProgress, kState)
        .Field("m_fShownProgress", &B::m_fShownProgress, kState)
        .Field("m_hProgressSteps", &B::m_hProgressSteps)
        .Field("m_hOverlay", &B::m_hOverlay, kState)
        .Field("m_allowActivation", &B::m_allowActivation)
        .Field("m_hLoad", &B::m_hLoad, kState)
        .Field("m_setupPending", &B::m_setupPending, kState)
        .Field("m_frame", &B::m_frame, kState)
        .Field("m_saveChecked", &B::m_saveChecked, kState)
        .Field("m_checkSave", &B::m_checkSave)
        .Field("m_videoFailed", &B::m_videoFailed, kState)
        .StaticField("s_bFirstLaunch", &B::s_bFirstLaunch)
        .Method<&B::Update>("Update")
        .Method<&B::OnVideoError>("OnVideoError");
}

ZERUZ_REGISTER(Game::BootLoader)
