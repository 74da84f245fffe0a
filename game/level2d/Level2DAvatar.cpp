/*
 * Runs the player's figure in a 2D level: steering, posing, firing pooled bullets, dying, leaving
 * and respawning. Update picks one state per frame; in the intro and main states Move runs first,
 * because the poses, the trail and the shots read the step and weights it leaves behind. Steering
 * moves a target point and the figure eases after it. Events such as a shot, a charge or a pickup
 * only zero a timer; UpdateMotionState turns the timers into pose progress and ApplyMainPose reads
 * that. Setup comes before any play, and SetStart has to come before the Reset that is meant to
 * use it.
 */
#include "game/level2d/Level2DAvatar.h"

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DController.h"
#include "game/input/GameInput.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

#include <cmath>
#include <string>
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
void Level2DAvatar::Ctor()
{
    // A weight of 1 means a finished pose, so nothing plays at the start. The timers begin at 10
    // seconds for the same reason: that is past any pose or grace time shorter than that, so the
    // figure does not begin as if it had just fired.
    m_fCollectTimerA = m_fCollectTimerB = m_fShotTimer = m_fChargeTimer = 10.0f;
    m_fCollectWeightA = m_fCollectWeightB = m_fShotWeight = m_fChargeWeight = 1.0f;
    m_hRespawnRecords = rt::New<List<Ref<Level2DSpawnRecord>>>();
    // One flat table of kShotPools rows, kPoolSize entries each. Entry i of a row sits at row *
    // kPoolSize + i, and each shot pool owns the row with its own index.
    m_aShotDirections = rt::NewArray<Z::Vector3>(kShotPools * kPoolSize);
    m_aBurstDirections = rt::NewArray<Z::Vector3>(kPoolSize);
    m_hShotPools = rt::NewArray<Ref<List<Ref<Level2DBullet>>>>(kShotPools);
    // There is a single burst pool, which is why GetBurstDirection accepts row 0 only and the
    // burst cursor stays at 0.
    m_hBurstPools = rt::NewArray<Ref<List<Ref<Level2DBullet>>>>(1);
    m_hShotCues = rt::New<List<Ref<Level2DShotCue>>>();
    m_hPendingCues = rt::New<List<Ref<Level2DShotCue>>>();
    Level2DElement::Ctor();
}

// Builds the nodes, runs the shared set-up, then checks the fans. SetUpPatterns reads m_hConfig,
// so that has to be in place by the time it is called. Without an audio manager the sound ids are
// left as they were.
void Level2DAvatar::Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller)
{
    BuildNodes(record, parent, kRootNodeName);
    Init(record, controller);
    SetUpPatterns(GetConfigForKind(14));
    // An unknown name gives 0, which plays nothing.
    if (Ref<GameAudioManager> audio = Services::GetAudio(); audio != nullptr)
    {
        m_iShotSoundId = audio->GetSoundId(rt::NewString(kShotSoundName));
        m_iChargeSoundId = audio->GetSoundId(rt::NewString(kChargeSoundName));
        m_iBurstSoundId = audio->GetSoundId(rt::NewString(kBurstSoundName));
    }
}

void Level2DAvatar::PlayOwnSound(int32_t soundId)
{
    if (m_hController != nullptr)
        m_hController->PlaySound(soundId, false, nullptr, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, GetPosition());
}

namespace
{
// A pattern value of a type; 0 where the level data has none.
template <typename T>
T PatternValue(Ref<rt::Array<T>> values, int32_t type)
{
    // Types count from 1, so type 3 reads index 2 and needs at least three entries; a shorter or
    // null array gives 0. Callers must not pass a type below 1.
    return values != nullptr && values->get_Length() >= type ? (*values)[type - 1] : T(0);
}
// A type's fan; none when it is too wide for a row (refused and logged at
// set-up).
void ReadPattern(Ref<Level2DElementConfig> c, int32_t type, int32_t* n, float* spread, float* speed)
{
    // A refused count returns before anything is written, so the zeros the callers put in n,
    // spread and speed stand and nothing is fired.
    const int32_t count = PatternValue(c->m_aPatternCount, type);
    if (count < 0 || count > Level2DAvatar::kMaxPatternCount)
        return;
    *n = count;
    *spread = PatternValue(c->m_aPatternSpread, type);
    *speed = PatternValue(c->m_aPatternSpeed, type);
}
}  // namespace

void Level2DAvatar::SetUpPatterns(Ref<Level2DElementConfig> shotBullets)
{
    // The counts come from level data and size the tables: a fan too wide
    // for a row is refused here rather than failing mid-play.
    const int32_t burst = PatternValue(m_hConfig->m_aPatternCount, 3);
    // FireBurst reads this flag for type 3 on every burst, so the error is logged once here and
    // not again during play.
    m_bBurstRefused = !CheckPatternCount("the figure's burst", 3, burst);
    if (!m_bBurstRefused)
        FillFanDirections(m_aBurstDirections, 0, burst, PatternValue(m_hConfig->m_aPatternSpread, 3));
    // Kept for two uses: the counts checked below and the charge effect in UpdateShotCues. A null
    // config marks no type as refused, because Shoot takes its pattern from the pool's first
    // bullet.
    m_hShotBulletConfig = shotBullets;
    for (int32_t type = 1; type <= 3; ++type)
        m_abShotTypeRefused[type - 1] =
            shotBullets != nullptr && !CheckPatternCount("the figure's shot", type, PatternValue(shotBullets->m_aPatternCount, type));
}

// Accepts 0 to kMaxPatternCount inclusive. A count of 0 is valid and silent: the element simply
// has no fan.
bool Level2DAvatar::CheckPatternCount(const char* element, int32_t type, int32_t n)
{
    if (n >= 0 && n <= kMaxPatternCount)
        return true;
    Z::Debug::LogError(rt::NewString((std::string("2D level: ") + element + " of type " + std::to_string(type) + " asks for " +
                                      std::to_string(n) + " bullets per fan side, more than " + std::to_string(kMaxPatternCount) +
                                      "; it fires nothing")
                                         .c_str()));
    return false;
}

