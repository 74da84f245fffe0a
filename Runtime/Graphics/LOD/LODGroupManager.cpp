/*
 * Chooses LODs per camera by comparing a scaled camera distance with distances worked out
 * beforehand from group size and screen height. UpdateChangedGroups refreshes the group table from
 * changed transforms, and GetCameraLODData runs ComputeLODs over that table and hands out the
 * camera's masks and fades. Those arrays are input as well as output: an animated fade continues
 * from what the previous update left. Bit i of a mask stands for LOD i, and bit lodCount for the
 * culled state in a cross-fade. With two neighbouring bits set, the fade is the share of the
 * lower-numbered one. Table entry 0 is a placeholder, so group index 0 means no entry.
 */
#include "Runtime/Graphics/LOD/LODGroupManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/IdPool.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
constexpr uint32_t kLODPositionRotationInterest = 3;
constexpr uint32_t kLODScaleInterest = 4;

// The LOD managers' id pool, made on first use or at start-up before the
// manager.
IdPool* g_LODManagerIdPool = nullptr;
IdPool& LODManagerIdPool()
{
    if (g_LODManagerIdPool == nullptr)
        g_LODManagerIdPool = ZERUZ_NEW(IdPool, kMemRenderer, kMemUtility);
    return *g_LODManagerIdPool;
}
void CreateLODManagerIdPool(void*)
{
    LODManagerIdPool();
}
void DestroyLODManagerIdPool(void*)
{
    ZERUZ_DELETE(g_LODManagerIdPool, kMemRenderer);
    g_LODManagerIdPool = nullptr;
}
// The manager takes an id in its constructor and gives it back in its destructor, so it needs the
// pool at both ends of its life.
ZERUZ_STATIC_INITIALIZER(s_LODManagerIdPool, &CreateLODManagerIdPool, &DestroyLODManagerIdPool, -1, nullptr);

LODGroupManager* g_LODGroupManager = nullptr;

void LODSetBiasFromQuality(float bias)
{
    if (g_LODGroupManager != nullptr)
        g_LODGroupManager->SetLODBias(bias);
}
void LODSetMaximumLevelFromQuality(int level)
{
    if (g_LODGroupManager != nullptr)
        g_LODGroupManager->SetMaximumLODLevel(level);
}
const QualityLODTarget s_LODQualityTarget{&LODSetBiasFromQuality, &LODSetMaximumLevelFromQuality};

void InitializeLODGroupManager(void*)
{
    if (g_LODGroupManager != nullptr)
        return;
    g_LODGroupManager = ZERUZ_NEW(LODGroupManager, kMemRenderer, kMemRenderer);
    g_LODGroupManager->RegisterTransformSystems();
    SetQualityLODTarget(&s_LODQualityTarget);
}
void CleanupLODGroupManager(void*)
{
    if (g_LODGroupManager == nullptr)
        return;
    // The quality callbacks are detached and the transform systems unregistered while the manager
    // still exists, since unregistering reads its system handles.
    SetQualityLODTarget(nullptr);
    g_LODGroupManager->UnregisterTransformSystems();
    ZERUZ_DELETE(g_LODGroupManager, kMemRenderer);
    g_LODGroupManager = nullptr;
}
ZERUZ_STATIC_INITIALIZER(s_LODGroupManager, &InitializeLODGroupManager, &CleanupLODGroupManager, 0, nullptr);

// Rotates without building a matrix: v + 2w(u x v) + 2u x (u x v), which holds for a unit
// quaternion. A quarter turn about z, q = (0, 0, 0.707, 0.707), takes (1, 0, 0) to t = (0, 1.414,
// 0) and then to (0, 1, 0).
Vector3f LODRotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// The local point through every level up to the root: scale, then rotation,
// then position of each level.
Vector3f LODReferencePointToWorld(Transform& transform, Vector3f p)
{
    for (Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        const Vector3f s = t->GetLocalScale();
        p = Vector3f(p.x * s.x, p.y * s.y, p.z * s.z);
        p = LODRotate(t->GetLocalRotation(), p);
        p = p + t->GetLocalPosition();
    }
    return p;
}
}  // namespace

// ---------------------------------------------------------------------------
// Groups

