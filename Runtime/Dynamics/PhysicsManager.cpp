/*
 * Starts and stops the physics kit, owns the physics scenes by handle, and implements the manager
 * that holds the project's physics settings. Start-up builds the foundation, physics object,
 * cooking and default scene in that order, then hooks into transform changes, scene loading and
 * unloading; shutdown undoes this with the kit objects last. Module state lives in one shared
 * record used by the free functions and the manager alike. Setting changes that running jobs could
 * observe first wait for those jobs. The manager also keeps a list of collider messages to log
 * later, and reads and writes its settings in a fixed field order.
 */
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManagerNotifications.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/PhysxGlue.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

using namespace physicskit;

namespace
{
// State shared by the whole module. The scenes are owned here and deleted at shutdown or by
// ReleasePhysicsScene. Collider counts are keyed by the GameObject's instance ID. Shutdown leaves
// nextHandle alone, so handles from before a restart do not come to mean a new scene.
struct PhysicsModuleState
{
    std::unordered_map<PhysicsSceneHandle, PhysicsScene*> scenes;
    std::unordered_map<int32_t, int32_t> colliderCounts;
    PhysicsSceneHandle defaultScene = kInvalidPhysicsSceneHandle;
    PhysicsSceneHandle nextHandle = 0;
    bool loaded = false;
    PhysicsChangeSystems systems;
};

PhysicsModuleState& ModuleState()
{
    // Allocated once and not destroyed at exit, so code running during static destruction can
    // still reach it.
    static PhysicsModuleState* state = new PhysicsModuleState();
    return *state;
}

// Set when GetPhysicsManager had to make the manager itself. Shutdown destroys that one, and
// leaves a manager that came from elsewhere to its owner.
PhysicsManager* g_OwnedManager = nullptr;

// After a parent change, a collider may belong to another rigidbody above it, so each collider on
// the object looks up its body again. Entries without a Transform or GameObject are skipped.
void OnColliderHierarchyChanged(const TransformAccess* accesses, unsigned count)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        bool rebuilt = false;
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
            if (Collider* collider = dynamic_cast<Collider*>(go->ComponentAt(c)))
                rebuilt |= collider->RefreshAttachedRigidbody();
        (void)dispatch;
        (void)rebuilt;
    }
}

// The counterpart for bodies: a body that moved in the hierarchy works out its parent body again.
void OnRigidbodyHierarchyChanged(const TransformAccess* accesses, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
            if (Rigidbody* body = dynamic_cast<Rigidbody*>(go->ComponentAt(c)))
                body->RecomputeParentBody();
    }
}

void AfterSceneLoad(Object& manager)
{
    // Scenes loaded later pick up the settings loaded with the managers.
    if (PhysicsManager* physics = dynamic_cast<PhysicsManager*>(&manager))
        physics->ApplyDefaultMaterial();
}

// The region of the region-based broad phase ("AABB").
struct WorldBoundsRecord
{
    Vector3f m_Center;
    Vector3f m_Extent;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};
}

// --- module ---------------------------------------------------------------------------

namespace
{
// After a scene unload, a kit scene left with no actor starts afresh, so
// what the unloaded level left in it (its pairs, regions and counters) goes.
void RecycleEmptyScenes(int /*unloadedSceneHandle*/)
{
    PhysicsModuleState& state = ModuleState();
    bool recycledDefault = false;
    for (auto& entry : state.scenes)
    {
        PhysicsScene& scene = *entry.second;
        if (!scene.IsEmpty())
            continue;
        // The same PhysicsScene object is emptied and filled again, so its handle and pointers to
        // it stay good; only the kit scene inside is replaced.
        scene.Release();
        scene.Create(GetPhysicsManagerPtr());
        recycledDefault |= entry.first == state.defaultScene;
    }
    // The default scene's kit material is the physics world's default
    // material: a new one takes the default material's values again.
    if (recycledDefault)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->ApplyDefaultMaterial();
}
}  // namespace