namespace
{
// Entries first .. first + n - 1 of a row: the fan around base at 0, -s,
// +s, -2s, +2s, ... degrees.
void FillFan(Z::Vector3* row, int32_t n, float spread, Z::Vector3 base)
{
    // The angle grows only on even entries, so each pair shares one size. With n = 5 and a spread
    // of 10 the entries lie at 0, -10, +10, -20 and +20 degrees; an even n leaves the last
    // negative angle without its partner.
    float h = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        row[i] = Z::Quaternion::Euler(0.0f, 0.0f, i % 2 == 0 ? h : -h) * base;
        if (i % 2 == 0)
            h += spread;
    }
}

void FillBothFans(Ref<rt::Array<Z::Vector3>> table, int32_t row, int32_t n, float spread, Z::Vector3 forward)
{
    // The row is written through a raw pointer below, which skips the array's own bounds check.
    // The count is therefore checked here and the row by each caller, before any write.
    if (n < 0 || n > Level2DAvatar::kMaxPatternCount)
        rt::RaiseNamed("System", "IndexOutOfRangeException", "n");
    Z::Vector3* r = table->data() + row * Level2DAvatar::kPoolSize;
    // The row holds two fans back to back: with n = 3, entries 0 to 2 open forward and 3 to 5 open
    // the opposite way. Entries from 2n on keep older values, so readers must stop at 2n.
    FillFan(r, n, spread, forward);
    FillFan(r + n, n, spread, -forward);
}
}  // namespace

void Level2DAvatar::FillShotDirections(int32_t row, int32_t n, float spread, Z::Vector3 direction)
{
    const bool directional = m_hController == nullptr || m_hController->m_bDirectionalAttack;
    // The fan follows the movement only when the controller allows directional attack (a missing
    // controller counts as allowed) and there is a direction to follow. Otherwise it opens along
    // +x, with its second half along -x.
    const Z::Vector3 base = directional && direction.get_sqrMagnitude() >= 0.001f ? direction : Z::Vector3(1.0f, 0.0f, 0.0f);
    if (row < 0 || row >= kShotPools)
        rt::RaiseNamed("System", "IndexOutOfRangeException", "row");
    FillBothFans(m_aShotDirections, row, n, spread, base);
}

void Level2DAvatar::FillFanDirections(Ref<rt::Array<Z::Vector3>> table, int32_t row, int32_t n, float spread)
{
    // The check uses the end of the row, since the whole row must fit in the table that was passed
    // in.
    if (row < 0 || (row + 1) * kPoolSize > table->get_Length())
        rt::RaiseNamed("System", "IndexOutOfRangeException", "row");
    FillBothFans(table, row, n, spread, Z::Vector3(1.0f, 0.0f, 0.0f));
}

Z::Vector3 Level2DAvatar::GetShotDirection(int32_t row, int32_t i)
{
    // Both parts are checked separately because a flat index hides mistakes: an i of kPoolSize
    // would quietly read the first entry of the next row.
    if (row < 0 || row >= kShotPools || i < 0 || i >= kPoolSize)
        rt::RaiseNamed("System", "IndexOutOfRangeException", "i");
    return (*m_aShotDirections)[row * kPoolSize + i];
}

Z::Vector3 Level2DAvatar::GetBurstDirection(int32_t row, int32_t i)
{
    if (row != 0 || i < 0 || i >= kPoolSize)
        rt::RaiseNamed("System", "IndexOutOfRangeException", "i");
    return (*m_aBurstDirections)[i];
}

// A null pool is accepted and leaves the slot empty; Shoot, FireBurst and Reset each test for
// that.
void Level2DAvatar::SetShotPool(int32_t i, Ref<List<Ref<Level2DBullet>>> pool)
{
    if (i < 0 || i >= m_hShotPools->get_Length())
        rt::RaiseNamed("System", "IndexOutOfRangeException", "i");
    (*m_hShotPools)[i] = pool;
}

void Level2DAvatar::SetBurstPool(int32_t i, Ref<List<Ref<Level2DBullet>>> pool)
{
    if (i < 0 || i >= m_hBurstPools->get_Length())
        rt::RaiseNamed("System", "IndexOutOfRangeException", "i");
    (*m_hBurstPools)[i] = pool;
}

// Fires the pool under the cursor and then steps the cursor, so earlier shots keep flying until
// the ring comes round and PlaceShot resets their bullets. An empty slot ends the call before the
// flash, the sound, the timer and the cursor step.
void Level2DAvatar::Shoot(int32_t type, float angle)
{
    Ref<List<Ref<Level2DBullet>>> pool = (*m_hShotPools)[m_iShotPoolCursor];
    if (pool == nullptr)
        return;
    int32_t n = 0;
    float spread = 0.0f;
    float speed = 0.0f;
    // The first bullet's config supplies the pattern for the whole pool. An empty pool leaves n at
    // 0, so the loop below does not run.
    Ref<Level2DElementConfig> c = pool->get_Count() > 0 ? pool->get_Item(0)->m_hConfig : nullptr;
    // The range test comes first because type - 1 indexes the refusal flags.
    if (c != nullptr && type >= 1 && type <= 3 && !m_abShotTypeRefused[type - 1])
        ReadPattern(c, type, &n, &spread, &speed);
    // A figure without a step gives a zero vector, which FillShotDirections replaces by +x.
    const Z::Vector3 moving = m_vStep.get_sqrMagnitude() > 0.0f ? m_vStep.get_normalized() : Z::Vector3(0.0f, 0.0f, 0.0f);
    FillShotDirections(m_iShotPoolCursor, n, spread, moving);
    Ref<GameSessionState> session = Services::GetSession(false);
    const float now = session != nullptr ? session->GetLevelTime() : 0.0f;
    // Negated, so a positive cue angle turns the fan clockwise. FireBurst takes its angle from the
    // root's own z rotation and does not negate it.
    const Z::Quaternion turn = Z::Quaternion::Euler(0.0f, 0.0f, -angle);
    // The pool's size also limits the shot: with n = 3 and four bullets, the three forward ones
    // and one backward one fly.
    for (int32_t i = 0; i < 2 * n && i < pool->get_Count(); ++i)
    {
        Ref<Level2DBullet> b = pool->get_Item(i);
        const Z::Vector3 d = turn * GetShotDirection(m_iShotPoolCursor, i).get_normalized();
        PlaceShot(b, d, now);
        // The cast drops the fraction towards zero: a speed of 100 at 30 degrees gives 86 in x,
        // not 86.6.
        b->m_iVelocityX = static_cast<int32_t>(speed * d.x);
        b->m_iVelocityY = static_cast<int32_t>(speed * d.y);
    }
    // The flash, the sound, the grace time and the shot pose come even when
    // the type fires nothing.
    SpawnEffectHere(kMuzzleFlashEffect);
    PlayOwnSound(m_iShotSoundId);
    // This one timer drives two things: the shot pose through its weight, and the grace time in
    // CanBeHit during which the figure cannot be hit.
    m_fShotTimer = 0.0f;
    m_iShotPoolCursor = (m_iShotPoolCursor + 1) % kShotPools;
}

