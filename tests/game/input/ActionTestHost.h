// A judge host that the test drives: the press, the session's answers, and a
// record of what the judge asked for.
#pragma once
#include <string>
#include <vector>

#include "game/input/ActionJudge.h"

namespace actiontest
{
// One recorded request. What the three numbers hold depends on the list: scores keep {event,
// value, 1 with a point or 0 without}, results keep {grade, action id, value}, effects keep
// {index, 1 with a point, 0}, and successCues keep {no-FOV flag, ramp, 0}. Unused places are 0.
struct Call
{
    int32_t a, b, c;
};

// The queries return plain fields, so a test changes an answer by assigning the field between two
// calls of the judge. Only the loop and sound calls feed back into later answers, through volumes
// and soundPlaying.
struct TestHost : Game::ActionJudgeHost
{
    Game::ActionTiming timing;
    bool player = true, pressed = false, modeA = false, modeB = false, suspended = false, forgiven = false, transition = false;
    float holdLevel = 0.0f, unscaled = 1.0f / 60.0f, phaseProgress = 0.0f;
    int32_t heldId = -1, phase = 0;
    std::vector<Call> scores, results, effects, failures, screenEffects, successCues;
    // Grows in step with failures: entry i of both lists belongs to the same request.
    std::vector<float> failureDelays;
    int32_t misses = 0, reactionClears = 0;
    // Stays at -1 until a level is set, so a test can tell "never set" from a level of 0.
    float reactionLevel = -1.0f;
    // Per channel: restarts with clip time, stops, last volume.
    int32_t channels = 0;
    // Grows in step with restartChannels, one entry in each per restart.
    std::vector<float> restartTimes;
    std::vector<int32_t> restartChannels, stops;
    // The parentheses matter: they give 32 channels at volume 1, while braces would give a list of
    // the two values 32 and 1. The list never grows, so channel ids must stay below 32.
    std::vector<float> volumes = std::vector<float>(32, 1.0f);

    // The aim strike's answers and what it did.
    bool canMark = true, found = false, released = false, aimHit = false, aimMode = false, blocked = false, lockTime = false,
         targetExists = true, bonus = false;
    int32_t firstTarget = -1, namedEffects = 0, shakes = 0;
    float aimBlend = 0.0f, markerProgress = 0.0f;
    std::vector<int32_t> reports, strikeEffects, releasedTargets, droppedTargets, reactions;
    // Each strike's struck object.
    std::vector<ZeruzEngine::Transform*> launched;

