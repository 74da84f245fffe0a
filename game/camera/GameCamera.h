// The in-level camera controller, made by the level runner over its
// timeline root: the main and background cameras, the offset marker the
// timeline animates, the backdrop quad, the beat pulse, the whole-level
// view, the per-frame follow of the rider and the shader values published
// near the origin.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
struct LevelRunner;
struct SceneNode;
struct Character;
struct CameraInput;
struct CameraDelayLine;
struct RenderFxSettings;
struct GameViewEffects;
struct CameraPathState;

// Where a player slot's character was, for the camera to aim by: its axes,
// position and offsets and three of its values.
struct CameraTargetSample : System::Object
{
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Vector3 right;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 sideOffset;
    ZeruzEngine::Vector3 upOffset;
    float value0;
    float value1;
    float value2;
    float lateralOffset;
    float extraValue;
    // The controlled player's sample takes its lateral offset with the
    // additional part; another player's without.
    void FillFromMainPlayer(rt::Ref<Character> character);
    void FillFromPlayer(rt::Ref<Character> character);
    ZERUZ_CLASS(CameraTargetSample, System::Object, "Game.dll", "Game", "CameraTargetSample");
};

// The beat pulse on the main camera's object: the camera writes its output
// from the beat; what the output drives is the component's own business.
struct CameraPulseTarget : ZeruzEngine::MonoBehaviour
{
    float m_fBase;
    float m_fValue;
    float m_fAmount;
    float m_fPhase;
    float m_fRate;
    float m_fWidth;
    float m_fInputA;
    float m_fInputB;
    void Ctor();
    ZERUZ_CLASS(CameraPulseTarget, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CameraPulseTarget");
};

struct GameCamera : System::Object
{
    // Configured names.
    static constexpr const char kCameraObjectName[] = "GameCamera";
    static constexpr const char kOffsetMarkerName[] = "CameraOffset";
    static constexpr const char kCounterNodeName[] = "CameraCounter";
    static constexpr const char kBackdropTag[] = "Backdrop";
    static constexpr const char kBackdropPrefab[] = "CameraBackdrop";
    static constexpr const char kBackdropName[] = "Backdrop";
    static constexpr const char kBackdropMaterial[] = "BackdropMaterial";
    static constexpr const char kBackgroundNodeName[] = "BackgroundCamera";
    static constexpr const char kDeferredBehaviourType[] = "FXAA";
    static constexpr const char* kGlobalNames[7] = {"_CameraView", "_CameraViewProjection", "_CameraShift", "_CameraUp",
                                                    "_CameraRight", "_CameraEuler",          "_CameraFov"};
    // Camera layers (bits of the culling masks).
    static constexpr int32_t kMainLayers[4] = {0, 10, 11, 15};
    static constexpr int32_t kWarmUpLayers[4] = {24, 25, 26, 28};
    static constexpr int32_t kRuntimeLayer = 30;
    static constexpr int32_t kBackgroundLayers[2] = {10, 31};
    static constexpr int32_t kClearSolidColor = 2;
    static constexpr int32_t kClearDepth = 3;

