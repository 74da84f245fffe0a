// The character behind every rider of a level: a tree of scene nodes with
// the rider's model and its mount (the rig) instantiated from prefabs, the
// renderer property blocks effects tint them through, audio sources grouped
// for loops and one-shots, and the per-frame state of its movement along
// the track, its lean and turn pose and its jumps.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/SteerFlick.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackPose.h"
#include "game/levelobjects/TrackReader.h"
#include "game/probes/SmoothedFloat.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scene/TransformState.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"

namespace Game
{
using rt::Ref;
struct CheckpointRecord;
struct GameSessionState;
struct PresentationTunables;

// Plays one of several sounds in a shuffled order, at most once per
// interval.
struct SoundGroup : System::Object
{
    float m_fInterval;
    Ref<List<int32_t>> m_hOrder;
    Ref<List<Ref<ZeruzEngine::AudioSource>>> m_hSources;
    float m_fVolume;
    float m_fElapsed;
    int32_t m_iNext;

    // The generator's state, shared by every group.
    static inline uint32_t s_uRandomState = 0x2545F491u;

    void Ctor();
    void Stop();
    void Shuffle();
    float GetElapsed() { return m_fElapsed; }
    void Tick(float dt, float volume);
    void TryPlay();
    // The next integer below the bound from the shared generator, which
    // the class seeds once (tests seed it for replays).
    static int32_t NextBelow(int32_t bound);
    static void SeedRandom(uint32_t seed) { s_uRandomState = seed != 0 ? seed : 1u; }

