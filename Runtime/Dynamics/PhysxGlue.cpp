/*
 * Connects the physics kit to the engine: memory, error text and CPU tasks go through engine
 * services, and collision meshes are cooked either into a byte stream or straight into kit
 * objects. One process-wide block holds the callbacks and the kit pointers, and the cooking
 * functions and GetPhysicsSDK read it, so they depend on start-up having filled it. For a step,
 * kit tasks go to the job queue and the completion task ends the wait of the stepping thread,
 * which runs queued jobs meanwhile. The controller callbacks decide which controllers collide and
 * collect hit records for later use.
 */
#include "Runtime/Dynamics/PhysxGlue.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryMacros.h"

using namespace physicskit;

// The block is allocated on first use and not deleted, so the callbacks it holds stay valid for
// kit objects that are still being released while statics are destroyed at exit.
PhysicsKitBlock& GetPhysicsKitBlock()
{
    static PhysicsKitBlock* block = new PhysicsKitBlock();
    return *block;
}

// --- allocator, errors ------------------------------------------------------------

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // The kit requires 16-byte aligned memory from its allocator.
    return ZERUZ_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* ptr)
{
    if (ptr != nullptr)
        ZERUZ_FREE(kMemPhysics, ptr);
}

void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    // Debug and performance warnings are dropped before any text is formatted.
    if (code == PxErrorCode::eDEBUG_WARNING || code == PxErrorCode::ePERF_WARNING)
        return;
    char text[kBufferSize];
    // snprintf cuts a longer message to the buffer and still terminates it; a null message becomes
    // empty text.
    snprintf(text, sizeof(text), "[Physics.PhysX] %s", message != nullptr ? message : "");
    if (code == PxErrorCode::eDEBUG_INFO)
        DebugStringToFile(text, 0, "", 0, kLog);
    DebugStringToFile(text, 0, file != nullptr ? file : "", line, kError);
}

// --- tasks ------------------------------------------------------------------------

namespace
{
// Runs a kit task and then releases it. The release is what lets the kit start the tasks that
// depend on this one, so leaving it out would stall the step.
void RunKitTask(void* userData)
{
    PxBaseTask* task = static_cast<PxBaseTask*>(userData);
    task->run();
    task->release();
}
}

void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    // Without a job queue the task runs right here on the submitting thread, so a step still
    // completes, just without parallelism.
    if (!JobQueueExists())
    {
        RunKitTask(&task);
        return;
    }
    ScheduleJobWithoutHandle(&RunKitTask, &task);
}

PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    // Counts one more than the queue's threads, as the thread blocked in CompletionTask::Wait runs
    // jobs as well.
    return GetJobQueueThreadCount() + 1;
}

// Does no work: the task exists for its release, which the kit reaches when the step's tasks are
// finished.
void CompletionTask::run()
{
}

// Done is signalled only once the task has let go of its continuation: the
// waiter prepares the task for the next step as soon as it sees it done, and
// must not write the fields the worker is still reading.
void CompletionTask::release()
{
    PxLightCpuTask::release();
    m_Done.store(true, std::memory_order_release);
}

bool CompletionTask::IsDone() const
{
    // The acquire load pairs with the release store above, so a waiter that sees true also sees
    // what the worker wrote before it.
    return m_Done.load(std::memory_order_acquire);
}

// Readies the task for another step. It must not be called before the previous step's Wait has
// returned. The reference count starts at 1 and the continuation is empty, since nothing follows
// this task.
void CompletionTask::Prepare(PhysicsScene& scene)
{
    mRefCount.store(1, std::memory_order_relaxed);
    mTm = scene.GetKitScene() != nullptr ? scene.GetKitScene()->getTaskManager() : nullptr;
    mCont = nullptr;
    m_Done.store(false, std::memory_order_relaxed);
    m_Scene = &scene;
}

void CompletionTask::Wait()
{
    while (!IsDone())
    {
        // Running queued jobs here matters when the workers are few or busy, because the awaited
        // kit tasks may be in that same queue. With no job to take, the thread yields and checks
        // again.
        if (!JobQueueExists() || ExecuteOneJobQueueJob() == 0)
            std::this_thread::yield();
    }
}

