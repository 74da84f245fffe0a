// The project-wide physics settings (manager slot 9) and the physics
// module's process-wide state: kit start-up and shutdown, physics scenes by
// handle, the layer collision matrix, ignored collider pairs, the Transform
// change systems, deferred collider messages, the step and interpolation.
// Main thread; physics work may run on job workers behind
// CompletePendingJobs.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "platform/physicskit/PxPhysicsAPI.h"

class Collider;
class GameObject;
class PhysicsScene;
class Rigidbody;

// A collider problem reported once at the next step (linked while pending).
struct DeferredColliderMessage
{
    DeferredColliderMessage* previous = nullptr;
    DeferredColliderMessage* next = nullptr;
    const char* text = nullptr;
    Collider* collider = nullptr;
    bool warning = false;
    bool IsLinked() const { return previous != nullptr; }
};

class PhysicsManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(PhysicsManager)
    ZERUZ_DECLARE_TRANSFER(PhysicsManager)
public:
    explicit PhysicsManager(MemLabelId label);
    ~PhysicsManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;

    // Scenes.
    PhysicsSceneHandle CreatePhysicsScene();
    void ReleasePhysicsScene(PhysicsSceneHandle handle);
    bool IsDefaultPhysicsScene(PhysicsSceneHandle handle) const;
    PhysicsSceneHandle GetDefaultPhysicsScene() const;

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    bool SetDefaultContactOffset(float offset);
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool on) { m_AutoSimulation = on; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool on) { m_AutoSyncTransforms = on; }
    bool GetReuseCollisionCallbacks() const { return m_ReuseCollisionCallbacks; }
    void SetReuseCollisionCallbacks(bool on) { m_ReuseCollisionCallbacks = on; }
    int GetContactsGeneration() const { return m_ContactsGeneration; }
    int GetBroadphaseType() const { return m_BroadphaseType; }
    int GetFrictionType() const { return m_FrictionType; }
    bool GetEnableEnhancedDeterminism() const { return m_EnableEnhancedDeterminism; }
    void SetClothInterCollisionDistance(float value);
    void SetClothInterCollisionStiffness(float value);
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Layers and pairs.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool LayersCollide(uint32_t layerA, uint32_t layerB) const;
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    bool IsCollisionPairIgnored(const physicskit::PxFilterData& a, const physicskit::PxFilterData& b) const;

    // Transform interest.
    void SetColliderTransformInterest(Collider& collider, bool on);
    void SetRigidbodyTransformInterest(Rigidbody& body, bool on);

    // Deferred collider messages.
    void AddDeferredMessage(DeferredColliderMessage& message);
    static void RemoveDeferredMessage(DeferredColliderMessage& message);
    void ReportDeferredMessages();

    // The step (one scene by a time step), the sync of Transform edits into
    // the kit, and the sync queries call first when automatic sync is on.
    void Simulate(PhysicsSceneHandle handle, float step);
    void SyncTransforms();
    void AutoSyncTransforms();
    void CompletePendingJobs();
    void AddPendingJob(const JobWaitHandle& fence) { m_PendingJobs.push_back(fence); }
    bool IsInterpolationAvailable() const { return m_InterpolationAvailable; }
    void ApplyDefaultMaterial();

    // Serialized settings.
    Vector3f m_Gravity;
    int32_t m_DefaultMaterial = 0;
    float m_BounceThreshold = 2.0f;
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    int32_t m_DefaultSolverIterations = 6;
    int32_t m_DefaultSolverVelocityIterations = 1;
    bool m_QueriesHitBackfaces = false;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    float m_ClothInterCollisionDistance = 0;
    float m_ClothInterCollisionStiffness = 0;
    int32_t m_ContactsGeneration = 1;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    bool m_AutoSimulation = true;
    bool m_AutoSyncTransforms = false;
    bool m_ReuseCollisionCallbacks = false;
    bool m_ClothInterCollisionSettingsToggle = false;
    int32_t m_ContactPairsMode = 0;
    int32_t m_BroadphaseType = 0;
    Vector3f m_WorldBoundsCenter;
    Vector3f m_WorldBoundsExtent{250, 250, 250};
    int32_t m_WorldSubdivisions = 8;
    int32_t m_FrictionType = 0;
    bool m_EnableEnhancedDeterminism = false;
    bool m_EnableUnifiedHeightmaps = true;

private:
    void ApplySettingsToScenes();
    template<class TransferFunction>
    void ApplyLoadedValue(TransferFunction& transfer, int32_t& field, int32_t value);

    DeferredColliderMessage m_DeferredHead;
    std::vector<JobWaitHandle> m_PendingJobs;
    physicskit::PxCooking* m_FastCooking = nullptr;
    bool m_InterpolationAvailable = false;
};

PhysicsManager* GetPhysicsManagerPtr();
// The manager in slot 9; one with default settings is made when the slot is
// empty (tests and tools that load no settings).
PhysicsManager& GetPhysicsManager();

// Module-wide state.
PhysicsScene* GetPhysicsScene(PhysicsSceneHandle handle);
PhysicsSceneHandle GetPhysicsSceneHandleOf(const GameObject& gameObject);
PhysicsScene* GetPhysicsSceneOf(const GameObject& gameObject);
bool IsPhysicsModuleLoaded();
physicskit::PxCooking* GetFastCooking();
// The change-system indices (-1 before start-up).
struct PhysicsChangeSystems
{
    int colliderScale = -1, colliderTR = -1, bodyT = -1, bodyR = -1, bodyAnimation = -1;
    int colliderHierarchy = -1, rigidbodyHierarchy = -1;
};
const PhysicsChangeSystems& GetPhysicsChangeSystems();

// Class initialisation and cleanup of the manager's type record.
void InitializePhysicsModule();
void CleanupPhysicsModule();

// Registers the physics classes with the type registry.
void RegisterPhysicsClasses();
// Fills the player-loop slots of the installed PhysicsModuleHost.
void RegisterPhysicsPlayerLoopSteps();

// The player-loop systems.
void InterpolateBodies();
void ResetInterpolatedTransformPosition();
