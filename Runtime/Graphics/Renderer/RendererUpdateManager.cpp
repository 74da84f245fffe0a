/*
 * Keeps renderers in step with their transforms. Each renderer type has an entry with its
 * callbacks, its system in the transform change dispatcher and a mask of the change bits it cares
 * about. Adding a renderer makes its transform report changes to that system; a pass then finds
 * the changed transforms and hands them to the type's update function with temporary job data.
 * UpdateFrame does this for all types once per frame, while UpdateRenderer brings a single
 * renderer up to date on demand. A type must be registered before its renderers are added.
 */
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"

#include <cmath>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Besides real movement, each system listens to the renderer mark, which MarkTransformChanged
// raises by hand to force an update without any movement.
const uint32_t kRendererUpdateKinds = KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation) | KindBit(kTransformChangeScale) |
    KindBit(kTransformChangeRendererMark);
// Job data lives for one pass or one renderer's update.
constexpr MemLabelId kRendererJobDataLabel = kMemTempAlloc;

// Gives null when the renderer has no game object or the object has no Transform; callers must
// test for it.
Transform* TransformOf(const Renderer& renderer)
{
    GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}
}

// The centre goes through the whole matrix, the half-size only through the absolute values of its
// 3x3 part. Without them, negative terms would cancel and shrink the box. A quarter turn about z
// turns extent (1, 2, 3) into (2, 1, 3); an eighth turn turns (1, 1, 0) into about (1.41, 1.41,
// 0), which still encloses the turned box.
AABB TransformAABB(const AABB& local, const Matrix4x4f& m)
{
    AABB out;
    out.center = m.MultiplyPoint3(local.center);
    const Vector3f& e = local.extent;
    out.extent.x = std::fabs(m.Get(0, 0)) * e.x + std::fabs(m.Get(0, 1)) * e.y + std::fabs(m.Get(0, 2)) * e.z;
    out.extent.y = std::fabs(m.Get(1, 0)) * e.x + std::fabs(m.Get(1, 1)) * e.y + std::fabs(m.Get(1, 2)) * e.z;
    out.extent.z = std::fabs(m.Get(2, 0)) * e.x + std::fabs(m.Get(2, 1)) * e.y + std::fabs(m.Get(2, 2)) * e.z;
    return out;
}

// Job data ------------------------------------------------------------------

void InitRendererJobData(RendererJobData& record, RendererScene& scene)
{
    record.sceneBounds = scene.GetBounds();
    // Starting values only: CreatePassData and UpdateRenderer set the frame index and system bit
    // before the update function runs.
    record.frameIndex = -1;
    record.systemBit = 0;
}

// The unnamed type argument is there so that the function fits the create-all callback, for which
// it is the default.
RendererJobData* CreateRendererJobData(RendererScene& scene, MemLabelId label, int)
{
    RendererJobData* data = ZERUZ_NEW(RendererJobData, label);
    InitRendererJobData(*data, scene);
    return data;
}

RendererJobData* CreateRendererJobData(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    RendererJobData* data = CreateRendererJobData(scene, label, renderer.GetRendererType());
    // A negative handle means the renderer is not in the scene and has no bounds entry there, so
    // the update gets no scene bounds to write to.
    if (renderer.GetSceneHandle() < 0)
        data->sceneBounds = nullptr;
    return data;
}

void DestroyRendererJobData(RendererJobData* jobData, MemLabelId label)
{
    ZERUZ_DELETE(jobData, label);
}

void RendererUpdatePass::Defer(Renderer* renderer)
{
    // The atomic add gives each caller its own slot, so several jobs can defer at once. Relaxed
    // order is enough for unique slots but does not publish the stored pointers, so the list may
    // be read only after the jobs have been waited for.
    const uint32_t slot = deferredCount.fetch_add(1, std::memory_order_relaxed);
    if (slot < deferredCapacity)
        deferred[slot] = renderer;
}

uint32_t RendererUpdatePass::GetDeferredCount() const
{
    // The counter goes on rising past the capacity, so it is clamped: with room for 4 and 6 calls
    // it holds 6, but only 4 entries exist.
    const uint32_t n = deferredCount.load(std::memory_order_relaxed);
    return n < deferredCapacity ? n : deferredCapacity;
}

