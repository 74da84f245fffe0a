#include "game/levelobjects/LevelTrack.h"

namespace Game
{
bool LevelTrack::LoadNamed(rt::Ref<System::String>)
{
    ++m_iLoadRequests;
    return false;
}
}  // namespace Game

ZERUZ_REGISTER(Game::LevelTrack)
