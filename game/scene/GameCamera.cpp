#include "game/scene/GameCamera.h"

#include "game/flow/LevelRunner.h"

void Game::GameCamera::rt_Describe(rt::ClassBuilder<GameCamera>& b)
{
    b.Field("m_hRunner", &GameCamera::m_hRunner, rt::kFieldPrivate)
        .Field("m_hCamera", &GameCamera::m_hCamera, rt::kFieldPrivate)
        .Method<&GameCamera::GetCamera>("GetCamera");
}

ZERUZ_REGISTER(Game::GameCamera)
