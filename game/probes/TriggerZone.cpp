#include "game/probes/TriggerZone.h"

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
Ref<List<Ref<TriggerZone>>>& Held(int32_t which)
{
    static Ref<List<Ref<TriggerZone>>> lists[3];
    if (!lists[which])
        lists[which] = rt::New<List<Ref<TriggerZone>>>();
    return lists[which];
}
int32_t IndexOf(const Ref<List<Ref<TriggerZone>>>& list, TriggerZone* z)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == z)
            return i;
    return -1;
}

void RemoveFrom(const Ref<List<Ref<TriggerZone>>>& list, TriggerZone* z)
{
    const int32_t i = IndexOf(list, z);
    if (i >= 0)
        list->RemoveAt(i);
}
}  // namespace

TriggerZone::ZoneList TriggerZone::FirstList()
{
    return Held(0);
}

TriggerZone::ZoneList TriggerZone::SecondList()
{
    return Held(1);
}

Ref<List<Ref<TriggerZone>>> PlayerProximity::Zones()
{
    return Held(2);
}

void TriggerZone::Awake()
{
    if (!m_hCollider)
        m_hCollider = get_gameObject()->GetComponent<Z::BoxCollider>();
    if (Ref<TriggerZoneKindB> kind = get_gameObject()->GetComponent<TriggerZoneKindB>())
        m_bEveryEntry = kind->m_bEveryEntry;
}

void TriggerZone::OnEnable()
{
    ZoneList list = m_bSecondList ? SecondList() : FirstList();
    if (IndexOf(list, this) < 0)
        list->Add(this);
}

void TriggerZone::OnDisable()
{
    RemoveFrom(FirstList(), this);
    RemoveFrom(SecondList(), this);
    RemoveFrom(PlayerProximity::Zones(), this);
}

void TriggerZone::BeginFrame(float levelTime)
{
    s_fLevelTime = levelTime;
    s_iFrame = static_cast<int32_t>(levelTime * 60.0f);
    s_bHasPlayer = false;
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> player = session ? session->GetPlayer() : Ref<Character>();
    if (player && player->m_hRootNode)
    {
        s_vPlayerPosition = player->GetRootPosition();
        s_bHasPlayer = true;
    }
}

void TriggerZone::EndFrame()
{
    s_bHasPlayer = false;
}

bool TriggerZone::Contains(Z::Vector3 point)
{
    return m_hCollider && ObjectFactory::IsPointInBox(m_hCollider, point);
}

void TriggerZone::Tick(float, float)
{
    if (s_bSuspended || !s_bHasPlayer)
        return;
    const bool inside = Contains(s_vPlayerPosition);
    const bool entered = inside && !m_bInside;
    m_bInside = inside;
    if (entered && (!m_bFired || m_bEveryEntry))
        m_bTriggered = true;
}

void TriggerZone::Fire()
{
    m_bFired = true;
    if (Triggered != nullptr)
        Triggered->Invoke();
}

void TriggerZone::ResetZone()
{
    m_bPassed = m_bFired = m_bTriggered = m_bInside = false;
}

Ref<TriggerZone> TriggerZone::RunFrame(float dt, float levelTime, bool tickSecond)
{
    BeginFrame(levelTime);
    Ref<TriggerZone> best;
    int32_t bestPriority = 0;
    // Ticks may disable zones, so the list is walked by index on a copy
    // of its count.
    ZoneList first = FirstList();
    for (int32_t i = 0; i < first->get_Count(); ++i)
    {
        Ref<TriggerZone> z = first->get_Item(i);
        z->Tick(dt, levelTime);
        if (z->TakeTriggered() && z->GetPriority() > bestPriority)
            best = z, bestPriority = z->GetPriority();
    }
    if (best)
        best->Fire();
    if (tickSecond)
    {
        ZoneList second = SecondList();
        for (int32_t i = 0; i < second->get_Count(); ++i)
            second->get_Item(i)->Tick(dt, levelTime);
    }
    EndFrame();
    return best;
}

void PlayerProximity::Refresh(Ref<Character> player, Z::Vector3 position, float radius)
{
    s_hPlayer = player;
    s_vPosition = position;
    Ref<List<Ref<TriggerZone>>> near = Zones();
    near->Clear();
    for (TriggerZone::ZoneList list : {TriggerZone::FirstList(), TriggerZone::SecondList()})
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            Ref<TriggerZone> z = list->get_Item(i);
            if (!z->m_hCollider)
                continue;
            const Z::Bounds b = z->m_hCollider->get_bounds();
            const Z::Vector3 lo = b.get_min(), hi = b.get_max();
            const Z::Vector3 closest(Z::Mathf::Clamp(position.x, lo.x, hi.x), Z::Mathf::Clamp(position.y, lo.y, hi.y),
                                     Z::Mathf::Clamp(position.z, lo.z, hi.z));
            if ((closest - position).get_magnitude() <= radius)
                near->Add(z);
        }
}

void PlayerProximity::Clear()
{
    s_hPlayer = nullptr;
    Zones()->Clear();
}
}  // namespace Game

ZERUZ_REGISTER(Game::TriggerZoneKindA)
ZERUZ_REGISTER(Game::TriggerZoneKindB)
ZERUZ_REGISTER(Game::TriggerZone)
ZERUZ_REGISTER(Game::PlayerProximity)
