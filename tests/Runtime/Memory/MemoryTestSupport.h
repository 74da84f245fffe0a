// Shared helpers of the memory tests: a private memory manager with its own
// allocator arena, and a capture of logged entries.
#pragma once
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace memory_test
{
// Owns two separate heap blocks, the arena and the manager object built on it by placement new.
// That is why the destructor works by hand and copying is deleted: a copy would destroy and free
// both twice.
class PrivateManager
{
public:
    explicit PrivateManager(bool initialize = true, bool mallocOnly = false, MemoryManager::CommandLineQuery query = nullptr)
    {
        // std::aligned_alloc expects a size that is a multiple of the alignment, so sizes are
        // rounded up to 64: 100 becomes 163 / 64 * 64 = 128.
        const size_t size = (MemoryManager::AllocatorArenaSize() + 63) / 64 * 64;
        m_Arena = std::aligned_alloc(64, size);
        m_Manager = new (std::aligned_alloc(64, (sizeof(MemoryManager) + 63) / 64 * 64)) MemoryManager(m_Arena, size, mallocOnly);
        // Installed before initialization, so the query is already in place for whatever set-up
        // asks.
        if (query != nullptr)
            m_Manager->SetCommandLineQuery(query);
        if (initialize)
            m_Manager->InitializeMainThread();
    }
    ~PrivateManager()
    {
        // The destructor has to run while both blocks still exist; free alone would not run it.
        m_Manager->~MemoryManager();
        std::free(m_Manager);
        std::free(m_Arena);
    }
    PrivateManager(const PrivateManager&) = delete;
    PrivateManager& operator=(const PrivateManager&) = delete;

    MemoryManager& operator*() { return *m_Manager; }
    MemoryManager* operator->() { return m_Manager; }
    MemoryManager* get() { return m_Manager; }

private:
    void* m_Arena;
    MemoryManager* m_Manager;
};

struct LoggedEntry
{
    std::string message;
    int mode;
};

// Collects log entries instead of printing them while alive.
class LogCapture
{
public:
    // Entries and callback are shared by the whole process, so keep one capture alive at a time: a
    // second one clears the list, and whichever dies first unhooks both.
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Entries().clear();
        SetLogEntryCallback(&LogCapture::Callback);
    }
    ~LogCapture() { SetLogEntryCallback(nullptr); }

    std::vector<LoggedEntry> Take()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<LoggedEntry> out;
        // The swap empties the shared list, so the next Take returns just what was logged in
        // between.
        out.swap(Entries());
        return out;
    }
    // Entries whose message contains the text.
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        size_t n = 0;
        for (const LoggedEntry& e : Entries())
            if (e.message.find(text) != std::string::npos)
                ++n;
        return n;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<LoggedEntry>& Entries()
    {
        static std::vector<LoggedEntry> e;
        return e;
    }
    static bool Callback(const LogEntry& entry)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // A null message is stored as empty text, because std::string must not be built from a
        // null pointer.
        Entries().push_back({entry.message != nullptr ? entry.message : "", entry.mode});
        return false;
    }
};

// A size no heap can serve, for out-of-memory paths.
constexpr size_t kHugeSize = size_t(1) << 46;
}