// --- memory stream ----------------------------------------------------------------

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t capacity, MemLabelId label)
    : m_OwnsBuffer(buffer == nullptr), m_Label(label), m_Capacity(capacity), m_Buffer(buffer)
{
    // A zero capacity still allocates one byte, so an owning stream has a real buffer from the
    // start, while m_Capacity stays 0 and the first write grows it.
    if (m_OwnsBuffer)
        m_Buffer = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(label, capacity > 0 ? capacity : 1, 16));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        ZERUZ_FREE(m_Label, m_Buffer);
}

// Appends to an owned buffer and grows it as needed; a borrowed buffer is read-only here and
// reports 0 bytes written.
PxU32 MemoryStream::write(const void* src, PxU32 count)
{
    if (!m_OwnsBuffer)
        return 0;
    // The sum is taken in 64 bits so it can't wrap. Since the test is >=, a write that would
    // exactly fill the buffer grows it too.
    if (static_cast<uint64_t>(m_Length) + count >= m_Capacity)
    {
        // Small writes grow the buffer by 4096 bytes, larger ones by twice their size: a first
        // write of 100 bytes into capacity 0 gives 4096, one of 5000 gives 10000.
        const uint32_t grow = count <= 4096 ? 4096 : 2 * count;
        uint8_t* bigger = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(m_Label, static_cast<size_t>(m_Capacity) + grow, 16));
        if (m_Length > 0)
            std::memcpy(bigger, m_Buffer, m_Length);
        ZERUZ_FREE(m_Label, m_Buffer);
        m_Buffer = bigger;
        m_Capacity += grow;
    }
    if (count > 0)
        std::memcpy(m_Buffer + m_Length, src, count);
    m_Length += count;
    return count;
}

PxU32 MemoryStream::read(void* dest, PxU32 count)
{
    // Never past the bytes that exist (the capacity of a borrowed buffer,
    // the bytes written of an owned one).
    const uint32_t end = m_OwnsBuffer ? m_Length : m_Capacity;
    if (m_ReadPosition >= end)
        return 0;
    // A request beyond the end is shortened, so the caller must check the returned count. The
    // subtraction can't underflow because the position is below end here.
    if (count > end - m_ReadPosition)
        count = end - m_ReadPosition;
    std::memcpy(dest, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}

// --- cooking ----------------------------------------------------------------------

namespace
{
// Reads the source into data and, for non-zero transformFlags with a matrix, bakes in scale and
// rotation; the translation column is left out. A failed extraction is logged with the mesh's name
// and leaves false as the result.
bool ExtractForCooking(const CollisionMeshSource& mesh, bool convex, const Matrix4x4f* matrix, int transformFlags, bool weld,
    CollisionMeshData& data)
{
    std::string why;
    if (!data.Extract(mesh, convex, weld, why))
    {
        const std::string text = std::string("Failed to read the collision mesh of \"") + mesh.GetName() + "\": " + why + ".";
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, mesh.GetInstanceID());
        return false;
    }
    if (transformFlags != 0 && matrix != nullptr)
        for (Vector3f& v : data.vertices)
        {
            const Matrix4x4f& m = *matrix;
            v = Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
        }
    return true;
}

// The description points into data's arrays without copying them, so data must outlive the cooking
// call. The stride of 12 is three 4-byte indices per triangle.
PxTriangleMeshDesc TriangleDescription(const CollisionMeshData& data, int transformFlags)
{
    PxTriangleMeshDesc desc;
    desc.points.data = data.vertices.data();
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = static_cast<PxU32>(data.vertices.size());
    desc.triangles.data = data.indices.data();
    desc.triangles.stride = 12;
    desc.triangles.count = static_cast<PxU32>(data.indices.size() / 3);
    // A mirroring matrix reverses the winding of the baked triangles, so their normals are flipped
    // to face outward again.
    if ((transformFlags & 4) != 0)
        desc.flags |= PxMeshFlag::eFLIPNORMALS;
    return desc;
}

// Passes points alone and asks the kit to compute the hull, so the source's triangles play no
// part. The hull is limited to 255 vertices. As above, the description borrows data's arrays.
PxConvexMeshDesc ConvexDescription(const CollisionMeshData& data)
{
    PxConvexMeshDesc desc;
    desc.points.data = data.vertices.data();
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = static_cast<PxU32>(data.vertices.size());
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    desc.vertexLimit = 255;
    desc.quantizedCount = 255;
    return desc;
}

void ReportConvexFailure(const CollisionMeshSource& mesh, PxConvexMeshCookingResult::Enum result)
{
    const char* ending;
    switch (result)
    {
        case PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED: ending = ". Couldn't pick 4 vertices that don't form a single zero-area triangle."; break;
        case PxConvexMeshCookingResult::ePOLYGONS_LIMIT_REACHED: ending = ". Reached the maximum polygons limit (256). Consider simplifying your mesh."; break;
        case PxConvexMeshCookingResult::eFAILURE:
            ending = ". An internal unspecified error has occured that could mean the Quickhull algorithm found the input mesh topologically "
                     "challenging. ";
            break;
        default: ending = ". Unexpected error happened."; break;
    }
    const std::string text = std::string("Failed to create Convex Mesh from source mesh \"") + mesh.GetName() + "\"" + ending;
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kError, mesh.GetInstanceID());
}
}

