/*
 * Lends the session's flow a 2D effect system when it has none, and reports what that system is
 * playing. Start creates it and notes the ownership in a flag; LateUpdate steps it only under that
 * flag but logs either way, and OnDestroy takes it out of the session again.
 */
#include "game/demo/DemoScreenEffects.h"

#include "game/demo/DemoLog.h"
#include "game/flow/GameFlowController.h"
#include "game/scene/SceneNode.h"
#include "game/services/Effect2D.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace
{
// The flow is looked up afresh on each call instead of being kept; callers must allow for null.
GameFlowController* ScreenEffectsFlow()
{
    Services::GetSession(false);
    return Services::m_hSession.Get();
}
}  // namespace

void DemoScreenEffects::Start()
{
    GameFlowController* flow = ScreenEffectsFlow();
    // A system that is already there is left alone, and the flag stays false.
    if (flow == nullptr || flow->m_hEffects2D != nullptr)
        return;
    flow->m_hEffects2D = rt::New<Effect2DSystem>();
    flow->m_hEffects2D->Init(false, false);
    m_bOwnsEffects = true;
}

void DemoScreenEffects::LateUpdate()
{
    GameFlowController* flow = ScreenEffectsFlow();
    Effect2DSystem* effects = flow != nullptr ? flow->m_hEffects2D.Get() : nullptr;
    if (effects == nullptr)
        return;
    // Stepping a system that is not this host's would advance its effects a second time in the
    // frame.
    if (m_bOwnsEffects)
        effects->Update();
    // What the frame draws: each playing effect's kind (-1: named), name
    // and place in pixels from the screen's centre.
    DemoLogF(kScreenEffectsLogPrefix, "frame %d level=%.9g effects=%d", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(flow->GetLevelTime()), static_cast<int>(effects->GetActiveCount()));
    // Runs after the step above, so the list and places are this frame's.
    for (int32_t i = 0; i < effects->GetActiveCount(); ++i)
    {
        Effect2D* e = effects->m_hActive->get_Item(i).Get();
        const ZeruzEngine::Vector3 p = e->m_hNode->m_hTransform->get_localPosition();
        // A null or empty name is logged as "-". The converted string is a temporary that lives
        // until the call ends, so its characters stay valid for the log.
        DemoLogF(kScreenEffectsLogPrefix, "effect kind=%d name=%s at=%.9g,%.9g active=%d", static_cast<int>(e->m_iKind),
                 e->m_hDefinitionName != nullptr && e->m_hDefinitionName->get_Length() > 0 ? rt::ToUtf8(e->m_hDefinitionName.Get()).c_str() : "-",
                 DemoLogNumber(p.x), DemoLogNumber(p.y), e->m_bActive ? 1 : 0);
    }
}

void DemoScreenEffects::OnDestroy()
{
    // The effects go with the level; the session keeps none of this host's.
    GameFlowController* flow = ScreenEffectsFlow();
    // Only a system made here is dropped; the session can outlive this component.
    if (m_bOwnsEffects && flow != nullptr)
        flow->m_hEffects2D = nullptr;
}

void DemoScreenEffects::rt_Describe(rt::ClassBuilder<DemoScreenEffects>& b)
{
    b.Field("m_bOwnsEffects", &DemoScreenEffects::m_bOwnsEffects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoScreenEffects::Start>("Start")
        .Method<&DemoScreenEffects::LateUpdate>("LateUpdate")
        .Method<&DemoScreenEffects::OnDestroy>("OnDestroy");
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoScreenEffects)
