/*
 * Gives each test a fresh foundation, physics, cooking and material, and checks at the end that
 * every counted allocation was given back. Scenes borrow a dispatcher from the test, which runs
 * tasks either on the submitting thread or on a pool. A step hands the scene a completion task,
 * waits until that task has been released and then fetches the results. Derived fixtures call the
 * base SetUp first and the base TearDown last, because their objects come from the kit that the
 * base creates and destroys.
 */
#pragma once
// Shared fixture for the physics kit tests: foundation, physics, cooking and
// scenes on an inline or a threaded dispatcher.
#include "platform/physicskit/PxPhysicsAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kittest
{
using namespace physicskit;

// Keeps reports for later inspection. One lock covers both vectors, so codes[i] and messages[i]
// belong to the same report even when several threads report at once.
class CollectingErrors final : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
        messages.push_back(message);
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return codes.size();
    }
    std::mutex mutex;
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

// `live` is allocations minus frees and is atomic, so worker threads can allocate too. The fixture
// expects it to be back at 0 after teardown.
class CountingAllocator final : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        live.fetch_add(1);
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override
    {
        // Freeing null is allowed but matches no counted allocation, so it must not lower the
        // count.
        if (p)
            live.fetch_sub(1);
        std::free(p);
    }
    std::atomic<int> live{0};
};

// Runs each task at once on the submitting thread.
class InlineDispatcher final : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        // Last use of the task: release may let its owner destroy it, as Completion does.
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

// A small pool of worker threads.
class ThreadDispatcher final : public PxCpuDispatcher
{
public:
    explicit ThreadDispatcher(int n)
    {
        // Workers start in the constructor body, when all members are already initialised,
        // including `quit`, which is declared after the vector.
        for (int i = 0; i < n; ++i)
            workers.emplace_back([this] { loop(); });
    }
    ~ThreadDispatcher() override
    {
        {
            // Setting `quit` under the lock keeps a worker from testing the condition, missing the
            // change and then sleeping through the notification, which would hang the join.
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        cv.notify_all();
        for (auto& t : workers)
            t.join();
    }
    void submitTask(PxBaseTask& task) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the pointer is queued, so the task must stay alive until a worker has released
            // it.
            queue.push_back(&task);
        }
        cv.notify_one();
    }
    PxU32 getWorkerCount() const override { return PxU32(workers.size()); }

private:
    void loop()
    {
        for (;;)
        {
            PxBaseTask* t;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cv.wait(lock, [this] { return quit || !queue.empty(); });
                // The wait ends with an empty queue only when `quit` is set. Tasks still queued at
                // shutdown are therefore run before the workers leave.
                if (queue.empty())
                    return;
                t = queue.front();
                queue.pop_front();
            }
            // Runs outside the lock, so other workers can fetch tasks and this one can submit
            // more; submitTask takes the same non-recursive mutex.
            t->run();
            t->release();
        }
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<PxBaseTask*> queue;
    std::vector<std::thread> workers;
    bool quit = false;
};

// The caller's completion task. `done` is published as the very last touch
// of the task (in release), so the waiting thread may destroy it at once.
class Completion final : public PxLightCpuTask
{
public:
    void run() override {}
    void release() override
    {
        // The base release must come first: once `done` is visible, step() may return and destroy
        // this object on its stack.
        PxLightCpuTask::release();
        done.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "test completion"; }
    std::atomic<bool> done{false};
};