void LODGroup::GetLODIndexAndMask(const LODGroup& group, const Object* renderer, uint32_t& index, uint8_t& mask)
{
    const int32_t id = renderer != nullptr ? renderer->GetInstanceID() : 0;
    mask = 0;
    // The cap keeps the shifted bit inside the 8-bit mask. A renderer listed in LOD 0 and LOD 2
    // gets mask 5.
    const size_t count = std::min<size_t>(group.lods.size(), kMaximumLODLevels);
    for (size_t i = 0; i < count; ++i)
    {
        const std::vector<int32_t>& r = group.lods[i].renderers;
        if (std::find(r.begin(), r.end(), id) != r.end())
            mask = static_cast<uint8_t>(mask | (1u << i));
    }
    index = group.lodGroupIndex;
}

void LODGroup::RemoveRendererFromList(LODGroup& group, const Object* renderer)
{
    std::vector<Object*>& list = group.referencingRenderers;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == renderer)
        {
            // Order is not kept, and only the first match goes: a renderer listed twice stays
            // listed once.
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

// Absolute values let a mirrored transform count by its size: a scale of (-3, 1, 2) gives 3.
float LODGroup::GetMaxAbsWorldScale() const
{
    if (transform == nullptr)
        return 1.0f;
    const Vector3f s = transform->GetWorldScaleLossy();
    return std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
}

// ---------------------------------------------------------------------------
// Camera states

LODCameraState::LODCameraState(MemLabelId label, int32_t camera, size_t groupCount)
    : cameraInstanceId(camera), lodMasks(label), lodFades(label)
{
    lodMasks.resize_initialized(groupCount, 0);
    lodFades.resize_initialized(groupCount, 0.0f);
}

// Limits a camera to one recomputation per 0.001 of clock time, so repeated queries in a frame do
// not advance its fades twice. After an update at 10.0, a query at 10.0005 reuses the result and
// one at 10.002 recomputes. A clock that has gone backwards also forces an update, or the state
// would stay frozen until the old time was reached again.
bool LODCameraState::NeedsUpdate(double now)
{
    const double age = now - lastUpdateTime;
    if (age < 0.0 || age > 0.001)
    {
        lastUpdateTime = now;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The manager

LODGroupManager::LODGroupManager(MemLabelId label)
    : m_Label(label), m_Groups(label), m_CameraStates(label), m_DistanceScratch(label), m_Clock(&GetTimeSinceStartup)
{
    m_ManagerId = int32_t(LODManagerIdPool().Allocate()) - 1;
    // Occupies index 0, which the change handlers skip and the selection loop starts after.
    m_Groups.push_back(LODGroupData());
}

LODGroupManager::~LODGroupManager()
{
    for (LODCameraState* state : m_CameraStates)
        ZERUZ_DELETE(state, m_Label);
    m_CameraStates.clear();
    // Undoes the minus one of the constructor, as the pool must get back the number it gave out.
    LODManagerIdPool().Release(uint32_t(m_ManagerId + 1));
}

// Can be called repeatedly: it does nothing once registered, and UpdateChangedGroups calls it
// again in case the dispatcher did not exist at start-up.
void LODGroupManager::RegisterTransformSystems()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || m_PositionRotationSystem >= 0)
        return;
    m_PositionRotationSystem = dispatch->RegisterSystem("kSystemLODGroupPositionRotation", kLODPositionRotationInterest);
    m_ScaleSystem = dispatch->RegisterSystem("kSystemLODGroupScale", kLODScaleInterest);
}

void LODGroupManager::UnregisterTransformSystems()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr)
        return;
    if (m_PositionRotationSystem >= 0)
        dispatch->UnregisterSystem(m_PositionRotationSystem);
    if (m_ScaleSystem >= 0)
        dispatch->UnregisterSystem(m_ScaleSystem);
    m_PositionRotationSystem = m_ScaleSystem = -1;
}

