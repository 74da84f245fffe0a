#include "game/encounters/ContactProp.h"

#include "game/flow/GameSessionState.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void ContactProp::Ctor(Ref<Z::GameObject> child, Ref<LevelRunner> runner, Ref<CollectedHandler> onStrike, Ref<HeldHandler> onContact)
{
    LevelProp::Ctor();
    m_hRunner = runner;
    m_hPlaceholder = SceneUtils()->WrapGameObject(child);
    m_hParentTransform = child->get_transform()->get_parent();
    if (onStrike != nullptr)
        add_Collected(onStrike);
    if (onContact != nullptr)
        add_HeldChanged(onContact);
    m_fResetDuration = m_fResetBeat = 0.0f;
    Reset();
}

void ContactProp::ResetContact(float duration, float beat)
{
    m_fResetDuration = duration;
    m_fResetBeat = beat;
    Reset();
}

void ContactProp::Reset()
{
    // Quietly: the encounter resets its own touch with the prop.
    m_bHeld = false;
    m_fHoldTime = 0.0f;
    m_bCollected = false;
    m_fCollectTime = 0.0f;
}

bool ContactProp::IsTargetable()
{
    SceneNode* node = m_hPlaceholder.Get();
    return node != nullptr && node->m_hGameObject != nullptr && node->m_hGameObject->get_activeInHierarchy() && !m_bCollected;
}

void ContactProp::SetHighlight(bool on)
{
    // Only a pick holds it, and once: the aim point slipping off is no
    // release.
    if (on && IsTargetable())
        SetHeld(true);
}

void ContactProp::Collect()
{
    if (m_bSuppressCollect || m_bCollected)
        return;
    m_bCollected = true;
    FireCollected();
}

bool ContactProp::Update(float, float)
{
    // The hold's time while it stays pickable; its release is the
    // encounter's to see.
    if (m_bHeld && IsTargetable())
        m_fHoldTime += GameSessionState::GetUnscaledDeltaTime();
    return true;
}
}  // namespace Game

void Game::ContactProp::rt_Describe(rt::ClassBuilder<ContactProp>& b)
{
    constexpr int kState = rt::kFieldNotSerialized;
    b.Ctor<static_cast<void (ContactProp::*)()>(&ContactProp::Ctor)>()
        .Field("m_fResetDuration", &ContactProp::m_fResetDuration, kState)
        .Field("m_fResetBeat", &ContactProp::m_fResetBeat, kState);
}

ZERUZ_REGISTER(Game::ContactProp)
