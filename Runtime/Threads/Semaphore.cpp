#include <algorithm>
#include <cerrno>
#include <climits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/Semaphore.h"

void PlatformSemaphore::Create()
{
    m_Semaphore = static_cast<sem_t*>(ZERUZ_MALLOC(kMemThread, sizeof(sem_t)));
    if (sem_init(m_Semaphore, 0, 0) != 0)
        FatalErrorMsg("Failed to create a semaphore: %d", errno);
}

void PlatformSemaphore::Destroy()
{
    if (m_Semaphore == nullptr)
        return;
    sem_destroy(m_Semaphore);
    ZERUZ_FREE(kMemThread, m_Semaphore);
    m_Semaphore = nullptr;
}

void PlatformSemaphore::WaitForSignal()
{
    // Signals interrupt sem_wait; the wait itself has no time-out.
    while (sem_wait(m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

bool PlatformSemaphore::TryWaitForSignal()
{
    int result;
    while ((result = sem_trywait(m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    return result == 0;
}

void PlatformSemaphore::Signal()
{
    sem_post(m_Semaphore);
}

void PlatformSemaphore::Reset()
{
    Destroy();
    Create();
}

void CappedSemaphore::Signal(int32_t n)
{
    if (n <= 0)
        return;
    int32_t oldCount = m_Count.load(std::memory_order_relaxed);
    int32_t newCount;
    do
    {
        int64_t sum = static_cast<int64_t>(oldCount) + n;
        newCount = static_cast<int32_t>(std::min<int64_t>(sum, m_Cap));
        // Already at the cap: the signals are dropped without a write.
        if (newCount == oldCount)
            return;
    } while (!m_Count.compare_exchange_weak(oldCount, newCount, std::memory_order_acq_rel, std::memory_order_relaxed));
    int32_t wake = std::min(newCount, 0) - std::min(oldCount, 0);
    for (int32_t i = 0; i < wake; ++i)
        m_Semaphore.Signal();
}

void CappedSemaphore::WaitForSignal()
{
    // One atomic step, no kernel call while the count was above zero; the
    // acquire pairs with the signaller's release.
    const int32_t oldCount = m_Count.fetch_sub(1, std::memory_order_acq_rel);
    if (oldCount > 0)
        return;
    // The count never goes below its least value: a wait past it gives
    // the step back.
    if (oldCount == INT_MIN)
        m_Count.fetch_add(1, std::memory_order_relaxed);
    m_Semaphore.WaitForSignal();
}
