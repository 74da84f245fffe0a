// The objects the physics kit is driven through: its allocator, error
// callback and CPU dispatcher (kit tasks run as engine jobs), the task that
// tells the main thread a step has finished, the byte stream of cooking, the
// run-time cooking of meshes and the two character-controller callbacks.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Memory/MemLabel.h"
#include "platform/physicskit/PxPhysicsAPI.h"

class PhysicsScene;
class CollisionMeshSource;
struct Matrix4x4f;

class NovodexAllocator : public physicskit::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

class ErrorStream : public physicskit::PxErrorCallback
{
public:
    enum : size_t { kBufferSize = 10240 };
    void reportError(physicskit::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher : public physicskit::PxCpuDispatcher
{
public:
    void submitTask(physicskit::PxBaseTask& task) override;
    physicskit::PxU32 getWorkerCount() const override;
};

class CompletionTask : public physicskit::PxLightCpuTask
{
public:
    void run() override;
    void release() override;
    const char* getName() const override { return "Completion Task"; }
    void Prepare(PhysicsScene& scene);
    // Until the task has run: runs queued jobs on this thread, else yields.
    void Wait();
    bool IsDone() const;

private:
    std::atomic<bool> m_Done{false};
    PhysicsScene* m_Scene = nullptr;
};

class MemoryStream : public physicskit::PxOutputStream, public physicskit::PxInputStream
{
public:
    // With no buffer, owns capacity bytes of the label; otherwise borrows.
    MemoryStream(uint8_t* buffer, uint32_t capacity, MemLabelId label);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    physicskit::PxU32 write(const void* src, physicskit::PxU32 count) override;
    physicskit::PxU32 read(void* dest, physicskit::PxU32 count) override;
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetData() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Length = 0;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};

// The kit callback block: the three callback objects, then the kit objects
// (null until start-up and again after shutdown).
struct PhysicsKitBlock
{
    PhysxJobDispatcher dispatcher;
    ErrorStream errorStream;
    NovodexAllocator allocator;
    physicskit::PxFoundation* foundation = nullptr;
    physicskit::PxPhysics* physics = nullptr;
    physicskit::PxCooking* cooking = nullptr;
    void* debuggerTransport = nullptr;
    void* debugger = nullptr;
};
PhysicsKitBlock& GetPhysicsKitBlock();
inline physicskit::PxPhysics* GetPhysicsSDK() { return GetPhysicsKitBlock().physics; }

// Mesh cooking from a collision mesh source.  transformFlags bit 4 marks a
// mirroring matrix; a non-zero value bakes the matrix's 3x3 part in.
bool CookMesh(const CollisionMeshSource& mesh, bool convex, const Matrix4x4f* matrix, int transformFlags, physicskit::PxOutputStream& stream);
void* CreateKitMesh(const CollisionMeshSource& mesh, bool convex, const Matrix4x4f* matrix, int transformFlags, bool weld,
    physicskit::PxCooking* cooking = nullptr);
void* CreateMeshWithOptions(const CollisionMeshSource& mesh, bool convex, int cookingOptions, const Matrix4x4f* matrix, int transformFlags,
    physicskit::PxCooking* cooking = nullptr);
bool CookMeshToBytes(const CollisionMeshSource& mesh, bool convex, std::vector<uint8_t>& bytes);

// Character-controller callbacks; no controller component exists to use them.
class ControllerFilterCallback : public physicskit::PxControllerFilterCallback
{
public:
    bool filter(const physicskit::PxController& a, const physicskit::PxController& b) override;
};

struct ControllerHitRecord
{
    void* hitComponent = nullptr;
    float point[3] = {};
    float normal[3] = {};
    float motionDirection[3] = {};
    float motionLength = 0;
};

class ControllerHitReport : public physicskit::PxUserControllerHitReport
{
public:
    void onShapeHit(const physicskit::PxControllerShapeHit& hit) override;
    void onControllerHit(const physicskit::PxControllersHit& hit) override;
    void onObstacleHit(const physicskit::PxControllerObstacleHit&) override {}
    std::vector<ControllerHitRecord>& GetHits() { return m_Hits; }

private:
    void Append(const physicskit::PxControllerHit& hit, void* component);
    std::vector<ControllerHitRecord> m_Hits;
};
ControllerFilterCallback& GetControllerFilterCallback();
ControllerHitReport& GetControllerHitReport();
