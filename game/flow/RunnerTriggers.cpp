// The level's triggers inside the runner: the snapshot table their
// channels add into, the frame's reset and trigger pass, the single
// application of the sums, and the triggers' part of a seek.
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"
#include "game/services/LevelTrigger.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A snapshot of the transform at its current local pose, indexed, unless
// it has one already.
Ref<ObjectSnapshot> EnsureSnapshot(LevelRunner* r, Ref<Z::Transform> transform)
{
    int32_t slot = 0;
    if (r->m_hSnapshotIndex->TryGetValue(transform, &slot))
        return r->m_hSnapshots->get_Item(slot);
    Ref<ObjectSnapshot> s = rt::New<ObjectSnapshot>();
    s->target = transform;
    s->active = true;
    s->basePosition = transform->get_localPosition();
    s->baseScale = transform->get_localScale();
    s->baseRotation = transform->get_localRotation();
    r->m_hSnapshotIndex->set_Item(transform, r->m_hSnapshots->get_Count());
    r->m_hSnapshots->Add(s);
    return s;
}
}  // namespace

void LevelRunner::BuildSnapshotTable(List<Ref<Z::GameObject>>* hidden)
{
    if (!m_bSnapshotsTaken)
    {
        for (int32_t i = 0; i < m_hTriggers->get_Count(); ++i)
            m_hTriggers->get_Item(i)->Build(Ref<List<Ref<Z::GameObject>>>(hidden));
        m_hSnapshots->Clear();
        m_hSnapshotIndex = rt::New<Dictionary<Ref<Z::Transform>, int32_t>>();
        // A stored pose stands in for where its object happens to be now.
        Ref<Dictionary<Ref<Z::Transform>, int32_t>> baked = rt::New<Dictionary<Ref<Z::Transform>, int32_t>>();
        for (int32_t i = 0; i < m_hBakedSnapshots->get_Count(); ++i)
            if (Ref<Z::Transform> t = m_hBakedSnapshots->get_Item(i)->target; t != nullptr)
                baked->set_Item(t, i);
        Ref<List<Ref<Z::Transform>>> targets = rt::New<List<Ref<Z::Transform>>>();
        for (int32_t i = 0; i < m_hTriggers->get_Count(); ++i)
        {
            targets->Clear();
            m_hTriggers->get_Item(i)->GetTargets(targets.Get());
            for (int32_t k = 0; k < targets->get_Count(); ++k)
            {
                Ref<Z::Transform> transform = targets->get_Item(k);
                if (transform == nullptr || m_hSnapshotIndex->ContainsKey(transform))
                    continue;
                Ref<ObjectSnapshot> s = rt::New<ObjectSnapshot>();
                s->target = transform;
                int32_t b = 0;
                if (baked->TryGetValue(transform, &b))
                {
                    ObjectSnapshot* from = m_hBakedSnapshots->get_Item(b).Get();
                    s->basePosition = from->basePosition;
                    s->baseScale = from->baseScale;
                    s->baseRotation = from->baseRotation;
                    s->active = from->active;
                }
                else
                {
                    s->basePosition = transform->get_localPosition();
                    s->baseScale = transform->get_localScale();
                    s->baseRotation = transform->get_localRotation();
                    s->active = transform->get_gameObject()->get_activeSelf();
                }
                m_hSnapshotIndex->set_Item(transform, m_hSnapshots->get_Count());
                m_hSnapshots->Add(s);
            }
        }
        m_bSnapshotsTaken = true;
    }
    // The camera's sums are worn by its offset marker, which the camera
    // reads into its offsets each frame (at rest at the origin with a zero
    // scale), the main player's by its pivot.
    if (m_hCamera != nullptr && m_hCamera->GetOffsetMarkerObject() != nullptr)
        m_hCameraSnapshot = EnsureSnapshot(this, m_hCamera->GetOffsetMarkerObject()->get_transform());
    if (HasSlot(0))
        if (Ref<Character> p = GetSession()->GetPlayer(); p.Get() != nullptr && p->m_hPivotNode != nullptr && p->GetPivotObject() != nullptr)
            m_hPlayerSnapshot = EnsureSnapshot(this, p->GetPivotObject()->get_transform());
    RestoreSnapshots();
}

void LevelRunner::RestoreSnapshots()
{
    for (int32_t i = 0; i < m_hSnapshots->get_Count(); ++i)
        m_hSnapshots->get_Item(i)->Restore();
}

void LevelRunner::StepTriggers(float t)
{
    for (int32_t i = 0; i < m_hSnapshots->get_Count(); ++i)
        m_hSnapshots->get_Item(i)->ClearOffsets();
    for (int32_t i = 0; i < m_hTriggers->get_Count(); ++i)
        m_hTriggers->get_Item(i)->Update(m_hSnapshots.Get(), m_hSnapshotIndex.Get(), false, t);
}

void LevelRunner::ApplySnapshots()
{
    for (int32_t i = 0; i < m_hSnapshots->get_Count(); ++i)
        m_hSnapshots->get_Item(i)->Apply(false);
}

void LevelRunner::ApplySoughtSnapshots()
{
    for (int32_t i = 0; i < m_hSnapshots->get_Count(); ++i)
        m_hSnapshots->get_Item(i)->Apply(true);
}

void LevelRunner::SeekTriggers(float t)
{
    // The replay starts from the level's own state: every worn object at
    // its saved pose (its saved active state held back with the replay's,
    // so each object changes once), offsets at rest, no claims left by runs
    // a seek back in time undoes.
    LevelTrigger::ClearDeferred();
    for (int32_t i = 0; i < m_hSnapshots->get_Count(); ++i)
        m_hSnapshots->get_Item(i)->Restore(true);
    for (int32_t i = 0; i < m_hTriggers->get_Count(); ++i)
        m_hTriggers->get_Item(i)->Seek(m_hSnapshots.Get(), m_hSnapshotIndex.Get(), t);
    for (int32_t i = 0; i < m_hTriggers->get_Count(); ++i)
        m_hTriggers->get_Item(i)->Update(m_hSnapshots.Get(), m_hSnapshotIndex.Get(), true, t);
    LevelTrigger::ApplyDeferred();
}
Ref<ObjectSnapshot> LevelRunner::GetPlayerOffset(int32_t index)
{
    if (index < 0 || index >= kPlayerSlots || !HasSlot(index) || m_hSnapshotIndex == nullptr)
        return nullptr;
    Ref<GameSessionState> session = GetSession();
    Ref<Character> player = session != nullptr ? session->GetPlayerByIndex(index) : nullptr;
    if (player == nullptr || player->m_hPivotNode == nullptr || player->m_hPivotNode->m_hTransform == nullptr)
        return nullptr;
    int32_t slot = 0;
    if (!m_hSnapshotIndex->TryGetValue(player->m_hPivotNode->m_hTransform, &slot))
        return nullptr;
    return m_hSnapshots->get_Item(slot);
}
}  // namespace Game