    ZERUZ_CLASS(SoundGroup, System::Object, "Game.dll", "Game", "SoundGroup")
    {
        b.Ctor<&SoundGroup::Ctor>()
            .Field("m_fInterval", &SoundGroup::m_fInterval)
            .Field("m_hOrder", &SoundGroup::m_hOrder)
            .Field("m_hSources", &SoundGroup::m_hSources)
            .Field("m_fVolume", &SoundGroup::m_fVolume)
            .Field("m_fElapsed", &SoundGroup::m_fElapsed)
            .Field("m_iNext", &SoundGroup::m_iNext)
            .Method<&SoundGroup::TryPlay>("TryPlay");
    }
};

// The rig's sound container component: spatial blend, rolloff curve and a
// second curve.
struct AudioSettings3D : ZeruzEngine::MonoBehaviour
{
    float m_fSpatialBlend;
    Ref<ZeruzEngine::AnimationCurve> m_hRolloffCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hSecondCurve;
    ZERUZ_CLASS(AudioSettings3D, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "AudioSettings3D")
    {
        b.Field("m_fSpatialBlend", &AudioSettings3D::m_fSpatialBlend)
            .Field("m_hRolloffCurve", &AudioSettings3D::m_hRolloffCurve)
            .Field("m_hSecondCurve", &AudioSettings3D::m_hSecondCurve);
    }
};

namespace CharacterTypes
{
namespace Z = ZeruzEngine;
using V2 = Z::Vector2;
using V3 = Z::Vector3;
using V4 = Z::Vector4;
using Q = Z::Quaternion;
using Node = Ref<SceneNode>;
using Renderers = Ref<List<Ref<Z::Renderer>>>;
using Blocks = Ref<List<Ref<RendererPropertyBlock>>>;
using Block = Ref<RendererPropertyBlock>;
using Source = Ref<Z::AudioSource>;
using Sources = Ref<List<Ref<Z::AudioSource>>>;
using Curve = Ref<Z::AnimationCurve>;
using Groups = Ref<List<Ref<SoundGroup>>>;
constexpr float kMaxFloat = 3.4028235e38f;
}  // namespace CharacterTypes

// (type, name, initial value), in declaration order.
#define ZERUZ_CHARACTER_FIELDS(X)                                                                                                 \
    X(float, m_fRadius, 0.42f) X(float, m_fEdgeZone, 2.5f) X(int32_t, m_iIndex, -1) X(bool, m_bDefaultModel, false)              \
    X(bool, m_bAltSession, false) X(Ref<LevelTrack>, m_hTrack, nullptr) X(Ref<CheckpointRecord>, m_hCheckpoint, nullptr)         \
    X(float, m_fStickBlend, 0.0f) X(int32_t, m_iStickMappingA, -1) X(int32_t, m_iStickMappingB, -1)                             \
    X(bool, m_bUseLeadRoute, false) X(int32_t, m_eRideMode, 0) X(Ref<SteerFlick>, m_hSway, rt::New<SteerFlick>())                \
    X(bool, m_bEdgeZoneOverride, false) X(float, m_fEdgeZoneOverride, 0.0f) X(bool, m_bMoveOverride, false)                    \
    X(float, m_fMoveSpeedOverride, 0.0f) X(float, m_fMoveLerpOverride, 0.0f) X(LerpedFloat, m_hSpeedBonus, LerpedFloat(6.0f))   \
    X(LerpedFloat, m_hLerpBonus, LerpedFloat(6.0f)) X(float, m_fLean, 0.0f) X(float, m_fTurnTarget, 0.0f)                      \
    X(float, m_fLeanAngle, 0.0f) X(float, m_fTurnAngle, 0.0f) X(float, m_fDragonTurn, 0.0f) X(float, m_fDragonLean, 0.0f)       \
    X(float, m_fDragonPitch, 0.0f) X(LerpedFloat, m_hSlideSpring, LerpedFloat(6.0f)) X(float, m_fSlide, 0.0f)                  \
    X(float, m_fSlideSmooth, 0.0f) X(float, m_fVerticalSteer, 0.0f) X(float, m_fSteer, 0.0f) X(float, m_fMoveX, 0.0f)           \
    X(float, m_fMoveY, 0.0f) X(float, m_fMoveXSmooth, 0.0f) X(float, m_fMoveYSmooth, 0.0f) X(float, m_fSteerWeight, 1.0f)       \
    X(float, m_fWheelSpin, 0.0f) X(float, m_fWheelSpinScale, 1.0f) X(float, m_fSideSpeed, 0.0f) X(float, m_fForwardSpeed, 1.0f) \
    X(float, m_fFactorA, 1.0f) X(float, m_fFactorB, 1.0f) X(V3, m_vJitter, V3()) X(V3, m_vRigPartEuler, V3())                   \
    X(V3, m_vJitterTimers, V3()) X(float, m_fScaleC, 1.0f) X(float, m_fPoseScale, 1.0f) X(V2, m_vInputScale, V2(1.0f, 1.0f))    \
    X(V4, m_vEdgeFactors, V4(1.0f, 1.0f, 1.0f, 1.0f)) X(int32_t, m_iZone, -1) X(int32_t, m_iSegmentId, -1)                      \
    X(bool, m_bSegmentActive, false) X(bool, m_bOnSegment, false) X(bool, m_bQuietLanding, false)                              \
    X(float, m_fSegmentElapsed, 0.0f) X(float, m_fSegmentDuration, 0.0f) X(float, m_fGroundTime, kMaxFloat)                     \
    X(float, m_fSquashTime, 0.0f) X(float, m_fSquashAmount, 1.0f) X(float, m_fSquashDuration, 0.0f)                             \
    X(bool, m_bSquashActive, false) X(bool, m_bSquashInverted, false) X(bool, m_bIgnoreZones, false)                           \
    X(bool, m_bZonesDisabled, false) X(bool, m_bFreezeSteerNode, false) X(bool, m_bFreezeWheels, false)                        \
    X(bool, m_bDetachModel, false) X(float, m_fFactorC, 1.0f) X(float, m_fFactorD, 1.0f) X(float, m_fPoseBlendTime, kMaxFloat)  \
    X(bool, m_bNoBlink, false) X(bool, m_bRigPartActive, false) X(float, m_fWallDistance, 0.0f) X(int32_t, m_iWallSide, 0)      \
    X(Node, m_hRootNode, nullptr) X(bool, m_bActive, true) X(bool, m_bRigVisible, true)                                         \
    X(bool, m_bStateFlagA, false) X(bool, m_bStateFlagB, false)                                                                \
    X(Renderers, m_hModelRenderers, rt::New<List<Ref<ZeruzEngine::Renderer>>>()) X(Renderers, m_hRigRenderers, rt::New<List<Ref<ZeruzEngine::Renderer>>>()) \
    X(Blocks, m_hModelBlocks, rt::New<BlockList>()) X(Blocks, m_hRigBlocks, rt::New<BlockList>())                               \
    X(Blocks, m_hExtraBlocks, rt::New<BlockList>()) X(Block, m_hModelPartBlock, nullptr) X(Block, m_hRigPartBlock, nullptr)     \
    X(Block, m_hRigPartBlockA, nullptr) X(Block, m_hRigPartBlockB, nullptr) X(Node, m_hModelNode, nullptr)                      \
    X(Node, m_hPivotNode, nullptr) X(Node, m_hBodyNode, nullptr) X(Node, m_hRigNode, nullptr) X(Node, m_hWheelNodeA, nullptr)   \
    X(Node, m_hWheelNodeB, nullptr) X(Node, m_hSteerNode, nullptr) X(float, m_fBlinkTimer, 0.0f)                                \
    X(Ref<ZeruzEngine::SkinnedMeshRenderer>, m_hFaceRenderer, nullptr) X(float, m_fPrevTrackTime, 0.0f) X(float, m_fTrackTime, 0.0f)      \
    X(float, m_fSegmentTime, 0.0f) X(float, m_fTrackTimeOffset, 0.0f) X(float, m_fForwardBlend, 1.0f) X(float, m_fUpBlend, 1.0f) \
    X(int32_t, m_iWallMask, -1) X(bool, m_bBoundsOpen, false) X(V4, m_vBounds, V4()) X(float, m_fTrackSpeed, 0.0f)              \
    X(float, m_fHeldStepTime, 0.0f) X(bool, m_bLeavingHold, false)                                                            \
    X(V3, m_vTrackPosition, V3()) X(V3, m_vTrackUp, V3::get_up()) X(V3, m_vUp, V3::get_up())                                   \
    X(V3, m_vTrackRight, V3::get_right()) X(V3, m_vRight, V3::get_right()) X(V3, m_vTrackForward, V3::get_forward())           \
    X(V3, m_vForward, V3::get_forward()) X(V3, m_vLookAhead, V3::get_forward()) X(float, m_fZoneSuspendTime, -1.0f)            \
    X(float, m_fHoldTime, -1.0f) X(bool, m_bHoldKeepsOffset, false) X(bool, m_bPoseDirty, false)                               \
    X(bool, m_bHoldFollowsAnchor, false) X(bool, m_bHoldUsesTrackSpeed, false) X(Ref<ZeruzEngine::Component>, m_hHoldDriver, nullptr)     \
    X(Ref<ZeruzEngine::Transform>, m_hHoldAnchor, nullptr) X(V3, m_vHoldPosition, V3()) X(V3, m_vHoldUp, V3::get_up())                   \
    X(V3, m_vHoldForward, V3::get_forward()) X(V3, m_vHoldOffset, V3()) X(V2, m_vOffsetDelta, V2())                            \
    X(float, m_fLeanTargetOffset, 0.0f) X(bool, m_bLeanTowardsOffset, false) X(float, m_fShiftTime, 0.0f)                      \
    X(float, m_fShiftTo, 0.0f) X(float, m_fShiftFrom, 0.0f) X(float, m_fShiftDuration, 0.0f) X(float, m_fShiftMoveScale, 1.0f)  \
    X(bool, m_bShifting, false) X(Curve, m_hShiftCurve, nullptr) X(float, m_fRiseTime, 0.0f) X(float, m_fRiseTo, 0.0f)          \
    X(float, m_fRiseFrom, 0.0f) X(float, m_fRiseDuration, 0.0f) X(float, m_fRiseMoveScale, 1.0f) X(bool, m_bRising, false)      \
    X(Curve, m_hRiseCurve, nullptr) X(float, m_fPushTime, 0.0f) X(float, m_fPushFrom, 0.0f) X(float, m_fPushTo, 0.0f)           \
    X(float, m_fPushValue, 0.0f) X(float, m_fPushDuration, 0.0f) X(bool, m_bPushing, false) X(float, m_fHopTime, 0.0f)          \
    X(float, m_fHopAmount, 0.0f) X(float, m_fExtraLateralOffset, 0.0f) X(bool, m_bHopping, false)                              \
    X(float, m_fSwerveSide, 0.0f) X(bool, m_bSwerving, false) X(float, m_fGroundHeight, 0.0f)                                 \
    X(float, m_fPosedGroundHeight, 0.0f) X(bool, m_bSurfaceTiltActive, false) X(V3, m_vSurfaceOffset, V3())                    \
    X(Q, m_qSurfaceRoll, Q::get_identity()) X(float, m_fSurfaceHeight, 0.0f) X(float, m_fPosedSurfaceHeight, 0.0f)             \
    X(float, m_fWallStep, 0.0f) X(float, m_fWallOffset, 0.0f) X(float, m_fPushHoldTime, 0.0f) X(float, m_fCurvePush, 0.0f)      \
    X(float, m_fCurvePushPeak, 0.0f) X(float, m_fCurrent, 0.0f) X(float, m_fCurrentDrift, 0.0f)                               \
    X(bool, m_bFastSlideReturn, false) X(float, m_fTargetLateralOffset, 0.0f) X(float, m_fTargetHeightOffset, 0.0f)            \
    X(float, m_fLateralOffset, 0.0f) X(float, m_fHeightOffset, 0.0f) X(float, m_fLateralVelocity, 0.0f)                        \
    X(float, m_fHeightVelocity, 0.0f) X(ZeruzEngine::Plane, m_hSidePlane, ZeruzEngine::Plane()) X(Q, m_qRotation, Q::get_identity())               \
    X(Ref<CharacterRig>, m_hRig, nullptr) X(Ref<CharacterModel>, m_hModel, nullptr)                                            \
    X(Ref<PresentationTunables>, m_hPresentationTunables, nullptr) X(Reader, m_hReader, Reader())                              \
    X(int32_t, m_eReaderMode, 0) X(V3, m_vMirrorPivot, V3()) X(V3, m_vMirrorNormal, V3())                                      \
    X(Groups, m_hSoundGroups, rt::New<List<Ref<SoundGroup>>>()) X(int32_t, m_iPrevWindLoop, -1) X(int32_t, m_iWindLoop, -1)     \
    X(int32_t, m_iSoundSet, 0) X(float, m_fGroupVolume, 1.0f) X(float, m_fLoopA, 0.0f) X(float, m_fLoopB, 0.0f)                \
    X(float, m_fEngineLevel, 0.0f) X(float, m_fLoopC, 0.0f) X(float, m_fModelLoopVolume, 1.0f) X(float, m_fLoopD, 0.0f)        \
    X(float, m_fSecondLoopLevel, 0.0f) X(float, m_fRigLoopVolume, 1.0f) X(float, m_fWindTime, 0.0f)                            \
    X(Source, m_hModelLoopA, nullptr) X(Source, m_hModelLoopB, nullptr) X(Source, m_hRigLoopA, nullptr)                        \
    X(Source, m_hRigLoopB, nullptr) X(Sources, m_hLoopsA, rt::New<List<Ref<ZeruzEngine::AudioSource>>>())                                \
    X(Sources, m_hEngineLoops, rt::New<List<Ref<ZeruzEngine::AudioSource>>>()) X(Sources, m_hWindLoops, rt::New<List<Ref<ZeruzEngine::AudioSource>>>()) \
    X(Sources, m_hLoopsD, rt::New<List<Ref<ZeruzEngine::AudioSource>>>()) X(Curve, m_hRolloffCurveB, nullptr)                            \
    X(int32_t, m_iLandSoundCar, 0) X(int32_t, m_iJumpSoundCar, 0) X(int32_t, m_iJumpSoundBoard, 0)                             \
    X(int32_t, m_iLandSoundBoard, 0) X(int32_t, m_iLandSoundSurf, 0) X(int32_t, m_iJumpSoundSurf, 0)                           \
    X(int32_t, m_iLoopDCounter, 0) X(float, m_fSpinInput, 0.0f) X(Ref<SegmentProgress>, m_hSegmentProgress, rt::New<SegmentProgress>()) \
    X(int32_t, m_iRailSide, 0) X(bool, m_bOnRail, false) X(V3, m_vRailPosition, V3()) X(V3, m_vRailDirection, V3())             \
    X(float, m_fBlendWeight, 1.0f) X(float, m_fBlendWeightB, 1.0f) X(int32_t, m_iAnchorBlendMode, 0)                           \
    X(Ref<ZeruzEngine::Transform>, m_hAnchorBlendTarget, nullptr) X(float, m_fAnchorBlendDuration, 0.0f)                       \
    X(bool, m_bExternallyDriven, false) X(Q, m_qBodyTurn, Q::get_identity())

#define ZERUZ_CHARACTER_MEMBER(T, name, value) T name;
#define ZERUZ_CHARACTER_INIT(T, name, value) name = value;
#define ZERUZ_CHARACTER_FIELD(T, name, value) .Field(#name, &Character::name)

// Where a hit met the character: a position and the up and forward of the
// character's root there.
struct HitInfo : System::Object
{
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 forward;
    ZERUZ_CLASS(HitInfo, System::Object, "Game.dll", "Game", "HitInfo")
    {
        b.Field("position", &HitInfo::position).Field("up", &HitInfo::up).Field("forward", &HitInfo::forward);
    }
};

struct Character : System::Object
{
    // Game data names.
    static constexpr const char kWallLayer[] = "Walls";
    static constexpr const char kDefaultRootName[] = "DefaultRider";
    static constexpr const char kPrefabPrefix[] = "Characters/";
    static constexpr const char kPivotName[] = "Pivot";
    static constexpr const char kBodyName[] = "Body";
    static constexpr const char kRigName[] = "Rig";
    static constexpr const char kWheelNameA[] = "WheelFront";
    static constexpr const char kWheelNameB[] = "WheelBack";
    static constexpr const char kSteerName[] = "Steer";
    static constexpr const char kSecondRigNode[] = "Chassis";
    static constexpr const char kSoundContainer[] = "Sounds";
    static constexpr const char kModelAudioChild[] = "Voice";
    static constexpr const char kRigLoopChildA[] = "RigLoop";
    static constexpr const char kRigLoopChildB[] = "ChassisLoop";
    static constexpr const char* kSourceListChildren[4] = {"LoopsA", "LoopsD", "Engine", "Wind"};
    static constexpr const char* kOneShotChildren[3] = {"OneShotsA", "OneShotsB", "OneShotsC"};
    static constexpr const char kLimitedChild[] = "Impacts";
    static constexpr const char kModelClipWordA[] = "breath";
    static constexpr const char kModelClipWordB[] = "hum";
    static constexpr const char* kOneShotWords[3] = {"jump", "land", "whoosh"};
    static constexpr const char* kSoundNames[6] = {"car_land", "car_jump", "board_land", "board_jump", "surf_land", "surf_jump"};
    static constexpr const char kCloneSuffix[] = "(Clone)";
    static constexpr const char kRigChildName[] = "Extra";
    static constexpr int32_t kSoundGroupCount = 10;
    static constexpr float kLimitedInterval = 0.1f;
    static constexpr float kLoopThreshold = 0.01f;

