// The checkpoint record a run starts from, and the restart and checkpoint
// queries it rests on.
#include <cstdint>

#include "game/flow/CheckpointRecord.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/PlacedObjectRecord.h"
#include "game/flow/RunRecords.h"
#include "game/levelobjects/FrameWindow.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/TrackLibrary.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Works out where a run starts and what each player slot looks like at that moment, by reading
// curves and schedules at one frame instead of playing the level up to it. BuildCheckpoint first
// settles the start frame from the checkpoints, changing their passed flags as it goes, then
// samples track, distance, visibility, fade and animation for each player. It refills the state
// objects that BuildPlayerRecords made, so a later build overwrites the states an earlier record
// still refers to. The step, fade, mark and schedule lookups stop at the first entry past the
// frame and so need lists in ascending frame order. The remaining queries answer from checkpoint
// times and timed sections.
constexpr float kCheckpointFrame = FrameTime::kFrameLength;

int32_t FrameOf(CheckpointMarker* marker)
{
    return FrameTime::ToFrames(marker->time);
}

}  // namespace

// Writes the state hash and how far through its clip the state is at the frame. A null entry
// leaves both outputs alone, so the caller's defaults stand.
void LevelRunner::SampleScheduledState(AnimatorScheduleEntry* entry, int32_t frame, float length, int32_t* hash, float* normalised)
{
    if (entry == nullptr)
        return;
    *hash = entry->m_iStateHash;
    // A state without a clip, or with an empty one, has no time to be part
    // way through: it is at its start.
    if (!(length > 0.0f))
    {
        *normalised = 0.0f;
        return;
    }
    // Elapsed seconds plus the start offset, which is a fraction of the clip. With 2.5 s elapsed,
    // a 2 s clip and an offset of 0.25, a is 3.0; a repeat of -1 wraps it to 1.0 and gives 0.5,
    // any other repeat gives 1.5. A time exactly equal to the length is not wrapped and gives 1.
    float a = static_cast<float>(frame - entry->m_iStartFrame) * kCheckpointFrame + length * entry->m_fStartOffset;
    if (entry->m_iRepeat == -1 && a > length)
        a = a - length * static_cast<float>(static_cast<int32_t>(a / length));
    *normalised = a / length;
}

// Finds the last entry that starts at or before the frame, or null if there is none. With starts
// at 0, 30 and 90, frame 45 yields the entry at 30; of entries sharing a start frame the later one
// wins.
AnimatorScheduleEntry* SlotAnimationSchedules::EntryAt(List<Ref<AnimatorScheduleEntry>>* schedule, int32_t frame)
{
    AnimatorScheduleEntry* found = nullptr;
    if (schedule == nullptr)
        return nullptr;
    for (int32_t i = 0; i < schedule->get_Count(); ++i)
    {
        AnimatorScheduleEntry* e = schedule->get_Item(i).Get();
        if (e->m_iStartFrame > frame)
            break;
        found = e;
    }
    return found;
}

// The array is indexed by position in m_hPlayers, not by slot id, and BuildCheckpoint reads it the
// same way.
void LevelRunner::BuildPlayerRecords()
{
    const int32_t count = m_hPlayers != nullptr ? m_hPlayers->get_Count() : 0;
    m_hPlayerRecords = rt::NewArray<Ref<PlayerCheckpointState>>(count);
    for (int32_t i = 0; i < count; ++i)
        m_hPlayerRecords->data()[i] = rt::New<PlayerCheckpointState>();
}

// Falls back to the runner's own track when there is no library or it has no track for the id. The
// result is null only if that fallback is null too.
Ref<LevelTrack> LevelRunner::GetTrack(int32_t id)
{
    if (m_hTrackLibrary == nullptr)
        return m_hTrack;
    Ref<LevelTrack> track = m_hTrackLibrary->GetTrack(id);
    return track != nullptr ? track : m_hTrack;
}

