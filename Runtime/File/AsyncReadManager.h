// File reads performed now or on the "AsyncReadManager" thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/Strings/String.h"

enum AsyncReadStatus : int
{
    kAsyncReadSuccess = 0,
    kAsyncReadInProgress = 1,
    kAsyncReadFailed = 2,
};

struct AsyncReadCommand
{
    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int> status{kAsyncReadSuccess};
    // Called on the reading thread with the final status.
    void (*callback)(AsyncReadCommand& command, int status) = nullptr;
    void* userData = nullptr;
};

class AsyncReadManager
{
public:
    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // The process-wide instance, started on first use.
    static AsyncReadManager& Get();

    // Reads before returning; status 0 when every byte was read.
    void ReadSync(AsyncReadCommand& command);
    // Queues the read: status 1 until done, then the callback.
    void Request(AsyncReadCommand& command);

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<AsyncReadCommand*> m_Queue;
    bool m_Quit = false;
    std::thread m_Thread;
};
