// The car's sounds and animation: engine layers, idle one-shots, rev and
// speed sources and state sounds mixed from player 0's driving every
// frame; drift combos with their score events and combo sounds; camera
// factors; steering, edge and drift-end cross-fades; the rumble level.
// The car model component it drives sits beside it.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/scene/RendererPropertyBlock.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
struct Character;
struct Player;
struct SceneNode;

// How the car's sound object's sources are heard in the world.
struct SpatialSoundSettings : ZeruzEngine::MonoBehaviour
{
    float m_fSpatialBlend;
    // Volume over distance; its last key's time is the sources' range.
    Ref<ZeruzEngine::AnimationCurve> m_hRolloff;
    ZERUZ_CLASS(SpatialSoundSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SpatialSoundSettings")
    {
        b.Field("m_fSpatialBlend", &SpatialSoundSettings::m_fSpatialBlend).Field("m_hRolloff", &SpatialSoundSettings::m_hRolloff);
    }
};

// The car's model: its animator, the four controls the rider's hands and
// feet hold, its spinning parts, its renderers and light.  Its set-up
// gives each renderer a property block holding the renderer's own colour
// and finds the wheels (its descendants named with the wheel prefix, the
// spinning parts aside); the
// wheels then roll with the rider's speed, and a drift glows every
// renderer towards the level's drift colour.
struct CarModel : ZeruzEngine::MonoBehaviour
{
    // Level data names: the wheels' name prefix, the colour the blocks set
    // and the parameters of the car's animator that a reset zeroes (the
    // three floats and the bool the car mirrors from its rider).
    static constexpr const char kWheelPrefix[] = "Wheel";
    static constexpr const char kColorProperty[] = "_Color";
    static constexpr const char kBlendParam[] = "DriveBlend";
    static constexpr const char kTurnParam[] = "DriveTurn";
    static constexpr const char kLeanParam[] = "DriveLean";
    static constexpr const char kGroundedParam[] = "DriveGrounded";
    // The level colour slot a drift glows towards.
    static constexpr int32_t kDriftColorSlot = 0;

    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<ZeruzEngine::Transform> m_hLeftHand;
    Ref<ZeruzEngine::Transform> m_hRightHand;
    Ref<ZeruzEngine::Transform> m_hLeftFoot;
    Ref<ZeruzEngine::Transform> m_hRightFoot;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hSpinParts;
    Ref<ZeruzEngine::Light> m_hLight;
    float m_fLightIntensity;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hRenderers;
    bool m_bHidden;
    // One block per renderer, in the renderers' order, with the colour
    // each renderer's material gave it.
    Ref<List<Ref<RendererPropertyBlock>>> m_hBlocks;
    Ref<List<ZeruzEngine::Color>> m_hBaseColors;
    // The wheels, their authored local rotations and the angle they have
    // rolled through (degrees, 0 to 360).
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hWheels;
    Ref<List<ZeruzEngine::Quaternion>> m_hWheelRotations;
    float m_fWheelAngle;
    // The drift glow the blocks hold (0 to 1).
    float m_fGlow;

