/*
 * Tests enabled groups of bounding spheres against a culling camera and reports per-sphere changes
 * as events. The camera's hook leads to CullCullingGroups, which picks a mode for each group on
 * the calling thread, cuts the spheres into pieces for jobs, waits for them, and then sends events
 * for the groups aimed at that camera. Each sphere has one state byte, with the visible bit on top
 * and the distance band in the low seven bits. The jobs write the current bytes; sending compares
 * them with the previous ones and copies the reported ones over. The global list refers to groups
 * without owning them, and each enabled group stores its own slot in it.
 */
#include "Runtime/Camera/CullingGroup.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
std::vector<CullingGroup*>* s_CullingGroupList = nullptr;
CullingGroupEventSink s_CullingGroupSink = nullptr;

// The handle is reset even when no release hook is installed, so it no longer refers to the script
// object afterwards.
void ReleaseCullingGroupHandle(ScriptingGCHandle& handle)
{
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    if (handle.HasTarget() && hooks != nullptr && hooks->release != nullptr)
        hooks->release(handle.handle);
    handle = ScriptingGCHandle();
}

enum CullingGroupMode : uint8_t
{
    kCullingGroupNoVisibility = 0,
    kCullingGroupVisibility = 1,
    kCullingGroupBands = 2,
    kCullingGroupBandsAndVisibility = 3,
};

// What the jobs need from one group, gathered before scheduling. The pointers borrow the group's
// own arrays, so spheres, states and distances must stay in place until the jobs have been waited
// for.
struct CullingGroupJobGroup
{
    const CullingGroupSphere* spheres;
    uint8_t* states;
    Vector3f reference;
    const float* distances;
    int distanceCount;
    uint8_t beyondBandsVisible;
    uint8_t mode;
};

// A run of consecutive spheres from one group. Pieces don't overlap, so jobs can rewrite state
// bytes without locking.
struct CullingGroupPiece
{
    int group;
    int start;
    int count;
};

struct CullingGroupJobData
{
    const CullingParameters* parameters;
    std::vector<CullingGroupJobGroup> groups;
    std::vector<CullingGroupPiece> pieces;
    // Pieces of job j: [jobPieces[j], jobPieces[j + 1]).
    std::vector<int> jobPieces;
};

void CullingGroupJob(void* userData, unsigned index)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(userData);
    for (int p = data.jobPieces[index]; p < data.jobPieces[index + 1]; ++p)
    {
        const CullingGroupPiece& piece = data.pieces[size_t(p)];
        const CullingGroupJobGroup& g = data.groups[size_t(piece.group)];
        const CullingGroupSphere* spheres = g.spheres + piece.start;
        uint8_t* states = g.states + piece.start;
        switch (g.mode)
        {
            // Only the visible bit is cleared; the band bits keep their last value.
            case kCullingGroupNoVisibility:
                for (int i = 0; i < piece.count; ++i)
                    states[i] = uint8_t(states[i] & ~kCullingGroupVisibleBit);
                break;
            case kCullingGroupVisibility:
                CullingGroupTestVisibility(*data.parameters, spheres, states, piece.count);
                break;
            case kCullingGroupBands:
                CullingGroupTestDistances(g.reference, g.distances, g.distanceCount, spheres, states, piece.count);
                break;
            // Distances come first because that test overwrites the whole byte; run second, it
            // would wipe the visible bit.
            default:
                CullingGroupTestDistances(g.reference, g.distances, g.distanceCount, spheres, states, piece.count);
                CullingGroupTestVisibility(*data.parameters, spheres, states, piece.count);
                break;
        }
        // Band numbers run from 0 to distanceCount, and the last means beyond every distance: with
        // two distances, band 2 loses its visible bit. Without the distanceCount check, a group
        // with no distances would have band 0 >= 0 and hide all its spheres.
        if (g.beyondBandsVisible == 0 && g.distanceCount > 0)
            for (int i = 0; i < piece.count; ++i)
                if ((states[i] & kCullingGroupBandMask) >= g.distanceCount)
                    states[i] = uint8_t(states[i] & ~kCullingGroupVisibleBit);
    }
}
void CullCullingGroupsForCamera(const CullingParameters& parameters, int32_t cameraInstanceID)
{
    if (s_CullingGroupList != nullptr)
        CullCullingGroups(*s_CullingGroupList, parameters, cameraInstanceID, nullptr, JobWaitHandle());
}