class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each object needs the one before it. A failed ASSERT only leaves this function, so later
        // pointers can still be null when TearDown runs.
        foundation = PxCreateFoundation(PX_FOUNDATION_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(physics->getTolerancesScale()));
        ASSERT_NE(cooking, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
    }

    void TearDown() override
    {
        // Released in reverse order of creation, with null checks for a setup that stopped
        // halfway.
        if (cooking)
            cooking->release();
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
        // Anything a derived fixture still holds at this point shows up as a count above 0.
        EXPECT_EQ(allocator.live.load(), 0) << "kit objects leaked";
    }

    PxScene* makeScene(PxCpuDispatcher& dispatcher, PxSimulationFilterShader shader, PxSimulationEventCallback* events = nullptr,
                       PxSceneFlags flags = PxSceneFlag::eENABLE_PCM | PxSceneFlag::eENABLE_CCD)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = shader;
        // The scene gets a pointer to the caller's dispatcher, so the dispatcher has to outlive
        // the scene.
        desc.cpuDispatcher = &dispatcher;
        desc.simulationEventCallback = events;
        desc.flags = flags;
        return physics->createScene(desc);
    }

    PxRigidStatic* addStatic(PxScene& scene, const PxGeometry& g, const PxTransform& pose, PxShapeFlags flags = 0x0B)
    {
        PxRigidStatic* a = physics->createRigidStatic(pose);
        // `&material` serves as an array of one material pointer.
        a->createShape(g, &material, 1, flags);
        scene.addActor(*a);
        return a;
    }

    PxRigidDynamic* addDynamic(PxScene& scene, const PxGeometry& g, const PxTransform& pose, PxShapeFlags flags = 0x0B)
    {
        PxRigidDynamic* a = physics->createRigidDynamic(pose);
        a->createShape(g, &material, 1, flags);
        // Comes after createShape because the inertia is worked out from the shapes attached to
        // the body.
        PxRigidBodyExt::setMassAndUpdateInertia(*a, 1.0f);
        scene.addActor(*a);
        return a;
    }

    // One step the way the engine drives it: completion task, wait, fetch.
    void step(PxScene& scene, PxReal dt = 1.0f / 60.0f)
    {
        // Lives on this stack frame, so the function must not return after a successful simulate
        // until `done` is set.
        Completion c;
        c.setContinuation(*scene.getTaskManager(), nullptr);
        ASSERT_TRUE(scene.simulate(dt, &c));
        // The acquire load pairs with the release store in Completion::release, so the task's last
        // writes are visible before it is destroyed.
        while (!c.done.load(std::memory_order_acquire))
            std::this_thread::yield();
        ASSERT_TRUE(scene.fetchResults(true));
    }

    PxTriangleMesh* cookMesh(const std::vector<PxVec3>& v, const std::vector<PxU32>& t)
    {
        PxTriangleMeshDesc d;
        d.points.data = v.data();
        d.points.count = PxU32(v.size());
        d.points.stride = sizeof(PxVec3);
        d.triangles.data = t.data();
        d.triangles.count = PxU32(t.size() / 3);
        // Three 32-bit indices per triangle. A null result is passed on for the caller to check.
        d.triangles.stride = 12;
        return cooking->createTriangleMesh(d, physics->getPhysicsInsertionCallback());
    }

    // `result` may be left null when the caller does not need the reason for a failure.
    PxConvexMesh* cookConvex(const std::vector<PxVec3>& v, PxConvexMeshCookingResult::Enum* result = nullptr, PxU16 limit = 255)
    {
        PxConvexMeshDesc d;
        d.points.data = v.data();
        d.points.count = PxU32(v.size());
        d.points.stride = sizeof(PxVec3);
        d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        d.vertexLimit = limit;
        return cooking->createConvexMesh(d, physics->getPhysicsInsertionCallback(), result);
    }

    static std::vector<PxVec3> CubePoints(PxReal h)
    {
        std::vector<PxVec3> p;
        // Bits 0, 1 and 2 of i choose the sign of x, y and z: i = 5 gives (h, -h, h).
        for (int i = 0; i < 8; ++i)
            p.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
        return p;
    }

    CountingAllocator allocator;
    CollectingErrors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxMaterial* material = nullptr;
};

// The engine-style filter: layers in word0's low byte, notification flags
// in word0 >> 8, trigger pairs report found/lost.
inline PxFilterFlags ReportingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                                     PxPairFlags& flags, const void*, PxU32)
{
    // Either side can suppress the pair, and `flags` is then left as it came in.
    if ((d0.word2 & 0x10) || (d1.word2 & 0x10))
        return PxFilterFlag::eSUPPRESS;
    // Assigns rather than adds, so earlier contents of `flags` are lost. The request bits of both
    // objects are merged: one asking is enough.
    flags = ((d0.word0 | d1.word0) >> 8) |
            ((PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1)) ? 0x414u : 0x401u);
    // A bit in one word matches the bit two places higher in the other: 1 against 4 matches since
    // 4 >> 2 is 1, while 1 against 1 does not. Testing both directions makes the result
    // independent of object order. The mask ignores matches at bits 2 and 3.
    if (((d0.word2 & (d1.word2 >> 2)) | (d1.word2 & (d0.word2 >> 2))) & 0x3FF3)
        flags |= 0x801;
    return PxFilterFlag::eDEFAULT;
}
} // namespace kittest
