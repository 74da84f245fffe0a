// The anchor transforms renderers name to decide which reflection probes they
// sample: each anchor's world position, kept current from the transform
// change dispatchers, and the probe an anchor carrying a cube probe pins.
// Main thread only; positions are read by render-node filling after
// UpdateAnchors.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

class Transform;

class ReflectionProbeAnchorManager
{
public:
    enum State : int32_t { kResolved = 0, kUnresolved = 1 };
    struct Entry
    {
        int32_t state = kUnresolved;
        int32_t refCount = 0;
        Vector3f position{0, 0, 0};
    };

    static void Initialize();
    static void Cleanup();

    void AddAnchorReference(int32_t anchorID);
    void RemoveAnchorReference(int32_t anchorID);
    void UpdateAnchors();
    // Bounds a node samples probes with, and the probe its anchor pins (index
    // in the manager's probe list, or -1).
    void GetProbeSamplingBounds(Transform* anchor, const AABB& nodeBounds, AABB& out, int& forcedProbe, int& forcedImportance) const;
    Vector3f GetAnchorPosition(Transform* anchor) const;
    bool HasAnchor(Transform* anchor) const;

    const Entry* FindEntry(int32_t anchorID) const;
    bool IsUnresolved(int32_t anchorID) const { return m_Unresolved.count(anchorID) != 0; }
    size_t GetEntryCount() const { return m_Anchors.size(); }
    int GetChangeSystem() const { return m_ChangeSystem; }

private:
    static void OnHierarchyChanged(const struct TransformAccess* accesses, unsigned count);
    void SetInterest(Transform& transform, bool interested);
    void Resolve(int32_t id, Transform& transform);

    std::unordered_set<int32_t> m_Unresolved;
    std::unordered_map<int32_t, Entry> m_Anchors;
    int m_ChangeSystem = -1;
    int m_HierarchySystem = -1;
};

ReflectionProbeAnchorManager* GetReflectionProbeAnchorManager();