void CreateCullingGroupList(void*)
{
    // GetCullingGroups may already have made the list for a group enabled earlier; replacing it
    // here would lose that group.
    if (s_CullingGroupList == nullptr)
        s_CullingGroupList = new std::vector<CullingGroup*>();
    SetCameraCullingGroupsHook(&CullCullingGroupsForCamera);
}
void DestroyCullingGroupList(void*)
{
    // The hook goes first, so no camera cull is led to the list while it is being deleted.
    SetCameraCullingGroupsHook(nullptr);
    delete s_CullingGroupList;
    s_CullingGroupList = nullptr;
}
ZERUZ_STATIC_INITIALIZER(s_CullingGroupListInit, &CreateCullingGroupList, &DestroyCullingGroupList, 0, nullptr);
}  // namespace

std::vector<CullingGroup*>& GetCullingGroups()
{
    if (s_CullingGroupList == nullptr)
        s_CullingGroupList = new std::vector<CullingGroup*>();
    return *s_CullingGroupList;
}

void SetCullingGroupEventSink(CullingGroupEventSink sink) { s_CullingGroupSink = sink; }

CullingGroup::CullingGroup() = default;

CullingGroup::~CullingGroup()
{
    SetEnabled(false);
    ReleaseCullingGroupHandle(m_Handle);
    ReleaseCullingGroupHandle(m_SecondHandle);
}

// Removal takes constant time: the last group moves into the freed slot and its index is updated,
// so list order can change. If this group is itself the last, the move changes nothing, and
// setting m_Index to -1 must come after it.
void CullingGroup::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    std::vector<CullingGroup*>& list = GetCullingGroups();
    if (enabled)
    {
        m_Index = int32_t(list.size());
        list.push_back(this);
        return;
    }
    CullingGroup* last = list.back();
    list[size_t(m_Index)] = last;
    last->m_Index = m_Index;
    list.pop_back();
    m_Index = -1;
}

// Both state arrays restart at 0 (not visible, band 0), so a sphere that is still 0 after the next
// cull raises no event. The sphere array is borrowed and is read again at each cull.
void CullingGroup::SetBoundingSpheres(CullingGroupSphere* spheres, int count)
{
    m_Spheres = spheres;
    m_State.assign(size_t(std::max(count, 0)), 0);
    m_PreviousState.assign(size_t(std::max(count, 0)), 0);
    m_SphereCount = std::max(count, 0);
}

// The state bytes of dropped spheres are kept, so raising the count again resumes from their old
// states.
void CullingGroup::SetBoundingSphereCount(int count)
{
    // Never more spheres than the arrays were made for.
    m_SphereCount = std::clamp(count, 0, int(m_State.size()));
}

// The values are copied. At most 127 distances are kept, so the highest band, 127, still fits
// below the visible bit.
void CullingGroup::SetBoundingDistances(const float* distances, int count)
{
    // Bands are seven bits.
    const int n = std::clamp(count, 0, int(kCullingGroupBandMask));
    m_Distances.assign(distances, distances + n);
}

// The point is used when no transform is set, or when the id no longer resolves to a Transform.
Vector3f CullingGroup::GetReferencePosition() const
{
    if (m_ReferenceTransform != 0)
        if (Transform* t = dynamic_cast<Transform*>(Object::IDToPointer(m_ReferenceTransform)))
            return t->GetPosition();
    return m_ReferencePoint;
}

