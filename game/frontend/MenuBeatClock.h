// The menus' beat for one frame: the playing music's time and tempo turned
// into phases over one bar (4 beats) and two bars (8 beats), and the count
// of beat pairs the locked-page effect fires on.
#pragma once
#include <cstdint>

namespace Game
{
struct MenuBeat
{
    float beat = 0.0f, bar = 0.0f, twoBars = 0.0f;
    float phase4 = 0.0f, phase8 = 0.0f;
    int32_t beatPair = 0;
};

struct MenuBeatClock
{
    // The tempo the menus keep while no page music runs.
    static constexpr float kFallbackTempo = 100.0f;
    // The raw rising phase of t over a period, 0..1.
    static float Pulse(float t, float period);
    // tempo in beats per minute; musicTime the source's play time while it
    // plays, else 0; clockTime the play time while it plays, else the state
    // clock.
    static MenuBeat Compute(float tempo, float musicTime, float clockTime);
    static MenuBeat Fallback(float stateTime) { return Compute(kFallbackTempo, 0.0f, stateTime); }
    // Both phases taken at a fixed time (the idle fade stands still), or
    // on another time (a move's first half keeps the current page's beat).
    static void PhasesAt(MenuBeat& beat, float time);
};
}  // namespace Game