// A frame of -1 for f or s means the runner's own start or stop frame. exact takes precedence over
// fromNext; with neither set, the run starts at f as given and the record names no marker.
void LevelRunner::BuildCheckpoint(Ref<CheckpointRecord> record, int32_t f, int32_t s, bool fromNext, bool exact)
{
    record->levelId = m_iLevelId;
    record->trackMode = m_iTrackMode;
    record->marker = nullptr;
    record->atCheckpoint = false;
    record->fromNextCheckpoint = false;
    if (f == -1)
        f = m_iStartFrame;
    if (s == -1)
        s = m_iStopFrame;
    List<Ref<CheckpointMarker>>* checkpoints = m_hCheckpoints.Get();
    const int32_t count = checkpoints != nullptr ? checkpoints->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        CheckpointMarker* c = checkpoints->get_Item(i).Get();
        // Only markers not yet passed are touched, so a restartTime stored earlier survives. A
        // marker exactly at f is left for the branches below.
        if (!c->passed && FrameOf(c) < f)
            c->passed = true, c->restartTime = c->time;
    }
    if (exact)
    {
        // Makes the passed flags match f in both directions. With markers at frames 100, 200 and
        // 300 and f at 200, the first was passed above, the second is passed here and becomes the
        // record's marker, and the third is cleared.
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<CheckpointMarker> c = checkpoints->get_Item(i);
            if (f < FrameOf(c.Get()))
                c->passed = false;
            if (f == FrameOf(c.Get()))
            {
                record->atCheckpoint = true;
                record->marker = c;
                c->passed = true;
                c->restartTime = c->time;
            }
        }
    }
    else if (fromNext)
    {
        // Index of the furthest passed marker, or -1 if none is, in which case last + 1 is the
        // first marker.
        int32_t last = -1;
        for (int32_t i = count - 1; i >= 0 && last == -1; --i)
            if (checkpoints->get_Item(i)->passed)
                last = i;
        if (GetSession()->AllowsNextCheckpointStart() && last + 1 < count)
        {
            Ref<CheckpointMarker> next = checkpoints->get_Item(last + 1);
            record->fromNextCheckpoint = true;
            record->marker = next;
            // This cannot move the start backwards: every marker before f was passed above, so an
            // unpassed one lies at f or later.
            f = FrameOf(next.Get());
            next->passed = true;
            next->restartTime = next->time;
        }
        else if (last != -1 && f < FrameTime::ToFrames(checkpoints->get_Item(last)->restartTime))
        {
            // Passed flags outlive a run's position, so the furthest passed marker can lie ahead
            // of f. With f at 150 and a restart at frame 200, the run starts at 200; with f at 250
            // it stays there and no marker is recorded.
            f = FrameTime::ToFrames(checkpoints->get_Item(last)->restartTime);
            record->marker = checkpoints->get_Item(last);
        }
    }

    // Converted only now because the branches above may have moved f. Below, curves are read at
    // record->time and schedules at f, which must mean the same moment.
    record->time = static_cast<float>(f) * kCheckpointFrame;
    record->stopTime = static_cast<float>(s) * kCheckpointFrame;
    record->riderDistance = m_hRiderDistanceCurve != nullptr ? m_hRiderDistanceCurve->Evaluate(record->time) : 0.0f;
    // Slot ids are the 18 player slots; removing them empties the maps
    // without giving up their storage.
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
    {
        record->playerTracks->Remove(slot);
        record->playerStates->Remove(slot);
    }
    record->playerSlots->Clear();
    const int32_t players = m_hPlayers != nullptr ? m_hPlayers->get_Count() : 0;
    for (int32_t j = 0; j < players; ++j)
    {
        LevelPlayerEntry* entry = m_hPlayers->get_Item(j).Get();
        const int32_t e = entry->m_iSlot;
        record->playerSlots->Add(e);
        Ref<PlayerCheckpointState> state =
            m_hPlayerRecords != nullptr && j < m_hPlayerRecords->get_Length() ? m_hPlayerRecords->data()[j] : rt::New<PlayerCheckpointState>();
        // Needed because the object is reused and the animation sampling writes nothing when no
        // entry applies; without it, values from the previous build would show through.
        state->Reset();
        state->followsMainPlayer = entry->m_bFollowsMainPlayer;
        state->secondFlag = entry->m_bSecondFlag;
        state->startOffset = entry->m_vStartOffset;
        if (e != 0)
            state->slotValue = entry->m_iValue;
        // A slot that follows the main player reads slot 0's track and distance curve, though the
        // results are stored under its own id.
        const int32_t k = state->followsMainPlayer ? 0 : e;
        Ref<LevelTrack> track = GetTrack(k);
        Z::AnimationCurve* curve = m_hSlotCurvesA->data()[k].Get();
        state->distance = curve->Evaluate(record->time);
        // The rate is the distance covered over the next second of the curve, times the track's
        // time scale. A curve at 40 now and 52 a second later, with a scale of 1.5, gives 18.
        state->distanceRate = (curve->Evaluate(record->time + 1.0f) - state->distance) * (track != nullptr ? track->GetTimeScale() : 1.0f);
        record->playerTracks->set_Item(e, track);
        // Before the first placed-object sequence reaches its second key
        // the main player is inside the object: hidden, with no states.
        if (e == 0 && m_hTrackObjectB != nullptr && record->time < m_hTrackObjectB->KeyTime(1))
        {
            // Distance, rate and track are already filled in and stay valid; only the appearance
            // is withheld. The fading fields keep their values from Reset.
            state->shown = state->fadeVisible = false;
            state->baseStateHash = state->secondStateHash = -1;
            state->baseStateTime = state->secondStateTime = 0.0f;
            record->playerStates->Add(e, state);
            continue;
        }
        state->shown = IsSlotShownAt(e, f);
        SlotAnimationSchedules* schedules = m_hSlotAnimations != nullptr && e >= 0 && e < m_hSlotAnimations->get_Length() ? m_hSlotAnimations->data()[e].Get() : nullptr;
        // Without an applicable entry the hash stays -1 and the time 0. A missing clip passes a
        // length of 0, which places the state at its start.
        auto sample = [&](List<Ref<AnimatorScheduleEntry>>* schedule, int32_t* hash, float* normalised) {
            AnimatorScheduleEntry* entry = SlotAnimationSchedules::EntryAt(schedule, f);
            if (entry != nullptr)
                SampleScheduledState(entry, f, entry->m_hClip != nullptr ? entry->m_hClip->get_length() : 0.0f, hash, normalised);
        };
        if (schedules != nullptr)
            sample(schedules->m_hBase.Get(), &state->baseStateHash, &state->baseStateTime);
        GetSlotFadeAt(e, f, state.Get());
        if (schedules != nullptr)
            sample(schedules->m_hSecond.Get(), &state->secondStateHash, &state->secondStateTime);
        // A repeated slot id is a level data error: the dictionary raises.
        record->playerStates->Add(e, state);
    }
}

