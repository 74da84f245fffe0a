// The level component of a 2D level: the runner hands it the level's cue
// events when the tunables route cues to the 2D mode, and its segment
// events.  Its own playing of them comes with the 2D mode's work.
#pragma once
#include "game/actors/LevelActor.h"
#include "game/levelobjects/LevelEvent.h"

namespace Game
{
struct Level2DController : LevelActor
{
    Ref<List<Ref<LevelEvent>>> m_hCueEvents;
    Ref<List<Ref<LevelEvent>>> m_hSegmentEvents;
    void Ctor()
    {
        m_hCueEvents = rt::New<List<Ref<LevelEvent>>>();
        m_hSegmentEvents = rt::New<List<Ref<LevelEvent>>>();
    }
    void AddCue(Ref<LevelEvent> event) { m_hCueEvents->Add(event); }
    void AddSegment(Ref<LevelEvent> event) { m_hSegmentEvents->Add(event); }
    ZERUZ_CLASS(Level2DController, LevelActor, "Game.dll", "Game", "Level2DController")
    {
        b.Ctor<&Level2DController::Ctor>()
            .Field("m_hCueEvents", &Level2DController::m_hCueEvents, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_hSegmentEvents", &Level2DController::m_hSegmentEvents, rt::kFieldPrivate | rt::kFieldNotSerialized);
    }
};
}  // namespace Game
