// The asynchronous upload manager in its least form: a file range is read
// (on the file reader's thread when one runs, otherwise at once), the
// client's read callback gets the bytes plus an extra area of the size it
// asked for, and the client's device step runs later on the thread that
// drives device work (Update) or at once when somebody must have this one
// upload finished (CompleteAsyncUpload).  The manager owns both buffers and
// frees them after the device step, or after a failed read.
#pragma once
#include <cstdint>
#include <map>

#include "Runtime/Strings/String.h"
#include "Runtime/Threads/Mutex.h"

struct AsyncUploadHandle
{
    uint64_t serial = 0;
    uint64_t reserved = 0;
    bool IsValid() const { return serial != 0; }
};

// The quality level's upload settings.
struct AsyncUploadSettings
{
    int bufferSizeMB = 16;
    bool persistentBuffer = true;
};
const AsyncUploadSettings& GetAsyncUploadSettings();
void SetAsyncUploadSettings(const AsyncUploadSettings& settings);

// buffers[0]: the file bytes; buffers[1]: the extra area (null without one).
typedef void (*AsyncUploadReadDoneFunc)(bool success, void* const buffers[2], void* userData);
typedef void (*AsyncUploadDeviceStepFunc)(void* userData);
struct AsyncUploadCallbacks
{
    AsyncUploadReadDoneFunc readDone = nullptr;
    AsyncUploadDeviceStepFunc deviceStep = nullptr;
    void* userData = nullptr;
};

class AsyncUploadManager
{
public:
    AsyncUploadManager();
    // Waits for reads in flight and drops the device steps still pending.
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Any thread.
    AsyncUploadHandle Queue(const core::string& path, uint64_t offset, uint64_t size, uint64_t extraSize, const AsyncUploadCallbacks& callbacks);
    // True once the read finished and its callback returned (or the handle is
    // unknown: long done).
    bool IsRequestComplete(const AsyncUploadHandle& handle) const;
    // Finishes this upload now: waits for its read, then runs its device step
    // on the calling thread.
    void CompleteAsyncUpload(const AsyncUploadHandle& handle, const AsyncUploadSettings& settings);
    // The device thread's slice: runs the device step of every finished read;
    // answers how many ran.
    int Update();
    size_t GetPendingCount() const;

private:
    struct Entry;
    static void OnRead(struct AsyncReadRequest& request, int32_t status);
    // Runs the step (when the read succeeded) and frees the entry; the entry
    // is already out of the table.
    static void Finish(Entry* entry);
    Entry* TakeIfRead(uint64_t serial);

    mutable Mutex m_Lock;
    std::map<uint64_t, Entry*> m_Entries;
    uint64_t m_NextSerial = 1;
};

// The process-wide manager, created on first use.
AsyncUploadManager& GetAsyncUploadManager();
