#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <new>

#include "Runtime/GI/Enlighten/ZeruzGPUTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Thread.h"

AtlasedSystem::~AtlasedSystem()
{
    for (ZeruzGPUTexture*& texture : m_Textures)
    {
        if (m_AtlasRecord)
            m_AtlasRecord->userCount.fetch_sub(1, std::memory_order_acq_rel);
        if (texture)
        {
            texture->Release();
            texture = nullptr;
        }
    }
}

bool AtlasedSystem::UpdateOutput()
{
    Enlighten::SystemSolutionSpace* space = GetSolutionSpace();
    if (!space || !space->UpdateOutput())
        return false;
    space->OnUpdateComplete();
    if (m_AtlasRecord)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            m_AtlasRecord->outputValid[slot].store(space->IsOutputValid(slot == 1) ? 1 : 0, std::memory_order_release);
            m_AtlasRecord->uploadPending[slot].store(1, std::memory_order_release);
        }
    }
    return true;
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlloc(sizeof(HLRTManager), 16, "HLRTManager (properties)");
    return memory ? new (memory) HLRTManager(properties) : nullptr;
}

void HLRTManager::Release()
{
    this->~HLRTManager();
    Geo::GeoFree(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateSystem()
{
    void* memory = Geo::GeoAlloc(sizeof(AtlasedSystem), 8, "AtlasedSystem");
    return memory ? new (memory) AtlasedSystem() : nullptr;
}

void RunTaskProcessor(Enlighten::TaskProcessor& processor)
{
    for (;;)
    {
        Enlighten::TaskStepFunction step = processor.m_Step ? processor.m_Step : &Enlighten::ExecuteTaskStep;
        if (!step(processor.m_TaskContext, processor.m_ThreadIndex))
            return;
        if (processor.m_Limiter && processor.m_Limiter->ShouldStop())
            return;
    }
}

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    void* memory = NewWithLabel(sizeof(HLRTThreadGroup), kMemGI, alignof(HLRTThreadGroup), __FILE__, __LINE__);
    return new (memory) HLRTThreadGroup(threadCount);
}

void HLRTThreadGroup::Release()
{
    this->~HLRTThreadGroup();
    FreeWithLabel(this, kMemGI);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    ShutdownWorkers();
}

void HLRTThreadGroup::LaunchWorkers()
{
    ShutdownWorkers();
    m_Threads.assign(size_t(m_ThreadCount), nullptr);
    m_Workers.assign(size_t(m_ThreadCount), nullptr);
    for (Thread*& thread : m_Threads)
        thread = new (NewWithLabel(sizeof(Thread), kMemGI, alignof(Thread), __FILE__, __LINE__)) Thread();
    for (HLRTWorkerRecord*& worker : m_Workers)
    {
        worker = new (NewWithLabel(sizeof(HLRTWorkerRecord), kMemGI, alignof(HLRTWorkerRecord), __FILE__, __LINE__)) HLRTWorkerRecord();
        worker->start.Create();
        worker->done.Create();
        worker->launched.Create();
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        HLRTWorkerRecord* worker = m_Workers[size_t(i)];
        worker->task.store(nullptr, std::memory_order_relaxed);
        worker->thread = m_Threads[size_t(i)];
        worker->start.Reset();
        worker->thread->SetName("EnlightenWorker");
        worker->thread->Run(&WorkerThreadMain, worker, 0, -1);
        worker->launched.Signal();
    }
}

void* HLRTThreadGroup::WorkerThreadMain(void* userData)
{
    HLRTWorkerRecord* worker = static_cast<HLRTWorkerRecord*>(userData);
    Thread* self = worker->thread;
    worker->launched.WaitForSignal();
    self->SetPriority(kThreadPriorityLow);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)Thread::GetCurrentThreadID(), self->GetPriority());
    while (!self->IsQuitRequested())
    {
        worker->start.WaitForSignal();
        if (self->IsQuitRequested())
            break;
        if (Enlighten::TaskProcessor* task = worker->task.load(std::memory_order_acquire))
            RunTaskProcessor(*task);
        worker->task.store(nullptr, std::memory_order_relaxed);
        // The start semaphore is reset before done is signalled, so a stale
        // signal can never release the next phase early.
        worker->start.Reset();
        worker->done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::RunTaskProcessors(Enlighten::TaskProcessor* processors, const char*)
{
    const int32_t count = int32_t(m_Workers.size());
    for (int32_t i = 0; i < count; ++i)
    {
        HLRTWorkerRecord* worker = m_Workers[size_t(i)];
        worker->task.store(processors + i, std::memory_order_release);
        worker->done.Reset();
        worker->start.Signal();
    }
    for (int32_t i = 0; i < count; ++i)
        m_Workers[size_t(i)]->done.WaitForSignal();
}

void HLRTThreadGroup::ShutdownWorkers()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (!thread)
            continue;
        thread->SignalQuit();
        m_Workers[i]->start.Signal();
        thread->WaitForExit(true);
    }
    for (Thread*& thread : m_Threads)
    {
        if (!thread)
            continue;
        thread->~Thread();
        FreeWithLabel(thread, kMemGI);
        thread = nullptr;
    }
    for (HLRTWorkerRecord*& worker : m_Workers)
    {
        if (!worker)
            continue;
        worker->start.Destroy();
        worker->done.Destroy();
        worker->launched.Destroy();
        worker->~HLRTWorkerRecord();
        FreeWithLabel(worker, kMemGI);
        worker = nullptr;
    }
}
