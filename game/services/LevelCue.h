// One authored timed action of a level: it fires when the level time
// enters its window, when the runner triggers it, or (for an action
// started through the session) when that action has finished.  Each firing
// counts, raises the cue's event and, with an Animator layer, drives the
// layer's weight along a curve for the cue's duration.
#pragma once
#include <cstdint>
#include <limits>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"

namespace ZeruzEngine
{
struct Animator;
}

namespace Game
{
struct LevelRunner;

// What a cue raises on every firing (no arguments).
struct LevelCueHandler : System::MulticastDelegate
{
    void Invoke()
    {
        void* slots[1] = {nullptr};
        ZeruzEngine::Delegates::Invoke(this, slots);
    }
    template<auto F>
    static LevelCueHandler* Bind(Ref<System::Object> target = nullptr)
    {
        return static_cast<LevelCueHandler*>(
            ZeruzEngine::Delegates::Create(rt::ClassOf<LevelCueHandler>(), {}, target.GetObject(), ZeruzEngine::Delegates::MethodOf<F>()));
    }
    ZERUZ_CLASS(LevelCueHandler, System::MulticastDelegate, "Game.dll", "Game", "LevelCueHandler") {}
};

struct LevelCue : System::Object
{
    static constexpr float kIdle = std::numeric_limits<float>::max();

    int32_t m_iId;
    Ref<System::String> m_hName;
    int32_t m_iCount;
    int32_t m_iLastFrame;
    float m_fCueDuration;
    float m_fElapsed;
    bool m_bTriggerOnly;
    bool m_bPassed;
    bool m_bPending;
    float m_fStart;
    float m_fWindow;
    int32_t m_iHandle;
    Ref<System::Object> m_hDefinition;
    Ref<ZeruzEngine::Animator> m_hAnimator;
    int32_t m_iLayer;
    Ref<ZeruzEngine::AnimationCurve> m_hWeightCurve;
    Ref<LevelRunner> m_hRunner;
    Ref<LevelCueHandler> m_hFired;
    bool m_bRunnerFlag;

    void Ctor(Ref<LevelRunner> runner, int32_t id, Ref<System::String> name, float duration, bool triggerOnly, float start, float window);
    // A curve without keys is kept as none.
    void SetLayer(Ref<ZeruzEngine::Animator> animator, int32_t layer, Ref<ZeruzEngine::AnimationCurve> curve);
    void SetDefinition(Ref<System::Object> definition) { m_hDefinition = definition; }
    Ref<System::Object> GetDefinition() { return m_hDefinition; }
    void MarkRunnerFlag() { m_bRunnerFlag = true; }
    void AddFired(Ref<LevelCueHandler> handler);
    // The seek reset.
    void Reset(float levelTime);
    void ResetCount() { m_iCount = 0; }
    void Trigger();
    // Counts a firing and restarts the fade.
    void Fire();
    void Update(float deltaTime, float levelTime);
    bool IsRunning() { return m_fElapsed <= m_fCueDuration; }
    bool FiredThisFrame();
    int32_t GetCount() { return m_iCount; }
    int32_t GetId() { return m_iId; }
    float GetStart() { return m_fStart; }
    void OnValidate() {}

    ZERUZ_CLASS(LevelCue, System::Object, "Game.dll", "Game", "LevelCue");

private:
    void SetLayerWeight(float weight);
};
}  // namespace Game