// A slot is hidden until its first step. With a step to shown at frame 0 and one to hidden at 120,
// it is shown at 119 and hidden at 120.
bool LevelRunner::IsSlotShownAt(int32_t slot, int32_t frame)
{
    SlotVisibility* v = m_hSlotVisibility != nullptr && slot >= 0 && slot < m_hSlotVisibility->get_Length() ? m_hSlotVisibility->data()[slot].Get() : nullptr;
    if (v == nullptr)
        return false;
    bool shown = false;
    for (int32_t i = 0; i < v->m_hSteps->get_Count(); ++i)
    {
        VisibilityStep* step = v->m_hSteps->get_Item(i).Get();
        if (step->m_iFrame > frame)
            break;
        shown = step->m_bShown;
    }
    return shown;
}

void LevelRunner::GetSlotFadeAt(int32_t slot, int32_t f, PlayerCheckpointState* state)
{
    state->fadeVisible = state->fading = state->fadeTarget = false;
    state->fadeProgress = 0.0f;
    SlotVisibility* v = m_hSlotVisibility != nullptr && slot >= 0 && slot < m_hSlotVisibility->get_Length() ? m_hSlotVisibility->data()[slot].Get() : nullptr;
    if (v == nullptr)
        return;
    for (int32_t i = 0; i < v->m_hFades->get_Count(); ++i)
    {
        SlotFade* fade = v->m_hFades->get_Item(i).Get();
        if (fade->m_iStartFrame > f)
            break;
        // This is the settled result, which stands once the fade has ended. An end frame of -1
        // sets nothing else.
        state->fadeVisible = fade->m_bTarget;
        if (fade->m_iEndFrame == -1)
            continue;
        state->fading = f < fade->m_iEndFrame;
        if (!state->fading)
            continue;
        // A slot still fading out counts as visible. Progress measures how much is shown, not the
        // time elapsed: a fade from frame 100 to 140 read at 110 gives 0.25 when fading in and
        // 0.75 when fading out. The divisor is positive, since start <= f < end here.
        state->fadeVisible = true;
        state->fadeTarget = fade->m_bTarget;
        state->fadeProgress = static_cast<float>(f - fade->m_iStartFrame) / static_cast<float>(fade->m_iEndFrame - fade->m_iStartFrame);
        if (!fade->m_bTarget)
            state->fadeProgress = 1.0f - state->fadeProgress;
    }
}

int32_t LevelRunner::GetCheckpointCount()
{
    return m_hCheckpoints != nullptr ? m_hCheckpoints->get_Count() : 0;
}

// Looks at the last marker alone, so skipped earlier ones do not matter. A level without
// checkpoints counts as done.
bool LevelRunner::AreCheckpointsDone()
{
    const int32_t count = GetCheckpointCount();
    return count == 0 || m_hCheckpoints->get_Item(count - 1)->passed;
}

float LevelRunner::GetNextCheckpointTime(float t)
{
    for (int32_t i = GetCheckpointCount() - 1; i >= 0; --i)
    {
        const float time = m_hCheckpoints->get_Item(i)->time;
        if (time <= t)
            continue;
        // The first time later than t has either no predecessor or one at or before t. For times
        // 10, 20 and 30, t = 20 returns 30 and t = 5 returns 10; from 30 on the result is -1.
        if (i == 0 || m_hCheckpoints->get_Item(i - 1)->time <= t)
            return time;
    }
    return -1.0f;
}

