/*
 * Counts down the lifetime of pooled objects and gives them back when it ends. Begin fixes the
 * lifetime to restart from, Update feeds Tick, and Tick calls the virtual Release, which does
 * nothing in the base class. RunnerPooledObject gets its runner, node and listener from Attach and
 * uses them up in Release, so each pooled life needs its own Attach.
 */
#include "game/actors/PooledBehaviour.h"

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void PooledObjectReleased::Invoke(Ref<RunnerPooledObject> source)
{
    void* slots[2] = {source.GetObject(), nullptr};
    Z::Delegates::Invoke(this, slots);
}

// The lifetime is copied before OnBegin, so a change an override makes to m_fLifetime there counts
// for this life but not for later restarts.
void PooledBehaviour::Begin()
{
    m_fInitialLifetime = m_fLifetime;
    m_bBegun = true;
    OnBegin();
}

void PooledBehaviour::Update()
{
    Tick(Z::Time::get_deltaTime());
}

void PooledBehaviour::Tick(float deltaTime)
{
    if (m_fLifetime == kNoLifetime)
        return;
    // Tested before subtracting, so the release comes one tick after the time runs out: 0.05 with
    // a delta of 0.02 goes to 0.03, 0.01 and -0.01, and the fourth tick releases.
    if (m_fLifetime <= 0.0f)
        Release();
    else
        m_fLifetime -= deltaTime;
}

void PooledBehaviour::OnEnable()
{
    // The first enable comes before Begin. Restarting then would copy the -1 that Ctor put in
    // m_fInitialLifetime over the set lifetime, and the object would not expire.
    if (m_bBegun)
        RestartTimer();
}

void RunnerPooledObject::Attach(Ref<LevelRunner> runner, Ref<SceneNode> node, Ref<PooledObjectReleased> onReleased)
{
    m_hRunner = runner;
    m_hNode = node;
    m_hOnReleased = onReleased;
    // Comes last, so an override of OnReset already sees the new runner and node.
    OnReset();
}

void RunnerPooledObject::Release()
{
    if (Ref<PooledObjectReleased> listener = m_hOnReleased; listener != nullptr)
    {
        // Cleared before the call, so a release from inside the listener does not notify it twice.
        // The runner and node are still set while it runs.
        m_hOnReleased = nullptr;
        listener->Invoke(this);
    }
    OnReset();
    // Without a runner, as after an earlier release with no new Attach, the object is destroyed.
    // With one, it leaves by its transient node if it has a node, else as a prop.
    if (m_hRunner == nullptr)
        Z::Object::Destroy(get_gameObject().Get());
    else if (m_hNode != nullptr)
        m_hRunner->RemoveTransientNode(m_hNode);
    else
        m_hRunner->DetachProp(get_gameObject());
    m_hRunner = nullptr;
    m_hNode = nullptr;
}

void AnchoredPooledObject::AttachToAnchor()
{
    // Without a session or a runner the object keeps its present parent.
    if (!Services::HasSession())
        return;
    Ref<LevelRunner> runner = Services::GetSession(false)->m_hRunner;
    if (runner != nullptr)
        get_transform()->SetParent(runner->GetAnchorTransform(false));
}
}  // namespace Game

void Game::PooledBehaviour::rt_Describe(rt::ClassBuilder<PooledBehaviour>& b)
{
    constexpr uint32_t v = rt::kMethodPublic | rt::kMethodVirtual;
    // The engine finds its messages by these names, which is why Begin is registered as Start.
    b.Ctor<&PooledBehaviour::Ctor>()
        .Field("m_fLifetime", &PooledBehaviour::m_fLifetime)
        .Field("m_fInitialLifetime", &PooledBehaviour::m_fInitialLifetime)
        .Field("m_bBegun", &PooledBehaviour::m_bBegun, rt::kFieldPrivate)
        .Method<&PooledBehaviour::OnReset>("OnReset", v)
        .Method<&PooledBehaviour::OnBegin>("OnBegin", v)
        .Method<&PooledBehaviour::Release>("Release", v)
        .Method<&PooledBehaviour::Begin>("Start")
        .Method<&PooledBehaviour::Update>("Update")
        .Method<&PooledBehaviour::OnEnable>("OnEnable")
        .Method<&PooledBehaviour::OnDisable>("OnDisable")
        .Method<&PooledBehaviour::OnDestroy>("OnDestroy")
        .Method<&PooledBehaviour::OnParticleSystemStopped>("OnParticleSystemStopped");
}

void Game::RunnerPooledObject::rt_Describe(rt::ClassBuilder<RunnerPooledObject>& b)
{
    b.Field("m_hRunner", &RunnerPooledObject::m_hRunner)
        .Field("m_hNode", &RunnerPooledObject::m_hNode)
        .Field("m_hOnReleased", &RunnerPooledObject::m_hOnReleased)
        .Method<&RunnerPooledObject::Attach>("Attach");
}

void Game::AnchoredPooledObject::rt_Describe(rt::ClassBuilder<AnchoredPooledObject>& b)
{
    b.Method<&AnchoredPooledObject::AttachToAnchor>("AttachToAnchor");
}

ZERUZ_REGISTER(Game::PooledObjectReleased)
ZERUZ_REGISTER(Game::PooledBehaviour)
ZERUZ_REGISTER(Game::RunnerPooledObject)
ZERUZ_REGISTER(Game::AnchoredPooledObject)
