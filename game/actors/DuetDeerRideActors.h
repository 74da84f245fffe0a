// Two song sections the player rides with someone: a duet with a second
// rider (character 7) over fixed frame windows, and a ride on a deer that
// sits under the player's body between an attach and a detach frame and
// moves on by itself outside it.  Both re-derive their state from the level
// time at every seek.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/levelobjects/FrameWindow.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"

namespace Game
{
struct DuetRideActor : LevelActor
{
    static constexpr const char kInsideState[] = "DuetInside";
    static constexpr const char kOutsideState[] = "DuetOutside";
    static constexpr const char kBeatEffectName[] = "DuetBeat";
    static constexpr int32_t kPartner = 7;
    static constexpr int32_t kStateLayer = 1;
    // The object tracks that answer with a feedback popup.
    static constexpr int32_t kFeedbackTracks[4] = {9276, 9279, 9282, 9285};

    int32_t m_iBeatEffectStart, m_iBeatEffectEnd;
    int32_t m_iSpeedOverrideEnd;
    float m_fOverrideSpeed;
    float m_fOverrideRate;
    int32_t m_iDuetStart, m_iDuetEnd;
    int32_t m_iDropStart, m_iDropEnd;
    int32_t m_iLastBeat;
    Ref<FrameWindow> m_hDuetWindow, m_hDropWindow, m_hBeatEffectWindow;
    bool m_bOutsideDuet;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    // Before the players move, so the override and the ride mode hold for
    // this frame's move.
    void TickEarly(float dt, float levelTime) override { UpdateRide(dt, levelTime); }
    void Tick(float dt, float levelTime) override { UpdateDuet(dt, levelTime); }
    void OnObjectTrackApplied(Ref<ObjectTrack> track) override;
    void Restart();
    void UpdateRide(float dt, float t);
    void UpdateDuet(float dt, float t);

    ZERUZ_CLASS(DuetRideActor, LevelActor, "Game.dll", "Game", "DuetRideActor");

private:
    void ApplySpeedOverride(bool on);
    void ApplyDrop(bool dropped);
    void PlayStateLayer(const char* state);
};

struct DeerRideActor : LevelActor
{
    static constexpr const char kParameter[] = "DeerSpeed";
    static constexpr const char kCommand0Sound[] = "DeerStep";
    static constexpr const char kCommand1Sound[] = "DeerCall";
    static constexpr const char kCommand2Sound[] = "DeerLeap";
    static constexpr const char kReaction[] = "DeerBump";
    static constexpr int32_t kPartner = 7;
    // The player's loop sound fades out over these frames.
    static constexpr int32_t kFadeStart = 4490;
    static constexpr int32_t kFadeEnd = 4510;

    int32_t m_iAttachFrame;
    int32_t m_iDetachFrame;
    Ref<ZeruzEngine::GameObject> m_hParent;
    Ref<ZeruzEngine::Animator> m_hAnimator;
    bool m_bRiding;
    float m_fAttachTime, m_fDetachTime;
    float m_fLastDrive;
    float m_fSpeed;
    float m_fSmoothedSpeed;
    int32_t m_iCommand1Sound, m_iCommand2Sound;
    Ref<rt::Array<int32_t>> m_hCommand0Sounds;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void TickEarly(float dt, float levelTime) override { UpdateWindow(dt, levelTime); }
    void Tick(float dt, float levelTime) override { UpdateSoundFade(dt, levelTime); }
    // After the players' own updates: the deer takes this frame's body pose.
    void TickAfterPlayers(float dt, float) override { UpdateDeer(dt); }
    void OnPlayersReset() override { ClearSecondRiderLayer(); }
    void OnScriptCommand(Ref<System::Object> target, int32_t value, float time) override;
    void Restart();
    void UpdateWindow(float dt, float t);
    void UpdateSoundFade(float dt, float t);
    void UpdateDeer(float dt);
    void ClearSecondRiderLayer();
    // The share of the new speed measure taken in one frame of dt.
    static float SmoothingFactor(float dt);

    ZERUZ_CLASS(DeerRideActor, LevelActor, "Game.dll", "Game", "DeerRideActor");

private:
    void SetDeerParameter(float value);
    float PlayerParameter();
};
}  // namespace Game