    int32_t m_mode;
    bool m_external;
    float m_fOrbit;
    float m_fRaise;
    float m_fDistance;
    float m_fOrbitYaw;
    float m_fOrbitPitch;
    float m_fDelayedLateral;
    ZeruzEngine::Vector3 m_right;
    ZeruzEngine::Vector3 m_lateralFollow;
    ZeruzEngine::Vector3 m_heightFollow;
    ZeruzEngine::Quaternion m_yawRotation;
    ZeruzEngine::Quaternion m_pitchRotation;
    ZeruzEngine::Quaternion m_rollRotation;
    ZeruzEngine::Vector3 m_cameraOffset;
    ZeruzEngine::Vector3 m_eulerOffset;
    ZeruzEngine::Quaternion m_offsetRotation;
    ZeruzEngine::Vector3 m_lookOffset;
    float m_fAnchorBlend;
    float m_fNoiseIntensity;
    bool m_noiseLinear;
    ZeruzEngine::Vector3 m_noiseFrom;
    ZeruzEngine::Vector3 m_noiseTo;
    ZeruzEngine::Vector3 m_noiseTime;
    ZeruzEngine::Vector3 m_noiseAmplitude;
    ZeruzEngine::Vector3 m_noiseEuler;
    ZeruzEngine::Vector3 m_noiseValue;
    ZeruzEngine::Vector3 m_noiseDuration;
    ZeruzEngine::Vector3 m_noiseJitter;
    float m_fBaseFieldOfView;
    float m_fBaseFarClip;
    float m_fBaseNearClip;
    float m_fFieldOfViewAdd;
    float m_fNoiseIntensityAdd;
    float m_fNoiseAmplitudeAdd;
    float m_fPulseBaseAdd;
    float m_fEffectTotal;
    float m_fSharedValue;
    bool m_lookOverride;
    ZeruzEngine::Vector2 m_lookOverrideAngles;
    ZeruzEngine::Vector2 m_heldLook;
    ZeruzEngine::Vector2 m_heldOrbit;
    rt::Ref<ZeruzEngine::Camera> m_hCamera;
    rt::Ref<CameraPulseTarget> m_hPulseTarget;
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<SceneNode> m_hCameraNode;
    rt::Ref<SceneNode> m_hBackdropNode;
    rt::Ref<SceneNode> m_hOffsetMarker;
    rt::Ref<SceneNode> m_hCounterNode;
    rt::Ref<ZeruzEngine::Camera> m_hBackgroundCamera;
    rt::Ref<SceneNode> m_hBackgroundNode;
    rt::Ref<ZeruzEngine::Behaviour> m_hDeferredBehaviour;
    rt::Ref<CameraDelayLine> m_hLateralDelay;
    ZeruzEngine::Vector3 m_residual;
    // The 2D mode's follow pair and the input prompt's value.
    bool m_follow2D;
    ZeruzEngine::Vector2 m_follow2DValues;
    float m_fPromptValue;
    // The level's game-view effects, whose fog end places the backdrop.
    rt::Ref<GameViewEffects> m_hEffects;
    // The record the runner's path state and the level's tuning fill for
    // the snap and the follow.
    rt::Ref<CameraInput> m_hInput;

    static rt::Ref<rt::Array<int32_t>> s_sourceLayers;
    static rt::Ref<rt::Array<int32_t>> s_targetLayers;
    static ZeruzEngine::Vector3 s_initialNoiseTime;
    static rt::Ref<rt::Array<int32_t>> s_globalIds;

    // Without the configured camera object (with a Camera) under the
    // timeline root the camera is inert: GetCamera answers null.
    void Ctor(rt::Ref<LevelRunner> runner, rt::Ref<ZeruzEngine::GameObject> timeline);

    static void RemapLayers(rt::Ref<ZeruzEngine::GameObject> root);
    // Brings one coordinate within 100 of the origin by steps of 1000, then
    // 100; returns the shift.
    static float WrapToOrigin(float v);
    // The stiffness rule: min(w x (60 - 59 s), 1).
    static float BlendFactor(float w, float stiffness);