    using Self = Character;
    using V2 = CharacterTypes::V2;
    using V3 = CharacterTypes::V3;
    using V4 = CharacterTypes::V4;
    using Q = CharacterTypes::Q;
    using Node = CharacterTypes::Node;
    using Renderers = CharacterTypes::Renderers;
    using Blocks = CharacterTypes::Blocks;
    using Block = CharacterTypes::Block;
    using Source = CharacterTypes::Source;
    using Sources = CharacterTypes::Sources;
    using Curve = CharacterTypes::Curve;
    using Groups = CharacterTypes::Groups;
    static constexpr float kMaxFloat = CharacterTypes::kMaxFloat;
    // A second slot the character answers for besides its own (-1 none);
    // pickups pick their reaction table by it.  Ahead of the fields, so
    // that a subclass's fields never start in the padding after them.
    int32_t m_iSecondaryIndex;
    // The drive input and ground contact the car reads (see below).
    bool m_bDriveFlag;
    float m_fDriveAmount;
    bool m_bInContact;
    CharacterTypes::V2 m_vContactVector;
    ZERUZ_CHARACTER_FIELDS(ZERUZ_CHARACTER_MEMBER)

    // Class-wide animator hashes: the default state, ten state names, five
    // parameters; two further names kept with their hashes.
    static inline int32_t s_iDefaultState;
    static inline Ref<rt::Array<int32_t>> s_hStateHashes;
    static inline Ref<rt::Array<int32_t>> s_hParameterHashes;
    static inline Ref<System::String> s_hLeanName;
    static inline int32_t s_iLeanHash;
    static inline Ref<System::String> s_hSegmentName;
    static inline int32_t s_iSegmentHash;
    static inline Ref<TransformState> s_hScratchState;
    // The state a row of pickups cross-fades the model and rig to.
    static inline int32_t StaticStateHash2;
    static void InitClass();