// Movement and rotation rewrite only the reference point; the stored size and LOD distances stay
// as they are. The group finder is called without a null check here because UpdateChangedGroups
// returns before dispatching when there is none.
void LODGroupManager::OnPositionRotationChanged(void* userData, unsigned, const TransformAccess* accesses, const uint64_t*, unsigned count)
{
    LODGroupManager& manager = *static_cast<LODGroupManager*>(userData);
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transform[accesses[i].index];
        LODGroup* group = transform != nullptr ? manager.m_GroupFinder(*transform) : nullptr;
        if (group == nullptr || group->lodGroupIndex == 0 || group->lodGroupIndex >= manager.m_Groups.size())
            continue;
        manager.m_Groups[group->lodGroupIndex].worldReferencePoint = LODReferencePointToWorld(*transform, group->localReferencePoint);
    }
}

void LODGroupManager::UpdateChangedGroups()
{
    RegisterTransformSystems();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || m_PositionRotationSystem < 0 || m_GroupFinder == nullptr)
        return;
    // The system handle serves as a bit position in a 64-bit mask.
    dispatch->FindChangedTransforms(1ull << m_PositionRotationSystem, &OnPositionRotationChanged, this, nullptr);

    std::vector<TransformAccess> changed;
    dispatch->GetChangedTransforms(m_ScaleSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->transform[access.index];
        LODGroup* group = transform != nullptr ? m_GroupFinder(*transform) : nullptr;
        if (group == nullptr || group->lodGroupIndex == 0 || group->lodGroupIndex >= m_Groups.size())
            continue;
        // A scale change alters the world size, from which the LOD distances and fade bands are
        // derived, so the whole entry is rebuilt rather than the point alone.
        UpdateGroupParameters(group->lodGroupIndex, *group, transform->TransformPoint(group->localReferencePoint),
            group->size * group->GetMaxAbsWorldScale());
    }
}

void LODGroupManager::UpdateGroupParameters(uint32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    LODGroupData& data = m_Groups[index];
    const int lodCount = int(std::min<size_t>(group.lods.size(), kMaximumLODLevels));
    data.worldReferencePoint = worldReferencePoint;
    data.worldSize = worldSize;
    data.group = &group;
    data.lodCount = lodCount;
    // Zeroed before the early return for a group without LODs, so that no old cull distance
    // survives.
    data.cullDistance = 0.0f;

    int blendCount = 0;
    if (group.fadeStyle == kLODFadeInLODBlend && lodCount > 0)
    {
        // LODs below blendCount blend within themselves; the rest cross-fade. With 4 LODs that is
        // the first 3, or only the first 2 when the last LOD is a single mesh renderer to be faded
        // into, which leaves LOD 2 to cross-fade into LOD 3.
        blendCount = lodCount - 1;
        const std::vector<int32_t>& last = group.lods[size_t(lodCount - 1)].renderers;
        if (last.size() == 1 && group.crossFadeIntoLastLOD)
        {
            const Object* renderer = InstanceIDToObject(last[0]);
            if (renderer != nullptr && renderer->Is<MeshRenderer>())
                blendCount = std::max(lodCount, 2) - 2;
        }
    }
    if (lodCount == 0)
        return;

    float cull = 0.0f;
    for (int i = 0; i < lodCount; ++i)
    {
        const LODGroupLevel& lod = group.lods[size_t(i)];
        // The scaled distance at which the group's screen height falls to the LOD's limit: size 2
        // with height 0.25 gives 8. The cull distance is the largest of these, so it does not
        // depend on the heights being in descending order.
        data.lodDistances[i] = worldSize / lod.screenRelativeHeight;
        cull = std::max(cull, data.lodDistances[i]);
        data.lodFadeBands[i] = 0.0f;
        if (std::fabs(worldSize) <= 1e-6f)
            continue;
        if (i < blendCount)
        {
            data.lodFadeBands[i] = LODMarkerAsFloat(kInLODBlendMarker);
            continue;
        }
        if (group.fadeStyle == kLODFadeOff)
            continue;
        bool stop = false;
        if (group.animateCrossFading)
        {
            // The first LOD after the blending ones can fade only towards the next LOD; later ones
            // can also fade in from the LOD before them.
            data.lodFadeBands[i] = LODMarkerAsFloat(i > blendCount ? kAnimatedFadeBothMarker : kAnimatedFadeMarker);
            stop = i >= kMaximumLODLevels - 1;
        }
        else if (i > kMaximumLODLevels - 2)
            stop = true;
        else
        {
            const float w = lod.fadeTransitionWidth;
            if (w > 1e-5f)
            {
                const float h = lod.screenRelativeHeight;
                const float hp = i == 0 ? 1.0f : group.lods[size_t(i - 1)].screenRelativeHeight;
                // The band ends at the LOD's own distance and starts where the screen height is
                // still a fraction w of the way up to the previous LOD's height. With size 2, h
                // 0.25, hp 0.5 and w 0.5, the height at the start is 0.375, the start is 5.33, the
                // end 8 and the band 2.67. Heights out of order would make it negative, hence the
                // clamp to 0.
                data.lodFadeBands[i] = std::max(0.0f, data.lodDistances[i] - worldSize / (h + w * (hp - h)));
            }
        }
        if (stop)
        {
            // The culled bit would be a ninth bit.
            if (!group.lods[kMaximumLODLevels - 1].renderers.empty())
            {
                char text[64];
                std::snprintf(text, sizeof(text), "Cross-fading from LOD%d to Culled is disabled.", kMaximumLODLevels - 1);
                DebugStringToFile(text, 0, __FILE__, __LINE__, kScriptingWarning, group.instanceID);
            }
            break;
        }
    }
    data.cullDistance = cull;
}

