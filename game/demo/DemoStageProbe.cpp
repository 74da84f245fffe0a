/*
 * Reads the stage director's state on each last tick and logs it without changing it. The first
 * tick that finds a director with a camera also writes the set-up, one line for the director and
 * one for each actor, ahead of that tick's state line. State lines are not filtered for change, so
 * consecutive frames can be compared directly. The director reference and the set-up flag are all
 * that is kept between ticks.
 */
#include "game/demo/DemoStageProbe.h"

#include "game/demo/DemoLog.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/stage/StageDirector.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
void DemoStageProbe::Ctor() { m_bSetUpLogged = false; }

// Needs m_hDirector to be set; TickLast calls it only after checking that.
void DemoStageProbe::LogSetUp()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const int32_t w = metrics->GetScreenWidth(), h = metrics->GetScreenHeight();
    Ref<ZeruzEngine::Camera> camera = m_hDirector->m_hCamera != nullptr ? m_hDirector->m_hCamera->GetCamera() : nullptr;
    // A camera without a target texture is logged as target=0x0.
    Ref<ZeruzEngine::RenderTexture> target = camera != nullptr ? camera->get_targetTexture() : nullptr;
    DemoLogF(kDemoStageLogPrefix, "director screen=%dx%d band=%d bar=%d camera=%s target=%dx%d quad=%s bars=%d", static_cast<int>(w),
             static_cast<int>(h), static_cast<int>(StageDirector::BandHeight(w, h)), static_cast<int>(StageDirector::BarHeight(w, h)),
             camera != nullptr ? rt::ToUtf8(camera->get_gameObject()->get_name().Get()).c_str() : "none",
             target != nullptr ? static_cast<int>(target->get_width()) : 0, target != nullptr ? static_cast<int>(target->get_height()) : 0,
             m_hDirector->m_hQuad != nullptr ? rt::ToUtf8(m_hDirector->m_hQuad->m_hGameObject->get_name().Get()).c_str() : "none",
             m_hDirector->m_hBars != nullptr ? static_cast<int>(m_hDirector->m_hBars->get_Length()) : 0);
    for (int32_t i = 0; i < m_hDirector->m_hActors->get_Count(); ++i)
    {
        Ref<StageActor> actor = m_hDirector->m_hActors->get_Item(i);
        const ZeruzEngine::Vector3 p = actor->GetPosition();
        // A body with no parent is logged as none, which means it hangs at the top of the scene.
        Ref<ZeruzEngine::Transform> parent = actor->GetBody()->m_hTransform->get_parent();
        // The player flag compares object identity with the director's player actor, so it does
        // not depend on slot numbers or names.
        DemoLogF(kDemoStageLogPrefix, "actor slot=%d node=%s body-parent=%s player=%d at %.6g,%.6g,%.6g", static_cast<int>(actor->m_slot),
                 rt::ToUtf8(actor->GetNode()->m_hGameObject->get_name().Get()).c_str(),
                 parent != nullptr ? rt::ToUtf8(parent->get_gameObject()->get_name().Get()).c_str() : "none",
                 actor.Get() == m_hDirector->GetPlayerActor().Get() ? 1 : 0, DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
    }
}

void DemoStageProbe::TickLast(float, float levelTime)
{
    // The scene search is repeated each tick until it finds a director; after that the reference
    // is kept and the search is skipped.
    if (m_hDirector == nullptr)
        m_hDirector = ZeruzEngine::Object::FindObjectOfType<StageDirector>();
    // Without a camera neither line is written, and the set-up flag stays clear, so the set-up
    // still gets logged once a camera is there.
    if (m_hDirector == nullptr || m_hDirector->m_hCamera == nullptr)
        return;
    if (!m_bSetUpLogged)
    {
        m_bSetUpLogged = true;
        LogSetUp();
    }
    // Only the first sequence is followed. With none, the line shows triggered=0 and elapsed=-1,
    // which tells it apart from a sequence that is merely waiting.
    Ref<StageSequence> sequence = m_hDirector->m_hSequences->get_Count() > 0 ? m_hDirector->m_hSequences->get_Item(0) : nullptr;
    Ref<StageCameraView> view = m_hDirector->m_hView;
    const ZeruzEngine::Vector3 at = m_hDirector->GetCameraTransform()->get_position();
    // Without a player actor the position is printed as 0,0,0, the same as for an actor at the
    // origin; the actor lines of the set-up show whether there was one.
    const ZeruzEngine::Vector3 player = m_hDirector->GetPlayerActor() != nullptr ? m_hDirector->GetPlayerActor()->GetPosition() : ZeruzEngine::Vector3(0, 0, 0);
    DemoLogF(kDemoStageLogPrefix,
             "frame=%d level=%.6g triggered=%d elapsed=%.6g fov=%.6g orbit=%.6g,%.6g,%.6g offset=%.6g,%.6g,%.6g camera=%.6g,%.6g,%.6g player=%.6g,%.6g,%.6g",
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(levelTime), sequence != nullptr && sequence->IsTriggered() ? 1 : 0,
             DemoLogNumber(sequence != nullptr ? sequence->m_fElapsed : -1.0f), DemoLogNumber(view->m_fFov), DemoLogNumber(view->m_orbit.x),
             DemoLogNumber(view->m_orbit.y), DemoLogNumber(view->m_orbit.z), DemoLogNumber(view->m_offset.x), DemoLogNumber(view->m_offset.y),
             DemoLogNumber(view->m_offset.z), DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z), DemoLogNumber(player.x), DemoLogNumber(player.y),
             DemoLogNumber(player.z));
}
}  // namespace Game

void Game::DemoStageProbe::rt_Describe(rt::ClassBuilder<DemoStageProbe>& b)
{
    // Both fields are run-time state and marked as not serialized: the director comes from the
    // search in TickLast, and the constructor clears the flag.
    b.Ctor<&DemoStageProbe::Ctor>()
        .Field("m_hDirector", &DemoStageProbe::m_hDirector, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bSetUpLogged", &DemoStageProbe::m_bSetUpLogged, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::DemoStageProbe)
