// The level runner's records of the objects it tracks besides its
// characters, and their placement from those records.
#include "game/actors/LevelActor.h"
#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Gives the same record back for a transform already tracked, so each has one record and a
// repeated call does not take a new rest position. A null transform gives null.
Ref<TrackedObject> LevelRunner::TrackObject(Ref<Z::Transform> transform)
{
    if (transform == nullptr)
        return nullptr;
    if (Ref<TrackedObject> known = GetTrackedObject(transform); known != nullptr)
        return known;
    if (m_hTrackedObjects == nullptr)
        m_hTrackedObjects = rt::New<List<Ref<TrackedObject>>>();
    Ref<TrackedObject> record = rt::New<TrackedObject>();
    record->m_hTransform = transform;
    // The rest position is wherever the object stands at this first call, so it has to be tracked
    // before offsets move it.
    record->m_vRestPosition = transform->get_localPosition();
    m_hTrackedObjects->Add(record);
    return record;
}

Ref<TrackedObject> LevelRunner::GetTrackedObject(Ref<Z::Transform> transform)
{
    if (transform == nullptr || m_hTrackedObjects == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_hTrackedObjects->get_Count(); ++i)
        if (Ref<TrackedObject> record = m_hTrackedObjects->get_Item(i); record->m_hTransform == transform)
            return record;
    return nullptr;
}

// The index is checked against the slot range before HasSlot sees it. This only looks up: a player
// whose pivot was not tracked gives null, and no record is made.
Ref<TrackedObject> LevelRunner::GetPlayerTrackedObject(int32_t index)
{
    if (index < 0 || index >= kPlayerSlots || !HasSlot(index))
        return nullptr;
    Ref<GameSessionState> session = GetSession();
    Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(index) : nullptr;
    if (c == nullptr || c->m_hPivotNode == nullptr)
        return nullptr;
    return GetTrackedObject(c->m_hPivotNode->m_hTransform);
}

void LevelRunner::PlaceTrackedObjects()
{
    if (m_hTrackedObjects == nullptr)
        return;
    for (int32_t i = 0; i < m_hTrackedObjects->get_Count(); ++i)
    {
        TrackedObject* record = m_hTrackedObjects->get_Item(i).Get();
        // A destroyed object's record stays but places nothing.
        if (record->m_hTransform == nullptr || record->m_hTransform->m_CachedPtr == nullptr)
            continue;
        const Z::Quaternion rotation = record->m_hTransform->get_localRotation();
        // Lateral and forward offsets follow the object's own rotation: turned 90 degrees about y,
        // a forward offset of 2 becomes a move of 2 along x.
        const Z::Vector3 offset = rotation * Z::Vector3(record->m_fLateralOffset, 0.0f, record->m_fForwardOffset);
        // An object the triggers wear was just put where its snapshot has
        // it this frame: the offsets go on from there.
        const bool worn = m_hSnapshotIndex != nullptr && m_hSnapshotIndex->ContainsKey(record->m_hTransform);
        // Starting from the rest position, repeated calls do not add up. A worn object starts from
        // where it is now, so a second call before its snapshot is applied again would add the
        // offsets twice.
        const Z::Vector3 base = worn ? record->m_hTransform->get_localPosition() : record->m_vRestPosition;
        // The additive offset is not turned by the object's rotation; it applies along the
        // parent's axes.
        record->m_hTransform->set_localPosition(base + offset + record->m_vAdditiveOffset);
    }
}

void LevelRunner::ResetTrackedObjects()
{
    if (m_hTrackedObjects == nullptr)
        return;
    for (int32_t i = 0; i < m_hTrackedObjects->get_Count(); ++i)
    {
        TrackedObject* record = m_hTrackedObjects->get_Item(i).Get();
        record->m_fLateralOffset = 0.0f;
        record->m_fForwardOffset = 0.0f;
        record->m_vAdditiveOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
        record->m_iState = 0;
    }
    // With the offsets at zero this puts unworn objects back at their rest positions, while worn
    // ones stay where their snapshots left them.
    PlaceTrackedObjects();
}
}  // namespace Game
