// The engine's HTTP and file request.  A caller creates one, sets its URL,
// method, headers and handlers, calls Begin and polls the state.  The work is
// a stack of steps run by background jobs; the I/O is the transport's.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>

#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequestTransport.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace rt { struct RuntimeDomain; }

// The request's reference count: 1 for its creator at construction.
struct AtomicRefCounter
{
    std::atomic<int32_t> count{1};
    void Retain() { count.fetch_add(1, std::memory_order_relaxed); }
    // True for the release that took the count to 0.
    bool Release() { return count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
};

// How many redirects a request follows.
class RedirectHelper
{
public:
    RedirectHelper() : m_Limit(32), m_Count(0) {}
    // 29 and no change for a limit above 128 or below the redirects already
    // followed; a negative limit means no limit.
    WebRequestError SetLimit(int32_t limit);
    uint32_t GetLimit() const { return m_Limit; }
    uint32_t GetCount() const { return m_Count; }
    // One more redirect: 18 once the count passes the limit.
    WebRequestError OnResponse();

private:
    uint32_t m_Limit;
    uint32_t m_Count;
};

// Resolves a redirect's "Location" against the current URL; the managed
// module installs it.  Answers false (and an error text) when resolution
// failed.
typedef bool (*WebRequestRedirectResolver)(const core::string& url, const core::string& location, core::string& result, core::string& error);
void SetWebRequestRedirectResolver(WebRequestRedirectResolver resolver);

template<class Transport, class RefCounter, class Redirects, class Response, class Download, class Upload, class Certificates, class Headers,
    class Completion>
class ZeruzWebRequestProto
{
public:
    // Checks the header (32, 33 or 34 on refusal, leaving the list as it
    // was) and stores it with its Set.
    static WebRequestError SetRequestHeader(Headers& headers, core::string_ref name, core::string_ref value, bool replace);

    ZeruzWebRequestProto();
    ZeruzWebRequestProto(const ZeruzWebRequestProto&) = delete;
    ZeruzWebRequestProto& operator=(const ZeruzWebRequestProto&) = delete;

    // A new transport for the current URL.
    virtual Transport* CreateTransport() = 0;
    virtual ~ZeruzWebRequestProto();
    virtual WebRequestError Begin();
    virtual void Abort();
    virtual float GetDownloadProgress() const;
    virtual uint64_t GetDownloadedBytes() const;
    virtual float GetUploadProgress() const;
    virtual uint64_t GetUploadedBytes() const;

    // An asynchronous transport's end of one connection, from any thread.
    static void OnTransportDone(ZeruzWebRequestProto* request, WebRequestError code);

    void AddRef() { m_RefCount.Retain(); }
    void Release();

    // Field setters: only while the state is Created (callers test it).
    void SetUrl(core::string_ref url) { m_Url.assign(url.data(), url.size()); }
    const core::string& GetUrl() const { return m_Url; }
    void SetMethod(uint32_t method);
    void SetCustomMethod(core::string_ref verb);
    uint32_t GetMethod() const { return m_Method; }
    void SetTimeout(uint64_t milliseconds) { m_TimeoutMs = milliseconds; }
    void SetStreamUpload(bool stream) { m_StreamUpload = stream ? 1 : 0; }
    WebRequestError SetRequestHeader(core::string_ref name, core::string_ref value, bool replace)
    {
        return SetRequestHeader(m_RequestHeaders, name, value, replace);
    }
    const Headers& GetRequestHeaders() const { return m_RequestHeaders; }
    WebRequestError SetUploadHandler(Upload* handler);
    WebRequestError SetDownloadHandler(Download* handler);
    WebRequestError SetCertificateHandler(Certificates* handler);
    Certificates* GetCertificateHandler() const { return m_CertificateHandler; }
    // Notified once on the main thread when the request finishes, then
    // released; a request that fails in Begin releases it unnotified.
    WebRequestError SetCompletionObject(Completion* operation);
    Completion* GetCompletionObject() const { return m_Completion; }
    Download* GetDownloadHandler() const { return m_DownloadHandler; }
    Upload* GetUploadHandler() const { return m_UploadHandler; }
    Redirects& GetRedirectHelper() { return m_Redirect; }

    WebRequestState GetState() const { return static_cast<WebRequestState>(m_State.load(std::memory_order_acquire)); }
    bool IsFinished() const { return GetState() >= kWebRequestDone; }
    // The fence of the most recently scheduled background job.  Once the
    // request is finished that is the run that published the final state,
    // and waiting for it waits until the workers have dropped their
    // reference.
    JobWaitHandle GetLastJobFence()
    {
        Mutex::AutoLock guard(m_StepLock);
        return m_LastJob;
    }
    WebRequestError GetError() const { return static_cast<WebRequestError>(m_Error.load(std::memory_order_acquire)); }
    // One record per connection; the last one is the final response.
    size_t GetResponseCount() const { return m_Responses.size(); }
    const Response& GetResponse(size_t index) const { return m_Responses[index]; }

private:
    typedef void (ZeruzWebRequestProto::*Step)();
    // A deque: appending a record keeps the earlier ones where transports and
    // pollers see them.
    typedef std::deque<Response, stl_allocator<Response>> Responses;

