#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"

#include <atomic>
#include <thread>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
AsyncUploadSettings s_UploadSettings;

enum UploadEntryState : int32_t
{
    kUploadReading = 0,
    kUploadRead = 1,
    kUploadFailed = 2,
};
}

const AsyncUploadSettings& GetAsyncUploadSettings()
{
    return s_UploadSettings;
}

void SetAsyncUploadSettings(const AsyncUploadSettings& settings)
{
    s_UploadSettings = settings;
}

struct AsyncUploadManager::Entry
{
    AsyncReadRequest read;
    void* buffers[2] = {nullptr, nullptr};
    AsyncUploadCallbacks callbacks;
    std::atomic<int32_t> state { kUploadReading };
    uint64_t serial = 0;
};

AsyncUploadManager::AsyncUploadManager() = default;

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight still write into their buffers.
    for (;;)
    {
        bool reading = false;
        {
            Mutex::AutoLock lock(m_Lock);
            for (auto& e : m_Entries)
                reading |= e.second->state.load(std::memory_order_acquire) == kUploadReading;
        }
        if (!reading)
            break;
        std::this_thread::yield();
    }
    // The device may be gone by now: pending device steps are dropped with
    // their buffers.
    for (auto& e : m_Entries)
    {
        e.second->callbacks.deviceStep = nullptr;
        Finish(e.second);
    }
    m_Entries.clear();
}

AsyncUploadHandle AsyncUploadManager::Queue(const core::string& path, uint64_t offset, uint64_t size, uint64_t extraSize,
    const AsyncUploadCallbacks& callbacks)
{
    Entry* entry = ZERUZ_NEW(Entry, kMemGfxDevice);
    entry->callbacks = callbacks;
    // One spare byte keeps a zero-size read from handing out a null buffer.
    entry->buffers[0] = MallocWithLabel(size + 1, 16, kMemGfxDevice, 0, __FILE__, __LINE__);
    if (extraSize != 0)
        entry->buffers[1] = MallocWithLabel(extraSize, 16, kMemGfxDevice, 0, __FILE__, __LINE__);
    entry->read.path = path;
    entry->read.buffer = entry->buffers[0];
    entry->read.size = size;
    entry->read.offset = offset;
    entry->read.userData = entry;
    entry->read.callback = &AsyncUploadManager::OnRead;
    AsyncUploadHandle handle;
    {
        Mutex::AutoLock lock(m_Lock);
        entry->serial = m_NextSerial++;
        m_Entries[entry->serial] = entry;
    }
    handle.serial = entry->serial;
    AsyncReadManager* reader = GetAsyncReadManager();
    if (reader != nullptr && reader->IsRunning())
        reader->QueueRequest(entry->read);
    else if (reader != nullptr)
        reader->ReadNow(entry->read);
    else
    {
        AsyncReadManager direct;
        direct.ReadNow(entry->read);
    }
    return handle;
}

void AsyncUploadManager::OnRead(AsyncReadRequest& request, int32_t status)
{
    Entry* entry = static_cast<Entry*>(request.userData);
    const bool ok = status == kAsyncReadRequestComplete;
    entry->callbacks.readDone(ok, entry->buffers, entry->callbacks.userData);
    // Published last: whoever sees the new state also sees the callback's work.
    entry->state.store(ok ? kUploadRead : kUploadFailed, std::memory_order_release);
}

bool AsyncUploadManager::IsRequestComplete(const AsyncUploadHandle& handle) const
{
    Mutex::AutoLock lock(m_Lock);
    auto it = m_Entries.find(handle.serial);
    return it == m_Entries.end() || it->second->state.load(std::memory_order_acquire) != kUploadReading;
}

AsyncUploadManager::Entry* AsyncUploadManager::TakeIfRead(uint64_t serial)
{
    Mutex::AutoLock lock(m_Lock);
    auto it = m_Entries.find(serial);
    if (it == m_Entries.end() || it->second->state.load(std::memory_order_acquire) == kUploadReading)
        return nullptr;
    Entry* entry = it->second;
    m_Entries.erase(it);
    return entry;
}

void AsyncUploadManager::Finish(Entry* entry)
{
    if (entry->state.load(std::memory_order_acquire) == kUploadRead && entry->callbacks.deviceStep != nullptr)
        entry->callbacks.deviceStep(entry->callbacks.userData);
    FreeWithLabel(entry->buffers[0], kMemGfxDevice);
    FreeWithLabel(entry->buffers[1], kMemGfxDevice);
    ZERUZ_DELETE(entry, kMemGfxDevice);
}

void AsyncUploadManager::CompleteAsyncUpload(const AsyncUploadHandle& handle, const AsyncUploadSettings& settings)
{
    // The least form has no staging ring, so the settings change nothing yet.
    (void)settings;
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_Lock);
            if (m_Entries.find(handle.serial) == m_Entries.end())
                return;
        }
        if (Entry* entry = TakeIfRead(handle.serial))
        {
            Finish(entry);
            return;
        }
        std::this_thread::yield();
    }
}

int AsyncUploadManager::Update()
{
    int ran = 0;
    for (;;)
    {
        Entry* entry = nullptr;
        {
            Mutex::AutoLock lock(m_Lock);
            for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            {
                if (it->second->state.load(std::memory_order_acquire) != kUploadReading)
                {
                    entry = it->second;
                    m_Entries.erase(it);
                    break;
                }
            }
        }
        if (entry == nullptr)
            return ran;
        ran += entry->state.load(std::memory_order_relaxed) == kUploadRead ? 1 : 0;
        Finish(entry);
    }
}

size_t AsyncUploadManager::GetPendingCount() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Entries.size();
}

AsyncUploadManager& GetAsyncUploadManager()
{
    static AsyncUploadManager s_Manager;
    return s_Manager;
}