// The latest checkpoint time or timed section end that is not after t, but never before the run's
// start. With checkpoints at 10 and 40, a section ending at 25 and a start of 0, t = 30 gives 25.
// Passed flags play no part.
float LevelRunner::GetRestartTime(float t)
{
    Ref<List<float>> candidates = rt::New<List<float>>();
    for (int32_t i = 0; i < GetCheckpointCount(); ++i)
        candidates->Add(m_hCheckpoints->get_Item(i)->time);
    if (m_hTimedSections != nullptr)
        for (int32_t i = 0; i < m_hTimedSections->get_Count(); ++i)
            candidates->Add(m_hTimedSections->get_Item(i)->GetEnd());
    const int32_t n = candidates->get_Count();
    // Taken after the last Add, because growing the list replaces its backing array. That array
    // can be longer than the list, so the loops run to n.
    float* c = candidates->_items->data();
    for (int32_t k = 0; k < n; ++k)
        for (int32_t m = k + 1; m < n; ++m)
            if (c[m] < c[k])
            {
                const float swap = c[k];
                c[k] = c[m];
                c[m] = swap;
            }
    float a = 0.0f;
    for (int32_t l = 0; l < n; ++l)
        if (c[l] <= t && (l == n - 1 || t < c[l + 1]))
            a = c[l];
    const float start = static_cast<float>(m_iStartFrame) * kCheckpointFrame;
    // With t before every candidate, a is still 0 and the start time wins, so the result can be
    // later than t.
    return a > start ? a : start;
}

bool LevelRunner::IsInTimedWindow()
{
    if (m_hTimedSections != nullptr)
        for (int32_t i = 0; i < m_hTimedSections->get_Count(); ++i)
            if (m_hTimedSections->get_Item(i)->Contains(m_fLevelTime))
                return true;
    return false;
}

// Uses the current level time, like IsInTimedWindow, and returns the end of the first listed
// section that contains it. -1 means no section does.
float LevelRunner::GetTimedWindowEnd()
{
    if (m_hTimedSections == nullptr)
        return -1.0f;
    for (int32_t i = 0; i < m_hTimedSections->get_Count(); ++i)
        if (m_hTimedSections->get_Item(i)->Contains(m_fLevelTime))
            return m_hTimedSections->get_Item(i)->GetEnd();
    return -1.0f;
}

// The flag holds from its mark until the next one, and is false before the first.
bool LevelRunner::GetModelPartsFlagAt(int32_t frame)
{
    bool flag = false;
    if (m_hSectionMarks == nullptr)
        return false;
    for (int32_t i = 0; i < m_hSectionMarks->get_Count(); ++i)
    {
        SectionMark* mark = m_hSectionMarks->get_Item(i).Get();
        if (mark->m_iFrame > frame)
            break;
        flag = mark->m_bFlag;
    }
    return flag;
}
}  // namespace Game

void Game::AnimatorScheduleEntry::rt_Describe(rt::ClassBuilder<AnimatorScheduleEntry>& b)
{
    b.Flags(rt::kClassSerializable)
        .Field("m_iStartFrame", &AnimatorScheduleEntry::m_iStartFrame)
        .Field("m_iRepeat", &AnimatorScheduleEntry::m_iRepeat)
        .Field("m_iStateHash", &AnimatorScheduleEntry::m_iStateHash)
        .Field("m_fStartOffset", &AnimatorScheduleEntry::m_fStartOffset)
        .Field("m_hClip", &AnimatorScheduleEntry::m_hClip);
}

void Game::SlotAnimationSchedules::rt_Describe(rt::ClassBuilder<SlotAnimationSchedules>& b)
{
    b.Ctor<&SlotAnimationSchedules::Ctor>().Flags(rt::kClassSerializable).Field("m_hBase", &SlotAnimationSchedules::m_hBase).Field("m_hSecond", &SlotAnimationSchedules::m_hSecond);
}

ZERUZ_REGISTER(Game::LevelPlayerEntry)
ZERUZ_REGISTER(Game::TimelineLayerEntry)
ZERUZ_REGISTER(Game::AnimatorScheduleEntry)
ZERUZ_REGISTER(Game::SlotAnimationSchedules)
ZERUZ_REGISTER(Game::VisibilityStep)
ZERUZ_REGISTER(Game::SlotFade)
ZERUZ_REGISTER(Game::SlotVisibility)
ZERUZ_REGISTER(Game::SpeedOverride)