    // Stores the code unless a failure is already recorded; answers the code
    // now held.
    int64_t Record(int64_t code);
    void ScheduleBackgroundJob(JobFunc function);
    void ScheduleRunSteps();
    static void RunStepsJob(void* userData);
    static void TransportDoneJob(void* userData);
    void RunSteps();
    void PrepareStep();
    void ConnectStep();
    void FinishStep();
    void CompleteStep();
    static void CompleteOnMainThreadJob(void* userData);
    void FollowRedirectStep();
    bool ShouldConnect() const;
    WebRequestError StartConnection();
    WebRequestError HandleResponse();
    void SetLastStatusFromTransport();
    static void ResolveRedirectUrlJob(void* userData);
    static void ResolveRedirectUrlMainThreadJob(void* userData);
    void ResolveRedirectUrl();
    static void NotifyCompletionJob(void* userData);
    Transport* GetTransport() const { return m_Transport.load(std::memory_order_acquire); }

    RefCounter m_RefCount;
    std::atomic<Transport*> m_Transport;
    Redirects m_Redirect;
    Headers m_RequestHeaders;
    Responses m_Responses;
    Download* m_DownloadHandler;
    Upload* m_UploadHandler;
    Certificates* m_CertificateHandler;
    core::string m_Url;
    uint32_t m_Method;
    core::string m_CustomMethod;
    std::atomic<int64_t> m_Error;
    std::atomic<int32_t> m_State;
    std::atomic<int32_t> m_TransportResult;
    dynamic_array<Step> m_Steps;
    Mutex m_StepLock;
    // Captured by Begin; null without scripting, and redirects then resolve
    // on the main thread.
    rt::RuntimeDomain* m_ScriptingDomain;
    Completion* m_Completion;
    JobWaitHandle m_LastJob;  // guarded by the step lock
    uint64_t m_TimeoutMs;
    uint8_t m_StreamUpload;
    uint8_t m_SecondFlag;
    uint8_t m_ThirdFlag;
    bool m_Listed;
};

extern template class ZeruzWebRequestProto<ZeruzWebRequestTransport, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler,
    UploadHandler, CertificateHandler, HeaderHelper, AsyncOperation>;

// Fixes the transport a network URL gets.
template<class NetworkTransport>
class ZeruzWebRequestDefaultBase : public ZeruzWebRequestCore
{
public:
    typedef NetworkTransport DefaultTransport;
};

// The platform's request; it adds nothing of its own.
class TransportiPhone;
class ZeruzWebRequestiPhone : public ZeruzWebRequestDefaultBase<TransportiPhone>
{
};

// The request the engine makes: local URLs read through the file transport,
// the others through the shell's connections.
class ZeruzWebRequest : public ZeruzWebRequestiPhone
{
public:
    // Null when the manager is not initialised.
    static ZeruzWebRequest* Create();

    ZeruzWebRequestTransport* CreateTransport() override;
};

// The owner of the list of live requests.
class ZeruzWebRequestManager
{
public:
    ZeruzWebRequestManager();
    virtual ~ZeruzWebRequestManager();
    virtual void OnAdded() {}
    virtual void OnRemoved() {}

    void Initialize();
    // Aborts every running request; created ones are left alone.
    void Shutdown();
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    // False (after logging) when the manager is not initialised.
    bool AddRequest(ZeruzWebRequestCore* request);
    // Takes the request out of the list; it counts as leaving until its
    // destructor has released what it holds and calls RequestGone.
    void RemoveRequest(ZeruzWebRequestCore* request);
    void RequestGone();
    // Requests not yet destroyed: the listed ones and the leaving ones.
    size_t GetRequestCount();

    // One frame's update of the pending items (none are produced yet).
    struct PendingItem
    {
        virtual ~PendingItem() = default;
        // True when the item is finished and leaves the list.
        virtual bool Update() = 0;
    };
    void AddPendingItem(PendingItem* item);
    void Update();

private:
    dynamic_array<PendingItem*> m_Pending;
    Mutex m_PendingLock;
    std::atomic<bool> m_Initialized;
    dynamic_array<ZeruzWebRequestCore*> m_Requests;
    size_t m_Leaving = 0;
    Mutex m_RequestsLock;
};

ZeruzWebRequestManager& GetZeruzWebRequestManager();
