// Actors of song sections in which other riders and their props go along
// with player 0: a companion on the player's anchor, two rivals that fade
// in and swerve towards the player, a prop handed from one character to
// another, and two riders whose upper bodies loop with the music.  Every
// seek re-derives their state from the level time.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/actors/TrackSpanSample.h"
#include "game/levelobjects/FrameWindow.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
// Rides a companion figure on player 0's anchor (or body), parks players 4
// and 5 from a frame on, ends their effects once and shows a score event a
// moment after event 204.
struct RiderCompanionActor : LevelActor
{
    static constexpr const char kAnchorName[] = "RideAnchor";
    static constexpr const char kAnchor5Name[] = "RideAnchorB";
    static constexpr const char kSpeedParameter[] = "DriveSpeed";
    static constexpr const char kRollParameter[] = "DriveRoll";
    static constexpr int32_t kPopupEvent = 204;
    static constexpr float kPopupDelay = 0.4f;
    static constexpr int32_t kPopupScoreEvent = 11;

    Ref<ZeruzEngine::Animator> m_hCompanion;
    Ref<ZeruzEngine::Transform> m_hParkSpot;
    Ref<ZeruzEngine::Transform> m_hLeftFootTarget;
    Ref<ZeruzEngine::Transform> m_hRightFootTarget;
    int32_t m_iParkStart;
    int32_t m_iParkEnd;
    int32_t m_iParkFrame;
    int32_t m_iFxEndFrame;
    Ref<ZeruzEngine::Transform> m_hFollower4;
    Ref<ZeruzEngine::Transform> m_hFollower5;
    float m_fPopupTimer;
    bool m_bPopupPending;
    bool m_bOnBody;
    bool m_bOnBodyAlt;
    bool m_bFxEnded;
    Ref<ZeruzEngine::Transform> m_hPlayerBody;
    Ref<ZeruzEngine::Transform> m_hPlayerAnchor;
    Ref<ZeruzEngine::Transform> m_hAnchor4;
    Ref<ZeruzEngine::Transform> m_hAnchor5;
    Ref<FrameWindow> m_hWindow;
    ZeruzEngine::Vector3 m_vSavedPosition;
    ZeruzEngine::Quaternion m_qSavedRotation;

    void Ctor();
    // The players exist from the start on; a players' reset may have
    // rebuilt their models, so the anchors are looked up again.
    void Init(Ref<LevelRunner> runner) override;
    void OnPlayersReset() override { Setup(); }
    void OnSeek() override { Restart(); }
    void OnSeekCompleted() override { RestorePose(); }
    void Tick(float dt, float levelTime) override { Update(dt, levelTime); }
    void OnScriptCommand(Ref<System::Object> target, int32_t value, float time) override;
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t flag, float time) override;
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override { ArmPopup(grade, actionId, value); }
    void Setup();
    void Restart();
    void Update(float dt, float levelTime);
    void RestorePose();
    void ArmPopup(int32_t grade, int32_t actionId, int32_t value);

    ZERUZ_CLASS(RiderCompanionActor, LevelActor, "Game.dll", "Game", "RiderCompanionActor");

private:
    void PutOnBody();
    void FindAnchors();
};

// Fades player 0 out while two rivals (players 4 and 5) fade in, swerves
// them towards player 0 in authored windows and keeps three props on the
// three characters' anchors.
struct RivalRidersActor : LevelActor
{
    static constexpr const char kAnchorName[] = "Head";
    static constexpr const char kAnchor5Name[] = "RideAnchorB";