    Game::ActionTiming GetTiming() override { return timing; }
    bool CanMarkTargets() override { return canMark; }
    // Writes the query only on success. When nothing is found the caller's id stays as it was,
    // which is why ReportTarget records -1 then instead of reading the query.
    bool FindAimTarget(Game::AimTargetQuery* q) override
    {
        if (found)
            q->targetId = 5;
        return found;
    }
    void ReportTarget(bool f, const Game::AimTargetQuery& q) override { reports.push_back(f ? q.targetId : -1); }
    int32_t GetFirstTargetId() override { return firstTarget; }
    float GetAimBlend() override { return aimBlend; }
    bool IsLastActionReleased() override { return released; }
    bool IsAimHit() override { return aimHit; }
    bool IsAimMode() override { return aimMode; }
    bool IsStrikeBlocked() override { return blocked; }
    bool HasAimLockTime() override { return lockTime; }
    float GetFirstMarkerProgress() override { return markerProgress; }
    // Fills all three outputs before it answers, so they are written even when targetExists is
    // false. The struck object is null here, and a judge that hands it on leaves a null entry in
    // launched.
    bool StrikeAimTarget(int32_t, ZeruzEngine::Vector2* point, rt::Ref<ZeruzEngine::Transform>* struck, bool* b) override
    {
        *point = ZeruzEngine::Vector2(3.0f, 4.0f);
        *struck = nullptr;
        *b = bonus;
        return targetExists;
    }
    void SpawnNamedEffect2D(rt::Ref<System::String>, ZeruzEngine::Vector2, float) override { ++namedEffects; }
    // Keeps the bare pointer, which does not hold the object alive; use the entries for comparing
    // only.
    void LaunchChainStrike(rt::Ref<ZeruzEngine::Transform> struck) override { launched.push_back(struck.Get()); }
    void SpawnStrikeEffect2D(int32_t index, ZeruzEngine::Vector2, float) override { strikeEffects.push_back(index); }
    void AddCameraShake(float, float) override { ++shakes; }
    void TriggerReaction(int32_t r) override { reactions.push_back(r); }
    void ReleaseTarget(int32_t id) override { releasedTargets.push_back(id); }
    void DropTarget(int32_t id) override { droppedTargets.push_back(id); }
    bool HasPlayer() override { return player; }
    bool IsActionPressed() override { return pressed; }
    // Hands the point back unchanged, so whatever the judge places at the returned position lands
    // on the point it passed in.
    ZeruzEngine::Vector2 SpawnEffect2D(int32_t index, bool hasPoint, ZeruzEngine::Vector2 point) override
    {
        effects.push_back({index, hasPoint ? 1 : 0, 0});
        return point;
    }
    void OnScoreEventAt(int32_t e, int32_t v, ZeruzEngine::Vector2) override { scores.push_back({e, v, 1}); }
    void OnScoreEvent(int32_t e, int32_t v) override { scores.push_back({e, v, 0}); }
    void StartScreenEffect(int32_t id, ZeruzEngine::Vector2) override { screenEffects.push_back({id, 0, 0}); }
    // Cues opened: index, with the judge passed (1), none (0).
    std::vector<Call> cues;
    bool hudRotated = false;
    void ShowScreenCue(int32_t index, Game::ActionJudge* judge, ZeruzEngine::Vector2) override
    {
        cues.push_back({index, judge != nullptr ? 1 : 0, 0});
    }
    // Pixels from the centre of a 200 x 100 screen.
    ZeruzEngine::Vector2 PromptPointToViewport(ZeruzEngine::Vector2 p) override { return ZeruzEngine::Vector2(p.x / 200.0f + 0.5f, p.y / 100.0f + 0.5f); }
    bool IsHudRotated() override { return hudRotated; }
    bool IsPresentationModeA() override { return modeA; }
    bool IsPresentationModeB() override { return modeB; }
    void OnActionResult(int32_t grade, int32_t actionId, int32_t value) override { results.push_back({grade, actionId, value}); }
    void StartSuccessCue(bool noFov, int32_t ramp) override { successCues.push_back({noFov ? 1 : 0, ramp, 0}); }
    bool IsMissForgiven() override { return forgiven; }
    bool IsInTransition() override { return transition; }
    void RequestFailure(float delay, bool flag) override
    {
        failures.push_back({flag ? 1 : 0, 0, 0});
        failureDelays.push_back(delay);
    }
    float GetHoldLevel() override { return holdLevel; }
    int32_t GetHeldPromptId() override { return heldId; }
    bool IsSuspended() override { return suspended; }
    int32_t GetFlowPhase() override { return phase; }
    float GetFlowPhaseProgress() override { return phaseProgress; }
    float GetUnscaledDeltaTime() override { return unscaled; }
    void SetReactionLevel(int32_t, float level) override { reactionLevel = level; }
    void ClearReaction(int32_t) override { ++reactionClears; }
    // Holds the latest missed action only; misses counts them all.
    int32_t missedAction = -1;
    void OnActionMissed(int32_t actionId) override
    {
        ++misses;
        missedAction = actionId;
    }
    // Ids count up from 0 and ignore the argument, so asking twice for the same sound gives two
    // separate channels.
    int32_t CreateLoopChannel(int32_t) override { return channels++; }
    void RestartLoop(int32_t ch, float t) override
    {
        restartChannels.push_back(ch);
        restartTimes.push_back(t);
    }
    void StopLoop(int32_t ch) override { stops.push_back(ch); }
    void SetLoopVolume(int32_t ch, float v) override
    {
        // A negative id is dropped here and reads back as volume 0 in GetLoopVolume, so neither
        // call indexes the list with it.
        if (ch >= 0)
            volumes[size_t(ch)] = v;
    }
    float GetLoopVolume(int32_t ch) override { return ch >= 0 ? volumes[size_t(ch)] : 0.0f; }
    // The screen prompt's sounds: ids by name from 1, whether each plays,
    // how often each was started and its last volume.
    std::vector<std::string> soundNames;
    // Ids start at 1, so slot 0 stays spare and the eight slots serve ids 1 to 7.
    std::vector<int32_t> soundStarts = std::vector<int32_t>(8, 0);
    std::vector<bool> soundLoops = std::vector<bool>(8, false), soundPlaying = std::vector<bool>(8, false);
    // -1 marks a sound whose volume was never set.
    std::vector<float> soundVolumes = std::vector<float>(8, -1.0f);
    int32_t FindSound(const char* name) override
    {
        // The id is the list's size after the push, so the first name gets 1. Names are not
        // searched: looking up the same name again adds a second entry with a new id.
        soundNames.push_back(name);
        return int32_t(soundNames.size());
    }
    // The id test comes first so that 0 or a negative id answers false without touching the list.
    bool IsSoundPlaying(int32_t id) override { return id > 0 && soundPlaying[size_t(id)]; }
    void PlaySound(int32_t id, bool loop) override
    {
        // Counts each call, also when the sound is already playing, so a judge that restarts a
        // running loop shows up as a count above 1.
        ++soundStarts[size_t(id)];
        soundLoops[size_t(id)] = loop;
        soundPlaying[size_t(id)] = true;
    }
    // Clears the playing flag alone; the start count, loop flag and last volume stay readable
    // after the stop.
    void StopSound(int32_t id) override { soundPlaying[size_t(id)] = false; }
    void SetSoundVolume(int32_t id, float v) override { soundVolumes[size_t(id)] = v; }
};
}  // namespace actiontest