// Does nothing when already loaded. A kit that fails to start is logged and start-up goes on: the
// default scene then exists without a kit scene, which is why other code tests for a null kit
// scene or SDK.
void InitializePhysicsModule()
{
    PhysicsModuleState& state = ModuleState();
    if (state.loaded)
        return;
    // Lets data stored under the older field names fill the present ones.
    RegisterSerializedFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterSerializedFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterSerializedFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterSerializedFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    PhysicsKitBlock& kit = GetPhysicsKitBlock();
    kit.foundation = PxCreateFoundation(0x01000000, kit.allocator, kit.errorStream);
    PxTolerancesScale scale;
    if (kit.foundation == nullptr)
        ErrorString("Couldn't load physics");
    else
    {
        // All kinds of kit messages reach the error stream except debug and performance warnings.
        kit.foundation->setErrorLevel(PxErrorCode::eMASK_ALL & ~(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING));
        kit.physics = PxCreatePhysics(0x03040200, *kit.foundation, scale, false, nullptr);
        if (kit.physics == nullptr)
            ErrorString("Couldn't load physics");
        else if (!PxInitExtensions(*kit.physics, nullptr))
            ErrorString("PxInitExtensions failed!");
    }
    // Cooking needs only the foundation, not the physics object.
    if (kit.foundation == nullptr)
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
    else
    {
        PxCookingParams params(scale);
        // An area, so it scales with the square of the length: 0.06 for a length of 1, 0.24 for a
        // length of 2.
        params.areaTestEpsilon = 0.06f * scale.length * scale.length;
        params.planeTolerance = 0.0007f;
        params.convexMeshCookingType = PxConvexMeshCookingType::eQUICKHULL;
        params.meshSizePerformanceTradeOff = 0.55f;
        params.gaussMapLimit = 32;
        params.meshPreprocessParams = 0;
        params.meshWeldTolerance = 0;
        kit.cooking = PxCreateCooking(0x03040200, *kit.foundation, params);
    }

    const PhysicsSceneHandle handle = state.nextHandle++;
    PhysicsScene* scene = new PhysicsScene(handle);
    // Without a physics object the scene is still registered, just left without its kit part.
    if (kit.physics != nullptr)
        scene->Create(GetPhysicsManagerPtr());
    state.scenes[handle] = scene;
    state.defaultScene = handle;
    // The visual debugger: the kit offers no debugger object, so no
    // transport is ever made and nothing connects or listens.

    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
    {
        // Scale has a system of its own, apart from position and rotation, so that changes of
        // scale can be told from mere movement. The returned indices are kept for setting interest
        // and for shutdown.
        state.systems.colliderScale = d->RegisterSystem("gColliderChangeHandle_S", KindBit(kTransformChangeScale));
        state.systems.colliderTR = d->RegisterSystem("gColliderChangeHandle_TR", KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation));
        state.systems.bodyT = d->RegisterSystem("gBodyChangeHandleT", KindBit(kTransformChangePosition));
        state.systems.bodyR = d->RegisterSystem("gBodyChangeHandleR", KindBit(kTransformChangeRotation));
        state.systems.bodyAnimation = d->RegisterSystem("gBodyPhysisAnimationHandle", KindBit(kTransformChangeAnimation));
    }
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
    {
        // Parent changes call the two handlers above directly, one for colliders and one for
        // bodies.
        state.systems.colliderHierarchy = d->RegisterSystem("gColliderHierarchyChangeHandle", kHierarchyChangeParent, &OnColliderHierarchyChanged);
        state.systems.rigidbodyHierarchy = d->RegisterSystem("gRigidbodyHierarchyChangeHandle", kHierarchyChangeParent, &OnRigidbodyHierarchyChanged);
    }
    SetPhysicsManagerSceneLoadedHandler(&AfterSceneLoad);
    CallbackArray1<int>& unloaded = GetEngineCallbackRegistry().sceneUnloaded;
    // The check keeps the callback from being entered twice.
    if (!unloaded.IsRegistered(&RecycleEmptyScenes))
        unloaded.Register(&RecycleEmptyScenes);
    // Subsystems outside physics query the scenes through the raycast service.
    RegisterPhysicsRaycastService();
    // Set last, once everything above is in place.
    state.loaded = true;
}

