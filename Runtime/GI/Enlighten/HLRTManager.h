// The engine's ends of the kit's threading: the update manager whose every
// system is an AtlasedSystem, and the thread group of "EnlightenWorker"
// threads parked on semaphores between the phases of an update pass.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Threads/Semaphore.h"
#include "platform/gikit/GIKit.h"

class Thread;
class ZeruzGPUTexture;

// One atlas's textures: slot 0 irradiance, 1 realtime directionality, 2 the
// systems' static colour.  Solver threads set the pending and valid bytes
// (release) after writing texels; the main thread reads them (acquire).
struct AtlasTextureRecord
{
    int32_t textureIDs[3] = {};
    std::atomic<uint8_t> uploadPending[3] = {};
    std::atomic<uint8_t> outputValid[3] = {};
    std::atomic<int32_t> userCount { 0 };
};

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() : Enlighten::CpuSystem(0) {}
    ~AtlasedSystem() override;
    bool UpdateOutput() override;

    AtlasTextureRecord* m_AtlasRecord = nullptr;
    ZeruzGPUTexture* m_Textures[2] = {};
};

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties) : Enlighten::MultithreadCpuUpdateManager(properties) {}
    // Through the kit's allocator.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties);
    void Release() override;
    ~HLRTManager() override = default;
    void UpdateRequest() override { Enlighten::MultithreadCpuUpdateManager::UpdateRequest(); }

protected:
    Enlighten::CpuSystem* CreateSystem() override;
};

// A worker is handed a phase by its task pointer.  The four phases of a
// pass follow each other within microseconds, so a worker spins briefly for
// the next before it parks on its start semaphore; the semaphore is only
// signalled for a worker that said it parks, and every wake-up re-checks
// the task, so a stale signal never runs anything.
struct HLRTWorkerRecord
{
    Thread* thread = nullptr;
    std::atomic<Enlighten::TaskProcessor*> task { nullptr };
    std::atomic<bool> parked { false };
    PlatformSemaphore start;
    PlatformSemaphore done;
};

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    static HLRTThreadGroup* Create(int32_t threadCount);
    void Release() override;
    ~HLRTThreadGroup() override;
    void LaunchWorkers() override;
    void ShutdownWorkers() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    void RunTaskProcessors(Enlighten::TaskProcessor* processors, const char* label) override;

    // Test view: the threads of the last launch (null cells once shut down).
    const std::vector<Thread*>& GetThreads() const { return m_Threads; }

private:
    explicit HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount) {}
    static void* WorkerThreadMain(void* userData);

    int32_t m_ThreadCount = 1;
    std::vector<Thread*> m_Threads;
    std::vector<HLRTWorkerRecord*> m_Workers;
};

// Runs a task processor's steps until no work is left or its limiter stops.
void RunTaskProcessor(Enlighten::TaskProcessor& processor);
