// The input tests' session answers and a touch reader fed by the test.
#pragma once
#include <vector>

#include "game/input/InputSession.h"
#include "game/input/TouchInput.h"

namespace inputtest
{
using rt::Ref;

struct TestSession : Game::InputSession
{
    bool levelActive = true, inPlay = true, suspended = false, timed = false, frozen = false, player = false, slowRide = false,
         storedState = false;
    bool IsLevelActive() override { return levelActive; }
    bool IsInPlay() override { return inPlay; }
    bool IsSuspended() override { return suspended; }
    bool IsInTimedSection() override { return timed; }
    bool IsRumbleFrozen() override { return frozen; }
    bool HasPlayer() override { return player; }
    bool IsPlayerInSlowRide() override { return slowRide; }
    bool IsPlayerModelInStoredState() override { return storedState; }
    bool transition = false;
    // The popups shown: count and the last (managed objects keep no
    // native containers, their destructors never run).
    int32_t popupCount = 0, popupKind = -1, popupValue = 0;
    bool IsInTransition() override { return transition; }
    void ShowTextPopup(int32_t kind, int32_t value) override
    {
        ++popupCount;
        popupKind = kind;
        popupValue = value;
    }
    // The overlay tint as the session's overlay material would hold it.
    bool overlayBusy = false;
    int32_t tintSets = 0, tintClears = 0;
    float tintAmount = 0.0f;
    ZeruzEngine::Color tintColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool IsOverlayBusy() override { return overlayBusy; }
    void SetScreenTint(ZeruzEngine::Color colour) override
    {
        ++tintSets;
        tintAmount = colour.a;
        tintColour = colour;
    }
    void ClearScreenTint() override
    {
        ++tintClears;
        tintAmount = 0.0f;
    }
    // The player's ring meter and ring hook.
    int32_t meterCount = 0, ringShownCount = 0;
    float ringShownAt = -1.0f;
    float effectLevel = 0.0f;
    int32_t GetMeterCount() override { return meterCount; }
    float GetRigEffectLevel() override { return effectLevel; }
    void OnRingShown(float elapsed) override
    {
        ++ringShownCount;
        ringShownAt = elapsed;
    }
    // Sounds 1..7 as channels would hold them: playing, looping, the last
    // start, volume and pitch, and how often each was played and stopped.
    static constexpr int32_t kSounds = 8;
    bool playing[kSounds] = {}, looping[kSounds] = {};
    int32_t plays[kSounds] = {}, stops[kSounds] = {};
    float start[kSounds] = {}, volume[kSounds] = {}, pitch[kSounds] = {};
    static bool Known(int32_t id) { return id > 0 && id < kSounds; }
    int32_t FindSound(const char*) override { return 0; }
    bool IsSoundPlaying(int32_t id) override { return Known(id) && playing[id]; }
    void PlaySound(int32_t id, bool loop, float at) override
    {
        if (!Known(id))
            return;
        playing[id] = true, looping[id] = loop, start[id] = at, ++plays[id];
    }
    void StopSound(int32_t id) override
    {
        if (Known(id) && playing[id])
            playing[id] = false, ++stops[id];
    }
    void SetSoundVolume(int32_t id, float v) override
    {
        if (Known(id))
            volume[id] = v;
    }
    void SetSoundPitch(int32_t id, float p) override
    {
        if (Known(id))
            pitch[id] = p;
    }
    // The 2D effects asked for: markers (count, last point and scale), trail
    // pieces (count and the first sixteen), the viewport point answered for
    // every target and the last effect move and turn.
    struct Piece
    {
        ZeruzEngine::Vector2 at, velocity;
        float sizeA, sizeB, rotation;
    };
    int32_t markerSpawns = 0, trailSpawns = 0, moves = 0;
    float markerScale = 0.0f;
    ZeruzEngine::Vector2 markerAt{0.0f, 0.0f}, viewportPoint{0.0f, 0.0f}, movedTo{0.0f, 0.0f};
    Piece pieces[16] = {};
    Game::Effect2DHandle SpawnMarkerEffect(ZeruzEngine::Vector2 at, float scale) override
    {
        ++markerSpawns, markerAt = at, markerScale = scale;
        return Game::Effect2DHandle(markerSpawns, 0, nullptr);
    }
    Ref<System::Object> GetTargetObject(int32_t) override { return nullptr; }
    ZeruzEngine::Vector2 ViewportPointOf(Ref<System::Object>) override { return viewportPoint; }
    Game::Effect2DHandle SpawnTrailEffect(ZeruzEngine::Vector2 at, float a, float b, ZeruzEngine::Vector2 velocity) override
    {
        if (trailSpawns < 16)
            pieces[trailSpawns] = Piece{at, velocity, a, b, 0.0f};
        return Game::Effect2DHandle(++trailSpawns, 0, nullptr);
    }
    void SetEffectPosition(Game::Effect2DHandle&, ZeruzEngine::Vector2 at) override { ++moves, movedTo = at; }
    void SetEffectRotation(Game::Effect2DHandle& e, float degrees) override
    {
        if (e.m_iSlot >= 1 && e.m_iSlot <= 16)
            pieces[e.m_iSlot - 1].rotation = degrees;
    }
    // The continuous reactions: the last code set and its level, and how
    // often each code below 32 was set and cleared.
    int32_t reactionCode = -1;
    float reactionLevel = -1.0f;
    int32_t reactionSets[32] = {}, reactionClears[32] = {};
    void SetReactionLevel(int32_t code, float level) override
    {
        reactionCode = code, reactionLevel = level;
        if (code >= 0 && code < 32)
            ++reactionSets[code];
    }
    void ClearReaction(int32_t code) override
    {
        if (code >= 0 && code < 32)
            ++reactionClears[code];
    }
    ZERUZ_CLASS(TestSession, Game::InputSession, "Game.dll", "GameTests", "TestSession") {}
};

struct Finger
{
    int32_t id, x, y;
};

// A drag reader whose screen touches the test lists for each update.
struct ScriptedDragInput : Game::TouchDragInput
{
    std::vector<Finger>* fingers;
    int32_t ReadTouchCount() override { return static_cast<int32_t>(fingers->size()); }
    int32_t GetFingerId(int32_t i) override { return (*fingers)[i].id; }
    int32_t GetTouchX(int32_t i) override { return (*fingers)[i].x; }
    int32_t GetTouchY(int32_t i) override { return (*fingers)[i].y; }
    ZERUZ_CLASS(ScriptedDragInput, Game::TouchDragInput, "Game.dll", "GameTests", "ScriptedDragInput") {}
};

struct ScriptedSmoothInput : Game::SmoothDragInput
{
    std::vector<Finger>* fingers;
    int32_t ReadTouchCount() override { return static_cast<int32_t>(fingers->size()); }
    int32_t GetFingerId(int32_t i) override { return (*fingers)[i].id; }
    int32_t GetTouchX(int32_t i) override { return (*fingers)[i].x; }
    int32_t GetTouchY(int32_t i) override { return (*fingers)[i].y; }
    ZERUZ_CLASS(ScriptedSmoothInput, Game::SmoothDragInput, "Game.dll", "GameTests", "ScriptedSmoothInput") {}
};
}  // namespace inputtest