// Goes from the users down to the kit: services and callbacks first, then the manager, the scenes
// and at last the kit objects. A second call returns at once.
void CleanupPhysicsModule()
{
    PhysicsModuleState& state = ModuleState();
    if (!state.loaded)
        return;
    state.loaded = false;
    UnregisterPhysicsRaycastService();
    SetPhysicsManagerSceneLoadedHandler(nullptr);
    GetEngineCallbackRegistry().sceneUnloaded.Unregister(&RecycleEmptyScenes);
    // An index below zero means the system was not registered, so there is nothing to take back.
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        for (int* index : {&state.systems.colliderScale, &state.systems.colliderTR, &state.systems.bodyT, &state.systems.bodyR,
                 &state.systems.bodyAnimation})
            if (*index >= 0)
                d->UnregisterSystem(*index);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        for (int* index : {&state.systems.colliderHierarchy, &state.systems.rigidbodyHierarchy})
            if (*index >= 0)
                d->UnregisterSystem(*index);
    state.systems = PhysicsChangeSystems();
    if (g_OwnedManager != nullptr)
    {
        // The slot is emptied before the object is destroyed, so lookups during its destruction do
        // not find a half-destroyed manager.
        SetManagerPtrInContext(kPhysicsManager, nullptr);
        DestroySingleObject(g_OwnedManager);
        g_OwnedManager = nullptr;
    }
    for (auto& entry : state.scenes)
    {
        // Scenes must go before the physics object below, because their kit scenes were made by
        // it.
        entry.second->Release();
        delete entry.second;
    }
    state.scenes.clear();
    state.colliderCounts.clear();
    state.defaultScene = kInvalidPhysicsSceneHandle;
    PhysicsKitBlock& kit = GetPhysicsKitBlock();
    if (kit.cooking != nullptr)
        kit.cooking->release();
    kit.cooking = nullptr;
    if (kit.physics != nullptr)
    {
        // The extensions were opened with this physics object and have to close while it still
        // exists.
        PxCloseExtensions();
        kit.physics->release();
    }
    kit.physics = nullptr;
    // Released last: cooking and the physics object were both created on the foundation.
    if (kit.foundation != nullptr)
        kit.foundation->release();
    kit.foundation = nullptr;
}

bool IsPhysicsModuleLoaded()
{
    return ModuleState().loaded;
}

const PhysicsChangeSystems& GetPhysicsChangeSystems()
{
    return ModuleState().systems;
}

// Gives null for a handle that is unknown or already released, so callers have to check.
PhysicsScene* GetPhysicsScene(PhysicsSceneHandle handle)
{
    PhysicsModuleState& state = ModuleState();
    auto it = state.scenes.find(handle);
    return it != state.scenes.end() ? it->second : nullptr;
}

PhysicsSceneHandle GetPhysicsSceneHandleOf(const GameObject&)
{
    // Zeruz scenes carry no physics scene of their own: all use the default.
    return ModuleState().defaultScene;
}

// Can be null, for instance once the default scene has been released.
PhysicsScene* GetPhysicsSceneOf(const GameObject& gameObject)
{
    return GetPhysicsScene(GetPhysicsSceneHandleOf(gameObject));
}

// Cooking is offered only while a manager is in place. It does not create one, so the answer is
// null before the manager exists even if the kit is ready.
PxCooking* GetFastCooking()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr ? GetPhysicsKitBlock().cooking : nullptr;
}

// Looks the manager up without creating it; null when the context holds none.
PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(kPhysicsManager));
}

// Creates the manager on first use if the context has none, with default values from Reset, and
// remembers it as owned by the module. Use GetPhysicsManagerPtr where creating one is unwanted.
PhysicsManager& GetPhysicsManager()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
    {
        manager = static_cast<PhysicsManager*>(Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<PhysicsManager>(), 0, kMemPhysics, kCreateObjectDefault));
        manager->Reset();
        manager->AwakeFromLoad(0);
        SetManagerPtrInContext(kPhysicsManager, manager);
        g_OwnedManager = manager;
    }
    return *manager;
}

