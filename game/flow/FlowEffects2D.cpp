// The main session's 2D effect forwards, and what the effects ask of the
// session: where an object shows and the spawns the running level hears of.
#include "game/actors/LevelActor.h"
#include "game/camera/GameCamera.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace Z = ZeruzEngine;

Z::Vector3 GameSessionState::GetScreenPosition(Ref<Z::Transform> target)
{
    Ref<Z::Camera> cam = m_hRunner != nullptr && m_hRunner->m_hCamera != nullptr ? m_hRunner->m_hCamera->GetCamera() : Z::Camera::get_main();
    if (cam == nullptr || target == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 v = cam->WorldToViewportPoint(target->get_position());
    return Z::Vector3(v.x - 0.5f, v.y - 0.5f, v.z);
}

void GameSessionState::NotifyEffectSpawned(const Effect2DHandle& handle)
{
    if (m_hRunner != nullptr)
        if (Ref<LevelActor> level = m_hRunner->GetLevelComponent(); level != nullptr)
            level->OnEffect2DSpawned(handle);
}

Effect2DHandle GameFlowController::Spawn2DEffect(int32_t index, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->Spawn(index, spawn);
}

Effect2DHandle GameFlowController::Spawn2DEffectAt(int32_t index, float x, float y, Effect2DSpawn spawn)
{
    spawn.hasPosition = true, spawn.position = Z::Vector2(x, y);
    return m_hEffects2D->Spawn(index, spawn);
}

Effect2DHandle GameFlowController::Spawn2DEffectFollowing(int32_t index, Ref<Z::Transform> follow, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->SpawnFollowing(index, follow, spawn);
}

Effect2DHandle GameFlowController::SpawnNamed2DEffect(Ref<System::String> name, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->SpawnNamed(name, spawn);
}

Effect2DHandle GameFlowController::SpawnNamed2DEffectAt(Ref<System::String> name, float x, float y, Effect2DSpawn spawn)
{
    spawn.hasPosition = true, spawn.position = Z::Vector2(x, y);
    return m_hEffects2D->SpawnNamed(name, spawn);
}

Effect2DHandle GameFlowController::SpawnNamed2DEffectFollowing(Ref<System::String> name, Ref<Z::Transform> follow, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->SpawnNamedFollowing(name, follow, spawn);
}
}  // namespace Game