    // Field initialisers only.
    void Ctor();
    // Builds the node tree, rig, model, blocks and sounds; an index outside
    // the 18 name-table entries raises the index error.
    void Ctor(int32_t index, bool alternateSession, bool defaultModel);

    // The overridable operations, in their order.
    virtual void Tick(float dt, float t);
    // The character's step after the level's objects have all moved.
    virtual void LateFrameStep(float, float) {}
    virtual void ApplyPropertyBlocks();
    virtual void Dispose();
    virtual void Reset(bool keepAnimators);
    virtual void ResetSounds();
    virtual void ClearBursts();
    virtual void ResetGlow(bool keep);
    virtual void ApplyCheckpoint(Ref<CheckpointRecord> checkpoint, bool keepState);
    virtual bool QueryFlag(float) { return false; }
    virtual void SetVisibility(bool active, bool rigVisible);
    virtual void SetScaleC(float v) { m_fScaleC = v; }
    virtual void SetInputScale(float x, float y) { m_vInputScale = CharacterTypes::V2(x, y); }
    virtual void SetModelEuler(CharacterTypes::V3 euler);
    virtual void SetPoseScale(float v);
    virtual void SetEdgeZoneOverride(bool on, float v) { m_bEdgeZoneOverride = on, m_fEdgeZoneOverride = v; }
    virtual void SetMoveOverride(bool on, float speed, float lerp) { m_bMoveOverride = on, m_fMoveSpeedOverride = speed, m_fMoveLerpOverride = lerp; }
    virtual void SetDetachModel(bool v) { m_bDetachModel = v; }
    virtual void SetNoBlink(bool v) { m_bNoBlink = v; }
    virtual void SetIgnoreZones(bool v) { m_bIgnoreZones = v; }
    virtual void SetZonesDisabled(bool v) { m_bZonesDisabled = v; }
    virtual void SetFreezeSteerNode(bool v) { m_bFreezeSteerNode = v; }
    virtual void SetFreezeWheels(bool v) { m_bFreezeWheels = v; }
    virtual void SetFactorC(float v) { m_fFactorC = v; }
    virtual void SetFactor(bool first, float v) { (first ? m_fFactorA : m_fFactorB) = v; }
    virtual void SetWheelSpinScale(float v) { m_fWheelSpinScale = v; }
    virtual void SetModelLoopVolume(float v) { m_fModelLoopVolume = v; }
    virtual void SetGroupVolume(float v) { m_fGroupVolume = v; }
    virtual void SetRigLoopVolume(float v) { m_fRigLoopVolume = v; }
    // An externally driven character no longer places itself along its
    // track: an encounter carries it.
    void SetExternallyDriven(bool driven) { m_bExternallyDriven = driven; }
    bool IsExternallyDriven() { return m_bExternallyDriven; }
    virtual void SetStickMapping(int32_t a, int32_t b, float blend) { m_iStickMappingA = a, m_iStickMappingB = b, m_fStickBlend = blend; }
    virtual void SetGlow(float intensity, ZeruzEngine::Color colour);
    virtual void SetTint(ZeruzEngine::Color colour);
    virtual ZeruzEngine::Color GetTint();
    virtual void SetFadeA(float v);
    virtual void SetFadeB(float v);
    virtual void SetLeanTargetOffset(float v) { m_fLeanTargetOffset = v, m_bLeanTowardsOffset = true; }
    virtual void StartLateralShift(CharacterTypes::Curve curve, float to, float duration);
    // A rail the runner places the character on: its side and where it
    // starts on the track; leaving keeps only the side it is given.
    virtual void EnterRail(int32_t side, ZeruzEngine::Vector3 position, ZeruzEngine::Vector3 direction)
    {
        m_iRailSide = side, m_vRailPosition = position, m_vRailDirection = direction, m_bOnRail = true;
    }
    // The rotation input of the frame inside a spin section: the field as
    // set, for the character's own update writes none.
    virtual float GetSpinInput() { return m_fSpinInput; }
    virtual void LeaveRail(int32_t side) { m_iRailSide = side, m_bOnRail = false, m_vRailPosition = m_vRailDirection = ZeruzEngine::Vector3(); }
    // The curve-driven lateral push the pose update runs while QueryFlag answers false.
    void StartPush(float to, float duration);
    virtual void SetTargetLateralOffset(float v, bool immediate);
    virtual void SuspendZones(float time) { m_fZoneSuspendTime = time; }
    virtual void SetTargetHeightOffset(float v, bool immediate);
    virtual void OnSegmentEvent(int32_t) {}
    virtual void OnHookB() {}
    virtual void MoveAlongTrack(bool placement, bool hasTilt, CharacterTypes::V3 tilt, int32_t zoneOverride, float dt, float trackTime, float forwardBlend,
                                float upBlend);
    virtual void OnTrackTime(float, float) {}
    virtual void UpdateSquash(float dt, float time);
    virtual void OnHookC() {}
    virtual void OnHookD() {}
    virtual void UpdateTrails(float dt);