// Resets a pooled bullet and places it for a new flight beginning at start, which may lie in the
// future for a burst. The callers set the velocity afterwards.
void Level2DAvatar::PlaceShot(Ref<Level2DBullet> b, Z::Vector3 d, float start)
{
    b->Reset();
    // The bullet begins one radius out from the figure's root along its direction, not at the
    // centre: with a radius of 20 and direction +x it starts 20 units to the right. The node, its
    // state and the transform all get the same point so that they agree.
    const Z::Vector3 at = m_hRootNode->m_hTransform->get_localPosition() + d * b->m_hConfig->m_fRadius;
    b->m_hRootNode->m_localPosition = at;
    b->m_hRootNode->m_hTransformState->m_position = at;
    b->m_hRootNode->m_hTransform->set_localPosition(at);
    b->m_fStartTime = start;
    b->UpdateBeatAlignment();
    const float rate = b->m_hConfig->m_fBulletLifetimeRate;
    // The rate is lifetimes per beat, so 0.25 means four beats, turned into seconds and counted
    // from the bullet's own start. A rate such as -1, or no controller, gives -1, which FireBurst
    // treats as no leave time.
    b->m_fLeaveTime = rate > -0.001f && m_hController != nullptr ? start + m_hController->BeatsToSeconds(1.0f / rate) : -1.0f;
}

// Works like Shoot but on the figure's own config, and the bullets start one after another around
// the circle instead of together.
void Level2DAvatar::FireBurst(int32_t type, float angle)
{
    Ref<List<Ref<Level2DBullet>>> pool = (*m_hBurstPools)[m_iBurstPoolCursor];
    if (pool == nullptr)
        return;
    int32_t n = 0;
    float spread = 0.0f;
    float speed = 0.0f;
    // Only type 3 was checked at set-up, so only it has a flag; for types 1 and 2 the count test
    // inside ReadPattern decides.
    if (type >= 1 && type <= 3 && !(type == 3 && m_bBurstRefused))
        ReadPattern(m_hConfig, type, &n, &spread, &speed);
    FillFanDirections(m_aBurstDirections, m_iBurstPoolCursor, n, spread);
    Ref<GameSessionState> session = Services::GetSession(false);
    const float now = session != nullptr ? session->GetLevelTime() : 0.0f;
    const Z::Quaternion turn = Z::Quaternion::Euler(0.0f, 0.0f, angle);
    for (int32_t i = 0; i < 2 * n && i < pool->get_Count(); ++i)
    {
        Ref<Level2DBullet> b = pool->get_Item(i);
        const Z::Vector3 d = turn * GetBurstDirection(m_iBurstPoolCursor, i).get_normalized();
        // Counter-clockwise from straight up, a full turn taking burstDelayPerTurn.
        const float a = Z::Quaternion::FromToRotation(Z::Vector3(0.0f, 1.0f, 0.0f), d).get_eulerAngles().z;
        // With 2 seconds per turn, a bullet going left (90 degrees) starts 0.5 seconds late and
        // one going right (270 degrees) 1.5 seconds late.
        const float delay = a / 360.0f * m_hConfig->m_fBurstDelayPerTurn;
        PlaceShot(b, d, now + delay);
        // PlaceShot counted the leave time from the delayed start. Taking the delay off again
        // makes the whole burst leave together: with a life of 2 and a delay of 0.5, the bullet
        // lives 1.5 seconds. The test keeps the -1 marker from being shifted.
        if (b->m_fLeaveTime >= 0.0f && m_hConfig->m_bBurstDelayShortensLife)
            b->m_fLeaveTime -= delay;
        b->m_iVelocityX = static_cast<int32_t>(speed * d.x);
        b->m_iVelocityY = static_cast<int32_t>(speed * d.y);
        b->Launch(m_fKindParamD);
    }
    // A burst shows no muzzle flash.
    PlayOwnSound(m_iBurstSoundId);
    m_fShotTimer = 0.0f;
    m_iBurstPoolCursor = (m_iBurstPoolCursor + 1) % m_hBurstPools->get_Length();
}

// Fires the timed burst once. The time is set to -1 afterwards, which turns the check off until
// Reset sets it again.
void Level2DAvatar::CheckBurst(float t)
{
    if (m_fBurstTime < 0.0f || t < m_fBurstTime)
        return;
    FireBurst(3, m_hRootNode->m_hTransform->get_localRotation().get_eulerAngles().z);
    m_fBurstTime = -1.0f;
}

// Only stores the values; nothing moves until Reset copies the position to the root. Update
// compares the time with m_fStartTime to decide whether an early intro plays.
void Level2DAvatar::SetStart(float x, float y, float time)
{
    m_fStartX = x;
    m_fStartY = y;
    m_fRestartTime = time;
}

