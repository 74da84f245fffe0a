// The engine-wide table of LOD groups and the per-camera choice of every
// group's active LODs, with cross-fades between neighbouring LODs.  Culling
// asks once per camera cull for the active masks and fades by group index.
//
// Thread rule: main thread, except the position/rotation callback, which
// the transform-change sweep may run on job workers (each call writes only
// the reference points of its own transforms' groups).
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;
struct TransformAccess;

// The fade-band markers, as bit patterns in a band's float slot; none of
// them is a positive float.
constexpr uint32_t kInLODBlendMarker = 0x80000000u;
constexpr uint32_t kAnimatedFadeMarker = 0x80000001u;
constexpr uint32_t kAnimatedFadeBothMarker = 0x80000003u;

inline float LODMarkerAsFloat(uint32_t marker)
{
    return std::bit_cast<float>(marker);
}
inline bool IsLODMarker(float band, uint32_t marker)
{
    return std::bit_cast<uint32_t>(band) == marker;
}

struct LODGroupData
{
    Vector3f worldReferencePoint{0, 0, 0};
    float worldSize = 0.0f;
    float cullDistance = 0.0f;
    int32_t lodCount = 0;
    float lodDistances[kMaximumLODLevels] = {};
    // A positive width of the band before the LOD's distance in which it
    // fades into the next, 0 for none, or a marker.
    float lodFadeBands[kMaximumLODLevels] = {};
    LODGroup* group = nullptr;
    uint8_t forcedLODMask = 0;
};

// One camera's last answer: the active mask and fade per group index.
struct LODCameraState
{
    LODCameraState(MemLabelId label, int32_t cameraInstanceId, size_t groupCount);
    // True, taking now as the last update, when now lies before the last
    // update or more than a millisecond after it.
    bool NeedsUpdate(double now);

    int32_t cameraInstanceId;
    double lastUpdateTime = 0.0;
    dynamic_array<uint8_t> lodMasks;
    dynamic_array<float> lodFades;
};

class LODGroupManager
{
public:
    explicit LODGroupManager(MemLabelId label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Brings the groups whose transforms changed up to date: moves and turns
    // rewrite the reference point only, scale changes everything.
    void UpdateChangedGroups();
    void UpdateGroupParameters(uint32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    LODVisibilityData GetCameraLODData(int32_t cameraInstanceId, const LODParameters& parameters, float deltaTime);
    void ComputeLODs(LODCameraState& state, const LODParameters& parameters, float deltaTime);
    void ExpireCameraStates();
    void RemoveCamera(int32_t cameraInstanceId);

    dynamic_array<LODGroupData>& GetGroups() { return m_Groups; }
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }
    int32_t GetManagerId() const { return m_ManagerId; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    float GetFadeDuration() const { return m_FadeDuration; }

    // The clock camera states are aged by (the start-up clock by default).
    typedef double (*Clock)();
    void SetClock(Clock clock) { m_Clock = clock; }
    // How a changed transform's group is found: by its owner, which knows
    // which game objects carry one (none without a group component).
    typedef LODGroup* (*GroupFinder)(Transform& transform);
    void SetGroupFinder(GroupFinder finder) { m_GroupFinder = finder; }

    int GetPositionRotationSystem() const { return m_PositionRotationSystem; }
    int GetScaleSystem() const { return m_ScaleSystem; }
    void RegisterTransformSystems();
    void UnregisterTransformSystems();

private:
    static void OnPositionRotationChanged(void* userData, unsigned jobIndex, const TransformAccess* accesses, const uint64_t* masks,
        unsigned count);
    void FreeCameraState(size_t position);

    MemLabelId m_Label;
    int32_t m_ManagerId = 0;
    dynamic_array<LODGroupData> m_Groups;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_FadeDuration = 0.5f;
    dynamic_array<LODCameraState*> m_CameraStates;
    // No state's last update lies before this: while it is younger than the
    // fade duration no state can have aged out.
    double m_OldestStateUpdate = 0.0;
    // Relative distances of one computation, worked out in one pass first.
    dynamic_array<float> m_DistanceScratch;
    Clock m_Clock;
    GroupFinder m_GroupFinder = nullptr;
    int m_PositionRotationSystem = -1;
    int m_ScaleSystem = -1;
};

// The one manager, null before start-up and after clean-up.
LODGroupManager* GetLODGroupManager();
// Slots of the LOD managers' id pool, the reserved one included.
uint32_t GetLODManagerIdCount();

// One group's choice for one camera; mask and fade are the previous values,
// updated in place.
void SelectGroupLOD(const LODGroupData& group, int32_t firstLOD, uint32_t bit, uint8_t& mask, float& fade, float distance, float step);
// An animated fade into the LOD of bit b; false when it is no transition.
bool AdvanceAnimatedCrossFade(float marker, uint32_t bit, uint8_t& mask, float& fade, float step);
// The fade a renderer of the given LODs shows under the active mask.
// Inline: render-node preparation, below this library, reads it per node.
inline float CalculateLODFade(uint8_t rendererMask, uint8_t activeMask, float fade)
{
    const int bits = std::popcount(static_cast<unsigned>(activeMask));
    if (bits == 1)
        return std::min(-fade, 0.0f);
    if ((activeMask & rendererMask) == activeMask || bits > 2)
        return 0.0f;
    const float f = fade <= 0.5f ? std::clamp(fade, 0.001f, 0.499f) : std::clamp(fade, 0.501f, 0.999f);
    return ((rendererMask >> 1) & activeMask) != 0 ? 1.0f - f : f;
}
