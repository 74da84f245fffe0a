// The main session's 2D effect forwards, and what the effects ask of the
// session: where an object shows and the spawns the running level hears of.
#include "game/actors/LevelActor.h"
#include "game/camera/GameCamera.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace Z = ZeruzEngine;

Z::Vector3 GameSessionState::GetScreenPosition(Ref<Z::Transform> target)
{
    // The running level's camera goes before the main camera. If the level has a camera object
    // that yields no camera, the main one isn't tried, and the answer is zero.
    Ref<Z::Camera> cam = m_hRunner != nullptr && m_hRunner->m_hCamera != nullptr ? m_hRunner->m_hCamera->GetCamera() : Z::Camera::get_main();
    // This zero is also what the screen's centre gives in x and y, so a caller can't tell a
    // missing target from a centred one by those two.
    if (cam == nullptr || target == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 v = cam->WorldToViewportPoint(target->get_position());
    // Viewport coordinates run from 0 to 1, so taking off a half puts the origin at the centre:
    // (0.75, 0.5) becomes (0.25, 0). The depth in z is passed on unchanged.
    return Z::Vector3(v.x - 0.5f, v.y - 0.5f, v.z);
}

// Does nothing when no level is running or the runner has no level component.
void GameSessionState::NotifyEffectSpawned(const Effect2DHandle& handle)
{
    if (m_hRunner != nullptr)
        if (Ref<LevelActor> level = m_hRunner->GetLevelComponent(); level != nullptr)
            level->OnEffect2DSpawned(handle);
}

Z::Vector3 GameSessionState::GetPlayerViewportPoint()
{
    return m_hRunner != nullptr ? m_hRunner->GetPlayerViewportPoint(0) : Z::Vector3(0.0f, 0.0f, 0.0f);
}

// The plain session has no 2D effects: its five spawn calls ignore their arguments and answer a
// default handle. GameFlowController defines the same five with an effect set behind them.
Effect2DHandle GameSessionState::SpawnEffect2DAt(int32_t, const Z::Vector2*, bool, float, float, float, float, float, float, float, float, float,
                                                 Z::Vector2, Z::Vector2)
{
    return Effect2DHandle();
}

Effect2DHandle GameSessionState::SpawnEffect2DNamed(Ref<System::String>, const Z::Vector2*, bool, float, float, float, float, float, float, float,
                                                    float, float, Z::Vector2, Z::Vector2)
{
    return Effect2DHandle();
}

Effect2DHandle GameSessionState::SpawnEffect2D(int32_t, float, float) { return Effect2DHandle(); }

Effect2DHandle GameSessionState::SpawnEffect2DOn(int32_t, Ref<Z::Transform>, float) { return Effect2DHandle(); }

Effect2DHandle GameSessionState::SpawnEffect2DTemplate(Ref<Effect2DDefinition>, float, float) { return Effect2DHandle(); }

namespace
{
// A level element's effect: placed at the anchor (view widths from the
// centre, so one width scales both axes to pixels) plus the point, looping
// for its length when asked, started as far in as the element is late.
Effect2DSpawn FlowElementEffectSpawn(const Z::Vector2* anchor, bool loop, float x, float y, float delay, float timeScale, float loopLength,
                                     float elapsed, float size, float sizeB, Z::Vector2 scale, Z::Vector2 extra)
{
    Effect2DSpawn spawn;
    const float width = static_cast<float>(Services::GetScreenMetrics()->GetViewWidth());
    spawn.hasPosition = true;
    // The view's width scales y as well as x. With a view 1280 wide, anchor (0.25, -0.1) and point
    // (10, 20) give (330, -108). Without an anchor the point is used as it is.
    spawn.position = anchor != nullptr ? Z::Vector2(anchor->x * width + x, anchor->y * width + y) : Z::Vector2(x, y);
    spawn.looping = loop;
    spawn.loopLength = loopLength;
    spawn.delay = delay;
    spawn.timeMultiplier = timeScale;
    spawn.startOffset = elapsed;
    // Only the x part of scale is used: size 1.5 with scale.x 2 gives 3. In spite of its name,
    // sizeB on the next line changes the duration, not the size.
    spawn.sizeMultiplier = size * scale.x;
    spawn.durationMultiplier = sizeB;
    spawn.drift = extra;
    return spawn;
}
}  // namespace

Effect2DHandle GameFlowController::SpawnEffect2DAt(int32_t index, const Z::Vector2* anchor, bool flag, float rotation, float x, float y, float delay,
                                                   float timeScale, float loopLength, float elapsed, float size, float sizeB, Z::Vector2 scale,
                                                   Z::Vector2 extra)
{
    // With no effect set the caller still gets a handle, the default one, so level code can call
    // this in any session.
    if (m_hEffects2D == nullptr)
        return Effect2DHandle();
    Effect2DHandle handle =
        m_hEffects2D->Spawn(index, FlowElementEffectSpawn(anchor, flag, x, y, delay, timeScale, loopLength, elapsed, size, sizeB, scale, extra));
    // The spawn record is filled without the rotation, so it is applied through the handle once
    // the effect exists; 0 needs no call.
    if (rotation != 0.0f)
        handle.SetRotation(rotation);
    return handle;
}

Effect2DHandle GameFlowController::SpawnEffect2DNamed(Ref<System::String> name, const Z::Vector2* anchor, bool flag, float rotation, float x, float y,
                                                      float delay, float timeScale, float loopLength, float elapsed, float size, float sizeB,
                                                      Z::Vector2 scale, Z::Vector2 extra)
{
    // Same steps as SpawnEffect2DAt, with the effect looked up by name instead of index. A change
    // to the placing belongs in FlowElementEffectSpawn, which both share.
    if (m_hEffects2D == nullptr)
        return Effect2DHandle();
    Effect2DHandle handle =
        m_hEffects2D->SpawnNamed(name, FlowElementEffectSpawn(anchor, flag, x, y, delay, timeScale, loopLength, elapsed, size, sizeB, scale, extra));
    if (rotation != 0.0f)
        handle.SetRotation(rotation);
    return handle;
}

Effect2DHandle GameFlowController::SpawnEffect2D(int32_t index, float x, float y)
{
    if (m_hEffects2D == nullptr)
        return Effect2DHandle();
    Effect2DSpawn spawn;
    // hasPosition has to be set along with the position; the rest of the record keeps its
    // defaults.
    spawn.hasPosition = true, spawn.position = Z::Vector2(x, y);
    return m_hEffects2D->Spawn(index, spawn);
}

Effect2DHandle GameFlowController::SpawnEffect2DOn(int32_t index, Ref<Z::Transform> target, float duration)
{
    if (m_hEffects2D == nullptr)
        return Effect2DHandle();
    // It plays over again on the transform until the time is up; without
    // a time, once through its own length.
    Effect2DSpawn spawn;
    spawn.looping = duration > 0.0f, spawn.loopLength = duration;
    return m_hEffects2D->SpawnFollowing(index, target, spawn);
}

Effect2DHandle GameFlowController::SpawnEffect2DTemplate(Ref<Effect2DDefinition> definition, float x, float y)
{
    // The definition itself is handed over, so the effect needs neither an index nor a name.
    if (m_hEffects2D == nullptr)
        return Effect2DHandle();
    Effect2DSpawn spawn;
    spawn.hasPosition = true, spawn.position = Z::Vector2(x, y);
    return m_hEffects2D->SpawnDefinition(definition, spawn);
}

// From here down the calls use m_hEffects2D without a test, unlike the SpawnEffect2D ones above.
// The caller must know that the effect set exists, as UpdatePrompt checks before it spawns the
// commit effect.
Effect2DHandle GameFlowController::Spawn2DEffect(int32_t index, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->Spawn(index, spawn);
}

// The record is taken by value, so writing the position leaves the caller's copy alone. The point
// given here replaces any position already in the record.
Effect2DHandle GameFlowController::Spawn2DEffectAt(int32_t index, float x, float y, Effect2DSpawn spawn)
{
    spawn.hasPosition = true, spawn.position = Z::Vector2(x, y);
    return m_hEffects2D->Spawn(index, spawn);
}

// No position is written: the transform is passed beside the record, which goes through as the
// caller filled it.
Effect2DHandle GameFlowController::Spawn2DEffectFollowing(int32_t index, Ref<Z::Transform> follow, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->SpawnFollowing(index, follow, spawn);
}

Effect2DHandle GameFlowController::SpawnNamed2DEffect(Ref<System::String> name, const Effect2DSpawn& spawn)
{
    return m_hEffects2D->SpawnNamed(name, spawn);
}

// By value for the same reason as in Spawn2DEffectAt: one record can be reused for several points.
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