void Level2DAvatar::Reset()
{
    Level2DElement::Reset();
    m_vStep = Z::Vector3(0.0f, 0.0f, 0.0f);
    // The same finished state as in Ctor, so a pose or grace time from the previous run does not
    // carry over.
    m_fCollectTimerA = m_fCollectTimerB = m_fShotTimer = m_fChargeTimer = 10.0f;
    m_fCollectWeightA = m_fCollectWeightB = m_fShotWeight = m_fChargeWeight = 1.0f;
    m_fMoveBlend = m_fInputMagnitude = 0.0f;
    // Both cursors go back to the first pool, so a replay uses the pools in the same order.
    m_iShotPoolCursor = m_iBurstPoolCursor = 0;
    for (int32_t m = 0; m < m_hShotPools->get_Length(); ++m)
        if (Ref<List<Ref<Level2DBullet>>> pool = (*m_hShotPools)[m]; pool != nullptr)
            for (int32_t i = 0; i < pool->get_Count(); ++i)
                pool->get_Item(i)->Reset();
    // Sets the burst up again, from the controller's frame number or the built-in one when there
    // is no controller, converted to seconds.
    m_fBurstTime = FrameTime::ToSeconds(m_hController != nullptr ? m_hController->m_iHomingAttackFrame : kHomingAttackFrame);
    if (Ref<List<Ref<Level2DBullet>>> pool = (*m_hBurstPools)[0]; pool != nullptr)
        for (int32_t i = 0; i < pool->get_Count(); ++i)
            pool->get_Item(i)->Reset();
    // The root starts where the figure was last set to start.
    m_fRootLocalX = m_fStartX, m_fRootLocalY = m_fStartY;
    // The steering target, the node, the state and the transform all take the start point. If one
    // kept its old place, FollowTarget would ease across from it and report a false step. Only x
    // and y change; z keeps its value.
    m_hRootNode->m_localPosition.x = m_fStartX, m_hRootNode->m_localPosition.y = m_fStartY;
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_position.x = m_fStartX, root->m_position.y = m_fStartY;
    m_hRootNode->m_hTransform->set_localPosition(root->m_position);
}

void Level2DAvatar::SeekTo(float levelTime)
{
    // Back to the first record's place and times, its intro one intro
    // earlier than at the set-up; a seek before that start plays the
    // intro early from the seek's time.
    m_bRespawned = false;
    m_fLeaveTime = m_fInitialLeaveTime;
    m_iPositionX = m_iInitialPositionX;
    m_iPositionY = m_iInitialPositionY;
    m_fRotation = m_fInitialRotation;
    // Moved one intro ahead so that the intro ends at the initial start time, in the same way as
    // ApplyRespawn does with the hit time.
    m_fStartTime = m_fInitialStartTime - GetIntroDuration();
    m_hHitBounds = rt::New<List<Z::Bounds>>(m_hHitRenderers != nullptr ? m_hHitRenderers->get_Count() : 0);
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale);
    m_qBaseRotation = Z::Quaternion::Euler(0.0f, 0.0f, -m_fRotation);
    m_hRootNode->m_hTransform->set_localRotation(m_qBaseRotation);
    PlaceAuthoredRoot();
    // The restart time is the earlier of the two. With a start of 5 and a one-second intro, a seek
    // to 3 plays the intro hidden from 3 to 4, then waits until 5; a seek to 8 stores 5, and the
    // equal times switch the early intro off.
    SetStart(static_cast<float>(m_iPositionX), static_cast<float>(m_iPositionY), levelTime < m_fStartTime ? levelTime : m_fStartTime);
    Level2DElement::SeekTo(levelTime);
    // A cue exactly at the seek is still to come.
    m_hPendingCues->Clear();
    // Rebuilt from the full list because UpdateShotCues removes cues as they fire; a seek
    // backwards would otherwise lose them.
    for (int32_t i = 0; i < m_hShotCues->get_Count(); ++i)
        if (m_hShotCues->get_Item(i)->m_fTime >= levelTime)
            m_hPendingCues->Add(m_hShotCues->get_Item(i));
    // Comes last, so a seek beyond a respawn record puts the figure straight into that record's
    // place instead of the first one.
    ApplyDueRespawn(levelTime);
}

// Fires due cues and starts the charge ahead of coming ones. The list is searched from the front
// each frame, and at most one cue fires per call.
void Level2DAvatar::UpdateShotCues(float t)
{
    if (!m_bAutoShoot)
        return;
    for (int32_t i = 0; i < m_hPendingCues->get_Count(); ++i)
    {
        Ref<Level2DShotCue> c = m_hPendingCues->get_Item(i);
        if (t > c->m_fTime)
        {
            Shoot(3, c->m_fAngle);
            // Removing an entry shifts the rest, so the loop ends here; another cue already due
            // fires on the next frame.
            m_hPendingCues->RemoveAt(i);
            return;
        }
        // The charge comes one charge pose ahead of its cue, once per pose.
        const float D = GetPhaseDuration(kChargePhase);
        // With a pose of 0.5 seconds and a cue at 10, the charge starts just after 9.5. The zeroed
        // timer then blocks a second start until the pose has run, so cues closer together than
        // that share one charge.
        if (t > c->m_fTime - D && m_fChargeTimer >= D)
        {
            m_fChargeTimer = 0.0f;
            PlayOwnSound(m_iChargeSoundId);
            if (Ref<Level2DElementConfig> shots = m_hShotBulletConfig; shots != nullptr)
                m_hChargeEffect = SpawnConfiguredEffect(shots->m_iChargeEffectIndex, shots->m_hChargeEffectTemplate);
        }
    }
}