// --- manager ----------------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemLabelId label) : GlobalGameManager(label), m_Gravity(0, -9.81f, 0), m_LayerCollisionMatrix(32, 0xFFFFFFFFu)
{
    // The head is a sentinel linked to itself, which stands for an empty ring. With it, adding and
    // removing need no special case for the first or last message.
    m_DeferredHead.previous = m_DeferredHead.next = &m_DeferredHead;
    m_InterpolationAvailable = GetPhysicsSDK() != nullptr && TypeOf<Rigidbody>()->isStripped == 0;
}

PhysicsManager::~PhysicsManager()
{
    // Clears the module's pointer if the manager is destroyed by another route, so shutdown does
    // not destroy it again.
    if (g_OwnedManager == this)
        g_OwnedManager = nullptr;
}

void PhysicsManager::CleanupBeforeDestroy()
{
    // The messages are parts of their colliders and may outlive the manager. Unlinking them keeps
    // their links from pointing at a dead head; they are dropped without being logged.
    while (m_DeferredHead.next != &m_DeferredHead)
        RemoveDeferredMessage(*m_DeferredHead.next);
    CompletePendingJobs();
    GlobalGameManager::CleanupBeforeDestroy();
}

// Sets the fields alone. Kit scenes keep their former values until ApplySettingsToScenes runs, as
// it does in AwakeFromLoad.
void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_DefaultMaterial = 0;
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_QueriesHitBackfaces = false;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_ClothInterCollisionDistance = 0;
    m_ClothInterCollisionStiffness = 0;
    m_ContactsGeneration = 1;
    // Row a holds one bit for each layer b. All bits set means that every layer collides with
    // every other and with itself.
    m_LayerCollisionMatrix.assign(32, 0xFFFFFFFFu);
    m_AutoSimulation = true;
    m_AutoSyncTransforms = false;
    m_ReuseCollisionCallbacks = false;
    m_ClothInterCollisionSettingsToggle = false;
    m_ContactPairsMode = 0;
    m_BroadphaseType = 0;
    m_WorldBoundsCenter = Vector3f(0, 0, 0);
    m_WorldBoundsExtent = Vector3f(250, 250, 250);
    m_WorldSubdivisions = 8;
    m_FrictionType = 0;
    m_EnableEnhancedDeterminism = false;
    m_EnableUnifiedHeightmaps = true;
}

void PhysicsManager::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    // A stored matrix of another length reads as 32 entries; missing ones
    // let every layer collide.
    m_LayerCollisionMatrix.resize(32, 0xFFFFFFFFu);
    ApplySettingsToScenes();
    ApplyDefaultMaterial();
}

void PhysicsManager::ApplySettingsToScenes()
{
    // Only the project's manager (slot 9) drives the scenes.
    if (GetPhysicsManagerPtr() != this)
        return;
    // Gravity and the bounce threshold are the settings pushed into scenes that already exist.
    // Entries without a kit scene are skipped.
    for (auto& entry : ModuleState().scenes)
        if (PxScene* scene = entry.second->GetKitScene())
        {
            scene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
            scene->setBounceThresholdVelocity(m_BounceThreshold);
        }
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // The physic material asset is not part of this system, so no reference
    // resolves: the kit's first material, the default scene's, takes the
    // values of no material.
    PxPhysics* physics = GetPhysicsSDK();
    PxMaterial* material = nullptr;
    // Asks for at most one material, starting with the first. A count of 0 means that none exists
    // yet, and nothing is changed.
    if (physics == nullptr || physics->getMaterials(&material, 1, 0) == 0 || material == nullptr)
        return;
    material->setDynamicFriction(0.6f);
    material->setStaticFriction(0.6f);
    material->setRestitution(0.0f);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // One infinite or NaN component rejects the whole vector and keeps the old gravity, so that
    // such a value cannot spread through the simulation.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
    {
        ErrorString("Gravity must be a finite vector.");
        return;
    }
    // Jobs still at work may read the scene, so they finish before gravity changes.
    CompletePendingJobs();
    m_Gravity = gravity;
    ApplySettingsToScenes();
}