namespace
{
inline void SelectGroupLODInline(const LODGroupData& group, int32_t firstLOD, uint32_t bit, uint8_t& mask, float& fade, float d, float step)
{
    if (group.forcedLODMask != 0)
    {
        mask = group.forcedLODMask;
        fade = 0.0f;
        return;
    }
    // A first LOD at or past the group's count fails this test too, and the group is then handled
    // as culled.
    if (group.lodCount > firstLOD && d < group.cullDistance)
    {
        // The first LOD from firstLOD on whose distance lies beyond d, found
        // without branching on each LOD.
        int i = group.lodCount;
        for (int k = kMaximumLODLevels - 1; k >= 0; --k)
            i = (k >= firstLOD && k < group.lodCount && group.lodDistances[k] > d) ? k : i;
        // Possible although d is below the cull distance, which also covers LODs before firstLOD:
        // with distances 20 and 8, firstLOD 1 and d 10, no allowed LOD reaches far enough.
        if (i >= group.lodCount)
        {
            mask = 0;
            fade = 0.0f;
            return;
        }
        // The incoming bit belongs to firstLOD and is moved on to the chosen LOD: firstLOD 1
        // passes 2, and LOD 3 gives 2 << 2 = 8.
        bit = (bit << (i - firstLOD)) & 0xFFu;
        const float band = group.lodFadeBands[i];
        const uint8_t b = static_cast<uint8_t>(bit);
        // Real band widths are tested before the markers, so a marker must not compare greater
        // than zero.
        if (band > 0.0f)
        {
            const float r = group.lodDistances[i] - d;
            if (r < band)
            {
                mask = static_cast<uint8_t>(b | (b << 1));
                // Falls from 1 at the start of the band to 0 at the LOD's distance: with distance
                // 8, band 2.67 and d 6, the fade is 0.75. For the last LOD the second bit is the
                // culled one.
                fade = r / band;
            }
            else
            {
                mask = b;
                fade = 0.0f;
            }
        }
        else if (IsLODMarker(band, kInLODBlendMarker))
        {
            mask = b;
            // The blend runs from the previous LOD's distance to this one's. LOD 0 has no
            // predecessor and starts at worldSize, the distance of a screen height of 1. Size 2
            // and LOD 0 distance 4 give 0.5 at d 3.
            const float p = i == 0 ? group.worldSize : group.lodDistances[i - 1];
            fade = (d - p) / (group.lodDistances[i] - p);
        }
        else if (IsLODMarker(band, kAnimatedFadeMarker) || IsLODMarker(band, kAnimatedFadeBothMarker))
        {
            // A refusal means there is no fade to run, so the LOD is shown alone at once.
            if (!AdvanceAnimatedCrossFade(band, b, mask, fade, step))
            {
                mask = b;
                fade = 0.0f;
            }
        }
        else
        {
            mask = b;
            fade = 0.0f;
        }
        return;
    }
    const float lastBand = group.lodCount > 0 && group.lodCount <= kMaximumLODLevels ? group.lodFadeBands[group.lodCount - 1] : 0.0f;
    // Fading out needs an animated last LOD and a free bit for the culled state, which 8 LODs do
    // not leave. Otherwise the mask simply becomes 0.
    if (group.lodCount == 0 || group.lodCount > 7 ||
        !(IsLODMarker(lastBand, kAnimatedFadeMarker) || IsLODMarker(lastBand, kAnimatedFadeBothMarker)))
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    // With 3 LODs, last is 4 and culled is 8, and the mask goes 4, 12, 8. It rests at the culled
    // bit rather than 0 so that AdvanceAnimatedCrossFade can recognise the return and fade the
    // last LOD in.
    const uint8_t culled = static_cast<uint8_t>(1u << group.lodCount);
    const uint8_t last = static_cast<uint8_t>(culled >> 1);
    if (step <= 0.0f)
    {
        mask = culled;
        fade = 0.0f;
    }
    else if (mask == last)
    {
        mask = static_cast<uint8_t>(last | culled);
        fade = 1.0f;
    }
    else if (mask == (last | culled))
    {
        // A fade-in interrupted by culling has the same mask, so it turns round from its current
        // fade without a jump.
        fade -= step;
        if (fade <= 0.0f)
        {
            mask = culled;
            fade = 0.0f;
        }
    }
    else
    {
        mask = culled;
        fade = 0.0f;
    }
}

}  // namespace

