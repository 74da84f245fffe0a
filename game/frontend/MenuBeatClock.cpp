#include "game/frontend/MenuBeatClock.h"

#include <cmath>

namespace Game
{
float MenuBeatClock::Pulse(float t, float period)
{
    if (!(period > 0.0f))
        return 0.0f;
    const float v = std::fmod(std::fabs(t), period) / period;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

MenuBeat MenuBeatClock::Compute(float tempo, float musicTime, float clockTime)
{
    MenuBeat b;
    // A zero or negative tempo would divide by zero; the menus keep their
    // own tempo then.
    if (!(tempo > 0.0f))
        tempo = kFallbackTempo;
    b.beat = 60.0f / tempo;
    b.bar = 4.0f * b.beat;
    b.twoBars = 8.0f * b.beat;
    PhasesAt(b, clockTime);
    b.beatPair = static_cast<int32_t>(musicTime / (2.0f * b.beat));
    return b;
}

void MenuBeatClock::PhasesAt(MenuBeat& b, float time)
{
    b.phase4 = Pulse(time, b.bar);
    b.phase8 = Pulse(time, b.twoBars);
}
}  // namespace Game
