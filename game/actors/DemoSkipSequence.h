// The skippable sequence fixture's script: the section's actor over the
// scene's camera (its cover goes under it), its rider a bare stand-in as
// the session's default player, ticked each frame as the level
// runner ticks its main actor, the section's clock kept by the script as
// the game flow keeps it.  The process runs the section for the first
// time, so two seconds in it is cut to black and the title is asked for;
// the script then leaves the section (the level flow's reset for leaving)
// and runs it again, where nothing happens without the action button (the
// input service set up over the fixture's kit manager).  The fade's start
// and each fading frame's level are logged, and every request for the
// title with the section time, the fade and the audio groups' factors.
#pragma once
#include <cstdint>

#include "game/actors/SkippableSequenceActor.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
inline constexpr const char kSkipSequenceLogPrefix[] = "[DemoSkipSequence] ";

struct DemoSkipSequence : ZeruzEngine::MonoBehaviour
{
    // Seconds from the title's request to the section being left.
    float m_fLeaveDelay;
    Ref<SkippableSequenceActor> m_hActor;
    Ref<LevelRunner> m_hRunner;
    float m_fSectionStart;
    float m_fRequestedAt;
    int32_t m_iRun;

    void Start();
    void Update();
    ZERUZ_CLASS(DemoSkipSequence, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoSkipSequence");
};
}  // namespace Game
