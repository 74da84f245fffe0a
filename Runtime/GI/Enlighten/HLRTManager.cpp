/*
 * Supplies the update manager, its systems and the worker threads that the Enlighten kit runs its
 * solver passes on. For each phase RunTaskProcessors posts one task processor to each worker, and
 * returns once every worker has signalled that it is done. A worker loops over its processor's
 * steps, clears its task and waits for the next. When a system finishes its output, it raises
 * flags in the shared atlas record to tell the main thread that texels are ready.
 */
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
        // The record's user count drops once per texture slot, so twice per system, whether or not
        // the slot holds a texture. Code that adds a system to a record has to count the same way.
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
    // A system with no solution space or no new output returns here with the flags as they were,
    // so no upload is asked for.
    if (!space || !space->UpdateOutput())
        return false;
    space->OnUpdateComplete();
    if (m_AtlasRecord)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            // Validity is stored before the pending flag. A reader that sees the pending flag
            // through an acquire load therefore also sees the validity that goes with it. Slot 2,
            // the static colour, is not touched here.
            m_AtlasRecord->outputValid[slot].store(space->IsOutputValid(slot == 1) ? 1 : 0, std::memory_order_release);
            m_AtlasRecord->uploadPending[slot].store(1, std::memory_order_release);
        }
    }
    return true;
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties)
{
    void* memory = Geo::GeoAlloc(sizeof(HLRTManager), 16, "HLRTManager (properties)");
    // Built in place in the kit's memory, so it must end through Release, never through delete.
    // Null when the allocation fails.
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
    // Overriding this makes each system the kit creates carry an atlas record and texture slots.
    return memory ? new (memory) AtlasedSystem() : nullptr;
}

void RunTaskProcessor(Enlighten::TaskProcessor& processor)
{
    for (;;)
    {
        // The step function is read again on each round, with the kit's own step as the default.
        // The limiter is asked only after a step, so a call makes at least one step even when the
        // limiter would already stop it.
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

namespace
{
// About 50 microseconds of polling: longer than the gap between two phases
// of a pass, far shorter than the gap between two passes.
constexpr int kSpinPolls = 200;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until done() holds or the polls run out; true when it holds.
template<class Done>
bool SpinFor(Done done)
{
    // Stops at the first success, which matters because done may have an effect: TryWaitForSignal
    // takes the signal it finds. One last check follows the final pause, 201 calls at most.
    for (int i = 0; i < kSpinPolls; ++i)
    {
        if (done())
            return true;
        CpuRelax();
    }
    return done();
}
}  // namespace

void HLRTThreadGroup::LaunchWorkers()
{
    // Launching again first ends the old threads, so the arrays can be refilled without losing
    // any.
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
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        HLRTWorkerRecord* worker = m_Workers[size_t(i)];
        // Task and thread are set before Run, because the new thread reads its record at once.
        worker->task.store(nullptr, std::memory_order_relaxed);
        worker->thread = m_Threads[size_t(i)];
        worker->thread->SetName("EnlightenWorker");
        worker->thread->Run(&WorkerThreadMain, worker, 0, -1);
    }
}

void* HLRTThreadGroup::WorkerThreadMain(void* userData)
{
    HLRTWorkerRecord* worker = static_cast<HLRTWorkerRecord*>(userData);
    Thread* self = worker->thread;
    self->SetPriority(kThreadPriorityLow);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)Thread::GetCurrentThreadID(), self->GetPriority());
    for (;;)
    {
        Enlighten::TaskProcessor* task = nullptr;
        // Stores the task it finds in the outer variable. The task is looked at before the quit
        // request, so work posted before a shutdown is still run.
        auto posted = [&] { return (task = worker->task.load(std::memory_order_acquire)) != nullptr || self->IsQuitRequested(); };
        while (!SpinFor(posted))
        {
            // Say we park, then look once more: a poster that stored its task
            // before seeing the flag is caught here, one after it signals.
            worker->parked.store(true, std::memory_order_seq_cst);
            if (!posted())
                worker->start.WaitForSignal();
            worker->parked.store(false, std::memory_order_relaxed);
        }
        if (self->IsQuitRequested() && task == nullptr)
            break;
        RunTaskProcessor(*task);
        // The task must be cleared before the done signal. Once signalled, the caller may post the
        // next phase straight away, and a later clear would wipe that task out.
        worker->task.store(nullptr, std::memory_order_relaxed);
        worker->done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::RunTaskProcessors(Enlighten::TaskProcessor* processors, const char*)
{
    const int32_t count = int32_t(m_Workers.size());
    // The phase ends when every worker's done signal came; the caller
    // polls briefly before it blocks, as the workers do.
    for (int32_t i = 0; i < count; ++i)
    {
        HLRTWorkerRecord* worker = m_Workers[size_t(i)];
        // Worker i gets processor i, so the array needs one processor per worker.
        worker->task.store(processors + i, std::memory_order_seq_cst);
        if (worker->parked.load(std::memory_order_seq_cst))
            worker->start.Signal();
    }
    // Waiting for each worker keeps the processors valid for as long as a worker can use them; the
    // caller may free them on return.
    for (int32_t i = 0; i < count; ++i)
    {
        HLRTWorkerRecord* worker = m_Workers[size_t(i)];
        if (!SpinFor([&] { return worker->done.TryWaitForSignal(); }))
            worker->done.WaitForSignal();
    }
}

void HLRTThreadGroup::ShutdownWorkers()
{
    // All threads are joined before anything is freed, as a running worker still uses its record
    // and semaphores. Cells are set to null but the arrays keep their length, so a second call
    // finds nothing to do.
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (!thread)
            continue;
        thread->SignalQuit();
        // A parked worker wakes, a spinning one sees the quit request.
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
        worker->~HLRTWorkerRecord();
        FreeWithLabel(worker, kMemGI);
        worker = nullptr;
    }
}
