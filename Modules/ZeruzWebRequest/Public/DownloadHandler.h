// The handlers a web request hands received bytes to and takes its body
// from: shared, counted objects that the caller may read after the request.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"
#include "Modules/ZeruzWebRequest/Public/WebRequestTypes.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Strings/StringRef.h"
#include "Runtime/Utilities/dynamic_array.h"

// A "Content-Length" value: leading white space, an optional sign, then the
// decimal digits up to the first other byte.  A minus sign or no digits
// give 0; digits beyond 64 bits wrap.
uint64_t ParseContentLength(core::string_ref text);

// The request calls OnStart before it creates its transport, which then feeds the handler. At the
// end the request waits while IsBusy holds, then calls either OnAbort or OnBeforeComplete followed
// by Complete, and reads GetError last, which can still fail the request. OnAbort may come twice,
// from Abort and again when the steps finish, so an override must bear repetition.
class DownloadHandler
{
public:
    DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler();

    virtual void OnReleaseScriptingObject(ScriptingObjectPtr) {}
    virtual void OnSetScriptingObject(ScriptingObjectPtr) {}
    // Bytes the handler consumed; fewer than given stops the transfer.
    virtual size_t ReceiveData(const void* data, size_t length) = 0;
    virtual void OnContentLength(uint64_t length) = 0;
    virtual void OnBeforeComplete() {}
    virtual void Complete() = 0;
    // When true, the request parks its steps and has Complete called on the main thread; otherwise
    // Complete runs on the background worker.
    virtual bool NeedsMainThreadCompletion() const { return false; }
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetCapacity() const = 0;
    virtual uint64_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    virtual WebRequestError OnStart();
    virtual void OnAbort();
    virtual void OnHeaders(const HeaderHelper& headers);
    virtual bool IsDone() const { return m_Done; }
    virtual WebRequestError GetError() const { return kWebErrorOK; }
    virtual bool IsBusy() const { return false; }
    virtual double GetRemainingTime() const;

    // Relaxed order is enough: the caller already holds a reference, so the object cannot go away
    // meanwhile, and only Release has to order memory.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // A snapshot: another thread may change the count before the caller uses it.
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void SetScriptingObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptingObject() const;

    bool HeadersReceived() const { return m_HeadersReceived; }
    void SetHeadersReceived(bool received) { m_HeadersReceived = received; }
    bool IsContentLengthKnown() const { return m_ContentLengthKnown.load(std::memory_order_acquire) != 0; }
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire) != 0; }
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_relaxed); }
    // Stays 0 until a "Content-Length" header is seen, so ask IsContentLengthKnown first to tell
    // an announced 0 from no announcement.
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }
    double GetStartTime() const { return m_StartTime; }
    const core::string& GetContentType() const { return m_ContentType; }

protected:
    // A separate load and store, not an atomic addition, so only one thread at a time may add
    // bytes. If two added 10 at once, one of the additions could be lost.
    void AddReceivedBytes(uint64_t count) { m_ReceivedBytes.store(m_ReceivedBytes.load(std::memory_order_relaxed) + count, std::memory_order_relaxed); }

    // The base class only clears it in the constructor; setting it is left to the derived class's
    // Complete.
    bool m_Done;

private:
    ScriptingGCHandle m_Wrapper;
    bool m_HeadersReceived;
    std::atomic<int64_t> m_ContentLengthKnown;
    std::atomic<int64_t> m_Aborted;
    std::atomic<int32_t> m_RefCount;
    // Written by the transport's thread, read by pollers.
    std::atomic<uint64_t> m_ReceivedBytes;
    uint64_t m_ExpectedLength;
    double m_StartTime;
    core::string m_ContentType;
};

// Keeps the whole body in memory.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static DownloadHandlerBuffer* Create();

    DownloadHandlerBuffer();
    ~DownloadHandlerBuffer() override;

    size_t ReceiveData(const void* data, size_t length) override;
    void OnContentLength(uint64_t length) override;
    void Complete() override { m_Done = true; }
    // Points into the growing array: a later ReceiveData or OnContentLength may move the bytes, so
    // the pointer must not be kept across either.
    const uint8_t* GetData() const override { return m_Data.data(); }
    uint64_t GetCapacity() const override { return m_Data.capacity(); }
    uint64_t GetDataLength() const override { return m_Data.size(); }
    float GetProgress() const override;

private:
    dynamic_array<uint8_t> m_Data;
};

// A reader either copies bytes out with Read, which moves the position itself, or looks at them
// through GetData and then reports what it took with Consume. The request calls Rewind while
// preparing and again before each connection, so a derived class must be able to serve its bytes
// from the start more than once.
class UploadHandler
{
public:
    UploadHandler();
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;
    virtual ~UploadHandler();

    virtual void OnReleaseScriptingObject(ScriptingObjectPtr) {}
    virtual void OnSetScriptingObject(ScriptingObjectPtr) {}
    virtual void Rewind() = 0;
    // Bytes copied; all ones in the low 32 bits when the handler has no data.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // The unread bytes, with length clamped to how many remain.
    virtual const uint8_t* GetData(size_t& length) = 0;
    virtual void Consume(size_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetDataPointer() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(uint64_t) {}

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void SetScriptingObject(ScriptingObjectPtr object);
    ScriptingObjectPtr GetScriptingObject() const;

    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(core::string_ref type) { m_ContentType.assign(type.data(), type.size()); }

private:
    std::atomic<int32_t> m_RefCount;
    ScriptingGCHandle m_Wrapper;
    // Empty until SetContentType is called; the request then falls back to
    // "application/octet-stream", unless its headers already name a type.
    core::string m_ContentType;
};

// Sends a copy of a byte block.
class UploadHandlerRaw : public UploadHandler
{
public:
    // This is the largest size_t only where size_t has 32 bits, so compare a result with this
    // constant and not with a size_t of -1.
    static constexpr size_t kNoData = 0xFFFFFFFFu;

    static UploadHandlerRaw* Create(const void* bytes, size_t length);

    UploadHandlerRaw(const void* bytes, size_t length);
    ~UploadHandlerRaw() override = default;

    void Rewind() override { m_Position = 0; }
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    const uint8_t* GetData(size_t& length) override;
    // The count is not clamped; GetRemaining and GetProgress cope with a position beyond the end.
    void Consume(size_t count) override { m_Position += count; }
    uint64_t GetRemaining() const override;
    // The start of the whole block whatever the position; GetData gives the unread part.
    const uint8_t* GetDataPointer() const override { return m_Data.empty() ? nullptr : m_Data.data(); }
    uint64_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

private:
    dynamic_array<uint8_t> m_Data;
    uint64_t m_Position;
};