    // The per-frame pose: route segments (take-off and landing), smoothed
    // axes and heights, the steering commands inside the bounds, lean, turn
    // and slide, then the node tree, effects, jitter, blink and the offset
    // change of the frame.  Passive characters follow their offset change.
    void UpdatePose(bool passive, float dt, float levelTime, float steerX, float steerY, float stickX, float stickY);
    // Lands the running route segment.
    void EndSegment();
    // The take-off cross-fade: 0.3 s right after a landing down to 0.1 s
    // after 0.8 s on the ground, at most 90 % of the segment.
    static float TakeOffFade(float groundTime, float length);
    // The loop sounds of one frame from the offset change and the bank.
    void UpdateLoopAudio(float dt, float dx, float dy, float bank);
    // The engine sources of a sound set (-1 none): main and second.
    // Inside a timed section: the lateral step gap as far as the walls one
    // probe to either side along the section's arc let it go (the root is
    // turned to probe and put back).
    float ProbeSectionWalls(Ref<ZeruzEngine::Transform> root, float gap);
    static void EngineSources(int32_t soundSet, int32_t* main, int32_t* second);
    // A wind source index other than the current one; a single source is
    // its own successor.
    static int32_t NextWindLoop(int32_t count, int32_t current);

    // The session's names for some of these.
    virtual void OnLevelRefresh() { ApplyPropertyBlocks(); }
    virtual void Release() { Dispose(); }
    virtual void ResetForRestart(bool keepAnimators) { Reset(keepAnimators); }
    virtual void BeginRun(Ref<CheckpointRecord> checkpoint, bool keepState) { ApplyCheckpoint(checkpoint, keepState); }
    virtual void SetActive(bool active, bool rigVisible) { SetVisibility(active, rigVisible); }
    // What the track objects' hits ask of the character.  The base takes
    // every hit and has no pad, speed or hit reaction of its own.
    virtual bool IsBusy() { return false; }
    // Whether the character's hits play the alternate sounds of a set.
    virtual bool UsesAltSounds(int32_t) { return false; }
    virtual void ApplyPadValue(int32_t, float, float) {}
    // The summed values of the trigger zones the character is inside this
    // frame; the base character takes nothing from them.
    virtual void ApplyZoneValues(int32_t, float, float, float) {}
    virtual void StartSpeedEffect(float) {}
    virtual void Hit(int32_t, Ref<System::Object>, Ref<HitInfo>, int32_t, int32_t, float) {}
    // A pickup collected without a reaction table of its own; the base
    // plays nothing more.
    virtual void OnDefaultCollectReaction() {}

