// The contact shape of a track encounter: a level prop on the creature's
// contact child that the runner's pointer targeting picks on screen.  Being
// the accepted target under the aim point is its hold, which the contact
// handler hears (the encounter itself watches the hold's end); the second
// handler hears a strike on it.
#pragma once
#include "game/levelobjects/LevelProp.h"

namespace Game
{
struct ContactProp : LevelProp
{
    // The span and beat length of the last reset: the pre-active span and
    // the level's beat.
    alignas(8) float m_fResetDuration;
    float m_fResetBeat;

    void Ctor() { LevelProp::Ctor(); }
    void Ctor(Ref<ZeruzEngine::GameObject> child, Ref<LevelRunner> runner, Ref<CollectedHandler> onStrike, Ref<HeldHandler> onContact);
    virtual void ResetContact(float duration, float beat);
    void Reset() override;
    bool IsTargetable() override;
    void SetHighlight(bool on) override;
    void Collect() override;
    bool Update(float delta, float levelTime) override;
    ZERUZ_CLASS(ContactProp, LevelProp, "Game.dll", "Game", "ContactProp");
};
}  // namespace Game
