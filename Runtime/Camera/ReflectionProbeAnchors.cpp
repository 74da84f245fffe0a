#include "Runtime/Camera/ReflectionProbeAnchors.h"

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
ReflectionProbeAnchorManager* s_AnchorManager = nullptr;

Transform* AnchorTransformOf(int32_t id)
{
    return dynamic_cast<Transform*>(Object::IDToPointer(id));
}

// The world position from the local positions up the parent chain.
Vector3f AnchorWorldPosition(Transform& transform)
{
    Vector3f p = transform.GetLocalPosition();
    for (Transform* parent = transform.GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        const Vector3f s = parent->GetLocalScale();
        p = Vector3f(p.x * s.x, p.y * s.y, p.z * s.z);
        p = RotateVectorByQuat(parent->GetLocalRotation(), p) + parent->GetLocalPosition();
    }
    return p;
}
} // namespace

ReflectionProbeAnchorManager* GetReflectionProbeAnchorManager() { return s_AnchorManager; }

void ReflectionProbeAnchorManager::Initialize()
{
    if (s_AnchorManager != nullptr)
        return;
    s_AnchorManager = new ReflectionProbeAnchorManager();
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        s_AnchorManager->m_ChangeSystem = d->RegisterSystem("ReflectionProbeAnchorManager::kChangeSystem", 1u << kTransformChangePosition);
    // A reparented, moved or destroyed anchor waits for the next culling to
    // be looked up again.
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        s_AnchorManager->m_HierarchySystem =
            h->RegisterSystem("ReflectionProbeAnchorManager::kHierarchyChangeSystem",
                              kHierarchyChangeMovedHierarchy | kHierarchyChangeParent | kHierarchyChangeDestroyed | kHierarchyChangeReleased,
                              &ReflectionProbeAnchorManager::OnHierarchyChanged);
}

void ReflectionProbeAnchorManager::Cleanup()
{
    if (s_AnchorManager == nullptr)
        return;
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        if (s_AnchorManager->m_ChangeSystem >= 0)
            d->UnregisterSystem(s_AnchorManager->m_ChangeSystem);
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        if (s_AnchorManager->m_HierarchySystem >= 0)
            h->UnregisterSystem(s_AnchorManager->m_HierarchySystem);
    delete s_AnchorManager;
    s_AnchorManager = nullptr;
}

void ReflectionProbeAnchorManager::SetInterest(Transform& transform, bool interested)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        if (m_ChangeSystem >= 0)
            d->SetSystemInterested(access, m_ChangeSystem, interested);
    if (TransformHierarchyChangeDispatch* h = GetTransformHierarchyChangeDispatch())
        if (m_HierarchySystem >= 0)
            h->SetSystemInterested(access, m_HierarchySystem, interested);
}

void ReflectionProbeAnchorManager::Resolve(int32_t id, Transform& transform)
{
    SetInterest(transform, true);
    Entry& e = m_Anchors[id];
    e.position = AnchorWorldPosition(transform);
    e.state = kResolved;
}

void ReflectionProbeAnchorManager::AddAnchorReference(int32_t id)
{
    if (id == 0)
        return;
    Entry& e = m_Anchors[id];
    if (e.refCount == 0)
    {
        if (Transform* t = AnchorTransformOf(id))
            Resolve(id, *t);
        else
        {
            e.state = kUnresolved;
            m_Unresolved.insert(id);
        }
    }
    ++m_Anchors[id].refCount;
}

void ReflectionProbeAnchorManager::RemoveAnchorReference(int32_t id)
{
    if (id == 0)
        return;
    auto it = m_Anchors.find(id);
    if (it == m_Anchors.end())
        return;
    if (--it->second.refCount > 0)
        return;
    if (it->second.state == kUnresolved)
        m_Unresolved.erase(id);
    else if (Transform* t = AnchorTransformOf(id))
        SetInterest(*t, false);
    m_Anchors.erase(it);
}

void ReflectionProbeAnchorManager::OnHierarchyChanged(const TransformAccess* accesses, unsigned count)
{
    ReflectionProbeAnchorManager* self = s_AnchorManager;
    if (self == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        if (t == nullptr)
            continue;
        self->SetInterest(*t, false);
        const int32_t id = t->GetInstanceID();
        self->m_Anchors[id].state = kUnresolved;
        self->m_Unresolved.insert(id);
    }
}

void ReflectionProbeAnchorManager::UpdateAnchors()
{
    std::vector<int32_t> resolved;
    for (int32_t id : m_Unresolved)
        if (Transform* t = AnchorTransformOf(id))
        {
            Resolve(id, *t);
            resolved.push_back(id);
        }
    for (int32_t id : resolved)
        m_Unresolved.erase(id);

    TransformChangeDispatch* d = GetTransformChangeDispatch();
    if (d == nullptr || m_ChangeSystem < 0)
        return;
    std::vector<TransformAccess> changed;
    d->GetChangedTransforms(m_ChangeSystem, changed);
    for (const TransformAccess& a : changed)
    {
        Transform* t = a.hierarchy->transform[a.index];
        if (t == nullptr)
            continue;
        auto it = m_Anchors.find(t->GetInstanceID());
        if (it != m_Anchors.end())
            it->second.position = AnchorWorldPosition(*t);
    }
}

void ReflectionProbeAnchorManager::GetProbeSamplingBounds(Transform* anchor, const AABB& nodeBounds, AABB& out, int& forcedProbe,
                                                          int& forcedImportance) const
{
    out = nodeBounds;
    forcedProbe = -1;
    forcedImportance = -1;
    if (anchor == nullptr)
        return;
    if (GameObject* go = anchor->GetGameObjectPtr())
        if (ReflectionProbe* probe = go->QueryComponent<ReflectionProbe>())
            if (probe->m_Type == ReflectionProbe::kTypeCube)
                if (ReflectionProbes* manager = GetReflectionProbes())
                {
                    const std::vector<ReflectionProbe*>& probes = manager->GetProbes();
                    for (size_t i = 0; i < probes.size(); ++i)
                        if (probes[i] == probe)
                        {
                            forcedProbe = static_cast<int>(i);
                            forcedImportance = probe->m_Importance;
                            return;
                        }
                }
    auto it = m_Anchors.find(anchor->GetInstanceID());
    if (it != m_Anchors.end() && it->second.state == kResolved)
        out.center = it->second.position;
}

Vector3f ReflectionProbeAnchorManager::GetAnchorPosition(Transform* anchor) const
{
    const Entry* e = anchor != nullptr ? FindEntry(anchor->GetInstanceID()) : nullptr;
    return e != nullptr ? e->position : Vector3f(0, 0, 0);
}

bool ReflectionProbeAnchorManager::HasAnchor(Transform* anchor) const
{
    return anchor != nullptr && FindEntry(anchor->GetInstanceID()) != nullptr;
}

const ReflectionProbeAnchorManager::Entry* ReflectionProbeAnchorManager::FindEntry(int32_t id) const
{
    auto it = m_Anchors.find(id);
    return it != m_Anchors.end() ? &it->second : nullptr;
}