    // What the level's timed elements ask of the character.  Presence is
    // the visibility pair; the cue value is the height offset, eased over
    // a time or set (at once when asked), as the lateral pair is.
    virtual void SetPresence(bool active, bool rigVisible) { SetVisibility(active, rigVisible); }
    virtual void ApplyCueValue(float value) { SetTargetHeightOffset(value, false); }
    virtual void BlendCueValue(bool immediate, float value, float time);
    virtual void SetCueValue(bool immediate, float value) { SetTargetHeightOffset(value, immediate); }
    // Holds the pose where it stands for the time.
    virtual void HoldCue(float time) { Attach(false, nullptr, nullptr, false, time); }
    // The two countdowns (zones ignored, pose held) become at least t; a
    // pose not held yet is held where it stands.
    void ExtendHoldA(float t) { m_fZoneSuspendTime = std::max(m_fZoneSuspendTime, t); }
    void ExtendHoldB(float t);
    // Holds the pose for the time: on the anchor (followed when it is a
    // level object and this is not the controlled player), else on the
    // pose given, else where the character stands; the pose's offset is
    // kept only with keepOffset.
    void Attach(bool keepOffset, Ref<ZeruzEngine::Transform> anchor, Ref<HeldPose> pose, bool mark, float time);
    // A timed move of the height offset to the target, as the lateral shift.
    void StartRise(CharacterTypes::Curve curve, float to, float duration);

    // Track movement pieces: the lateral offset kept inside the lateral
    // bounds by the radius (the middle when the bounds are narrower than
    // two radii); a track-time offset one step nearer 0 at 2 / time scale
    // per second, never crossing it.
    float ClampLateral(float x);
    static float DecayTrackTimeOffset(float offset, float timeScale, float dt);
    V3 GetTrackUp() { return m_bSurfaceTiltActive ? m_qSurfaceRoll * m_vUp : m_vUp; }
    V3 GetTrackPosition() { return m_fHoldTime >= 0.0f && m_bHoldKeepsOffset ? m_vTrackPosition + m_vHoldOffset : m_vTrackPosition; }
    V3 GetTrackForward() { return m_vForward; }
    V3 GetTrackRight() { return m_bSurfaceTiltActive ? m_qSurfaceRoll * m_vRight : m_vRight; }
    static constexpr const char kGroundLayer[] = "Ground";
    static constexpr const char kStepUpState[] = "StepUp";
    static constexpr const char kStepDownState[] = "StepDown";

