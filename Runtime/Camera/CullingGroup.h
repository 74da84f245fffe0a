// Script-owned sets of bounding spheres tested against a camera's view each
// time that camera culls: per sphere whether it is visible and in which
// distance band it lies from a reference point.  Changes go back to the
// script as batches of events.
//
// Thread rule: main thread, except the sphere tests, which run as jobs on
// disjoint ranges of the state bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"

struct CullingParameters;

struct CullingGroupSphere
{
    float x, y, z, radius;
};

// What a script receives per changed sphere.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t pad[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the event travels as 8 bytes");

enum : uint8_t
{
    kCullingGroupVisibleBit = 0x80,
    kCullingGroupBandMask = 0x7F,
};

class CullingGroup
{
public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Joins the end of the global list or leaves it (the last group takes
    // the freed slot).
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_Index >= 0; }
    int GetIndex() const { return m_Index; }

    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    int32_t GetTargetCamera() const { return m_TargetCamera; }
    // The spheres stay the caller's; count of them in use.
    void SetBoundingSpheres(CullingGroupSphere* spheres, int count);
    void SetBoundingSphereCount(int count);
    int GetBoundingSphereCount() const { return m_SphereCount; }
    // Ascending distances; spheres beyond the last one are invisible unless
    // beyondBandsVisible.
    void SetBoundingDistances(const float* distances, int count);
    void SetBeyondBandsVisible(bool visible) { m_BeyondBandsVisible = visible ? 1 : 0; }
    void SetDistanceReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // A transform whose world position replaces the point while it resolves.
    void SetDistanceReferenceTransform(int32_t transformInstanceID) { m_ReferenceTransform = transformInstanceID; }
    Vector3f GetReferencePosition() const;

    uint8_t GetState(int sphere) const { return m_State[size_t(sphere)]; }
    uint8_t GetPreviousState(int sphere) const { return m_PreviousState[size_t(sphere)]; }
    int GetDistanceCount() const { return int(m_Distances.size()); }
    const float* GetDistances() const { return m_Distances.data(); }
    const CullingGroupSphere* GetSpheres() const { return m_Spheres; }
    uint8_t* GetStateBytes() { return m_State.data(); }
    bool GetBeyondBandsVisible() const { return m_BeyondBandsVisible != 0; }

    ScriptingGCHandle& GetManagedHandle() { return m_Handle; }
    ScriptingGCHandle& GetSecondManagedHandle() { return m_SecondHandle; }

    // Changes into or within visibility, then all others; each sends one
    // batch, also an empty one.
    void SendVisibleEvents();
    void SendRemainingEvents();

private:
    void SendEvents(bool visibleOnly);

    ScriptingGCHandle m_Handle;
    int32_t m_Index = -1;
    int32_t m_TargetCamera = 0;
    CullingGroupSphere* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    std::vector<uint8_t> m_State;
    std::vector<uint8_t> m_PreviousState;
    Vector3f m_ReferencePoint{0, 0, 0};
    int32_t m_ReferenceTransform = 0;
    std::vector<float> m_Distances;
    uint8_t m_BeyondBandsVisible = 0;
    ScriptingGCHandle m_SecondHandle;
    // The batch being sent, kept between calls.
    std::vector<CullingGroupEvent> m_Events;
};

// The groups in the order they were enabled.
std::vector<CullingGroup*>& GetCullingGroups();

// Where a group's events go: the managed "SendEvents" by default (installed
// with the bindings); tests record them.
typedef void (*CullingGroupEventSink)(CullingGroup& group, const CullingGroupEvent* events, int count);
void SetCullingGroupEventSink(CullingGroupEventSink sink);

// Tests the groups as jobs (after the dependency) and sends the events of
// the groups that target this camera.
void CullCullingGroups(const std::vector<CullingGroup*>& groups, const CullingParameters& parameters, int32_t cameraInstanceID,
                       const void* occlusionData, const JobWaitHandle& dependency);

// The scalar tests the jobs run, for one range of spheres.
void CullingGroupTestVisibility(const CullingParameters& parameters, const CullingGroupSphere* spheres, uint8_t* states, int count);
void CullingGroupTestDistances(const Vector3f& reference, const float* distances, int distanceCount, const CullingGroupSphere* spheres,
                               uint8_t* states, int count);

// The finalizer path of a group the script never disposed.
void DestroyUndisposedCullingGroup(CullingGroup* group);