void LODGroupManager::ComputeLODs(LODCameraState& state, const LODParameters& parameters, float deltaTime)
{
    const bool ortho = parameters.isOrthographic != 0;
    // Twice the tangent of half the field of view, given in degrees: 90 degrees and bias 1 give 2,
    // so a group 4 away gets d 8. A larger bias shortens d and keeps detailed LODs longer. In
    // orthographic view the distance plays no part and all groups share one value.
    const float viewScale =
        2.0f * (ortho ? parameters.orthoSize : std::tan(parameters.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f)) / m_LODBias;
    const int32_t firstLOD = m_MaximumLODLevel;
    // Capped at 7 so that the bit fits the mask.
    const uint32_t firstBit = 1u << std::min(m_MaximumLODLevel, 7);
    // The part of a whole fade covered by this update: 0.1 of a 0.5 duration is 0.2, or five
    // updates.
    const float step = deltaTime / m_FadeDuration;
    if (!state.lodFades.empty())
        state.lodFades[0] = 0.0f;
    // The state's arrays and the group table may differ in length; the smaller count keeps both
    // within bounds.
    const size_t count = std::min(m_Groups.size(), state.lodMasks.size());
    // Entry 0 is left unset, which is fine because both loops start at 1.
    m_DistanceScratch.resize_uninitialized(count);
    float* distances = m_DistanceScratch.data();
    const LODGroupData* groups = m_Groups.data();
    const Vector3f c = parameters.cameraPosition;
    // The distances first, in a loop of their own the compiler can widen.
    if (ortho)
    {
        for (size_t g = 1; g < count; ++g)
            distances[g] = viewScale;
    }
    else
    {
        for (size_t g = 1; g < count; ++g)
        {
            const Vector3f v = groups[g].worldReferencePoint - c;
            distances[g] = viewScale * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        }
    }
    for (size_t g = 1; g < count; ++g)
        SelectGroupLODInline(groups[g], firstLOD, firstBit, state.lodMasks[g], state.lodFades[g], distances[g], step);
}

void SelectGroupLOD(const LODGroupData& group, int32_t firstLOD, uint32_t bit, uint8_t& mask, float& fade, float d, float step)
{
    SelectGroupLODInline(group, firstLOD, bit, mask, fade, d, step);
}