bool CookMesh(const CollisionMeshSource& mesh, bool convex, const Matrix4x4f* matrix, int transformFlags, PxOutputStream& stream)
{
    PxCooking* cooking = GetPhysicsKitBlock().cooking;
    CollisionMeshData data;
    // Cooking to bytes always takes the welded arrays: nothing asks it for the
    // raw ones.
    if (cooking == nullptr || !ExtractForCooking(mesh, convex, matrix, transformFlags, true, data))
        return false;
    if (!convex)
        return cooking->cookTriangleMesh(TriangleDescription(data, transformFlags), stream);
    PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eSUCCESS;
    const bool ok = cooking->cookConvexMesh(ConvexDescription(data), stream, &result);
    if (!ok)
        ReportConvexFailure(mesh, result);
    return ok;
}

// Builds the kit mesh directly, without going through bytes. The result is a triangle mesh or a
// convex mesh depending on convex, handed back as void*, so the caller must remember which one it
// asked for. Null means a missing kit object or a failed extraction or cook.
void* CreateKitMesh(const CollisionMeshSource& mesh, bool convex, const Matrix4x4f* matrix, int transformFlags, bool weld, PxCooking* cooking)
{
    if (cooking == nullptr)
        cooking = GetPhysicsKitBlock().cooking;
    PxPhysics* physics = GetPhysicsSDK();
    CollisionMeshData data;
    if (cooking == nullptr || physics == nullptr || !ExtractForCooking(mesh, convex, matrix, transformFlags, weld, data))
        return nullptr;
    if (!convex)
        return cooking->createTriangleMesh(TriangleDescription(data, transformFlags), physics->getPhysicsInsertionCallback());
    PxConvexMeshCookingResult::Enum result = PxConvexMeshCookingResult::eSUCCESS;
    PxConvexMesh* hull = cooking->createConvexMesh(ConvexDescription(data), physics->getPhysicsInsertionCallback(), &result);
    if (hull == nullptr)
        ReportConvexFailure(mesh, result);
    return hull;
}

// Translates option bits into cooking parameters for a single mesh: 2 prefers simulation speed
// over cooking speed, 4 turns mesh cleaning on, 8 welds during extraction. Options of 10 thus mean
// simulation speed and welding, with cleaning disabled.
void* CreateMeshWithOptions(const CollisionMeshSource& mesh, bool convex, int cookingOptions, const Matrix4x4f* matrix, int transformFlags,
    PxCooking* cooking)
{
    if (cooking == nullptr)
        cooking = GetPhysicsKitBlock().cooking;
    if (cooking == nullptr)
        return nullptr;
    const PxCookingParams saved = cooking->getParams();
    PxCookingParams params = saved;
    params.meshCookingHint = (cookingOptions & 2) != 0 ? PxMeshCookingHint::eSIM_PERFORMANCE : PxMeshCookingHint::eCOOKING_PERFORMANCE;
    if ((cookingOptions & 4) != 0)
        params.meshPreprocessParams &= ~PxMeshPreprocessingFlags(PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH);
    else
        params.meshPreprocessParams |= PxMeshPreprocessingFlag::eDISABLE_CLEAN_MESH;
    // Welding is the extraction's own step, not the kit's tolerance weld.
    const bool weld = (cookingOptions & 8) != 0;
    cooking->setParams(params);
    void* result = CreateKitMesh(mesh, convex, matrix, transformFlags, weld, cooking);
    // The parameters belong to the cooking object, not to the call, so they are put back for the
    // next mesh cooked with it, also when this one failed.
    cooking->setParams(saved);
    return result;
}

