// The figure the player steers in a 2D level (kind 0): one per level, built
// from the first kind-0 record; later kind-0 records respawn it.  This
// holds its life cycle and what the controller's contact passes ask of it:
// its collect poses, its grace time after a shot, its death and respawns.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DElement.h"
#include "game/services/Effect2D.h"

namespace Game
{
struct Level2DBullet;
struct Level2DAvatar : Level2DElement
{
    static constexpr const char kRootNodeName[] = "Level2DFigure";
    static constexpr int32_t kCollectPhaseA = 6;
    static constexpr int32_t kCollectPhaseB = 7;
    static constexpr int32_t kShotPhase = 8;
    static constexpr int32_t kMovePhase = 4;
    static constexpr int32_t kMainPhase = 2;
    static constexpr int32_t kChargePhase = 11;
    // The reaction the figure's death plays on the pad.
    static constexpr int32_t kDeathRumble = 24;
    static constexpr int32_t kShotPools = 8;
    static constexpr int32_t kPoolSize = 22;
    // A fan side of at most 11 bullets: both sides fill a row of 22.
    static constexpr int32_t kMaxPatternCount = kPoolSize / 2;
    // The controller's default level frame of the homing burst.
    static constexpr int32_t kHomingAttackFrame = 11425;
    // The sound table's names of a shot, of the charge before an automatic
    // one and of the homing burst.
    static constexpr const char kShotSoundName[] = "Level2DFigureShot";
    static constexpr const char kChargeSoundName[] = "Level2DFigureCharge";
    static constexpr const char kBurstSoundName[] = "Level2DFigureBurst";
    // The session's effects of the table: the death, and a shot's muzzle flash.
    static constexpr int32_t kDeathEffect = 11;
    static constexpr int32_t kMuzzleFlashEffect = 19;

    float m_fCollectTimerA;
    float m_fCollectWeightA;
    float m_fCollectTimerB;
    float m_fCollectWeightB;
    float m_fShotTimer;
    float m_fShotWeight;
    float m_fStartX;
    float m_fStartY;
    Ref<List<Ref<Level2DSpawnRecord>>> m_hRespawnRecords;
    bool m_bRespawned;
    // Per pool, the directions of the bullets of its last shot (8 rows of
    // 22), and of the burst's (1 row).
    Ref<rt::Array<ZeruzEngine::Vector3>> m_aShotDirections;
    Ref<rt::Array<ZeruzEngine::Vector3>> m_aBurstDirections;
    Ref<Level2DElementConfig> m_hShotBulletConfig;
    // Shot types (1..3) and the burst whose level data asks for fans wider
    // than a row: refused at set-up, they fire nothing.
    bool m_abShotTypeRefused[3];
    bool m_bBurstRefused;
    // The root's displacement in the last movement step, pixels per frame.
    ZeruzEngine::Vector3 m_vStep;
    // The eight shot pools and the burst pool the controller built, used
    // in turn.
    Ref<rt::Array<Ref<List<Ref<Level2DBullet>>>>> m_hShotPools;
    Ref<rt::Array<Ref<List<Ref<Level2DBullet>>>>> m_hBurstPools;
    int32_t m_iShotPoolCursor;
    int32_t m_iBurstPoolCursor;
    // Level time of the pending homing burst; -1 once fired.
    float m_fBurstTime;
    // Every automatic shot cue of the sequence, and those not fired yet.
    Ref<List<Ref<Level2DShotCue>>> m_hShotCues;
    Ref<List<Ref<Level2DShotCue>>> m_hPendingCues;
    // The automatic shots' switch; this build's tunables carry no such
    // setting, so it is off unless a level's driver turns it on.
    bool m_bAutoShoot;
    // The charge before an automatic shot: its timer and pose weight, and
    // its effect, which follows the figure while it plays.
    float m_fChargeTimer;
    float m_fChargeWeight;
    Effect2DHandle m_hChargeEffect;
    int32_t m_iShotSoundId;
    int32_t m_iChargeSoundId;
    int32_t m_iBurstSoundId;
    // The stick's deflection and the blend of the moving pose toward it.
    float m_fInputMagnitude;
    float m_fMoveBlend;

    void Ctor();
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override;
    void Reset() override;
    void SeekTo(float levelTime) override;
    void Update(float dt, float levelTime) override;
    // A level reset with its flag set also ends an early intro's restart.
    void OnLevelReset(bool reset) override;
    // The player's movement with the control factor k (the intro's
    // progress, or 1), by the stick or the touch drag.
    void Move(float dt, float k);
    // The intro pose at u with growing control, and the main step: moving,
    // the poses, the trail, the burst, the cues and the charge following.
    void StepIntro(float dt, float u);
    void StepMain(float dt, float levelTime);
    // True when the contact kills the figure.
    bool TouchedBy(Ref<Level2DElement> other) override;