RendererUpdatePass* CreateRendererUpdatePass(RendererScene& scene, MemLabelId label, uint32_t capacity)
{
    // The struct and its deferred list share one block. The struct's size is rounded up to the
    // alignment of a pointer so the list starts aligned; with 8-byte pointers a size of 52 would
    // become 56.
    const size_t header = (sizeof(RendererUpdatePass) + alignof(Renderer*) - 1) / alignof(Renderer*) * alignof(Renderer*);
    void* block = ZERUZ_MALLOC_ALIGNED(label, header + size_t(capacity) * sizeof(Renderer*), alignof(RendererUpdatePass));
    RendererUpdatePass* pass = new (block) RendererUpdatePass();
    InitRendererJobData(*pass, scene);
    pass->deferredCapacity = capacity;
    pass->deferred = reinterpret_cast<Renderer**>(static_cast<char*>(block) + header);
    // The block comes uninitialised, so the slots are cleared and one that is never filled reads
    // as null.
    for (uint32_t i = 0; i < capacity; ++i)
        pass->deferred[i] = nullptr;
    return pass;
}

void DestroyRendererUpdatePass(RendererUpdatePass* pass, MemLabelId label)
{
    if (pass == nullptr)
        return;
    // The pass was built with placement new, so its destructor is called by hand. Freeing the
    // block then releases the deferred list as well.
    pass->~RendererUpdatePass();
    ZERUZ_FREE(label, pass);
}

RendererJobData* CreateRendererUpdatePassForKind(RendererScene& scene, MemLabelId label, int rendererType)
{
    // One slot for each counted renderer of the type, so the list has room if every one of them is
    // deferred once.
    return CreateRendererUpdatePass(scene, label, GetRendererUpdateManager().GetRegisteredCount(rendererType));
}

RendererJobData* CreateRendererUpdatePassForOne(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    RendererUpdatePass* pass = CreateRendererUpdatePass(scene, label, 1);
    if (renderer.GetSceneHandle() < 0)
        pass->sceneBounds = nullptr;
    return pass;
}

// Registration --------------------------------------------------------------

RendererUpdateManager::~RendererUpdateManager()
{
    // The manager is a function static and is destroyed at program exit, when the dispatcher may
    // already be gone; hence the null test before unregistering.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    for (Entry& e : m_Entries)
        if (e.registered && e.system >= 0 && dispatch != nullptr)
            dispatch->UnregisterSystem(e.system);
}

// Needs the dispatcher to exist. The interest mask is rebuilt because it includes the system's own
// bit, and the renderer-mark mask is read again because the new system listens to marks too.
void RendererUpdateManager::TakeSystem(int rendererType)
{
    Entry& e = m_Entries[rendererType];
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    e.systemPending = false;
    if (e.system < 0)
        e.system = dispatch->RegisterSystem(GetRendererTypeName(rendererType), kRendererUpdateKinds);
    e.interestMask = e.extraInterest | SystemBit(e);
    m_RendererMarkInterest = dispatch->GetKindMask(kTransformChangeRendererMark);
}

int RendererUpdateManager::RegisterRendererKind(int rendererType, uint64_t extraInterestMask, RendererUpdateFunction update,
    RendererCreateAllJobDataFunction createAll, RendererCreateOneJobDataFunction createOne, RendererDestroyJobDataFunction destroy)
{
    Entry& e = m_Entries[rendererType];
    e.update = update;
    // The cast picks one of the two CreateRendererJobData overloads. createOne has no default:
    // when it is null, UpdateRenderer does nothing for the type.
    e.createAll = createAll != nullptr ? createAll : static_cast<RendererCreateAllJobDataFunction>(&CreateRendererJobData);
    e.createOne = createOne;
    e.destroy = destroy != nullptr ? destroy : &DestroyRendererJobData;
    e.extraInterest = extraInterestMask;
    e.interestMask = extraInterestMask | SystemBit(e);
    e.registered = true;
    // Without the dispatcher yet (classes set up before the engine's
    // start-up records ran), the system is taken when the first renderer
    // of the kind arrives.
    if (GetTransformChangeDispatch() == nullptr)
        e.systemPending = true;
    else
        TakeSystem(rendererType);
    // When the system is still pending, this is returned before a system has been taken.
    return e.system;
}

void RendererUpdateManager::UnregisterRendererType(int rendererType)
{
    Entry& e = m_Entries[rendererType];
    if (e.system >= 0 && GetTransformChangeDispatch() != nullptr)
    {
        GetTransformChangeDispatch()->UnregisterSystem(e.system);
        // Read again after the system is gone, so that marks no longer raise its bit. The reset
        // below also drops the callbacks, the frame hook and the renderer count.
        m_RendererMarkInterest = GetTransformChangeDispatch()->GetKindMask(kTransformChangeRendererMark);
    }
    e = Entry();
}