bool PhysicsManager::SetDefaultContactOffset(float offset)
{
    // Written as a negation so that NaN is refused along with zero and negative values. The old
    // offset then stays, and the caller gets false.
    if (!(offset > 0))
    {
        ErrorString("The default contact offset must be greater than zero");
        return false;
    }
    m_DefaultContactOffset = offset;
    return true;
}

void PhysicsManager::SetClothInterCollisionDistance(float value)
{
    // Has no effect without a running kit, also when called while loading.
    if (GetPhysicsSDK() != nullptr && value != m_ClothInterCollisionDistance)
        m_ClothInterCollisionDistance = value;
}

void PhysicsManager::SetClothInterCollisionStiffness(float value)
{
    if (GetPhysicsSDK() != nullptr && value != m_ClothInterCollisionStiffness)
        m_ClothInterCollisionStiffness = value;
}

// --- scenes ------------------------------------------------------------------------------

PhysicsSceneHandle PhysicsManager::CreatePhysicsScene()
{
    PhysicsModuleState& state = ModuleState();
    const PhysicsSceneHandle handle = state.nextHandle++;
    PhysicsScene* scene = new PhysicsScene(handle);
    if (GetPhysicsSDK() != nullptr)
        scene->Create(this);
    state.scenes[handle] = scene;
    return handle;
}

void PhysicsManager::ReleasePhysicsScene(PhysicsSceneHandle handle)
{
    PhysicsModuleState& state = ModuleState();
    auto it = state.scenes.find(handle);
    if (it == state.scenes.end())
        return;
    // Jobs may still use the scene, so they must end before it is released and deleted.
    CompletePendingJobs();
    it->second->Release();
    delete it->second;
    state.scenes.erase(it);
    // No other scene takes over: until the module starts again there is no default, and lookups
    // through it give null.
    if (state.defaultScene == handle)
        state.defaultScene = kInvalidPhysicsSceneHandle;
}

bool PhysicsManager::IsDefaultPhysicsScene(PhysicsSceneHandle handle) const
{
    // The first test matters once the default is gone, when the invalid handle would otherwise
    // equal the stored one.
    return handle != kInvalidPhysicsSceneHandle && handle == ModuleState().defaultScene;
}

PhysicsSceneHandle PhysicsManager::GetDefaultPhysicsScene() const
{
    return ModuleState().defaultScene;
}

// --- layers and pairs --------------------------------------------------------------------

bool PhysicsManager::LayersCollide(uint32_t a, uint32_t b) const
{
    // Reads row a, bit b: for layers 3 and 8 that is row 3 with mask 0x100. Reading one side is
    // enough because IgnoreLayerCollision writes both. Layers above 31 never collide, and the
    // range test also keeps the shift defined.
    return a < 32 && b < 32 && (m_LayerCollisionMatrix[a] & (1u << b)) != 0;
}

bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
    {
        ErrorString("layer numbers must be between 0 and 31");
        return false;
    }
    // The matrix stores who collides, so being ignored is a cleared bit. A bad layer number is
    // logged and answered with false.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
    {
        ErrorString("layer numbers must be between 0 and 31");
        return;
    }
    CompletePendingJobs();
    if (ignore)
    {
        // Both halves are changed together to keep the matrix symmetric. Ignoring layers 3 and 8
        // clears bit 8 in row 3 and bit 3 in row 8; for a layer with itself both lines touch the
        // same bit.
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    // One side's answer stands for both, since the two are always set together here. An unchanged
    // pair returns without waiting for jobs.
    if (a.IsIgnoring(b) == ignore)
        return;
    CompletePendingJobs();
    a.SetIgnoreCollision(b, ignore);
    b.SetIgnoreCollision(a, ignore);
}

namespace
{
// Puts the collider's address back together from two 32-bit words, the high half in word3 and the
// low half in word1. With word3 = 0x1 and word1 = 0x20 the address is 0x100000020. Whoever fills
// the filter data must use the same split and keep the collider alive.
Collider* ColliderOfFilterData(const PxFilterData& data)
{
    const uint64_t reference = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(reference));
}
}

