// The timed input actions as the flow sees them while no action window is
// ever opened: no window exists, progress is 0, nothing slows the game and
// the keyed values are empty.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
using rt::Ref;

struct ActionJudge : System::Object
{
    float m_fTimeScale;
    float m_fSlowedTimeScale;
    float m_fFade;
    int32_t m_iResets;

    void Ctor();
    void Reset();
    void Update(float) {}
    void SetTimeScales(float current, float slowed) { m_fTimeScale = current, m_fSlowedTimeScale = slowed; }
    void SetFade(float v) { m_fFade = v; }
    bool HasWindow(bool) { return false; }
    float GetWindowProgress(bool) { return 0.0f; }
    int32_t GetWindowType(bool) { return -1; }
    void SetWindowType(int32_t, int32_t) {}
    float GetSlowDown(float) { return 1.0f; }
    bool GetWindowScreenPosition(ZeruzEngine::Vector2* out)
    {
        *out = ZeruzEngine::Vector2(0.0f, 0.0f);
        return false;
    }
    bool IsWaitingOrRunning(int32_t) { return false; }
    float GetKeyedValue(int32_t, bool) { return 0.0f; }

    ZERUZ_CLASS(ActionJudge, System::Object, "Game.dll", "Game", "ActionJudge");
};
}  // namespace Game