void RendererUpdateManager::SetExtraInterest(int rendererType, uint64_t extraInterestMask)
{
    Entry& e = m_Entries[rendererType];
    e.extraInterest = extraInterestMask;
    // The type's own system bit is added back, or its sweeps would no longer find ordinary
    // transform changes.
    e.interestMask = extraInterestMask | SystemBit(e);
}

void RendererUpdateManager::SetFrameHook(int rendererType, RendererFrameHook hook)
{
    m_Entries[rendererType].frameHook = hook;
}

// Renderers -----------------------------------------------------------------

void RendererUpdateManager::AddRenderer(Renderer& renderer)
{
    Entry& e = m_Entries[renderer.GetRendererType()];
    if (e.systemPending && GetTransformChangeDispatch() != nullptr)
        TakeSystem(renderer.GetRendererType());
    if (e.system < 0)
        return;
    Transform* transform = TransformOf(renderer);
    if (transform == nullptr)
        return;
    // Interest belongs to the transform, not the renderer, so renderers of one type on the same
    // object share a single bit. RemoveRenderer has to allow for that.
    GetTransformChangeDispatch()->SetSystemInterested(transform->GetTransformAccess(), e.system, true);
    ++e.rendererCount;
    // Marks the new renderer as changed so that the next pass handles it even if its transform
    // never moves.
    MarkTransformChanged(renderer);
}

void RendererUpdateManager::RemoveRenderer(Renderer& renderer, GameObject* gameObject)
{
    Entry& e = m_Entries[renderer.GetRendererType()];
    if (e.system < 0 || gameObject == nullptr)
        return;
    // The transform is looked up on the game object passed in, because the renderer may already
    // have lost its own by the time it leaves the scene.
    Transform* transform = gameObject->QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // Another renderer of the same kind on the game object keeps the interest.
    GameObject& go = *gameObject;
    bool otherOfKind = false;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Renderer* other = dynamic_cast<Renderer*>(go.ComponentAt(i));
        // Only renderers still in the scene count. With two of one type on an object, removing the
        // first keeps the interest and removing the second clears it.
        if (other != nullptr && other != &renderer && other->IsInScene() && other->GetRendererType() == renderer.GetRendererType())
            otherOfKind = true;
    }
    if (!otherOfKind)
        GetTransformChangeDispatch()->SetSystemInterested(transform->GetTransformAccess(), e.system, false);
    if (e.rendererCount > 0)
        --e.rendererCount;
}

void RendererUpdateManager::MarkTransformChanged(Renderer& renderer)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    Transform* transform = dispatch != nullptr ? TransformOf(renderer) : nullptr;
    if (transform == nullptr)
        return;
    const TransformAccess a = transform->GetTransformAccess();
    // Every system that watches renderer marks and this transform hears of it.
    const uint64_t bits = m_RendererMarkInterest & a.hierarchy->interest[a.index];
    if (bits == 0)
        return;
    // The bits go into the transform's own mask and into the one combined for its hierarchy, and
    // the hierarchy is queued; the three belong together.
    a.hierarchy->changed[a.index] |= bits;
    a.hierarchy->combinedChanged |= bits;
    dispatch->QueueHierarchy(a.hierarchy);
}

bool RendererUpdateManager::IsRendererUpToDate(const Renderer& renderer) const
{
    const Entry& e = m_Entries[renderer.GetRendererType()];
    // Whatever cannot be checked counts as out of date, so a missing system, transform or interest
    // gives false rather than a wrong true.
    if (!e.registered || e.system < 0 || GetTransformChangeDispatch() == nullptr)
        return false;
    Transform* transform = TransformOf(renderer);
    if (transform == nullptr)
        return false;
    const TransformAccess a = transform->GetTransformAccess();
    if (!GetTransformChangeDispatch()->IsSystemInterested(a, e.system))
        return false;
    return (a.hierarchy->changed[a.index] & e.interestMask) == 0;
}

void RendererUpdateManager::UpdateRenderer(RendererScene& scene, Renderer& renderer)
{
    const Entry& e = m_Entries[renderer.GetRendererType()];
    if (e.createOne == nullptr || e.update == nullptr || IsRendererUpToDate(renderer))
        return;
    Transform* transform = TransformOf(renderer);
    if (transform == nullptr)
        return;
    RendererJobData* data = e.createOne(scene, renderer, kRendererJobDataLabel);
    data->frameIndex = m_FrameIndex;
    data->systemBit = SystemBit(e);
    const TransformAccess a = transform->GetTransformAccess();
    const uint64_t bits = e.interestMask & a.hierarchy->changed[a.index];
    // Clears only the bits this type listens to, so other systems still see theirs. It happens
    // before the update runs, so a bit raised during the update is kept for the next pass.
    a.hierarchy->changed[a.index] &= ~bits;
    // The system bit is always included, since a renderer can get here with no change bits set,
    // for instance when its transform has no interest registered.
    const uint64_t mask = data->systemBit | bits;
    e.update(data, 0, &a, &mask, 1);
    e.destroy(data, kRendererJobDataLabel);
}