bool PhysicsManager::IsCollisionPairIgnored(const PxFilterData& a, const PxFilterData& b) const
{
    Collider* ca = ColliderOfFilterData(a);
    Collider* cb = ColliderOfFilterData(b);
    // A shape whose filter data names no collider cannot be in an ignore list, so the pair counts
    // as not ignored.
    if (ca == nullptr || cb == nullptr)
        return false;
    return ca->IsIgnoring(*cb);
}

// --- Transform interest ---------------------------------------------------------------

void PhysicsManager::SetColliderTransformInterest(Collider& collider, bool on)
{
    GameObject* go = collider.GetGameObjectPtr();
    Transform* transform = collider.GetTransformPtr();
    if (go == nullptr || transform == nullptr)
        return;
    PhysicsModuleState& state = ModuleState();
    const int32_t id = go->GetInstanceID();
    bool change = false;
    if (on)
    {
        auto it = state.colliderCounts.find(id);
        if (it == state.colliderCounts.end())
        {
            state.colliderCounts[id] = 1;
            change = true;
        }
        else
            ++it->second;
    }
    else
    {
        auto it = state.colliderCounts.find(id);
        // Switching off without a matching on is ignored, so the count cannot go below zero.
        if (it == state.colliderCounts.end())
            return;
        if (--it->second <= 0)
        {
            state.colliderCounts.erase(it);
            change = true;
        }
    }
    if (!change)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        for (int system : {state.systems.colliderScale, state.systems.colliderTR})
            if (system >= 0 && d->IsSystemInterested(access, system) != on)
                d->SetSystemInterested(access, system, on);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        if (state.systems.colliderHierarchy >= 0 && d->IsSystemInterested(access, state.systems.colliderHierarchy) != on)
            d->SetSystemInterested(access, state.systems.colliderHierarchy, on);
}

// Keeps no count, unlike the collider version: each call sets the body's systems straight to the
// given state.
void PhysicsManager::SetRigidbodyTransformInterest(Rigidbody& body, bool on)
{
    Transform* transform = body.GetTransformPtr();
    if (body.GetGameObjectPtr() == nullptr || transform == nullptr)
        return;
    const PhysicsChangeSystems& systems = ModuleState().systems;
    const TransformAccess access = transform->GetTransformAccess();
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        for (int system : {systems.bodyT, systems.bodyR, systems.bodyAnimation})
            if (system >= 0 && d->IsSystemInterested(access, system) != on)
                d->SetSystemInterested(access, system, on);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        if (systems.rigidbodyHierarchy >= 0 && d->IsSystemInterested(access, systems.rigidbodyHierarchy) != on)
            d->SetSystemInterested(access, systems.rigidbodyHierarchy, on);
}

// --- deferred messages ----------------------------------------------------------------

void PhysicsManager::AddDeferredMessage(DeferredColliderMessage& message)
{
    // A message already waiting keeps its place. The node sits inside the caller's object and
    // nothing is allocated, so it has to be removed before that object goes away.
    if (message.IsLinked())
        return;
    // Goes in just before the head, which is the end of the ring, so messages are logged in the
    // order they were added.
    message.previous = m_DeferredHead.previous;
    message.next = &m_DeferredHead;
    m_DeferredHead.previous->next = &message;
    m_DeferredHead.previous = &message;
}

void PhysicsManager::RemoveDeferredMessage(DeferredColliderMessage& message)
{
    if (!message.IsLinked())
        return;
    message.previous->next = message.next;
    message.next->previous = message.previous;
    // Null links mark the message as free, so that it can be queued again.
    message.previous = message.next = nullptr;
}

