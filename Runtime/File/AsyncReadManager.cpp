/*
 * Runs file reads on one background thread, in the order they were requested. Request queues a
 * pointer, not a copy, so the command and its buffer must stay alive until the read and any
 * callback have finished.
 */
#include "Runtime/File/AsyncReadManager.h"

#include <pthread.h>

#include "Runtime/File/FileSystemHandler.h"

AsyncReadManager::AsyncReadManager()
{
    m_Thread = std::thread([this]() { Run(); });
}

AsyncReadManager::~AsyncReadManager()
{
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

AsyncReadManager& AsyncReadManager::Get()
{
    static AsyncReadManager manager;
    return manager;
}

void AsyncReadManager::ReadSync(AsyncReadCommand& command)
{
    FileAccessor file;
    uint64_t done = 0;
    bool ok = file.Open(command.path.c_str(), kFileOpenRead);
    while (ok && done < command.size)
    {
        uint64_t got = 0;
        // A read that delivers nothing ends the loop, so a file shorter than the request fails
        // instead of spinning.
        ok = file.ReadAt(command.offset + done, command.size - done, static_cast<uint8_t*>(command.buffer) + done, got) && got > 0;
        done += got;
    }
    file.Close();
    command.status.store(done == command.size ? kAsyncReadSuccess : kAsyncReadFailed, std::memory_order_release);
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    // Set before queuing, so it cannot overwrite the worker's final status.
    command.status.store(kAsyncReadInProgress, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Queue.push_back(&command);
    }
    m_Wake.notify_one();
}

void AsyncReadManager::Run()
{
    // Linux keeps 15 bytes of a thread name.
    pthread_setname_np(pthread_self(), "AsyncReadManage");
    for (;;)
    {
        AsyncReadCommand* command = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Wake.wait(lock, [this]() { return m_Quit || !m_Queue.empty(); });
            // The wait also ends on m_Quit, but queued commands are still served before the thread
            // returns.
            if (m_Queue.empty())
                return;
            command = m_Queue.front();
            m_Queue.pop_front();
        }
        ReadSync(*command);
        const int status = command->status.load(std::memory_order_acquire);
        // Runs on the worker thread with the mutex released, so a callback may call Request.
        if (command->callback != nullptr)
            command->callback(*command, status);
    }
}