// Each reported change is copied to m_PreviousState, so the second pass can't repeat what the
// first one sent. For example, 0x00 to 0x81 goes out in the visible pass, while 0x81 to 0x02 is
// skipped there, stays pending and goes out in the remaining pass. Without a sink the changes
// still count as reported.
void CullingGroup::SendEvents(bool visibleOnly)
{
    std::vector<CullingGroupEvent>& events = m_Events;
    events.clear();
    for (int i = 0; i < m_SphereCount; ++i)
    {
        const uint8_t current = m_State[size_t(i)];
        if (current == m_PreviousState[size_t(i)] || (visibleOnly && (current & kCullingGroupVisibleBit) == 0))
            continue;
        events.push_back(CullingGroupEvent{i, m_PreviousState[size_t(i)], current, {0, 0}});
        m_PreviousState[size_t(i)] = current;
    }
    if (s_CullingGroupSink != nullptr)
        s_CullingGroupSink(*this, events.data(), int(events.size()));
}

void CullingGroup::SendVisibleEvents() { SendEvents(true); }
void CullingGroup::SendRemainingEvents() { SendEvents(false); }

// A sphere stays visible unless it lies wholly behind some plane: with radius 2, a signed distance
// of -1.5 passes and -2.5 fails. Near a frustum corner a sphere outside can still pass. With no
// planes, all spheres are visible. Band bits are preserved.
void CullingGroupTestVisibility(const CullingParameters& parameters, const CullingGroupSphere* spheres, uint8_t* states, int count)
{
    // The planes transposed: four normals' components side by side.
    const int planeCount = std::min<int>(parameters.cullingPlaneCount, kMaxCullingPlanes);
    float nx[kMaxCullingPlanes], ny[kMaxCullingPlanes], nz[kMaxCullingPlanes], nd[kMaxCullingPlanes];
    for (int p = 0; p < planeCount; ++p)
    {
        nx[p] = parameters.cullingPlanes[p].normal.x;
        ny[p] = parameters.cullingPlanes[p].normal.y;
        nz[p] = parameters.cullingPlanes[p].normal.z;
        nd[p] = parameters.cullingPlanes[p].distance;
    }
    for (int i = 0; i < count; ++i)
    {
        const CullingGroupSphere& s = spheres[i];
        bool inside = true;
        for (int p = 0; p < planeCount; ++p)
            inside &= nx[p] * s.x + ny[p] * s.y + nz[p] * s.z + nd[p] >= -s.radius;
        states[i] = inside ? uint8_t(states[i] | kCullingGroupVisibleBit) : uint8_t(states[i] & ~kCullingGroupVisibleBit);
    }
}

// The band is the number of distances the sphere lies wholly beyond, compared squared to avoid a
// square root. With radius 1, distances 10 and 20 and a centre 15 away, 225 > 121 but not > 441,
// giving band 1.
void CullingGroupTestDistances(const Vector3f& reference, const float* distances, int distanceCount, const CullingGroupSphere* spheres,
                               uint8_t* states, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const CullingGroupSphere& s = spheres[i];
        const float dx = s.x - reference.x, dy = s.y - reference.y, dz = s.z - reference.z;
        const float q = dx * dx + dy * dy + dz * dz;
        int band = 0;
        for (int d = 0; d < distanceCount; ++d)
        {
            const float edge = s.radius + distances[d];
            band += q > edge * edge ? 1 : 0;
        }
        states[i] = uint8_t(band);
    }
}