// Empties the list from the front and logs each different message once. The record of what was
// seen lasts for this call, so the same message can be logged again by a later one.
void PhysicsManager::ReportDeferredMessages()
{
    struct Seen
    {
        const char* text;
        bool warning;
        int32_t id;
    };
    std::vector<Seen> seen;
    while (m_DeferredHead.next != &m_DeferredHead)
    {
        DeferredColliderMessage& m = *m_DeferredHead.next;
        // Unlinked before anything else is done with it, so the loop advances for repeated
        // messages too. The node itself still belongs to its collider and can be read below.
        RemoveDeferredMessage(m);
        const int32_t id = m.collider != nullptr ? m.collider->GetInstanceID() : 0;
        bool repeated = false;
        // Texts are compared by address, not by content. Three messages using the same literal,
        // kind and collider print one line; equal words stored at two addresses print two.
        for (const Seen& s : seen)
            repeated |= s.text == m.text && s.warning == m.warning && s.id == id;
        if (repeated)
            continue;
        seen.push_back({m.text, m.warning, id});
        std::string text = m.text != nullptr ? m.text : "";
        const std::string location = m.collider != nullptr ? m.collider->GetMessageLocation() : std::string();
        // The space is added only between two non-empty parts.
        if (!text.empty() && !location.empty())
            text += " ";
        text += location;
        DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, m.warning ? kScriptingWarning : kError, id);
    }
}

// Waits for every outstanding job and then forgets the handles. It is called before changes to
// scenes, layers or ignored pairs, and is cheap when nothing is pending.
void PhysicsManager::CompletePendingJobs()
{
    if (m_PendingJobs.empty())
        return;
    for (JobWaitHandle& fence : m_PendingJobs)
        WaitForJobAndClear(fence);
    m_PendingJobs.clear();
}

// Brings the scenes up to date with the Transforms, if the project has chosen to do so
// automatically.
void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

// --- serialization --------------------------------------------------------------------

namespace
{
// The safe reader applies a value only when the field was stored.
template<class TransferFunction>
bool PhysicsFieldWasRead(TransferFunction& transfer)
{
    // Other transfer kinds go through the fields one after another without skipping, so a value is
    // taken as present.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        return transfer.DidReadLastProperty();
    else
        return true;
}
}

template<class TransferFunction>
void PhysicsManager::ApplyLoadedValue(TransferFunction&, int32_t& field, int32_t value)
{
    // Held to the range 1 to 255: 0 becomes 1 and 300 becomes 255. Without a running kit the field
    // keeps its value.
    if (GetPhysicsSDK() != nullptr)
        field = value <= 0 ? 1 : (value > 255 ? 255 : value);
}

