// A level's motion track, as the track library holds it: its by-name load
// reads nothing until the level tracks' own issue fills it in.
#pragma once
#include "platform/managed/Corlib.h"

namespace Game
{
struct LevelTrack : System::Object
{
    // Loads the track from the named asset; nothing is read yet, so the
    // track stays empty and the answer is false.
    bool LoadNamed(rt::Ref<System::String> name);
    // The number of times a load was asked for.
    int32_t m_iLoadRequests;
    ZERUZ_CLASS(LevelTrack, System::Object, "Game.dll", "Game", "LevelTrack")
    {
        b.Field("m_iLoadRequests", &LevelTrack::m_iLoadRequests, rt::kFieldPrivate).Method<&LevelTrack::LoadNamed>("LoadNamed");
    }
};
}  // namespace Game