    // Other operations.
    void Prepare();
    Ref<GameSessionState> GetSession();
    // Character 0 while its session shows it on screen.
    bool IsFirstOnScreen();
    void SetPartValue(bool second, float value);
    void SetQuietLanding();
    void StartSquash(bool inverted, float amount);
    // An instance name without the engine's clone suffix: the suffix's
    // length cut from the end, then trimmed; a name without it is kept.
    static std::string WithoutCloneSuffix(const std::string& name);
    static void SetupAudioSource(CharacterTypes::Source source, Ref<AudioSettings3D> settings, CharacterTypes::Curve rolloff, float maxDistance);
    static void LoadClipData(CharacterTypes::Source source);
    static void SetLoopVolume(CharacterTypes::Source source, float volume);
    void PlayLoopSource(int32_t i);
    void PlayNextLoopD();
    Ref<ZeruzEngine::GameObject> FindRigChild();

    // Queries.
    Ref<CharacterModel> GetModel() { return m_hModel; }
    Ref<CharacterRig> GetRig() { return m_hRig; }
    void SetModel(Ref<CharacterModel> m) { m_hModel = m; }
    void SetRig(Ref<CharacterRig> r) { m_hRig = r; }
    CharacterTypes::Node GetRootNode() { return m_hRootNode; }
    CharacterTypes::Node GetModelNode() { return m_hModelNode; }
    Ref<ZeruzEngine::GameObject> GetPivotObject() { return m_hPivotNode->m_hGameObject; }
    Ref<ZeruzEngine::Transform> GetBodyTransform() { return m_hBodyNode->m_hTransform; }
    // Turns the body by `turn` on top of its pose: the placement and every
    // pose step keep the turn until the next reset.
    void TurnBody(ZeruzEngine::Quaternion turn);
    Ref<ZeruzEngine::Transform> GetRigTransform() { return m_hRigNode->m_hTransform; }
    CharacterTypes::V3 GetRootPosition() { return m_hRootNode->m_hTransform->get_position(); }
    CharacterTypes::V3 GetModelAnchorPosition() { return m_hModel->m_hAnchor->get_position(); }
    CharacterTypes::V3 GetModelAnchor2Position() { return m_hModel->m_hAnchor2->get_position(); }
    bool IsMainCharacter() { return m_iIndex == 0; }
    bool IsDefaultModel() { return m_bDefaultModel; }
    bool IsAltSession() { return m_bAltSession; }
    bool UsesLeadRoute() { return m_bUseLeadRoute; }
    bool IsActive() { return m_bActive; }
    bool IsRigVisible() { return m_bRigVisible; }
    bool IsRideMode(int32_t code) { return m_eRideMode == code; }
    // --- ride actors: whether a ridden section (the waves) holds the
    // character and its value; and what a swap of players tells the one it
    // stands aside and gives back: a mode flag, two control flags (the first
    // gives control back, the second holds it off) and the ambient colour
    // it is lit with while hidden.  Kept for the character; the actors only
    // pass the values.  24 bytes from an 8-byte boundary, so the class ends
    // where it did relative to its alignment and no subclass field moves
    // into its tail.  A new object's memory is zero: none of them set.
    alignas(8) ZeruzEngine::Color m_cAmbientColor;
    float m_fSectionValue;
    bool m_bSectionActive;
    bool m_bModeFlag;
    bool m_bControlFlagA, m_bControlFlagB;
    void SetSectionState(bool active, float value) { m_bSectionActive = active, m_fSectionValue = value; }
    void SetModeFlag(bool on) { m_bModeFlag = on; }
    void SetControlFlags(bool first, bool second) { m_bControlFlagA = first, m_bControlFlagB = second; }
    void SetAmbientColor(ZeruzEngine::Color colour) { m_cAmbientColor = colour; }
    bool IsRideMode0() { return m_eRideMode == 0; }
    bool IsRideMode1() { return m_eRideMode == 1; }
    bool IsRideMode2() { return m_eRideMode == 2; }
    bool IsRideMode3() { return m_eRideMode == 3; }
    bool IsRideMode4() { return m_eRideMode == 4; }
    bool IsRideMode5() { return m_eRideMode == 5; }
    bool IsRideMode6() { return m_eRideMode == 6; }
    bool IsRideMode7() { return m_eRideMode == 7; }
    bool IsScriptedStateActive() { return m_bSegmentActive; }
    bool HasSecondaryIndex() { return m_iSecondaryIndex >= 0; }
    float GetSegmentElapsed() { return m_fSegmentElapsed; }
    void GetMove(float* x, float* y) { *x = m_fMoveX, *y = m_fMoveY; }
    float GetSteer() { return m_fSteer; }
    float GetVerticalSteer() { return m_fVerticalSteer; }
    float GetTurnAngle() { return m_fTurnAngle; }
    float GetWheelSpin() { return m_fWheelSpin; }
    float GetTotalLean() { return m_fLeanAngle + m_fSteer * 48.0f * 0.6f; }
    float GetSideSpeed() { return m_fSideSpeed; }
    float GetForwardSpeed() { return m_fForwardSpeed; }
    float GetFactor(bool first) { return first ? m_fFactorA : m_fFactorB; }
    void GetOffsetVelocity(float* lateral, float* height) { *lateral = m_fLateralVelocity, *height = m_fHeightVelocity; }
    CharacterTypes::V2 GetOffsetDelta() { return m_vOffsetDelta; }
    float GetWallStep() { return m_fWallStep; }
    bool IsPushing() { return m_bPushing; }
    int32_t GetReaderMode() { return m_eReaderMode; }
    float GetTrackDistance() { return m_fTrackTime; }
    float GetTrackSpeed() { return m_fTrackSpeed; }
    float GetLateralOffset(bool withExtra) { return m_fLateralOffset + (withExtra ? m_fExtraLateralOffset : 0.0f); }
    // A set piece's move of the lateral place: snapped, or as the target
    // the pose eases to.
    void SetLateralOffset(bool snap, float offset) { SetTargetLateralOffset(offset, snap); }
    void SetLateralSpeed(float v) { m_fLateralVelocity = v; }
    // The two weights set pieces give the character (0..1); the model and
    // rig read them.
    void SetBlendWeight(float v) { m_fBlendWeight = v; }
    void SetBlendWeightB(float v) { m_fBlendWeightB = v; }
    float GetBlendWeight() { return m_fBlendWeight; }
    float GetBlendWeightB() { return m_fBlendWeightB; }
    // The blend of the placement towards a target (none: where it stands)
    // a set piece asks for: its mode, target and seconds.
    void StartAnchorBlend(int32_t mode, Ref<ZeruzEngine::Transform> target, float duration)
    {
        m_iAnchorBlendMode = mode, m_hAnchorBlendTarget = target, m_fAnchorBlendDuration = duration;
    }
    int32_t GetZone() { return m_iZone; }
    bool IsPoseHeld() { return m_fHoldTime >= 0.0f; }
    float GetSurfaceHeights(bool withGround) { return m_fPosedSurfaceHeight + (withGround ? m_fPosedGroundHeight : 0.0f); }
    Reader GetReader() { return m_hReader; }