void RendererUpdateManager::UpdateRendererIfDirty(Renderer& renderer)
{
    UpdateRenderer(GetRendererScene(), renderer);
}

// Passes --------------------------------------------------------------------

void RendererUpdateManager::RunFrameHooks(RendererScene& scene)
{
    // Called from UpdateFrame ahead of the sweeps, so a transform change made by a hook can still
    // be picked up in the same frame.
    for (const Entry& e : m_Entries)
        if (e.frameHook != nullptr)
            e.frameHook(scene, m_FrameIndex);
}

RendererJobData* RendererUpdateManager::CreatePassData(RendererScene& scene, int rendererType)
{
    const Entry& e = m_Entries[rendererType];
    // Null means the type has nothing to run, and callers must skip both its sweep and its destroy
    // call.
    if (!e.registered || e.update == nullptr || e.interestMask == 0)
        return nullptr;
    RendererJobData* data = e.createAll(scene, kRendererJobDataLabel, rendererType);
    data->frameIndex = m_FrameIndex;
    data->systemBit = SystemBit(e);
    return data;
}

namespace
{
// Carries the update function and its data through the dispatcher's single user pointer. It lives
// on the stack of SweepKind and is valid only during that call.
struct KindSweep
{
    RendererUpdateFunction update;
    RendererJobData* data;
};

void RunKindUpdate(void* userData, unsigned jobIndex, const TransformAccess* accesses, const uint64_t* changedMasks, unsigned count)
{
    const KindSweep& sweep = *static_cast<const KindSweep*>(userData);
    sweep.update(sweep.data, jobIndex, accesses, changedMasks, count);
}
}

void RendererUpdateManager::SweepKind(int rendererType, RendererJobData* data)
{
    KindSweep sweep{m_Entries[rendererType].update, data};
    GetTransformChangeDispatch()->FindChangedTransforms(m_Entries[rendererType].interestMask, &RunKindUpdate, &sweep, nullptr);
}

void RendererUpdateManager::UpdateAll(RendererScene& scene)
{
    if (GetTransformChangeDispatch() == nullptr)
        return;
    // Data for all types is created before the first sweep and destroyed after the last, so each
    // type's data outlives the sweeps of the others. Types without data keep a null entry.
    RendererJobData* data[kRendererTypeCount] = {};
    for (int type = 0; type < kRendererTypeCount; ++type)
        data[type] = CreatePassData(scene, type);
    for (int type = 0; type < kRendererTypeCount; ++type)
        if (data[type] != nullptr)
            SweepKind(type, data[type]);
    for (int type = 0; type < kRendererTypeCount; ++type)
        if (data[type] != nullptr)
            m_Entries[type].destroy(data[type], kRendererJobDataLabel);
}

// Updates a single type between frames; it neither advances the frame index nor runs the hooks.
void RendererUpdateManager::UpdateKind(RendererScene& scene, int rendererType)
{
    if (GetTransformChangeDispatch() == nullptr)
        return;
    RendererJobData* data = CreatePassData(scene, rendererType);
    if (data == nullptr)
        return;
    SweepKind(rendererType, data);
    m_Entries[rendererType].destroy(data, kRendererJobDataLabel);
}

void RendererUpdateManager::UpdateFrame()
{
    // The index moves first, so the hooks and the job data both see the new frame's number.
    IncrementFrameIndex();
    RendererScene& scene = GetRendererScene();
    RunFrameHooks(scene);
    UpdateAll(scene);
}

namespace
{
// Null until a hook is set, so users of the getter must test it.
RendererSkinningHook s_RendererSkinningHook = nullptr;
}

void SetSkinningHook(RendererSkinningHook hook)
{
    s_RendererSkinningHook = hook;
}

RendererSkinningHook GetSkinningHook()
{
    return s_RendererSkinningHook;
}

RendererUpdateManager& GetRendererUpdateManager()
{
    // Built on the first call, so classes can register their types during start-up without
    // depending on the order of global constructors.
    static RendererUpdateManager s_Manager;
    return s_Manager;
}