    void SetStart(float x, float y, float time);
    void SetShotPool(int32_t i, Ref<List<Ref<Level2DBullet>>> pool);
    void SetBurstPool(int32_t i, Ref<List<Ref<Level2DBullet>>> pool);
    // One shot of type 1..3 from the next pool: both fans, turned by
    // -angle degrees, placed at the bullets' radius around the figure.
    void Shoot(int32_t type, float angle);
    // The homing burst from the burst pool, the figure's own fan turned by
    // +angle, each bullet starting later by its direction's share of a turn.
    void FireBurst(int32_t type, float angle);
    // Fires the pending burst once its time has come.
    void CheckBurst(float levelTime);
    void AddRespawnRecord(Ref<Level2DSpawnRecord> record) { m_hRespawnRecords->Add(record); }
    void AddShotCue(Ref<Level2DShotCue> cue) { m_hShotCues->Add(cue); }
    // At most one due cue fires a type-3 shot a frame.
    void UpdateShotCues(float levelTime);
    // The main step's trail: once per 1 / fireFrequency beats, and only
    // while the last step was longer than the threshold, turned with the
    // field.
    void UpdateTrail(float dt);
    // The figure's sound at its place, at full volume and pitch.
    void PlayOwnSound(int32_t soundId);
    // The poses: the intro's phase 0 scaled by the moving pose, the main
    // step's beat loop with the collect, shot and charge poses added onto
    // it, and the exit poses of leaving (phase 1) and dying (phase 9).
    void ApplyIntroPose(float u);
    void ApplyMainPose();
    void ApplyExitPose(int32_t phase, float u);
    // The timers and weights of the poses and the moving blend, from the
    // stick's deflection.
    void UpdateMotionState(float dt, ZeruzEngine::Vector2 stick);
    // A pickup of kind 1 or 11 restarts its collect pose.
    void OnPickupTouched(int32_t kind);
    // A hazard effect over the figure: true when it was killed.
    bool CheckHit();
    void Kill();
    bool IsKilled() { return m_bKindFlag; }
    // Every due respawn record in turn, so the last due one decides; once
    // between two seeks.
    void ApplyDueRespawn(float levelTime);
    void ApplyRespawn(Ref<Level2DSpawnRecord> record);

    // A fan forward along the movement (or +x) and the same fan backward,
    // at 0, -s, +s, -2s, +2s, ... degrees; along +x and -x whatever the
    // movement without "Directional Attack".
    void FillShotDirections(int32_t row, int32_t n, float spread, ZeruzEngine::Vector3 direction);
    // The two fans around +x and -x.
    static void FillFanDirections(Ref<rt::Array<ZeruzEngine::Vector3>> table, int32_t row, int32_t n, float spread);
    ZeruzEngine::Vector3 GetShotDirection(int32_t row, int32_t i);
    ZeruzEngine::Vector3 GetBurstDirection(int32_t row, int32_t i);
    // Whether a fan side of n bullets fits a row; logs the refusal naming
    // the element and the count when it does not.
    static bool CheckPatternCount(const char* element, int32_t type, int32_t n);
    // One movement step with the stick's deflection, k the control factor
    // (the intro's progress, or 1): the target moves by "Move Speed" half
    // screen heights a second at full deflection inside the move area, and
    // the root follows it, kept inside the area by half the sprite's size.
    void Steer(float dt, float k, ZeruzEngine::Vector2 stick);
    // One movement step with the touch's drag of this frame in screen
    // pixels: the target moves by the drag over the screen height times
    // the touch tunables' drag gain, unclamped and without the frame time.
    void SteerByDrag(float k, ZeruzEngine::Vector2 drag);
    static constexpr float kReferenceHeight = 1080.0f;
    // The burst's fan from the figure's own configuration and the shot
    // types' counts of the shot bullets' one, each refused when too wide.
    void SetUpPatterns(Ref<Level2DElementConfig> shotBullets);

    ZERUZ_CLASS(Level2DAvatar, Level2DElement, "Game.dll", "Game", "Level2DAvatar");

private:
    // A pool bullet reset and placed at distance r along d from the root.
    void PlaceShot(Ref<Level2DBullet> b, ZeruzEngine::Vector3 d, float start);
    // The checks a contact and a hazard share: not killed, past the grace
    // time after a shot, and touchable itself.
    bool CanBeHit();
    // The target kept in the move area, the root following it kept inside
    // by half the sprite, and the step taken when there was input v.
    void FollowTarget(ZeruzEngine::Vector2 v);
};
}  // namespace Game