    // The car drive's readings of the character.  The drive input, the
    // ground contact and its vector are set by whoever drives the
    // character; they stay zero otherwise.
    CharacterTypes::V2 GetVelocity2D() { return CharacterTypes::V2(m_fLateralVelocity, m_fHeightVelocity); }
    float GetRollAngle() { return m_fWheelSpin; }
    float GetTurnValue() { return m_fSteer; }
    bool IsVisible() { return m_bActive; }
    CharacterTypes::V4 GetLateralBounds() { return m_vBounds; }
    bool GetDriveFlag() { return m_bDriveFlag; }
    float GetDriveAmount() { return m_fDriveAmount; }
    bool IsInContact() { return m_bInContact; }
    CharacterTypes::V2 GetContactVector() { return m_vContactVector; }

    // The placed-object sequences' parts of the character: the two flags
    // they set ((true, false) as the body leaves the track, (false, true)
    // as it returns; the level start sets both) and the node under the
    // body pivot, the rig's, which they hold at track height while the
    // body rises.
    virtual void SetStateFlags(bool first, bool second) { m_bStateFlagA = first, m_bStateFlagB = second; }
    bool GetStateFlag(bool first) { return first ? m_bStateFlagA : m_bStateFlagB; }
    Ref<ZeruzEngine::Transform> GetInnerTransform() { return m_hRigNode != nullptr ? m_hRigNode->m_hTransform : nullptr; }
    // The height offset under the runner's name for it.
    float GetSecondaryOffset() { return m_fHeightOffset; }

    ZERUZ_CLASS(Character, System::Object, "Game.dll", "Game", "Character")
    {
        b.Ctor<static_cast<void (Character::*)()>(&Character::Ctor)>() ZERUZ_CHARACTER_FIELDS(ZERUZ_CHARACTER_FIELD);
    }

    // The track frame's rotation: the track up blended from world up, the
    // forward turned with it onto its plane, blended from world forward.
    static CharacterTypes::Q BlendedFrame(CharacterTypes::V3 trackUp, CharacterTypes::V3 forward, float upBlend, float forwardBlend,
                                          CharacterTypes::V3* lookOut, CharacterTypes::V3* upOut);

private:
    void BuildBlocks();
    void StartTakeOff(float length, float position, float animationValue);
    void UpdatePoseNodes(float pitch, float yaw, float bank, float gap, float targetY, float currentY, float prevX, float prevY, float dt,
                         float levelTime);
    void BuildAudio();
    void SetOnBlocks(CharacterTypes::Blocks blocks, int32_t entry, float value);
};

// The characters of slots 1 to 17.
struct ExtraCharacter : Character
{
    void Ctor() { Character::Ctor(); }
    void Ctor(int32_t index, bool alternateSession) { Character::Ctor(index, alternateSession, false); }
    ZERUZ_CLASS(ExtraCharacter, Character, "Game.dll", "Game", "ExtraCharacter") {}
};
}  // namespace Game