// Cooks with the area test epsilon at 0 and no matrix, and copies the stream into bytes. On
// failure bytes is emptied, so no stale data from an earlier call remains.
bool CookMeshToBytes(const CollisionMeshSource& mesh, bool convex, std::vector<uint8_t>& bytes)
{
    PxCooking* cooking = GetPhysicsKitBlock().cooking;
    if (cooking == nullptr)
    {
        bytes.clear();
        return false;
    }
    const PxCookingParams saved = cooking->getParams();
    PxCookingParams params = saved;
    params.areaTestEpsilon = 0;
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0, kMemTempAlloc);
    const bool ok = CookMesh(mesh, convex, nullptr, 0, stream);
    if (ok)
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetLength());
    else
        bytes.clear();
    cooking->setParams(saved);
    return ok;
}

// --- controller callbacks ---------------------------------------------------------

namespace
{
// A controller without an owner or game object counts as layer 0.
uint32_t LayerOfController(const PxController& c)
{
    const Zeruz::Component* owner = static_cast<const Zeruz::Component*>(c.getUserData());
    return owner != nullptr && owner->GetGameObjectPtr() != nullptr ? owner->GetGameObjectPtr()->GetLayer() : 0;
}

// Takes the filter data of the actor's first shape; false means there is no shape to ask.
bool FirstQueryFilterData(const PxController& c, PxFilterData& out)
{
    PxRigidDynamic* actor = c.getActor();
    PxShape* shape = nullptr;
    if (actor == nullptr || actor->getShapes(&shape, 1) == 0 || shape == nullptr)
        return false;
    out = shape->getQueryFilterData();
    return true;
}
}

// Returns true if the two controllers should collide. The layer matrix is asked first, then the
// ignored layers and pairs through the shapes' filter data, whose word0 holds the layer in its low
// byte. If the manager or the filter data is missing, the pair collides.
bool ControllerFilterCallback::filter(const PxController& a, const PxController& b)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return true;
    if (!manager->LayersCollide(LayerOfController(a), LayerOfController(b)))
        return false;
    PxFilterData fa, fb;
    if (!FirstQueryFilterData(a, fa) || !FirstQueryFilterData(b, fb))
        return true;
    if (manager->GetIgnoreLayerCollision(fa.word0 & 0xFF, fb.word0 & 0xFF) || manager->IsCollisionPairIgnored(fa, fb))
        return false;
    return true;
}

// Copies a hit into plain floats, because the kit's hit object is valid during the callback only.
// Hits are dropped if no component on the owner handles the message. Records pile up in m_Hits
// until a user of GetHits clears them.
void ControllerHitReport::Append(const PxControllerHit& hit, void* component)
{
    const Zeruz::Component* owner = hit.controller != nullptr ? static_cast<const Zeruz::Component*>(hit.controller->getUserData()) : nullptr;
    if (owner == nullptr || owner->GetGameObjectPtr() == nullptr || !owner->GetGameObjectPtr()->AnyComponentHandles(kOnControllerColliderHit))
        return;
    ControllerHitRecord r;
    r.hitComponent = component;
    r.point[0] = static_cast<float>(hit.worldPos.x);
    r.point[1] = static_cast<float>(hit.worldPos.y);
    r.point[2] = static_cast<float>(hit.worldPos.z);
    r.normal[0] = hit.worldNormal.x;
    r.normal[1] = hit.worldNormal.y;
    r.normal[2] = hit.worldNormal.z;
    r.motionDirection[0] = hit.dir.x;
    r.motionDirection[1] = hit.dir.y;
    r.motionDirection[2] = hit.dir.z;
    r.motionLength = hit.length;
    m_Hits.push_back(r);
}

void ControllerHitReport::onShapeHit(const PxControllerShapeHit& hit)
{
    Append(hit, hit.shape != nullptr ? hit.shape->userData : nullptr);
}

void ControllerHitReport::onControllerHit(const PxControllersHit& hit)
{
    Append(hit, hit.other != nullptr ? hit.other->getUserData() : nullptr);
}

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback callback;
    return callback;
}

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport report;
    return report;
}