// Exactly one state acts per frame, tested in this order: ended, leaving, dying, early intro,
// intro, main, waiting. Only the intro and main states call Move, so steering and the pose timers
// stand still while the figure leaves or dies.
void Level2DAvatar::Update(float dt, float t)
{
    // Ended: hidden until a due respawn record restarts it.
    if (m_fLeaveTimer > GetLeaveDuration() || m_fDieTimer > GetDieDuration())
    {
        SetVisible(false);
        ApplyDueRespawn(t);
        return;
    }
    // A set touched flag keeps it hidden; an early intro plays hidden.
    SetVisible(t >= m_fStartTime && !m_bTouched);
    // A negative leave time means none. The flag test lets the timer be zeroed only once;
    // otherwise it would restart each frame and the exit would never finish.
    if (!m_bLeaving && m_fLeaveTime >= 0.0f && m_fLeaveTime <= t)
    {
        m_bLeaving = true;
        m_fLeaveTimer = 0.0f;
    }
    const float D0 = GetIntroDuration();
    // Leaving wins over dying when both are set.
    if (m_bLeaving)
    {
        // The frame that crosses the end overshoots, so the progress is clamped: 0.51 of a
        // 0.5-second exit still shows the final pose, and the next frame hides the figure.
        m_fLeaveTimer += dt;
        ApplyExitPose(kLeavePhase, Z::Mathf::Clamp01(m_fLeaveTimer / GetLeaveDuration()));
    }
    else if (m_bKindFlag)
    {
        m_fDieTimer += dt;
        ApplyExitPose(kDiePhase, Z::Mathf::Clamp01(m_fDieTimer / GetDieDuration()));
    }
    else if (std::fabs(m_fRestartTime - m_fStartTime) > 0.001f && t >= m_fRestartTime && t - m_fRestartTime < D0)
    {
        // A zero intro length cannot reach this division, because the elapsed time would have to
        // be both at least 0 and below 0. The same holds for the branch below.
        StepIntro(dt, (t - m_fRestartTime) / D0);
    }
    else if (t >= m_fStartTime && t - m_fStartTime < D0)
    {
        StepIntro(dt, (t - m_fStartTime) / D0);
    }
    else if (t >= m_fStartTime)
    {
        StepMain(dt, t);
    }
    else
    {
        // Waiting: no pose this frame, so the field's turn is not added again.
        return;
    }
    // The whole field turns with the level's 2D rotation.
    Ref<Z::Transform> sprite = m_hSpriteNode->m_hTransform;
    sprite->set_localRotation(sprite->get_localRotation() * Z::Quaternion::Euler(0.0f, 0.0f, Level2DController::s_fPlayfieldAngle));
}

// Steers by drag or stick, scaled by k, then advances the motion state. It must run once per
// frame, since UpdateMotionState adds dt to the pose timers.
void Level2DAvatar::Move(float dt, float k)
{
    Ref<GameInput> input = Services::GetInput();
    const Z::Vector2 stick = input != nullptr ? Z::Vector2(input->GetHorizontal(false), input->GetVertical(false)) : Z::Vector2(0.0f, 0.0f);
    if (input != nullptr && input->IsTouchControlsActive(false))
        SteerByDrag(k, Z::Vector2(input->GetTouchDeltaX(), input->GetTouchDeltaY()));
    else
        Steer(dt, k, stick);
    // Takes the stick even while a drag steers, so the move blend follows the stick's reading and
    // not the drag.
    UpdateMotionState(dt, stick);
}

void Level2DAvatar::StepIntro(float dt, float u)
{
    // The player's control grows with the intro.
    Move(dt, u);
    // After Move, because the intro scale reads the move blend that Move has just updated.
    ApplyIntroPose(u);
}

void Level2DAvatar::StepMain(float dt, float t)
{
    // First, because the weights, the step behind the trail and the direction of any shot fired
    // below all come from it.
    Move(dt, 1.0f);
    ApplyMainPose();
    UpdateTrail(dt);
    CheckBurst(t);
    UpdateShotCues(t);
    if (m_hChargeEffect.IsAlive())
    {
        const Z::Vector3 p = m_hController != nullptr ? m_hController->GetScreenPixelPosition(this) : Z::Vector3(0.0f, 0.0f, 0.0f);
        m_hChargeEffect.SetPosition(p.x, p.y);
    }
}

// Making both times equal switches the early intro branch of Update off, so the intro plays at its
// normal time.
void Level2DAvatar::OnLevelReset(bool reset)
{
    Level2DElement::OnLevelReset(reset);
    if (reset)
        m_fRestartTime = m_fStartTime;
}

void Level2DAvatar::UpdateMotionState(float dt, Z::Vector2 stick)
{
    const float dts = GameSessionState::GetSmoothedSpeedDeltaTime();
    // A stick pushed to (1, 1) has length 1.41 and is clamped to 1, keeping the blend within its
    // curve.
    m_fInputMagnitude = Z::Mathf::Clamp01(ObjectFactory::Rotate2D(stick.x, stick.y, Level2DController::s_fPlayfieldAngle).get_magnitude());
    const float D4 = GetPhaseDuration(kMovePhase);
    // Closes part of the gap each frame: with a move pose of 0.3 seconds and a frame of 0.01, a
    // tenth of it. A pose without duration jumps straight to the input.
    m_fMoveBlend = Z::Mathf::Lerp(m_fMoveBlend, m_fInputMagnitude, D4 > 0.0f ? dts * 3.0f / D4 : 1.0f);
    m_fCollectTimerA += dt;
    m_fCollectTimerB += dt;
    m_fShotTimer += dt;
    m_fChargeTimer += dt;
    auto weight = [&](float timer, int32_t phase) {
        const float d = GetPhaseDuration(phase);
        // The weight is progress through the pose, not strength: 0.1 seconds into a 0.4-second
        // pose gives 0.25, and 1 means finished.
        return timer > d ? 1.0f : timer / d;
    };
    m_fCollectWeightA = weight(m_fCollectTimerA, kCollectPhaseA);
    m_fCollectWeightB = weight(m_fCollectTimerB, kCollectPhaseB);
    m_fShotWeight = weight(m_fShotTimer, kShotPhase);
    m_fChargeWeight = weight(m_fChargeTimer, kChargePhase);
}