void CullCullingGroups(const std::vector<CullingGroup*>& groups, const CullingParameters& parameters, int32_t cameraInstanceID,
                       const void* occlusionData, const JobWaitHandle& dependency)
{
    // Occlusion data never exists here: visibility comes from the planes.
    (void)occlusionData;
    if (groups.empty())
        return;
    CullingGroupJobData data;
    data.parameters = &parameters;
    data.groups.resize(groups.size());
    int total = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi)
    {
        CullingGroup& group = *groups[gi];
        CullingGroupJobGroup& g = data.groups[gi];
        g.spheres = group.GetSpheres();
        g.states = group.GetStateBytes();
        g.distanceCount = 0;
        g.distances = nullptr;
        g.beyondBandsVisible = 0;
        g.reference = Vector3f(0, 0, 0);
        const bool hasDistances = group.GetDistanceCount() > 0;
        // A group whose camera id is 0 or no longer resolves is still processed, in any camera's
        // cull, but without a plane test, so its spheres end up not visible.
        const bool cameraResolves = group.GetTargetCamera() != 0 && Object::IDToPointer(group.GetTargetCamera()) != nullptr;
        if (cameraResolves)
        {
            if (group.GetTargetCamera() != cameraInstanceID)
            {
                // Another live camera owns this group's result, so its states must stay untouched
                // until that camera culls.
                g.mode = 0xFF;  // not taken
                continue;
            }
            g.mode = hasDistances ? kCullingGroupBandsAndVisibility : kCullingGroupVisibility;
        }
        else
            g.mode = hasDistances ? kCullingGroupBands : kCullingGroupNoVisibility;
        if (g.mode == kCullingGroupBands || g.mode == kCullingGroupBandsAndVisibility)
        {
            g.reference = group.GetReferencePosition();
            g.distances = group.GetDistances();
            g.distanceCount = group.GetDistanceCount();
            g.beyondBandsVisible = group.GetBeyondBandsVisible() ? 1 : 0;
        }
        if (g.spheres != nullptr)
            total += group.GetBoundingSphereCount();
    }
    if (total > 0)
    {
        const int jobs = std::max(1, CalculateJobCount(total, 256));
        // Rounded up so the jobs hold every sphere. With 10 spheres, 3 jobs and groups of 6 and 4,
        // perJob is 4: the pieces are 4 | 2 + 2 | 2 and jobPieces becomes 0, 1, 3, 4.
        const int perJob = (total + jobs - 1) / jobs;
        // Each group's spheres cut into pieces that fill the jobs in order.
        int jobFill = 0;
        data.jobPieces.push_back(0);
        for (size_t gi = 0; gi < groups.size(); ++gi)
        {
            const CullingGroupJobGroup& g = data.groups[gi];
            if (g.mode == 0xFF || g.spheres == nullptr)
                continue;
            int start = 0, left = groups[gi]->GetBoundingSphereCount();
            while (left > 0)
            {
                const int take = std::min(left, perJob - jobFill);
                data.pieces.push_back(CullingGroupPiece{int(gi), start, take});
                start += take;
                left -= take;
                jobFill += take;
                if (jobFill == perJob)
                {
                    data.jobPieces.push_back(int(data.pieces.size()));
                    jobFill = 0;
                }
            }
        }
        // Closes the last job when it is only partly filled; a full one was already closed in the
        // loop.
        if (jobFill > 0)
            data.jobPieces.push_back(int(data.pieces.size()));
        JobWaitHandle handle;
        ScheduleJobForEachDepends(handle, &CullingGroupJob, &data, unsigned(data.jobPieces.size() - 1), dependency, nullptr);
        // The jobs read data from this stack frame, and the events below need finished states, so
        // the wait can't be moved or dropped.
        WaitForJobAndClear(handle);
    }
    // This runs even when no sphere was tested, so a targeted group still gets its two batches.
    // Visible changes go first; the second pass would otherwise take them all.
    for (CullingGroup* group : groups)
    {
        if (group->GetTargetCamera() != cameraInstanceID)
            continue;
        group->SendVisibleEvents();
        group->SendRemainingEvents();
    }
}

void DestroyUndisposedCullingGroup(CullingGroup* group)
{
    // Finalizers drain on the main thread in this runtime, so the group can
    // still be freed safely after the warning.
    DebugStringToFile("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.",
                      0, __FILE__, __LINE__, kError);
    // The destructor takes the group off the global list and releases both script handles.
    delete group;
}
