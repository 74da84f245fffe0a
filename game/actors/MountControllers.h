// The main actors of the board levels: each puts the session's default
// player in place of the level's own character while the level runs, binds
// its feet to the board through the model's full-body IK, keeps the board
// at the player's body and mirrors the player's animator on the board's.
// The members repeat that pattern, each with its own level's additions.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/levelobjects/FrameWindow.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct Character;
struct RendererPropertyBlock;
struct SceneNode;
struct CameraReaction;
struct PlayerReaction;
struct TrackRider;
struct CurveRGBA;
struct MeshMorph;
struct SpawnedEffect;
struct LevelProp;

// What the board members share: the board and the feet targets, the saved
// level character and the board's animator, and the runner's hooks led to
// the steps each member may change.
struct MountControllerBase : LevelActor
{
    Ref<ZeruzEngine::Transform> m_hMount;
    Ref<ZeruzEngine::Transform> m_hLeftFootTarget;
    Ref<ZeruzEngine::Transform> m_hRightFootTarget;
    Ref<Character> m_hSavedPlayer;
    Ref<ZeruzEngine::Animator> m_hMountAnimator;
    bool m_bFeetIK;

    void OnSeek() override { OnLevelStart(); }
    void OnLevelReset(bool restore) override { OnLevelStop(restore); }
    void TickEarly(float dt, float levelTime) override { UpdateFeetIK(dt, levelTime); }
    void Tick(float dt, float levelTime) override { SyncMountAnimator(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { FollowRiders(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { FollowWhileAnimated(dt, levelTime); }
    void OnCharacterAnimation(int32_t channel, int32_t stateHash, int32_t crossFade, float duration) override
    {
        OnAnimationRequest(channel, stateHash, crossFade != 0, duration);
    }
    void OnScriptCommand(Ref<System::Object> sender, int32_t code, float time) override { OnMountEvent(sender, code, time); }

    // The swap and the ride; a restart keeps the first saved character.
    virtual void OnLevelStart();
    virtual void OnLevelStop(bool restore);
    virtual void UpdateFeetIK(float dt, float levelTime);
    virtual void SyncMountAnimator(float dt, float levelTime);
    virtual void FollowRiders(float /*dt*/, float /*levelTime*/) {}
    virtual void FollowWhileAnimated(float dt, float levelTime);
    virtual void OnAnimationRequest(int32_t channel, int32_t stateHash, bool crossFade, float duration);
    virtual void OnMountEvent(Ref<System::Object> sender, int32_t code, float time);
    ZERUZ_CLASS(MountControllerBase, LevelActor, "Game.dll", "Game", "MountControllerBase");
};

// The plain member: the player's board and a partner rider's.
struct MountControllerPair : MountControllerBase
{
    static constexpr int32_t kPartner = 13;

    Ref<ZeruzEngine::Transform> m_hPartnerMount;
    int32_t m_iPartnerIndex;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void FollowRiders(float dt, float levelTime) override;
    ZERUZ_CLASS(MountControllerPair, MountControllerBase, "Game.dll", "Game", "MountControllerPair");
};

// The solo board level: no partner; a one-shot score event, pumping that
// counts with sounds, followers on the player's body and the board phase
// ending at a frame.
struct MountControllerSolo : MountControllerBase
{
    static constexpr int32_t kPumpSoundCount = 10;
    static constexpr const char kPumpSoundPrefix[] = "BoardPump";
    static constexpr const char kBoardStateName[] = "BoardSpin";
    static constexpr const char kEffectAnchorName[] = "EffectAnchor";
    static constexpr const char kClosingStateName[] = "BoardClosing";
    static constexpr int32_t kCueScoreEvent = 14;
    static constexpr int32_t kPumpScoreEvent = 20;
    static constexpr float kPumpIntervalMin = 0.06f;
    static constexpr float kPumpIntervalMax = 0.12f;

    Ref<ZeruzEngine::Transform> m_hBodyFollower;
    int32_t m_iReplayFrame;
    int32_t m_iHandBackFrame;
    int32_t m_iFeetIKStartFrame;
    int32_t m_iBoardEndFrame;
    int32_t m_iCueFrame;
    Ref<ZeruzEngine::Transform> m_hOptionalFollower;
    Ref<ZeruzEngine::Transform> m_hTintedPart;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;
    int32_t m_iRampStartFrame;
    int32_t m_iRampFrames;
    Ref<ZeruzEngine::Transform> m_hBodyEffect;
    int32_t m_iModelSwapFrame;
    int32_t m_iModelFadeFrames;
    Ref<ZeruzEngine::Transform> m_hAnchorEffect;
    int32_t m_iFlashFrame;
    int32_t m_iFlashFrames;
    Ref<ZeruzEngine::Material> m_hFlashMaterial;
    Ref<RendererPropertyBlock> m_hEffectBlock;
    Ref<ZeruzEngine::Material> m_hTintMaterial;
    Ref<rt::Array<Ref<ZeruzEngine::Renderer>>> m_hTintRenderers;
    Ref<CurveRGBA> m_hTintRamp;
    Ref<ZeruzEngine::Renderer> m_hAnchorRenderer;
    Ref<ZeruzEngine::Material> m_hAnchorMaterial;
    Ref<RendererPropertyBlock> m_hAnchorBlock;
    bool m_bModelSwapped;
    bool m_bFlashActive;
    bool m_bReplayStarted;
    bool m_bCuePending;
    Ref<FrameWindow> m_hFeetIKWindow;
    int32_t m_iPumpCount;
    float m_fPumpTime;
    float m_fPumpInterval;
    Ref<rt::Array<int32_t>> m_hPumpSounds;
    Ref<ZeruzEngine::Transform> m_hEffectAnchor;
    Ref<FrameWindow> m_hPumpWindow;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnLevelStart() override;
    void UpdateFeetIK(float dt, float levelTime) override;
    void FollowRiders(float dt, float levelTime) override;
    // The solo board has no late follow.
    void FollowWhileAnimated(float, float) override {}
    void OnMountEvent(Ref<System::Object> sender, int32_t code, float time) override;
    void SyncMountAnimator(float dt, float levelTime) override;
    void OnApplyPropertyBlocks() override { ApplyVisuals(); }
    void ApplyVisuals();
    // The anchor effect shows the flash material for its frames, fading.
    void UpdateFlash(float levelTime);
    // Once at its frame player 0's model takes its other material, then
    // its first entry's block fades in over the fade frames.
    void UpdateModelSwap(float levelTime);
    // Once at its frame the saved character's model plays its closing
    // state from where the clip would be; from the hand-back frame player
    // 0 is the saved character again, active at the default's distance.
    void UpdateReplay(float levelTime);
    // One frame of pumping: the interval shortens while steering hard, and
    // each count past the interval posts its score and sound when the board
    // is on screen.
    void Pump(float dt);
    // The sound of a pump count: the tenth for the tenth and every later one.
    int32_t PumpSound(int32_t count);
    ZERUZ_CLASS(MountControllerSolo, MountControllerBase, "Game.dll", "Game", "MountControllerSolo");
};

// The swing board level: in authored windows partner 17 slides towards
// the player along a curve and turns towards it.
struct MountControllerSwing : MountControllerBase
{
    static constexpr int32_t kPartner = 17;
    static constexpr float kYawPerUnit = 4.0f;

    Ref<ZeruzEngine::Transform> m_hPartnerMount;
    int32_t m_iPartnerIndex;
    Ref<ZeruzEngine::AnimationCurve> m_hSwingCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hYawCurve;
    Ref<List<int32_t>> m_hSwingFrames;
    Ref<rt::Array<Ref<ZeruzEngine::Mesh>>> m_hMorphMeshes;
    Ref<ZeruzEngine::Texture2D> m_hMorphRamp;
    Ref<List<Ref<FrameWindow>>> m_hSwingWindows;
    bool m_bMorphActive;
    bool m_bMorphForward;
    Ref<ZeruzEngine::MeshFilter> m_hMorphFilter;
    float m_fMorphDuration;
    float m_fMorphTime;
    Ref<CurveRGBA> m_hMorphColours;
    Ref<RendererPropertyBlock> m_hMorphBlock;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnLevelStart() override;
    void SyncMountAnimator(float dt, float levelTime) override;
    void FollowRiders(float dt, float levelTime) override;
    void OnMountEvent(Ref<System::Object> sender, int32_t code, float time) override;
    void ApplyCameraState(Ref<CameraPathState> record, float dt, float levelTime) override { UpdateCameraRecord(record, dt, levelTime); }
    // Inside a timed section the camera keeps its own placement and moves
    // sideways by how far the section has turned: a quarter turn either way
    // puts it the settings' lateral range out along player 0's right.
    void UpdateCameraRecord(Ref<CameraPathState> record, float dt, float levelTime);
    // One frame of the partner part's morph through its meshes and ramp.
    void StepMorph(float dt);
    // Shows mesh k of the morph on the partner's part.
    MeshMorph Morph();
    ZERUZ_CLASS(MountControllerSwing, MountControllerBase, "Game.dll", "Game", "MountControllerSwing");
};

// The anchor board level: partner 15's board follows a part of the
// partner's model, and a rider object follows the partner's body.
struct MountControllerAnchor : MountControllerBase
{
    static constexpr int32_t kPartner = 15;
    static constexpr const char kAnchorName[] = "BoardAnchor";

    Ref<ZeruzEngine::Transform> m_hPartnerMount;
    int32_t m_iPartnerIndex;
    Ref<ZeruzEngine::Transform> m_hPartnerRider;
    Ref<ZeruzEngine::Transform> m_hPlayerAnchor;
    Ref<ZeruzEngine::Transform> m_hPartnerAnchor;
    int32_t m_iStartFrame;
    bool m_bPastStart;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void TickLast(float dt, float levelTime) override { UpdateProgressFlag(dt, levelTime); }
    void OnLevelStart() override;
    void FollowRiders(float dt, float levelTime) override;
    void FollowWhileAnimated(float dt, float levelTime) override;
    void UpdateProgressFlag(float dt, float levelTime);
    // Finds a lost anchor again, then puts the board on the default
    // player's body and the partner's board on the partner's anchor.
    void ResolveAnchors();
    ZERUZ_CLASS(MountControllerAnchor, MountControllerBase, "Game.dll", "Game", "MountControllerAnchor");
};

// A part of the dragon level that keeps its rest pose, and a turning part
// whose children stay upright.
// A prop of the runner's spawn table found under the dragon's props object;
// one found a level deeper keeps its heading while its parent turns.
struct DragonPropRecord : System::Object
{
    bool m_bCounterRotate;
    Ref<LevelProp> m_hProp;
    Ref<ZeruzEngine::Transform> m_hPropTransform;
    ZERUZ_CLASS(DragonPropRecord, System::Object, "Game.dll", "Game", "DragonPropRecord");
};

struct DragonPosedPart : System::Object
{
    Ref<ZeruzEngine::Transform> m_hPart;
    ZeruzEngine::Vector3 m_vRestPosition;
    ZeruzEngine::Quaternion m_qRestRotation;
    ZeruzEngine::Quaternion m_qOffset;
    void Ctor() { m_qOffset = ZeruzEngine::Quaternion::get_identity(); }
    ZERUZ_CLASS(DragonPosedPart, System::Object, "Game.dll", "Game", "DragonPosedPart")
    {
        b.Ctor<&DragonPosedPart::Ctor>()
            .Field("m_hPart", &DragonPosedPart::m_hPart)
            .Field("m_vRestPosition", &DragonPosedPart::m_vRestPosition)
            .Field("m_qRestRotation", &DragonPosedPart::m_qRestRotation)
            .Field("m_qOffset", &DragonPosedPart::m_qOffset);
    }
};
struct DragonRotor : System::Object
{
    Ref<ZeruzEngine::Transform> m_hRotor;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hChildren;
    void Ctor() { m_hChildren = rt::New<List<Ref<ZeruzEngine::Transform>>>(16); }
    ZERUZ_CLASS(DragonRotor, System::Object, "Game.dll", "Game", "DragonRotor")
    {
        b.Ctor<&DragonRotor::Ctor>().Field("m_hRotor", &DragonRotor::m_hRotor).Field("m_hChildren", &DragonRotor::m_hChildren);
    }
};

// The dragon level: the default player rides a dragon (ride mode 7) that
// keeps to its body; the level's world shader gets the player's places,
// the level values and the box of the active zone every frame; posed parts
// settle back to rest, rotors turn, cues score and a level event roars.
struct MountControllerDragon : LevelActor
{
    static constexpr int32_t kRoarCount = 4;
    static constexpr const char kZoneTag[] = "DragonZone";
    static constexpr const char kPropsName[] = "DragonProps";
    static constexpr const char kPosedPartsName[] = "DragonPosedParts";
    static constexpr const char kRotorsName[] = "DragonRotors";
    static constexpr const char kRoarSoundPrefix[] = "DragonRoar";
    static constexpr const char kRoarReaction[] = "DragonRoar";
    static constexpr const char kLateralProperty[] = "_DragonLateral";
    static constexpr int32_t kRoarEvent = 2000;
    static constexpr int32_t kCueScoreEvent = 13;
    static constexpr float kNoZone = -100000.0f;

    Ref<ZeruzEngine::AnimationCurve> m_hWorldCurve;
    float m_fWorldConstant;
    float m_fLevelValueA;
    float m_fLevelValueB;
    float m_fLevelValueC;
    float m_fLevelValueD;
    float m_fLevelValueE;
    float m_fLevelValueF;
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hWorldMaterials;
    Ref<ZeruzEngine::Transform> m_hDragon;
    Ref<ZeruzEngine::Transform> m_hDragonShadow;
    float m_fRotorSpeed;
    ZeruzEngine::Vector3 m_vZoneHalfSize;
    ZeruzEngine::Vector3 m_vZoneForward;
    ZeruzEngine::Vector3 m_vZoneRight;
    ZeruzEngine::Vector3 m_vZonePosition;
    Ref<RendererPropertyBlock> m_hWorldBlock;
    bool m_bHeightCatchUp;
    int32_t m_iActiveZone;
    Ref<List<Ref<SceneNode>>> m_hZones;
    int32_t m_iNearestIndex;
    float m_fNearestDistance;
    float m_fBoostA;
    float m_fBoostB;
    bool m_bHeightCatchUpDone;
    Ref<List<Ref<DragonPropRecord>>> m_hProps;
    Ref<List<Ref<DragonPosedPart>>> m_hPosedParts;
    int32_t m_iCueCount;
    Ref<List<Ref<DragonRotor>>> m_hRotors;
    Ref<Character> m_hSavedPlayer;
    Ref<ZeruzEngine::Animator> m_hDragonAnimator;
    int32_t m_iLastRoar;
    Ref<List<int32_t>> m_hRoarSounds;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { OnLevelStart(); }
    void OnLevelReset(bool restore) override { OnLevelStop(restore); }
    // The zones' activation for the frame is done by the time the players
    // have moved.
    void TickAfterPlayers(float dt, float levelTime) override { UpdateWorldShader(dt, levelTime); }
    void Tick(float dt, float levelTime) override { UpdateDragon(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { UpdateParts(dt, levelTime); }
    void OnRunnerRecords(Ref<CameraReaction> camera, Ref<PlayerReaction> player) override { ApplyMountBoost(camera, player); }
    void OnScriptCommand(Ref<System::Object>, int32_t code, float) override
    {
        if (code == kRoarEvent)
            Roar();
    }
    void OnLevelStart();
    void OnLevelStop(bool restore);
    void UpdateWorldShader(float dt, float levelTime);
    void UpdateDragon(float dt, float levelTime);
    void UpdateParts(float dt, float levelTime);
    void ApplyMountBoost(Ref<CameraReaction> camera, Ref<PlayerReaction> player);
    // A timed cue list with this id fired; only the dragon's ids score.
    void OnCue(int32_t senderId);
    void Roar();
    // The props, the posed parts and the rotors under their named scene
    // objects.
    void CollectSceneParts();
    // Even rotors turn one way about their z, odd ones the other.
    void TurnRotors(float dt);
    // Each rotor's children undo its turn, so they stay upright.
    void KeepRotorChildrenUpright();
    ZERUZ_CLASS(MountControllerDragon, LevelActor, "Game.dll", "Game", "MountControllerDragon");
};

// A leap of the sword level: which companion leaps from which frame.
struct LeapCue : System::Object
{
    int32_t m_iCompanion;
    int32_t m_iStartFrame;
    void Ctor() { m_iCompanion = -1; }
    ZERUZ_CLASS(LeapCue, System::Object, "Game.dll", "Game", "LeapCue")
    {
        // The level's author lists the leaps in its scene.
        b.Flags(rt::kClassSerializable)
            .Ctor<&LeapCue::Ctor>()
            .Field("m_iCompanion", &LeapCue::m_iCompanion)
            .Field("m_iStartFrame", &LeapCue::m_iStartFrame);
    }
};

// A projectile the sword level's escort shot at the player.
struct SwordShot : System::Object
{
    float m_fStartTime;
    float m_fDuration;
    bool m_bFast;
    ZeruzEngine::Vector3 m_vDirection;
    ZeruzEngine::Vector3 m_vStartPoint;
    ZeruzEngine::Vector3 m_vTargetOffset;
    float m_fSpeed;
    Ref<SpawnedEffect> m_hInstance;
    ZERUZ_CLASS(SwordShot, System::Object, "Game.dll", "Game", "SwordShot");
};

// A start and an end frame the sword level's author gave.
struct SwordWindowFrames : System::Object
{
    int32_t m_iStartFrame;
    int32_t m_iEndFrame;
    ZERUZ_CLASS(SwordWindowFrames, System::Object, "Game.dll", "Game", "SwordWindowFrames")
    {
        b.Flags(rt::kClassSerializable)
            .Field("m_iStartFrame", &SwordWindowFrames::m_iStartFrame)
            .Field("m_iEndFrame", &SwordWindowFrames::m_iEndFrame);
    }
};

// The sword level: player 0 surfs a sword (ride mode 4) inside a frame
// window or on events, companions leap on cues with one leap sound at most
// every few seconds, and an escort part's tint runs a curve after event 30.
struct MountControllerSword : LevelActor
{
    static constexpr const char kLeapSoundName[] = "SwordLeap";
    static constexpr const char kLeapStateName[] = "Leap";
    static constexpr const char kStartStateName[] = "Start";
    static constexpr const char kSwordAnchorName[] = "SwordAnchor";
    static constexpr const char kEscortPartName[] = "EscortPart";
    static constexpr const char kEscortTintAmount[] = "_TintAmount";
    static constexpr const char kEscortTintPower[] = "_TintPower";
    static constexpr const char kTintReaction[] = "SwordTint";
    static constexpr int32_t kRider = 13;
    static constexpr const char kMuzzleName[] = "Muzzle";
    static constexpr const char kShotName[] = "SwordShot";
    static constexpr const char kShotMountName[] = "SwordShotMount";
    static constexpr int32_t kSwordSoundSet = 2;
    static constexpr int32_t kClosingScoreEvent = 12;

    int32_t m_iBlendStartFrame;
    int32_t m_iBlendEndFrame;
    int32_t m_iScoreFrame;
    Ref<ZeruzEngine::Transform> m_hEscort;
    Ref<rt::Array<Ref<ZeruzEngine::Transform>>> m_hCompanions;
    int32_t m_iWindowFadeFrames;
    Ref<List<Ref<SwordWindowFrames>>> m_hCompanionWindowFrames;
    Ref<List<Ref<SwordWindowFrames>>> m_hTurnWindowFrames;
    Ref<List<Ref<SwordWindowFrames>>> m_hFastShotWindowFrames;
    float m_fLeapDuration;
    float m_fLeapGap;
    // Over a leap's normalised time: the distance it runs ahead of the
    // escort along the track, its lateral and height offsets and its pitch.
    Ref<ZeruzEngine::AnimationCurve> m_hLeapDistanceCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hLeapLateralCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hLeapHeightCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hLeapPitchCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve;
    float m_fCameraLimit;
    Ref<ZeruzEngine::AnimationCurve> m_hCameraCurveA;
    Ref<ZeruzEngine::AnimationCurve> m_hCameraCurveB;
    Ref<ZeruzEngine::AnimationCurve> m_hCameraCurveC;
    Ref<List<Ref<LeapCue>>> m_hLeapCues;
    float m_fShotDurationSlow;
    float m_fShotDurationFast;
    float m_fAimHeightSlow;
    float m_fAimHeightFast;
    Ref<ZeruzEngine::AnimationCurve> m_hTintCurve;
    Ref<ZeruzEngine::Animator> m_hSword;
    Ref<ZeruzEngine::Transform> m_hLeftFootTarget;
    Ref<ZeruzEngine::Transform> m_hRightFootTarget;
    int32_t m_iRideStartFrame;
    int32_t m_iRideEndFrame;
    Ref<ZeruzEngine::Renderer> m_hFadeRenderer;
    int32_t m_iFadeOutFrame;
    int32_t m_iFadeOutEndFrame;
    Ref<ZeruzEngine::Transform> m_hRiderFollower;
    Ref<ZeruzEngine::Animator> m_hEscortAnimator;
    Ref<TrackRider> m_hEscortRider;
    Ref<ZeruzEngine::Transform> m_hMuzzle;
    bool m_bScorePending;
    float m_fTurnBlend;
    Ref<List<Ref<FrameWindow>>> m_hCompanionWindows;
    Ref<List<Ref<FrameWindow>>> m_hTurnWindows;
    Ref<List<Ref<FrameWindow>>> m_hFastShotWindows;
    Ref<List<Ref<SwordShot>>> m_hShots;
    Ref<List<Ref<SwordShot>>> m_hFreeShots;
    float m_fWindowValue;
    float m_fTintTime;
    float m_fTintEnd;
    float m_fLastLeapSound;
    Ref<List<int32_t>> m_hActiveLeaps;
    Ref<List<int32_t>> m_hPlayedLeaps;
    bool m_bRideOn;
    bool m_bRideHold;
    Ref<FrameWindow> m_hBlendWindow;
    Ref<FrameWindow> m_hRideWindow;
    Ref<ZeruzEngine::Transform> m_hBodyPivot;
    Ref<ZeruzEngine::Transform> m_hModelAnchor;
    ZeruzEngine::Vector3 m_vSwordPosition;
    ZeruzEngine::Quaternion m_qSwordRotation;
    Ref<ZeruzEngine::Renderer> m_hEscortPart;
    Ref<RendererPropertyBlock> m_hEscortPartBlock;
    int32_t m_iLeapSound;
    Ref<RendererPropertyBlock> m_hFadeBlock;
    bool m_bFadeOutStarted;
    Ref<ZeruzEngine::Transform> m_hRiderBody;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { OnLevelStart(); }
    void Tick(float dt, float levelTime) override { UpdateCompanions(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { UpdateEscort(dt, levelTime); }
    void TickEarly(float dt, float levelTime) override { UpdateRide(dt, levelTime); }
    void TickLast(float, float) override { HoldSword(); }
    // Once at its frame the player's character effect fades out.
    void UpdateRide(float dt, float levelTime);
    void OnApplyPropertyBlocks() override { ApplyVisuals(); }
    void OnScriptCommand(Ref<System::Object> sender, int32_t code, float time) override { OnMountEvent(sender, code, time); }
    bool OnEffectSpawned(Ref<SpawnDefinition> definition, Ref<SpawnedEffect> effect, bool flag, float offset) override;
    void OnLevelStart();
    // Shots fly from the muzzle to where the player was aimed at, then
    // shrink while following the player, and go back to the pool.
    void UpdateShots(float levelTime);
    // The sword is put back where this frame's escort step left it, after
    // whatever moved it since.
    void HoldSword();
    void ApplyVisuals();
    // The leaps running at the level time: each start frame sounds once a
    // run, and only when the last leap sound is more than the gap ago.
    void UpdateCompanions(float dt, float levelTime);
    void UpdateEscort(float dt, float levelTime);
    void OnMountEvent(Ref<System::Object> sender, int32_t code, float time);
    // The window value: rising over the first window's first second,
    // falling over its last, 0 outside every window.
    float WindowValue(float levelTime, float* progress);
    // A leaping companion on the level's track ahead of the escort.
    void PlaceLeap(Ref<ZeruzEngine::Transform> companion, float u);
    ZERUZ_CLASS(MountControllerSword, LevelActor, "Game.dll", "Game", "MountControllerSword");

private:
    void RideOn();
    // The player eases into the ride's pose over the blend window: none of
    // it before, all of it after.
    void ApplyRideBlend(float levelTime);
};
}  // namespace Game