// Holds the root at its last stored place plus the path's offset at time 0, as no steering runs
// during an exit, then plays the phase.
void Level2DAvatar::ApplyExitPose(int32_t phase, float u)
{
    m_hRootNode->m_hTransform->set_localPosition(m_hRootNode->m_hTransformState->m_position + GetPathOffset(0.0f));
    ApplyPhasePose(phase, u);
}

void Level2DAvatar::ApplyIntroPose(float u)
{
    Ref<Level2DPhaseEntry> P0 = m_hConfig->GetPhase(kIntroPhase);
    Ref<Level2DPhaseEntry> P4 = m_hConfig->GetPhase(kMovePhase);
    Ref<TransformState> state = m_hSpriteNode->m_hTransformState;
    // Written to the state as well as shown, because ApplyMainPose adds its offset to this stored
    // position.
    state->m_position.x = CurveAt(P0->m_hPosXCurve, u, 0.0f);
    state->m_position.y = CurveAt(P0->m_hPosYCurve, u, 0.0f);
    Ref<Z::Transform> sprite = m_hSpriteNode->m_hTransform;
    sprite->set_localPosition(state->m_position);
    // Intro and move scales multiply here, so a missing curve has to count as 1.
    sprite->set_localScale(m_hSpriteNode->m_localScale * CurveAt(P0->m_hScaleCurve, u, 1.0f) * CurveAt(P4->m_hScaleCurve, m_fMoveBlend, 1.0f));
    sprite->set_localRotation(Z::Quaternion::Euler(CurveAt(P0->m_hRotXCurve, u, 0.0f), CurveAt(P0->m_hRotYCurve, u, 0.0f), CurveAt(P0->m_hRotZCurve, u, 0.0f)));
    ApplySpriteFrame(kIntroPhase, u);
    ApplyColour(kIntroPhase, u, CurveAt(P0->m_hColourCurve, u, 1.0f));
}

void Level2DAvatar::ApplyMainPose()
{
    Ref<Level2DPhaseEntry> M = m_hConfig->GetPhase(kMainPhase);
    Ref<Level2DPhaseEntry> P4 = m_hConfig->GetPhase(kMovePhase);
    // The beat loop and the added poses, each at its own weight.
    Ref<GameSessionState> session = Services::GetSession(false);
    // Progress through the beat loop; a rate of 0.5 asks for the pulse over 2 beats. Without a
    // session or a positive rate the loop rests at its end, 1.
    const float m = session != nullptr && M->m_fRate > 0.0f ? 1.0f - session->GetBeatPulse(1.0f / M->m_fRate) : 1.0f;
    // The order matters: the idle colour at the end picks the shot pose as entry 2 and the charge
    // pose as entry 3.
    const struct
    {
        Ref<Level2DPhaseEntry> phase;
        float u;
    } added[] = {{m_hConfig->GetPhase(kCollectPhaseA), m_fCollectWeightA},
                 {m_hConfig->GetPhase(kCollectPhaseB), m_fCollectWeightB},
                 {m_hConfig->GetPhase(kShotPhase), m_fShotWeight},
                 {m_hConfig->GetPhase(kChargePhase), m_fChargeWeight}};
    Z::Vector3 offset(CurveAt(M->m_hPosXCurve, m, 0.0f), CurveAt(M->m_hPosYCurve, m, 0.0f), 0.0f);
    Z::Vector3 euler(CurveAt(M->m_hRotXCurve, m, 0.0f), CurveAt(M->m_hRotYCurve, m, 0.0f), CurveAt(M->m_hRotZCurve, m, 0.0f));
    // The scales are summed onto the moving pose's, not multiplied.
    float scale = CurveAt(P4->m_hScaleCurve, m_fMoveBlend, 1.0f);
    float colour = CurveAt(M->m_hColourCurve, m, 1.0f);
    for (const auto& a : added)
    {
        offset.x += CurveAt(a.phase->m_hPosXCurve, a.u, 0.0f);
        offset.y += CurveAt(a.phase->m_hPosYCurve, a.u, 0.0f);
        euler.x += CurveAt(a.phase->m_hRotXCurve, a.u, 0.0f);
        euler.y += CurveAt(a.phase->m_hRotYCurve, a.u, 0.0f);
        euler.z += CurveAt(a.phase->m_hRotZCurve, a.u, 0.0f);
        // Added poses default to 0, not 1: these values are summed, and a default of 1 would
        // enlarge the figure for each missing curve.
        scale += CurveAt(a.phase->m_hScaleCurve, a.u, 0.0f);
        colour += CurveAt(a.phase->m_hColourCurve, a.u, 0.0f);
    }
    Ref<TransformState> state = m_hSpriteNode->m_hTransformState;
    Ref<Z::Transform> sprite = m_hSpriteNode->m_hTransform;
    // The sum is not written back to the state; if it were, the offset would be added again on
    // every frame.
    sprite->set_localPosition(state->m_position + offset);
    state->m_scale = m_hSpriteNode->m_localScale * CurveAt(M->m_hScaleCurve, m, 1.0f) * scale;
    sprite->set_localScale(state->m_scale);
    sprite->set_localRotation(Z::Quaternion::Euler(euler.x, euler.y, euler.z));
    // The first pose still running shows its cells; the idle colour sums
    // only the beat loop's and the collect poses'.
    const int32_t phases[] = {kCollectPhaseB, kCollectPhaseA, kShotPhase, kChargePhase};
    // Must stay in the same order as phases. That order is also the priority when several poses
    // run: collect B, collect A, shot, charge.
    const float weights[] = {m_fCollectWeightB, m_fCollectWeightA, m_fShotWeight, m_fChargeWeight};
    for (int32_t i = 0; i < 4; ++i)
        if (weights[i] < 0.999f)
        {
            ApplySpriteFrame(phases[i], weights[i]);
            ApplyColour(phases[i], weights[i], colour);
            return;
        }
    ApplySpriteFrame(kMainPhase, m);
    // Finished poses still add their curve's end value to the sum, so the shot and charge shares
    // are taken out again for the idle colour.
    ApplyColour(kMainPhase, m, colour - CurveAt(added[2].phase->m_hColourCurve, m_fShotWeight, 0.0f) -
                                   CurveAt(added[3].phase->m_hColourCurve, m_fChargeWeight, 0.0f));
}

