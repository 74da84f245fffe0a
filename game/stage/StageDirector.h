// The director of a free-roaming stage scene: it wraps the main camera,
// shows its texture letterboxed to 2.35:1 through a presenter camera with
// two black bars drawn by an overlay camera, makes one actor per character
// marker, and each frame updates the actors, blends the camera view by the
// zones and the sequences' shots and drives the camera.  Sequences are
// trigger boxes with a timeline of animations, sounds, speed curves and
// camera shots.
#pragma once
#include <cstdint>

#include "game/stage/StageActors.h"
#include "game/stage/StageCamera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace ZeruzEngine
{
struct Animator;
struct BoxCollider;
}

namespace Game
{
struct StageDirector;

struct StageAnimatorState : System::Object
{
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<System::String> m_stateName;
    void Ctor();
    ZERUZ_CLASS(StageAnimatorState, System::Object, "Game.dll", "Game", "StageAnimatorState");
};

struct StageEvent : System::Object
{
    static constexpr int32_t kPlayState = 0;
    static constexpr int32_t kPlaySound = 1;
    static constexpr int32_t kSpeedCurve = 2;
    static constexpr int32_t kCameraShot = 3;

    bool m_done;
    int32_t m_kind;
    float m_fStart;
    float m_fDuration;
    int32_t m_soundId;
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<System::String> m_stateName;
    Ref<StageCameraShot> m_hShot;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    void Ctor();
    ZERUZ_CLASS(StageEvent, System::Object, "Game.dll", "Game", "StageEvent");
};

struct StageSequence : ZeruzEngine::MonoBehaviour
{
    Ref<List<Ref<StageEvent>>> m_hEvents;
    Ref<List<Ref<StageSequence>>> m_hPrerequisites;
    bool m_triggered;
    float m_fElapsed;
    Ref<ZeruzEngine::BoxCollider> m_hBox;

    void Ctor();
    void Init();
    void Update(Ref<StageDirector> director, bool* shot, float dt);
    void ApplyCameraShot(Ref<StageCameraView> view, ZeruzEngine::Vector3* pivot);
    bool IsTriggered() { return m_triggered; }
    ZERUZ_CLASS(StageSequence, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "StageSequence");
};

struct StageDirector : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kExtraActors = 17;
    static constexpr const char kPresenterName[] = "StagePresenter";
    static constexpr const char kPresenterLayer[] = "StagePresenter";
    static constexpr const char kQuadPrefab[] = "StageQuad";
    static constexpr const char kQuadName[] = "StageQuad";
    static constexpr const char kQuadFloat[] = "_Fade";
    static constexpr const char kOverlayName[] = "StageOverlay";
    static constexpr const char kBarPrefab[] = "StageBar";
    static constexpr const char* kBarNames[2] = {"StageBarBottom", "StageBarTop"};
    // The presented band's aspect, as width / 2.35.
    static constexpr float kBandWidth = 235.0f;
    static constexpr float kQuadDistance = 100.0f;
    static constexpr float kBarDepth = 4.0f;
    static constexpr int32_t kOverlayMask = 32;

    Ref<StageCameraView> m_hBaseView;
    Ref<List<Ref<StageAnimatorState>>> m_hAnimatorStates;
    Ref<StagePlayerActor> m_hPlayerActor;
    Ref<ZeruzEngine::Camera> m_hPresenterCamera;
    Ref<ZeruzEngine::Material> m_hQuadMaterial;
    ZeruzEngine::Rect m_quadRect;
    Ref<SceneNode> m_hQuad;
    Ref<ZeruzEngine::Camera> m_hOverlayCamera;
    Ref<rt::Array<Ref<SceneNode>>> m_hBars;
    Ref<StageCamera> m_hCamera;
    Ref<StageCameraView> m_hView;
    Ref<rt::Array<Ref<StageActor>>> m_hExtraActors;
    Ref<List<Ref<StageCameraZone>>> m_hZones;
    Ref<List<Ref<ZeruzEngine::Component>>> m_hOthers;
    Ref<List<Ref<StageSequence>>> m_hSequences;
    Ref<List<Ref<StageActor>>> m_hActors;

    void Ctor();
    void Start();
    void Update();
    // The presentation goes with the director's scene: its cameras (with
    // the quad and the bars under them), the quad's material and the stage
    // camera's target are made at the root of whichever scene is active,
    // which need not be the stage's.
    void OnDestroy();
    // One frame with the given smoothed frame time.
    void Step(float dt);

    Ref<StageActor> GetActor(int32_t slot);
    Ref<StageActor> GetExtraActor(int32_t slot);
    Ref<StagePlayerActor> GetPlayerActor() { return m_hPlayerActor; }
    void SetPlayerActor(Ref<StagePlayerActor> a) { m_hPlayerActor = a; }
    Ref<ZeruzEngine::Transform> GetCameraTransform() { return m_hCamera->GetTransform(); }
    // The letterbox of a screen: the band's height and each bar's height.
    static int32_t BandHeight(int32_t width, int32_t height);
    static int32_t BarHeight(int32_t width, int32_t height);
    // The centre height of bar 0 (bottom) or 1 (top) in the overlay's pixels.
    static float BarCentre(int32_t index, int32_t width, int32_t height);
    ZERUZ_CLASS(StageDirector, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "StageDirector");

private:
    void BuildPresentation();
    void CreateActors();
};
}  // namespace Game
