// The level runner's props: built once at set-up from the level's
// ready-made records, stepped every running frame after the zone pass.
#include "game/flow/LevelRunner.h"
#include "game/actors/LevelActor.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/levelobjects/BreakableProp.h"
#include "game/levelobjects/CoinProp.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/PickupRowProp.h"
#include "game/levelobjects/PropReactions.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/services/LevelTrigger.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Starts both lists afresh, builds a prop for each usable record, and only then lets the props
// look around and begin. A record that is null or has no parent is passed over.
void LevelRunner::CreatePropsFromInstances()
{
    m_hProps = rt::New<List<Ref<LevelProp>>>();
    m_hRowProps = rt::New<List<Ref<PickupRowProp>>>();
    for (int32_t i = 0; i < m_hPickupInstances->get_Count(); ++i)
    {
        KQPickupInstance* record = m_hPickupInstances->get_Item(i).Get();
        if (record == nullptr || record->m_hParent == nullptr)
            continue;
        Ref<LevelProp> prop;
        switch (record->m_iKind)
        {
        case 0:
        case 1:
        case 3:
            prop = rt::New<LevelProp>(record->m_iKind, false, record->m_hParent, record->m_hInstance, record->m_hTrigger, Ref<LevelRunner>(this), 1.0f, 0.0f);
            break;
        case 4:
            prop = rt::New<CoinProp>(record->m_hParent, record->m_hInstance, record->m_hTrigger, false, Ref<LevelRunner>(this));
            break;
        case 5:
        {
            // A row goes into both lists: the general one steps it with the other props, and the
            // row list lets ApplyPropReactions reach it without a cast.
            Ref<PickupRowProp> row = rt::New<PickupRowProp>(record->m_hParent, record->m_hInstance, record->m_hTrigger, Ref<LevelRunner>(this));
            m_hRowProps->Add(row);
            prop = row;
            break;
        }
        case 6:
            prop = rt::New<BreakableProp>(record->m_hParent, record->m_hInstance, record->m_hTrigger, Ref<LevelRunner>(this));
            break;
        default:
            // Kind 2 records name no prefab: scene targets come from the
            // level's pointer events.
            continue;
        }
        // The default case continues the outer loop and so skips this line, which keeps a null
        // prop out of the list the later passes call through.
        m_hProps->Add(prop);
    }
    // Two separate passes, so that each prop is built and has collected what it suppresses before
    // the first one begins.
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
        m_hProps->get_Item(i)->CollectSuppressed();
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
        m_hProps->get_Item(i)->Begin();
}

// A null velocity places the pickup without launching it, and launchValue is then unused.
Ref<LevelProp> LevelRunner::SpawnPickup(const Z::Vector3* velocity, Z::Vector3 position, Z::Quaternion rotation, float launchValue)
{
    // A level without the pickups' tunables has no pickups to throw.
    if (CoinProp::Tunables() == nullptr)
        return nullptr;
    PooledCoinProp::CreatePool();
    Ref<PooledCoinProp> pickup = PooledCoinProp::Get(Ref<LevelRunner>(this));
    // Out of the parked container, so it draws and its zone is tested; a
    // reset puts it back where it was spawned.
    Ref<Z::Transform> t = pickup->GetObjectTransform();
    t->SetParent(nullptr, false);
    t->set_localRotation(rotation);
    // The lift follows the pickup's own up axis, so the rotation has to be set first. Unrotated, a
    // spawn at (2, 0, 10) ends up at (2, 0.6, 10).
    t->set_localPosition(position + t->get_up() * 0.6f);
    // The placeholder takes the lifted position read back from the transform, not the position
    // argument.
    pickup->m_hPlaceholder->m_hTransformState->m_position = t->get_localPosition();
    pickup->m_hPlaceholder->m_hTransformState->m_rotation = rotation;
    if (velocity != nullptr)
        pickup->Launch(*velocity, launchValue);
    // A pickup may be thrown in a level whose prop list was not built yet.
    if (m_hProps == nullptr)
        m_hProps = rt::New<List<Ref<LevelProp>>>();
    m_hProps->Add(pickup);
    return pickup;
}

// Both ends of a section are exclusive: with a range of 10 to 20, a distance of 15 finds it while
// 10 and 20 do not. Where sections overlap, the first in the list wins.
Ref<MirrorSection> LevelRunner::FindMirrorSection(float distance)
{
    if (m_hMirrorSections == nullptr)
        return Ref<MirrorSection>();
    for (int32_t i = 0; i < m_hMirrorSections->get_Count(); ++i)
        if (Ref<MirrorSection> s = m_hMirrorSections->get_Item(i); s != nullptr && s->range.x < distance && distance < s->range.y)
            return s;
    return Ref<MirrorSection>();
}

// Puts the player's input scales back first, then refills the two reaction records. Without a
// player it returns before clearing them, so they keep what they held.
void LevelRunner::ApplyPropReactions()
{
    Ref<GameSessionState> session = GetSession();
    Player* player = session != nullptr ? rt::Cast<Player>(session->GetPlayer()).Get() : nullptr;
    if (player == nullptr)
        return;
    player->SetInputScaleA(1.0f);
    player->MultiplyInputScale(false, 1.0f);
    player->SetInputScaleC(false, m_hPlayerSnapshot != nullptr ? m_hPlayerSnapshot->blendOffset : 1.0f);
    m_hCameraReaction->Clear();
    m_hPlayerReaction->Clear();
    if (m_hRowProps != nullptr)
        for (int32_t i = 0; i < m_hRowProps->get_Count(); ++i)
            m_hRowProps->get_Item(i)->ApplyReactions(m_hCameraReaction.Get(), m_hPlayerReaction.Get());
    // The level component comes last, so it receives the records after the rows have written to
    // them and may still adjust the snapshots.
    if (m_hLevelComponent != nullptr)
    {
        m_hLevelComponent->OnRunnerRecords(m_hCameraReaction, m_hPlayerReaction);
        m_hLevelComponent->AdjustSnapshots(m_hCameraSnapshot, m_hPlayerSnapshot);
    }
}

void LevelRunner::UpdateProps(float dt, float t)
{
    // A level without props has nothing to pose or step.
    if (m_hProps == nullptr || m_hProps->get_Count() == 0)
        return;
    CoinSharedState::Update(this);
    // The index moves on only when a prop stays. Removing index 1 of three brings the old index 2
    // down to 1, and the next pass must look there.
    for (int32_t i = 0; i < m_hProps->get_Count();)
    {
        Ref<LevelProp> prop = m_hProps->get_Item(i);
        if (prop->Update(dt, t))
        {
            // The taken flag keeps the time of the first frame on which the prop was seen
            // collected; later frames leave it alone.
            if (prop->m_bCollected && !prop->m_bTaken)
                prop->m_bTaken = true, prop->m_fTakenAt = t;
            ++i;
            continue;
        }
        // A false result from Update ends the prop. It leaves both lists before Release, and the
        // local reference keeps it alive until that call is done.
        m_hProps->RemoveAt(i);
        if (const int32_t k = m_hRuntimeProps != nullptr ? PoolDetail::IndexOf(m_hRuntimeProps.Get(), prop) : -1; k >= 0)
            m_hRuntimeProps->RemoveAt(k);
        prop->Release();
    }
}
}  // namespace Game