    void Ctor();
    void Setup();
    void ApplyPropertyBlocks();
    // Renderers and light back on, the glow off; the animator's drive
    // parameters zeroed and the animator updated.
    void ResetAnimator();
    // The wheels roll through the distance the character covered in DT.
    void UpdateWheels(Ref<Character> character, float dt);
    // The blocks glow by the drift's intensity towards the level
    // component's drift colour (white without a runner).
    void UpdateEffects(Ref<ZeruzEngine::Component> level, float intensity);
    // Once until the next reset.
    void Hide();
    // The controls in limb order: left hand, right hand, left foot, right foot.
    Ref<ZeruzEngine::Transform> GetControl(int32_t limb);
    ZERUZ_CLASS(CarModel, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CarModel");
};

struct CarRigStateSound : System::Object
{
    bool m_bActive;
    float m_fVolume;
    ZERUZ_CLASS(CarRigStateSound, System::Object, "Game.dll", "Game", "CarRigStateSound")
    {
        b.Field("m_bActive", &CarRigStateSound::m_bActive).Field("m_fVolume", &CarRigStateSound::m_fVolume);
    }
};

struct CarRig : System::Object
{
    // Level data names.
    static constexpr const char kLeftAnchor[] = "ComboLeft";
    static constexpr const char kRightAnchor[] = "ComboRight";
    static constexpr const char kSoundObject[] = "CarSounds";
    static constexpr const char kSpeedSource[] = "SpeedSound";
    static constexpr const char kRevSource[] = "RevSound";
    static constexpr const char kEngineLayers[] = "EngineLayers";
    static constexpr const char kIdlePool[] = "IdleSounds";
    static constexpr const char kStateSounds[] = "StateSounds";
    static constexpr const char kComboPrefix[] = "car_combo_";
    static constexpr const char kTurnRightState[] = "CarTurnRight";
    static constexpr const char kTurnLeftState[] = "CarTurnLeft";
    static constexpr const char kLeftEdgeState[] = "CarEdgeLeft";
    static constexpr const char kRightEdgeState[] = "CarEdgeRight";
    static constexpr const char kDriftEndLeftState[] = "CarDriftEndLeft";
    static constexpr const char kDriftEndRightState[] = "CarDriftEndRight";
    static constexpr int32_t kComboScoreKind = 19;
    static constexpr int32_t kComboSounds = 10;

    int32_t m_iDriftCount;
    bool m_bDrifting;
    float m_fDriftTimer;
    float m_fComboHold;
    float m_fDriftFlash;
    float m_fDriftIntensity;
    Ref<ZeruzEngine::Transform> m_hLeftAnchor;
    Ref<ZeruzEngine::Transform> m_hRightAnchor;
    int32_t m_iEdgeState;
    int32_t m_iSteerState;
    int32_t m_iDriftSide;
    bool m_bDriftEndPending;
    bool m_bPoseLayerOn;
    float m_fPoseLayerWeight;
    int32_t m_iPrevIdle;
    int32_t m_iCurIdle;
    float m_fContact;
    float m_fSkid;
    float m_fSpeedLevel;
    float m_fIdleLevel;
    float m_fRevLevel;
    float m_fHighLevel;
    float m_fVolumeScale;
    float m_fIdleElapsed;
    Ref<ZeruzEngine::AudioSource> m_hSpeedSource;
    Ref<ZeruzEngine::AudioSource> m_hRevSource;
    Ref<List<Ref<ZeruzEngine::AudioSource>>> m_hEngineLayers;
    Ref<List<Ref<ZeruzEngine::AudioSource>>> m_hIdlePool;
    Ref<List<Ref<ZeruzEngine::AudioSource>>> m_hStateSources;
    Ref<List<Ref<CarRigStateSound>>> m_hStateEntries;
    Ref<Dictionary<int32_t, int32_t>> m_hStateIndex;
    Ref<ZeruzEngine::Animator> m_hAnimated;
    Ref<SceneNode> m_hRoot;
    Ref<rt::Array<int32_t>> m_aComboSounds;

    void Ctor();
    void Setup(Ref<ZeruzEngine::GameObject> carRoot);
    void Reset();
    void ResetSounds();
    static void SetSourceVolume(Ref<ZeruzEngine::AudioSource> source, float v);
    void SetVolumeScale(float v) { m_fVolumeScale = v; }
    float GetDriftIntensity() { return m_fDriftIntensity; }
    void SetStateSound(int32_t stateHash, bool on);
    void Update(float dt);
    void UpdateEngineSounds(float dt, float dx, float dy);
    void UpdateDrift(float dt);

    ZERUZ_CLASS(CarRig, System::Object, "Game.dll", "Game", "CarRig");
};
}  // namespace Game