// Moves a fade towards the LOD in bit by one step, judging from the old mask what was shown
// before. Returns false when the old mask is neither a neighbour nor a pair with one, as with a
// new state's mask 0, a jump over several LODs or a LOD already shown alone; mask and fade are
// then untouched and the caller settles them.
bool AdvanceAnimatedCrossFade(float marker, uint32_t bit, uint8_t& mask, float& fade, float step)
{
    if (step <= 0.0f)
        return false;
    if (IsLODMarker(marker, kAnimatedFadeBothMarker))
    {
        // Coming from the more detailed neighbour, the fade starts at 1, all on that neighbour,
        // and falls. With bit 4, the mask goes 2, 6, 4.
        const uint32_t previous = bit >> 1;
        if (mask == previous)
        {
            mask = static_cast<uint8_t>(bit | previous);
            fade = 1.0f;
            return true;
        }
        if (mask == (bit | previous))
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = static_cast<uint8_t>(bit);
                fade = 0.0f;
            }
            return true;
        }
    }
    // The eighth LOD has no bit above it to fade from.
    if (bit == 0x80u)
        return false;
    // Coming from the coarser neighbour or the culled state, this LOD is the lower bit, so its
    // share starts at 0 and rises to 1.
    const uint32_t next = (bit << 1) & 0xFFu;
    if (mask == next)
    {
        mask = static_cast<uint8_t>(bit | next);
        fade = 0.0f;
        return true;
    }
    if (mask == (bit | next))
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = static_cast<uint8_t>(bit);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// The returned pointers lead straight into the camera's state, so they must not be used after that
// state is freed. A query too soon after the last update gets the stored result, even with
// different parameters.
LODVisibilityData LODGroupManager::GetCameraLODData(int32_t cameraInstanceId, const LODParameters& parameters, float deltaTime)
{
    LODCameraState* state = nullptr;
    for (LODCameraState* s : m_CameraStates)
    {
        if (s->cameraInstanceId == cameraInstanceId)
        {
            state = s;
            break;
        }
    }
    if (state == nullptr)
    {
        state = ZERUZ_NEW(LODCameraState, m_Label, m_Label, cameraInstanceId, m_Groups.size());
        m_CameraStates.push_back(state);
        m_OldestStateUpdate = std::min(m_OldestStateUpdate, state->lastUpdateTime);
    }
    if (state->NeedsUpdate(m_Clock()))
    {
        // Kept as a lower bound on the states' update times. It may be older than the true oldest,
        // which costs ExpireCameraStates a needless scan but never hides an expired state.
        m_OldestStateUpdate = std::min(m_OldestStateUpdate, state->lastUpdateTime);
        ComputeLODs(*state, parameters, deltaTime);
    }
    LODVisibilityData out;
    out.lodMasks = state->lodMasks.data();
    out.lodFades = state->lodFades.data();
    out.groupCount = uint32_t(state->lodMasks.size());
    return out;
}

// The last state takes the freed place, so a loop that goes on after this call must look at the
// same position again.
void LODGroupManager::FreeCameraState(size_t position)
{
    ZERUZ_DELETE(m_CameraStates[position], m_Label);
    m_CameraStates[position] = m_CameraStates.back();
    m_CameraStates.pop_back();
}

// Frees states not updated for longer than a fade lasts: with duration 0.5 and a last update at
// 10.0, the state is kept at 10.4 and freed at 10.6. A camera that comes back later starts with
// empty masks and shows its LODs without fading in.
void LODGroupManager::ExpireCameraStates()
{
    const double now = m_Clock();
    if (!(m_FadeDuration < float(now - m_OldestStateUpdate)))
        return;
    double oldest = now;
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        const double last = m_CameraStates[i]->lastUpdateTime;
        if (m_FadeDuration < float(now - last))
            FreeCameraState(i);
        else
        {
            oldest = std::min(oldest, last);
            ++i;
        }
    }
    m_OldestStateUpdate = oldest;
}

void LODGroupManager::RemoveCamera(int32_t cameraInstanceId)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
    {
        if (m_CameraStates[i]->cameraInstanceId == cameraInstanceId)
        {
            FreeCameraState(i);
            // GetCameraLODData makes a state only when the id has none, so the first match is the
            // only one.
            return;
        }
    }
}

// Null before the start-up initializer has run and after clean-up.
LODGroupManager* GetLODGroupManager()
{
    return g_LODGroupManager;
}

uint32_t GetLODManagerIdCount()
{
    return LODManagerIdPool().GetSize();
}