    void RefreshRenderTarget();
    void Reset();
    rt::Ref<ZeruzEngine::Camera> GetCamera() { return m_hCamera; }
    rt::Ref<ZeruzEngine::Transform> GetCameraTransform();
    ZeruzEngine::Vector3 GetCameraOffset() { return m_cameraOffset; }
    rt::Ref<ZeruzEngine::GameObject> GetOffsetMarkerObject();
    float GetBaseFieldOfView() { return m_fBaseFieldOfView; }
    void SetFieldOfViewAdd(float v) { m_fFieldOfViewAdd = v; }
    void SetNoiseIntensityAdd(float v) { m_fNoiseIntensityAdd = v; }
    void SetNoiseAmplitudeAdd(float v) { m_fNoiseAmplitudeAdd = v; }
    void SetPulseBaseAdd(float v) { m_fPulseBaseAdd = v; }
    // The sum of the running hit effects' first curves, written by the
    // runner on the frames any effect runs.
    void SetEffectTotal(float v) { m_fEffectTotal = v; }
    float GetEffectTotal() { return m_fEffectTotal; }
    float GetSharedValue() { return m_fSharedValue; }
    void SetSharedValue(float v) { m_fSharedValue = v; }
    void SetLookOverride(float pitch, float yaw);
    void SetPulseInputA(float v);
    void SetPulseInputB(float v);
    void SetFollow2D(float first, float second);
    void SetPromptValue(float v) { m_fPromptValue = v; }
    // The car drive's factors: speed and two drift amounts.
    float m_fSpeedFactor;
    float m_fDriftFactorA;
    float m_fDriftFactorB;
    void SetSpeedFactor(float v) { m_fSpeedFactor = v; }
    void SetDriftFactorA(float v) { m_fDriftFactorA = v; }
    void SetDriftFactorB(float v) { m_fDriftFactorB = v; }
    void SetBackgroundCameraEnabled(bool on);
    // The overlay of a placed object's sequence: the background camera
    // draws its layers under the main camera, which then clears depth only.
    void SetOverlay(bool on) { SetBackgroundCameraEnabled(on); }
    // The set pieces' name for the same switch: the background camera is
    // the camera's extra behaviour.
    void SetExtraBehaviour(bool on) { SetBackgroundCameraEnabled(on); }
    void BeginWholeLevelView(bool warmUp);
    // The level start: the whole-level view, warmed up on the alternate
    // session only.
    void Begin(bool altSession);
    // The evaluated camera path into the input record, then the snap (after
    // a seek) or the frame's follow.
    void ApplyPathState(rt::Ref<CameraPathState> state);
    void UpdateFrame(rt::Ref<CameraPathState> state, float dt);
    void UpdateBeat(float musicTime, float beatLength) { UpdatePulse(musicTime, beatLength); }
    rt::Ref<CameraInput> GetInput() { return m_hInput; }
    // The ride record's orbit offset: yaw (x) and pitch (y) degrees.
    void Snap(rt::Ref<CameraInput> input, ZeruzEngine::Vector2 rideOrbit);
    void Update(rt::Ref<CameraInput> input, ZeruzEngine::Vector2 rideOrbit, float dt);
    void UpdateNoise(float dt);
    void UpdatePulse(float time, float beatLength);
    void RestorePose();
    // The level has placed the camera (a snap since its reset); before
    // that it shows the whole-level view.
    bool IsPlaced() const { return m_mode >= 0; }
    void Publish() { PublishShaderGlobals(); }
    void PublishShaderGlobals();
    void RestoreBaseFieldOfView();

    ZERUZ_CLASS(GameCamera, System::Object, "Game.dll", "Game", "GameCamera");

private:
    void ResetNoise();
    void FillInput(const CameraPathState* state);
    rt::Ref<RenderFxSettings> Settings();
    // The shared part of the follow and the snap: offsets and the
    // curve-driven angles of this frame.
    struct Angles
    {
        float yaw, pitch, roll, orbit, raise, distance;
    };
    Angles ComputeAngles(CameraInput* input, RenderFxSettings* settings);
    void ReadOffsets(CameraInput* input);
    // The frame of step 13: writes the record's forward and up back and
    // returns the look rotation and the up direction.
    ZeruzEngine::Quaternion Frame(CameraInput* input, RenderFxSettings* settings, ZeruzEngine::Vector3* up);
    void Orbit(ZeruzEngine::Vector3 target, ZeruzEngine::Vector3 up, ZeruzEngine::Vector2 orbitInput);
};
}  // namespace Game