// Drops a trail effect at intervals while the figure moves. The threshold is compared with the
// squared step, so a value of 4 asks for a step longer than 2 units.
void Level2DAvatar::UpdateTrail(float dt)
{
    m_fKindValue += dt;
    const float f = m_hConfig->m_fFireFrequency;
    // A frequency of 2 gives half a beat. A zero frequency or a missing controller gives 0, so a
    // trail can come on every moving frame.
    const float period = m_hController != nullptr && f != 0.0f ? m_hController->BeatsToSeconds(1.0f / f) : 0.0f;
    // A figure standing still leaves no trail however long the timer runs.
    if (m_fKindValue > period && m_vStep.get_sqrMagnitude() > m_hConfig->m_fMoveEffectThreshold)
    {
        Effect2DHandle trail = SpawnConfiguredEffect(m_hConfig->m_iFireEffectIndex, m_hConfig->m_hFireEffectTemplate);
        trail.SetRotation(Level2DController::s_fPlayfieldAngle);
        // Cleared only when a trail is spawned, so after a long stop the first sufficient step
        // leaves one at once.
        m_fKindValue = 0.0f;
    }
}

void Level2DAvatar::Steer(float, float k, Z::Vector2 stick)
{
    const float dts = GameSessionState::GetSmoothedSpeedDeltaTime();
    const float speed = m_hController != nullptr ? m_hController->m_fMoveSpeed : 2.0f;
    Z::Vector2 v = ObjectFactory::Rotate2D(stick.x, stick.y, Level2DController::s_fPlayfieldAngle);
    // Limits a diagonal stick to length 1, so it is no faster than a straight one.
    v = Z::Vector2::ClampMagnitude(v, 1.0f);
    const float s = speed * k;
    // Moves the target, not the figure: speed 2, full stick and a frame of 0.01 seconds give 2 *
    // 540 * 0.01 = 10.8 units.
    m_fRootLocalX += s * (v.x * 1080.0f * 0.5f * dts);
    m_fRootLocalY += s * (v.y * 1080.0f * 0.5f * dts);
    FollowTarget(v);
}

void Level2DAvatar::SteerByDrag(float k, Z::Vector2 drag)
{
    // Both axes by the screen height (the screen metrics carry no inset
    // here), neither the move speed nor the frame time: the target goes
    // where the finger goes, unclamped.
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // The reference height also covers a reported height of 0, which would otherwise be divided by
    // below.
    const float H = m != nullptr && m->GetScreenHeight() > 0 ? static_cast<float>(m->GetScreenHeight()) : kReferenceHeight;
    Ref<GameTunables> tunables = Services::m_hTunables;
    Ref<TouchTunables> touch = tunables != nullptr ? tunables->GetTouchTunables() : nullptr;
    const float f = touch != nullptr ? touch->m_fDragGain : 40.0f;
    // At a gain of 40 on a screen 1080 pixels high, a drag of 27 pixels moves the target by 1
    // unit.
    Z::Vector2 v = ObjectFactory::Rotate2D(drag.x / H * f, drag.y / H * f, Level2DController::s_fPlayfieldAngle);
    v = v * k;
    m_fRootLocalX += v.x;
    m_fRootLocalY += v.y;
    FollowTarget(v);
}

// Eases the figure towards the target inside the move area. The argument v serves only to tell
// whether there was input this frame.
void Level2DAvatar::FollowTarget(Z::Vector2 v)
{
    const float dts = GameSessionState::GetSmoothedSpeedDeltaTime();
    const float lerp = m_hController != nullptr ? m_hController->m_fMoveLerpStrength : 30.0f;
    const Z::Vector3 lo = m_MoveArea.get_min(), hi = m_MoveArea.get_max();
    // The target itself is clamped, so pushing against an edge builds up no distance that would
    // have to be undone before the figure turns back.
    m_fRootLocalX = Z::Mathf::Clamp(m_fRootLocalX, lo.x, hi.x);
    m_fRootLocalY = Z::Mathf::Clamp(m_fRootLocalY, lo.y, hi.y);
    Ref<TransformState> state = m_hRootNode->m_hTransformState;
    // The share of the gap closed this frame: strength 30 and 0.01 seconds give 0.3. The clamp
    // keeps a long frame from overshooting the target.
    const float f = Z::Mathf::Clamp01(lerp * dts);
    const float hw = m_hSpriteNode->m_localScale.x * 0.5f, hh = m_hSpriteNode->m_localScale.y * 0.5f;
    // Half the sprite's size is kept free at each side: in an area from -500 to 500, a figure 100
    // wide keeps its centre within -450 to 450, though the target may reach 500.
    state->m_position.x = Z::Mathf::Clamp(Z::Mathf::Lerp(state->m_position.x, m_fRootLocalX, f), lo.x + hw, hi.x - hw);
    state->m_position.y = Z::Mathf::Clamp(Z::Mathf::Lerp(state->m_position.y, m_fRootLocalY, f), lo.y + hh, hi.y - hh);
    Ref<Z::Transform> root = m_hRootNode->m_hTransform;
    // Measured against the transform's old position, so it must come before the line that moves
    // it. Without input the step is zero even while the figure still eases along, which stops the
    // trail and sends shots along +x.
    m_vStep = v.get_sqrMagnitude() > 1e-6f ? state->m_position - root->get_localPosition() : Z::Vector3(0.0f, 0.0f, 0.0f);
    root->set_localPosition(state->m_position);
}

// Restarts the collect pose of the two kinds that have one; other kinds change nothing here.
void Level2DAvatar::OnPickupTouched(int32_t kind)
{
    if (kind == 1)
        m_fCollectTimerA = 0.0f;
    else if (kind == 11)
        m_fCollectTimerB = 0.0f;
}

