// The main thread's id read inline, for checks that run in every call of a
// hot setter (GetMainThreadID is a call into the thread code).
#pragma once
#include <atomic>
#include <pthread.h>

namespace MainThread
{
extern std::atomic<pthread_t> g_ID;
}

inline pthread_t GetMainThreadIDInline()
{
    return MainThread::g_ID.load(std::memory_order_acquire);
}
