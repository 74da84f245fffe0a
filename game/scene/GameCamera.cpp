/*
 * Registers the game camera and its target sample with the managed runtime under their names,
 * while their code sits inline in the header. Each rt_Describe ties a name to a C++ member, so a
 * renamed or removed member has to be changed here too.
 */
#include "game/scene/GameCamera.h"

#include "game/flow/LevelRunner.h"

void Game::GameCamera::rt_Describe(rt::ClassBuilder<GameCamera>& b)
{
    // Private here is only what the runtime is told; the struct declares no access limits, so C++
    // code can still reach both references.
    b.Field("m_hRunner", &GameCamera::m_hRunner, rt::kFieldPrivate)
        .Field("m_hCamera", &GameCamera::m_hCamera, rt::kFieldPrivate)
        .Method<&GameCamera::GetCamera>("GetCamera");
}

ZERUZ_REGISTER(Game::GameCamera)

void Game::CameraTargetSample::rt_Describe(rt::ClassBuilder<CameraTargetSample>& b)
{
    b.Field("forward", &CameraTargetSample::forward)
        .Field("right", &CameraTargetSample::right)
        .Field("up", &CameraTargetSample::up)
        .Field("position", &CameraTargetSample::position)
        .Field("sideOffset", &CameraTargetSample::sideOffset)
        .Field("upOffset", &CameraTargetSample::upOffset)
        .Field("value0", &CameraTargetSample::value0)
        .Field("value1", &CameraTargetSample::value1)
        .Field("value2", &CameraTargetSample::value2)
        .Field("lateralOffset", &CameraTargetSample::lateralOffset)
        .Field("extraValue", &CameraTargetSample::extraValue);
}

ZERUZ_REGISTER(Game::CameraTargetSample)