bool Level2DAvatar::CanBeHit()
{
    if (m_bKindFlag)
        return false;
    const float grace = m_hController != nullptr ? m_hController->m_fInvincibleTime : 0.0f;
    // The shot timer has to be past the grace time: with 0.2 seconds, a hit exactly 0.2 seconds
    // after a shot or burst is still ignored.
    return m_fShotTimer > grace && IsTouchable();
}

// Returns true only when this contact killed the figure. Both sides must be touchable, and other
// must not be null.
bool Level2DAvatar::TouchedBy(Ref<Level2DElement> other)
{
    if (!CanBeHit() || !IsStandardKind(other->GetKind()) || !other->IsTouchable())
        return false;
    Kill();
    return true;
}

// The same test and result as TouchedBy, for a hit that involves no other element.
bool Level2DAvatar::CheckHit()
{
    if (!CanBeHit())
        return false;
    Kill();
    return true;
}

void Level2DAvatar::Kill()
{
    if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
        session->DamagePlayer(true, 0);
    // Sends Update into its dying branch and makes CanBeHit refuse, so one death cannot damage the
    // player twice.
    m_bKindFlag = true;
    m_fDieTimer = 0.0f;
    if (m_hController != nullptr)
    {
        // At the figure's point in pixels of the 16:9 view.
        const Z::Vector3 at = m_hController->GetFigureScreenPosition();
        Ref<ScreenMetrics> m = Services::GetScreenMetrics();
        // The figure's point is a fraction of the view, so 0.5 in x lands halfway across this
        // width.
        const float w = static_cast<float>(m->GetScreenWidth()) / m->GetAspectFactor(), h = static_cast<float>(m->GetViewHeight());
        if (Ref<GameSessionState> session = Services::GetSession(false); session != nullptr)
            session->SpawnEffect2DAt(kDeathEffect, nullptr, false, 0.0f, at.x * w, at.y * h, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                     Z::Vector2(1.0f, 1.0f), Z::Vector2(0.0f, 0.0f));
        const Z::Vector3 p = GetPosition();
        m_hController->TriggerRumble(kDeathRumble, true, p.x, p.y, p.z);
    }
}

// Applies due respawn records, after which m_bRespawned blocks further ones until SeekTo clears
// it. A record is due one intro ahead of its hit time: a hit at 10 with a one-second intro is due
// after 9. If several are due in the same call, the last in the list stands.
void Level2DAvatar::ApplyDueRespawn(float t)
{
    if (m_bRespawned)
        return;
    for (int32_t i = 0; i < m_hRespawnRecords->get_Count(); ++i)
        if (Ref<Level2DSpawnRecord> r = m_hRespawnRecords->get_Item(i); r->m_fHitTime - GetIntroDuration() < t)
            ApplyRespawn(r);
}

void Level2DAvatar::ApplyRespawn(Ref<Level2DSpawnRecord> r)
{
    m_iPositionX = r->m_iPositionX;
    m_iPositionY = r->m_iPositionY;
    m_fRotation = r->m_fRotation;
    // Starts the intro early enough to end at the record's hit time.
    m_fStartTime = r->m_fHitTime - GetIntroDuration();
    m_hHitBounds = rt::New<List<Z::Bounds>>(m_hHitRenderers->get_Count());
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale);
    m_qBaseRotation = Z::Quaternion::Euler(0.0f, 0.0f, -m_fRotation);
    m_hRootNode->m_hTransform->set_localRotation(m_qBaseRotation);
    PlaceAuthoredRoot();
    // Before Reset, which puts the root at these coordinates. Passing m_fStartTime as the restart
    // time keeps the early intro off.
    SetStart(static_cast<float>(m_iPositionX), static_cast<float>(m_iPositionY), m_fStartTime);
    Reset();
    // Replaces the leave time of the earlier life; left in place, a time already past would make
    // the figure leave again at once.
    m_fLeaveTime = r->m_fLeaveTime;
    m_bRespawned = true;
}
}  // namespace Game

// Gives the runtime the Ctor method and these fields by name. Each string repeats its member's
// name, so renaming a member means changing both.
void Game::Level2DAvatar::rt_Describe(rt::ClassBuilder<Level2DAvatar>& b)
{
    b.Ctor<&Level2DAvatar::Ctor>()
        .Field("m_hRespawnRecords", &Level2DAvatar::m_hRespawnRecords)
        .Field("m_aShotDirections", &Level2DAvatar::m_aShotDirections)
        .Field("m_aBurstDirections", &Level2DAvatar::m_aBurstDirections)
        .Field("m_hShotBulletConfig", &Level2DAvatar::m_hShotBulletConfig)
        .Field("m_hShotPools", &Level2DAvatar::m_hShotPools)
        .Field("m_hBurstPools", &Level2DAvatar::m_hBurstPools)
        .Field("m_iShotPoolCursor", &Level2DAvatar::m_iShotPoolCursor)
        .Field("m_iBurstPoolCursor", &Level2DAvatar::m_iBurstPoolCursor)
        .Field("m_fBurstTime", &Level2DAvatar::m_fBurstTime)
        .Field("m_hShotCues", &Level2DAvatar::m_hShotCues)
        .Field("m_hPendingCues", &Level2DAvatar::m_hPendingCues)
        .Field("m_bAutoShoot", &Level2DAvatar::m_bAutoShoot)
        .Field("m_fChargeTimer", &Level2DAvatar::m_fChargeTimer)
        .Field("m_fChargeWeight", &Level2DAvatar::m_fChargeWeight)
        .Field("m_hChargeEffect", &Level2DAvatar::m_hChargeEffect)
        .Field("m_iShotSoundId", &Level2DAvatar::m_iShotSoundId)
        .Field("m_iChargeSoundId", &Level2DAvatar::m_iChargeSoundId)
        .Field("m_iBurstSoundId", &Level2DAvatar::m_iBurstSoundId)
        .Field("m_fInputMagnitude", &Level2DAvatar::m_fInputMagnitude)
        .Field("m_fMoveBlend", &Level2DAvatar::m_fMoveBlend);
}

ZERUZ_REGISTER(Game::Level2DAvatar)