// One template serves reading, writing and reference remapping. The order of the calls and the
// Align steps is the stored layout, so the reading and writing branches have to name the same
// fields in the same order.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(10);
    transfer.Transfer(m_Gravity, "m_Gravity");
    // The ID travels in a wrapper that gives it the type of a material reference, and is copied
    // back since a read or remap may change it.
    PhysicMaterialReference material{m_DefaultMaterial};
    transfer.Transfer(material, "m_DefaultMaterial");
    m_DefaultMaterial = material.m_InstanceID;
    // A remapping pass is concerned with references, and the material is the only one here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    constexpr bool kSafe = std::is_same_v<TransferFunction, SafeBinaryReader>;
    if constexpr (TransferFunction::IsReading())
    {
        // Read into locals that start from the current values, so each can be checked or clamped
        // before it reaches the member. A field absent from the data leaves its member as it was.
        float sleep = m_SleepThreshold;
        float offset = m_DefaultContactOffset;
        int32_t iterations = m_DefaultSolverIterations;
        int32_t velocityIterations = m_DefaultSolverVelocityIterations;
        transfer.Transfer(sleep, "m_SleepThreshold");
        if (PhysicsFieldWasRead(transfer) && GetPhysicsSDK() != nullptr)
            m_SleepThreshold = sleep;
        transfer.Transfer(offset, "m_DefaultContactOffset");
        // Goes through the setter, so a stored offset of zero or less is logged and the old one
        // kept.
        if (PhysicsFieldWasRead(transfer))
            SetDefaultContactOffset(offset);
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        if (PhysicsFieldWasRead(transfer))
            ApplyLoadedValue(transfer, m_DefaultSolverIterations, iterations);
        transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
        if (PhysicsFieldWasRead(transfer))
            ApplyLoadedValue(transfer, m_DefaultSolverVelocityIterations, velocityIterations);
    }
    else
    {
        transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_DefaultSolverIterations, "m_DefaultSolverIterations");
        transfer.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
    }
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    if constexpr (kSafe)
    {
        // Data of version 1 or older has this setting under another name.
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    }
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // Padding after the run of bools, so that the float that follows starts on an aligned
    // position.
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        float distance = m_ClothInterCollisionDistance, stiffness = m_ClothInterCollisionStiffness;
        transfer.Transfer(distance, "m_ClothInterCollisionDistance");
        if (PhysicsFieldWasRead(transfer))
            SetClothInterCollisionDistance(distance);
        transfer.Transfer(stiffness, "m_ClothInterCollisionStiffness");
        if (PhysicsFieldWasRead(transfer))
            SetClothInterCollisionStiffness(stiffness);
    }
    else
    {
        transfer.Transfer(m_ClothInterCollisionDistance, "m_ClothInterCollisionDistance");
        transfer.Transfer(m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness");
    }
    if constexpr (kSafe)
    {
        // Older data holds a bool in place of the mode: true becomes 1, while false or a missing
        // field becomes 0.
        if (transfer.IsOldVersion(3))
        {
            bool pcm = false;
            transfer.Transfer(pcm, "m_EnablePCM");
            m_ContactsGeneration = transfer.DidReadLastProperty() && pcm ? 1 : 0;
        }
        else
            transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    }
    else
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    // Stored rows beyond 32 are cut off and missing ones collide with everything, because the
    // layer tests index the rows without looking at the size.
    if constexpr (TransferFunction::IsReading())
        m_LayerCollisionMatrix.resize(32, 0xFFFFFFFFu);
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    if constexpr (kSafe)
        if (transfer.IsVersionSmallerOrEqual(7))
            m_AutoSyncTransforms = true;
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", 0x800000);
    transfer.Align();
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    // Packed for the transfer and unpacked afterwards; when writing, the copy back changes
    // nothing.
    WorldBoundsRecord bounds{m_WorldBoundsCenter, m_WorldBoundsExtent};
    transfer.Transfer(bounds, "m_WorldBounds");
    m_WorldBoundsCenter = bounds.m_Center;
    m_WorldBoundsExtent = bounds.m_Extent;
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");
    transfer.Transfer(m_FrictionType, "m_FrictionType");
    transfer.Transfer(m_EnableEnhancedDeterminism, "m_EnableEnhancedDeterminism");
    transfer.Transfer(m_EnableUnifiedHeightmaps, "m_EnableUnifiedHeightmaps");
}

RuntimeTypeRecord PhysicsManager::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(PhysicsManager)

// --- registration ------------------------------------------------------------------------

void RegisterPhysicsClasses()
{
    // This entry also carries the module's start-up and shutdown functions, so registering the
    // manager class is what ties the physics kit to the engine's life cycle.
    RegisterObjectClass(&PhysicsManager::s_TypeRecord, {"PhysicsManager", "", 55, TypeOf<GlobalGameManager>(), false, true},
        &ProduceObjectOfClass<PhysicsManager>, sizeof(PhysicsManager), "Physics", &InitializePhysicsModule, nullptr, &CleanupPhysicsModule);
    RegisterObjectClass(&Rigidbody::s_TypeRecord, {"Rigidbody", "", 54, TypeOf<Zeruz::Component>(), false, true},
        &ProduceObjectOfClass<Rigidbody>, sizeof(Rigidbody), "Physics", nullptr, &RegisterRigidbodyMessages);
    // Has no produce function, as Collider serves just as the base type that the concrete
    // colliders below refer to. Its message registration is passed along, as it is for Rigidbody.
    RegisterObjectClass(&Collider::s_TypeRecord, {"Collider", "", 56, TypeOf<Zeruz::Component>(), true, false}, nullptr, sizeof(Collider),
        "Physics", nullptr, &RegisterColliderMessages);
    RegisterObjectClass(&BoxCollider::s_TypeRecord, {"BoxCollider", "", 65, TypeOf<Collider>(), false, true},
        &ProduceObjectOfClass<BoxCollider>, sizeof(BoxCollider), "Physics");
    RegisterObjectClass(&SphereCollider::s_TypeRecord, {"SphereCollider", "", 135, TypeOf<Collider>(), false, true},
        &ProduceObjectOfClass<SphereCollider>, sizeof(SphereCollider), "Physics");
    RegisterMeshColliderClass();
}