    Ref<ZeruzEngine::AnimationCurve> m_hSwerveCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hYawCurve;
    Ref<rt::Array<int32_t>> m_aSwerve4Frames;
    Ref<rt::Array<int32_t>> m_aSwerve5Frames;
    // Its renderer joins player 0's entries.
    Ref<ZeruzEngine::Component> m_hRenderer;
    Ref<ZeruzEngine::Transform> m_hProp0;
    Ref<ZeruzEngine::Transform> m_hProp4;
    Ref<ZeruzEngine::Transform> m_hProp5;
    // The two spans of the main track the rivals ride on, by frame.
    int32_t m_iSampleAStart, m_iSampleAEnd;
    int32_t m_iSampleBStart, m_iSampleBEnd;
    int32_t m_iPivot4Start, m_iPivot4End;
    int32_t m_iPivot5Start, m_iPivot5End;
    Ref<FrameWindow> m_hFadeOutWindow;
    Ref<FrameWindow> m_hFadeInWindow;
    Ref<FrameWindow> m_hRivalWindow;
    Ref<List<Ref<FrameWindow>>> m_hSwerve4Windows;
    Ref<List<Ref<FrameWindow>>> m_hSwerve5Windows;
    Ref<FrameWindow> m_hPivot4Window;
    Ref<FrameWindow> m_hPivot5Window;
    Ref<TrackSpanSample> m_hSampleA, m_hSampleB;
    Ref<ZeruzEngine::Transform> m_hAnchor0, m_hPivot4, m_hAnchor4, m_hPivot5, m_hAnchor5;
    ZeruzEngine::Vector3 m_vSaved0, m_vSaved4, m_vSaved5;
    ZeruzEngine::Quaternion m_qSaved0, m_qSaved4, m_qSaved5;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnSeekCompleted() override { RestorePoses(); }
    void Tick(float dt, float levelTime) override { Update(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { FollowAnchors(dt, levelTime); }
    void Restart();
    void Update(float dt, float levelTime);
    void FollowAnchors(float dt, float levelTime);
    void RestorePoses();
    // Player 0's and the rivals' loop volumes at a level time.
    float PlayerVolume(float t);
    float RivalVolume(float t);

    ZERUZ_CLASS(RivalRidersActor, LevelActor, "Game.dll", "Game", "RivalRidersActor");

private:
    void FindAnchors();
    void ApplyVolumes(float t);
    void Swerve(Ref<List<Ref<FrameWindow>>> windows, int32_t slot, float t);
    void PlaceRider(Ref<TrackSpanSample> sample, int32_t n, float t, float blend);
};

// Prop B rides on player 11's anchor; prop A stays at its own origin until
// the level hands it over, then rides on player 0's anchor of that name.
struct PropHandoverActor : LevelActor
{
    static constexpr const char kAnchorName[] = "HandAnchor";
    static constexpr int32_t kGiver = 11;

    Ref<ZeruzEngine::Transform> m_hPropA;
    Ref<ZeruzEngine::Transform> m_hPropB;
    bool m_bHandedOver;
    Ref<ZeruzEngine::Transform> m_hAnchor0;
    Ref<ZeruzEngine::Transform> m_hAnchor11;

    void Ctor() { m_bHandedOver = false; }
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnScreenLayout() override { Ignore(); }
    void OnSeekCompleted() override { SnapA(); }
    void OnPlayersReset() override { SnapB(); }
    // Leaving a zone hands the prop over.
    void OnZoneChanged(int32_t, bool inside) override { HandOver(inside); }
    void Restart();
    void Ignore() {}
    void SnapA() { Attach(); }
    void SnapB() { Attach(); }
    void HandOver(bool value);
    void Attach();

    ZERUZ_CLASS(PropHandoverActor, LevelActor, "Game.dll", "Game", "PropHandoverActor");
};

// Fades player 0's loops in and out at fixed windows, restarts the riders'
// upper-body loop at the music's phase of an 80-frame cycle and shows a 2D
// effect over player 0 shortly after event 600.
struct BeatRidersActor : LevelActor
{
    static constexpr const char kLoopState[] = "BeatLoop";
    static constexpr const char kRideState[] = "Ride";
    static constexpr const char kAnchorName[] = "EffectAnchor";
    static constexpr const char kEffectName[] = "BeatFlash";
    static constexpr int32_t kEffectEvent = 600;
    static constexpr int32_t kCycleFrames = 80;
    static constexpr int32_t kLoopLayer = 2;
    // Pixels (at a UI scale of 1) the effect sits below the anchor.
    static constexpr float kEffectDrop = 30.0f;

    bool m_bRemapTrack;
    bool m_bShiftPlayerTrack;
    float m_fShiftScale;
    float m_fEffectDelay;
    bool m_bEffectPending;
    float m_fEffectTimer;
    Ref<ZeruzEngine::Transform> m_hEffectAnchor;
    Ref<FrameWindow> m_hFadeInWindow;
    Ref<FrameWindow> m_hFadeOutWindow;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void Tick(float dt, float levelTime) override { UpdateLoopVolume(dt, levelTime); }
    void TickLate(float dt, float levelTime) override { UpdateEffect(dt, levelTime); }
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override { ArmEffect(grade, actionId, value); }
    void Restart();
    void UpdateLoopVolume(float dt, float levelTime);
    void ArmEffect(int32_t grade, int32_t actionId, int32_t value);
    void UpdateEffect(float dt, float levelTime);
    float LoopVolume(float t);
    // The loop's normalised start in the 80-frame cycle at a level time.
    static float CyclePhase(float t);
    void FindAnchor();

    ZERUZ_CLASS(BeatRidersActor, LevelActor, "Game.dll", "Game", "BeatRidersActor");
};
}  // namespace Game
