/*
 * Runs a web request as a stack of steps on background workers, and keeps the manager's list of
 * live requests. Begin pushes the steps in reverse, and RunSteps pops and runs them under the step
 * lock: prepare, connect, finish. A null step parks the run until a transport callback, a resolved
 * redirect or a main-thread completion schedules the next one. Step results meet in m_Error, where
 * the first failure stays, and the final state is derived from it. The steps share one reference
 * to the request, taken in Begin and dropped when the stack is empty.
 */
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Modules/ZeruzWebRequest/Platform/TransportiPhone.h"
#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/TransportVFS.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Strings/StringUtility.h"
#include "platform/managed/ManagedRuntime.h"

static const char kVersionText[] = "2018.4.27f1";

// The members are defined outside the class template, so each needs the full parameter list and
// class name. The parameters must keep the order of the class declaration.
#define ZERUZ_WEB_REQUEST_PROTO \
    template<class Transport, class RefCounter, class Redirects, class Response, class Download, class Upload, class Certificates, class Headers, \
        class Completion>
#define ZERUZ_WEB_REQUEST_SELF ZeruzWebRequestProto<Transport, RefCounter, Redirects, Response, Download, Upload, Certificates, Headers, Completion>

static std::atomic<WebRequestRedirectResolver> s_RedirectResolver{nullptr};

void SetWebRequestRedirectResolver(WebRequestRedirectResolver resolver)
{
    s_RedirectResolver.store(resolver, std::memory_order_release);
}

WebRequestError RedirectHelper::SetLimit(int32_t limit)
{
    // A negative limit means no limit: all ones, which no count passes.
    if (limit < 0)
    {
        m_Limit = UINT32_MAX;
        return kWebErrorOK;
    }
    // A limit below the redirects already counted is refused too: after 3 redirects, 2 is an error
    // and 3 is accepted.
    if (limit > 128 || static_cast<uint32_t>(limit) < m_Count)
        return kWebErrorInvalidRedirectLimit;
    m_Limit = static_cast<uint32_t>(limit);
    return kWebErrorOK;
}

WebRequestError RedirectHelper::OnResponse()
{
    // Counted before the test: a limit of 2 lets two redirects through and fails the third, and a
    // limit of 0 fails the first.
    ++m_Count;
    return m_Limit < m_Count ? kWebErrorRedirectLimitExceeded : kWebErrorOK;
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::SetRequestHeader(Headers& headers, core::string_ref name, core::string_ref value, bool replace)
{
    const WebRequestError error = CheckRequestHeader(name, value);
    if (error == kWebErrorOK)
        headers.Set(name, value, replace);
    return error;
}

ZeruzWebRequest* ZeruzWebRequest::Create()
{
    if (!GetZeruzWebRequestManager().IsInitialized())
        return nullptr;
    return ZERUZ_NEW(ZeruzWebRequest, kMemWebRequest);
}

ZERUZ_WEB_REQUEST_PROTO
ZERUZ_WEB_REQUEST_SELF::ZeruzWebRequestProto()
    : m_Transport(nullptr), m_Responses(stl_allocator<Response>(kMemWebRequest)), m_DownloadHandler(nullptr),
      m_UploadHandler(nullptr), m_CertificateHandler(nullptr), m_Url(kMemWebRequest), m_Method(kWebMethodGET), m_CustomMethod(kMemWebRequest), m_Error(kWebErrorOK),
      m_State(kWebRequestCreated), m_TransportResult(0), m_Steps(kMemWebRequest), m_ScriptingDomain(nullptr), m_Completion(nullptr), m_TimeoutMs(0),
      m_StreamUpload(0), m_SecondFlag(1), m_ThirdFlag(0), m_Listed(false)
{
    // False when the manager is not initialized. The destructor then leaves the manager alone,
    // which keeps its OnAdded and OnRemoved calls paired.
    m_Listed = GetZeruzWebRequestManager().AddRequest(this);
}

ZERUZ_WEB_REQUEST_PROTO
ZERUZ_WEB_REQUEST_SELF::~ZeruzWebRequestProto()
{
    // Out of the manager's list first, so its shutdown cannot abort a request
    // whose transport and handlers are going; counted as leaving until they
    // are gone, so a caller that sees no request left sees them released.
    if (m_Listed)
        GetZeruzWebRequestManager().RemoveRequest(this);
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    if (m_CertificateHandler != nullptr)
        m_CertificateHandler->Release();
    // Only a request that never began still holds it.
    if (m_Completion != nullptr)
        m_Completion->Release();
    ZERUZ_DELETE(GetTransport(), kMemWebRequest);
    if (m_Listed)
        GetZeruzWebRequestManager().RequestGone();
}

// PrepareStep calls this only while there is no transport, so the first URL decides and a redirect
// stays on the same transport.
ZeruzWebRequestTransport* ZeruzWebRequest::CreateTransport()
{
    if (IsLocalUrl(GetUrl()))
        return ZERUZ_NEW(TransportVFS, kMemWebRequest);
    return ZERUZ_NEW(DefaultTransport, kMemWebRequest);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::Release()
{
    if (!m_RefCount.Release())
        return;
    // Running steps hold a reference of their own, so the last release finds the request either
    // never begun or finished. Abort tells the download handler in the first case and returns
    // early in the second.
    Abort();
    ZERUZ_DELETE(this, kMemWebRequest);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::SetMethod(uint32_t method)
{
    m_Method = method;
    m_CustomMethod.clear();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::SetCustomMethod(core::string_ref verb)
{
    m_Method = kWebMethodCustom;
    m_CustomMethod.assign(verb.data(), verb.size());
}

// The slot owns one reference, apart from the caller's. Setting the same object again returns
// early, because releasing it first could delete the very object about to be stored. A change is
// accepted only before Begin, since the steps use the slots from then on.
template<class Handler>
static WebRequestError SwapHandler(Handler*& slot, Handler* handler, WebRequestState state)
{
    if (state != kWebRequestCreated)
        return kWebErrorNotCreated;
    if (slot == handler)
        return kWebErrorOK;
    if (slot != nullptr)
        slot->Release();
    slot = handler;
    if (handler != nullptr)
        handler->AddRef();
    return kWebErrorOK;
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::SetUploadHandler(Upload* handler)
{
    return SwapHandler(m_UploadHandler, handler, GetState());
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::SetDownloadHandler(Download* handler)
{
    return SwapHandler(m_DownloadHandler, handler, GetState());
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::SetCertificateHandler(Certificates* handler)
{
    return SwapHandler(m_CertificateHandler, handler, GetState());
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::SetCompletionObject(Completion* operation)
{
    return SwapHandler(m_Completion, operation, GetState());
}

// The first failure stays: with 17 stored, recording 12 changes nothing and returns 17. Codes 0
// and 1 can be overwritten, even 1 by 0. The result is the code now in force, so callers test it
// and not the one they passed. A failed exchange reloads current, and the loop then judges the new
// value.
ZERUZ_WEB_REQUEST_PROTO
int64_t ZERUZ_WEB_REQUEST_SELF::Record(int64_t code)
{
    int64_t current = m_Error.load(std::memory_order_acquire);
    while (!IsWebRequestFailure(current))
    {
        if (m_Error.compare_exchange_weak(current, code, std::memory_order_acq_rel))
            return code;
    }
    return current;
}

static WebRequestState FinalState(int64_t code)
{
    if (!IsWebRequestFailure(code))
        return kWebRequestDone;
    return code == kWebErrorHTTPError ? kWebRequestHttpFailed : kWebRequestFailed;
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::Begin()
{
    if (GetState() != kWebRequestCreated)
        return kWebErrorAlreadyStarted;
    const int64_t code = m_Error.load(std::memory_order_acquire);
    if (IsWebRequestFailure(code))
    {
        // The steps will not run, so CompleteStep cannot release the completion object. It is
        // released here instead, without being invoked.
        if (m_Completion != nullptr)
        {
            m_Completion->Release();
            m_Completion = nullptr;
        }
        m_State.store(FinalState(code), std::memory_order_release);
        return static_cast<WebRequestError>(code);
    }
    m_ScriptingDomain = RuntimeGetDomain();
    Mutex::AutoLock guard(m_StepLock);
    // FinishStep lies at the bottom, so it runs even after a failure: the other steps return early
    // but do not clear the stack. Cleanup and the final state depend on that.
    m_Steps.push_back(&ZeruzWebRequestProto::FinishStep);
    m_Steps.push_back(&ZeruzWebRequestProto::ConnectStep);
    m_Steps.push_back(&ZeruzWebRequestProto::PrepareStep);
    m_State.store(kWebRequestRunning, std::memory_order_release);
    // This reference belongs to the steps, and RunSteps gives it back. Without it the caller's
    // Release could delete the request under a running job.
    AddRef();
    ScheduleRunSteps();
    return kWebErrorOK;
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::Abort()
{
    // After the loop, before holds the code found: 0 or 1 when this call recorded the abort,
    // otherwise the earlier failure. A second Abort therefore finds kWebErrorAborted and does not
    // tell the download handler again.
    int64_t before = m_Error.load(std::memory_order_acquire);
    while (!IsWebRequestFailure(before) && !m_Error.compare_exchange_weak(before, kWebErrorAborted, std::memory_order_acq_rel))
    {
    }
    const WebRequestState state = GetState();
    if (state >= kWebRequestDone)
        return;
    if (state == kWebRequestRunning)
    {
        if (Transport* transport = GetTransport())
            transport->Abort();
    }
    if (before != kWebErrorAborted && m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}

ZERUZ_WEB_REQUEST_PROTO
float ZERUZ_WEB_REQUEST_SELF::GetDownloadProgress() const
{
    if (IsFinished())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

ZERUZ_WEB_REQUEST_PROTO
uint64_t ZERUZ_WEB_REQUEST_SELF::GetDownloadedBytes() const
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

ZERUZ_WEB_REQUEST_PROTO
float ZERUZ_WEB_REQUEST_SELF::GetUploadProgress() const
{
    if (IsFinished())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

ZERUZ_WEB_REQUEST_PROTO
uint64_t ZERUZ_WEB_REQUEST_SELF::GetUploadedBytes() const
{
    // This is the read position, so it falls back when a new connection rewinds the handler.
    return m_UploadHandler != nullptr ? m_UploadHandler->GetPosition() : 0;
}

// Callers hold the step lock: the job cannot run to its end (and drop the
// last reference) before the fence is stored.
ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::ScheduleBackgroundJob(JobFunc function)
{
    m_LastJob = GetBackgroundJobQueue()->ScheduleJob(function, this, JobWaitHandle(), 0);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::ScheduleRunSteps()
{
    ScheduleBackgroundJob(&ZeruzWebRequestProto::RunStepsJob);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::RunStepsJob(void* userData)
{
    static_cast<ZeruzWebRequestProto*>(userData)->RunSteps();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::RunSteps()
{
    m_StepLock.Lock();
    while (!m_Steps.empty())
    {
        // The step is taken off before it runs, because steps push others: after a redirect,
        // ConnectStep leaves another ConnectStep, FollowRedirectStep and a null above FinishStep.
        const Step step = m_Steps.back();
        m_Steps.pop_back();
        if (step == nullptr)
        {
            // Something else schedules the next run; the steps keep their
            // reference meanwhile.
            m_StepLock.Unlock();
            return;
        }
        (this->*step)();
    }
    // Unlocked before Release, because the last Release deletes the request together with this
    // lock.
    m_StepLock.Unlock();
    Release();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::PrepareStep()
{
    if (IsWebRequestFailure(m_Error.load(std::memory_order_acquire)))
        return;
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Rewind();
        if (m_RequestHeaders.Find("Content-Type") == nullptr)
        {
            const core::string& type = m_UploadHandler->GetContentType();
            m_RequestHeaders.Set("Content-Type", type.empty() ? core::string_ref("application/octet-stream") : core::string_ref(type), true);
        }
    }
    // CheckRequestHeader refuses this name to callers, so the request stores it directly with Set.
    m_RequestHeaders.Set("X-Zeruz-Version", kVersionText, true);
    if (IsWebRequestFailure(m_Error.load(std::memory_order_acquire)))
        return;
    if (m_DownloadHandler != nullptr)
    {
        const WebRequestError started = m_DownloadHandler->OnStart();
        if (IsWebRequestFailure(started))
        {
            Record(started);
            return;
        }
    }
    Transport* transport = GetTransport();
    if (transport == nullptr)
    {
        transport = CreateTransport();
        if (transport == nullptr)
        {
            Record(kWebErrorUnknown);
            return;
        }
        m_Transport.store(transport, std::memory_order_release);
    }
    // An Abort that came before the transport was stored could not reach it and left only its code
    // in m_Error, so a failure found now is passed on.
    if (IsWebRequestFailure(m_Error.load(std::memory_order_acquire)))
        transport->Abort();
    Record(transport->GetError());
}

ZERUZ_WEB_REQUEST_PROTO
bool ZERUZ_WEB_REQUEST_SELF::ShouldConnect() const
{
    const int64_t code = m_Error.load(std::memory_order_acquire);
    // Only code 0 goes on. kWebErrorNoConnect is no failure, yet it ends the connecting here and
    // leaves the rest to FinishStep.
    if (code != kWebErrorOK || GetTransport() == nullptr)
        return false;
    return m_Responses.empty() || !m_Responses.back().IsFinal();
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::StartConnection()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Rewind();
    // After a redirect only 307 sends the body again.
    const bool sendBody = m_Responses.empty() || !IsRedirectResponse(m_Responses.back()) || m_Responses.back().GetCode() == 307;
    // Added only after sendBody is worked out, because that test needs the previous response at
    // the back. The transport and the later steps then work on this new entry.
    m_Responses.emplace_back();
    TransportStartParams params;
    params.url = core::string(m_Url, kMemString);
    params.timeoutMs = m_TimeoutMs;
    params.method = m_Method;
    params.customMethod = m_CustomMethod;
    params.streamUpload = m_StreamUpload;
    params.secondFlag = m_SecondFlag;
    params.thirdFlag = m_ThirdFlag;
    params.requestHeaders = &m_RequestHeaders;
    params.uploadHandler = sendBody ? m_UploadHandler : nullptr;
    params.downloadHandler = m_DownloadHandler;
    params.certificateHandler = m_CertificateHandler;
    params.response = &m_Responses.back();
    params.request = this;
    return GetTransport()->Start(params);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::SetLastStatusFromTransport()
{
    m_Responses.back().SetCode(static_cast<uint64_t>(GetTransport()->GetResponseCode()));
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::ConnectStep()
{
    if (!ShouldConnect())
        return;
    const WebRequestError started = StartConnection();
    const int64_t stored = Record(started);
    Transport* transport = GetTransport();
    if (!transport->IsSynchronous())
    {
        if (IsWebRequestFailure(started))
        {
            SetLastStatusFromTransport();
            return;
        }
        // RunSteps pops this null next and returns, and the run scheduled after OnTransportDone
        // continues. Only the transport's own start result is tested above: an abort recorded
        // meanwhile still waits for the callback. A callback that comes early does no harm, since
        // its job needs the step lock, which is held until the null is popped.
        m_Steps.push_back(nullptr);
        return;
    }
    // A synchronous transport is done by now, so the stored code is tested: an abort recorded
    // during Start also ends the request here.
    if (IsWebRequestFailure(stored))
    {
        SetLastStatusFromTransport();
        return;
    }
    Record(HandleResponse());
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::OnTransportDone(ZeruzWebRequestProto* request, WebRequestError code)
{
    // The transport calls from inside the shell's connection lock, which a
    // step starting a connection takes under the step lock: the step lock is
    // taken on a worker instead, never here.
    request->m_TransportResult.store(code, std::memory_order_release);
    // Queued directly, since ScheduleBackgroundJob needs the step lock. A job gets a single
    // pointer, so the code travels in m_TransportResult.
    GetBackgroundJobQueue()->ScheduleJob(&ZeruzWebRequestProto::TransportDoneJob, request, JobWaitHandle(), 0);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::TransportDoneJob(void* userData)
{
    ZeruzWebRequestProto* request = static_cast<ZeruzWebRequestProto*>(userData);
    Mutex::AutoLock guard(request->m_StepLock);
    if (IsWebRequestFailure(request->Record(request->m_TransportResult.load(std::memory_order_acquire))))
        request->SetLastStatusFromTransport();
    else
        request->Record(request->HandleResponse());
    // Scheduled after a failure as well, so that FinishStep gets its turn. After a redirect
    // HandleResponse has left a null on top: one run pops it and stops, and the run that
    // ResolveRedirectUrl schedules goes on. Each null is thus matched by one extra run.
    request->ScheduleRunSteps();
}

ZERUZ_WEB_REQUEST_PROTO
WebRequestError ZERUZ_WEB_REQUEST_SELF::HandleResponse()
{
    SetLastStatusFromTransport();
    const ResponseHelper& last = m_Responses.back();
    if (!IsRedirectResponse(last))
        return GetTransport()->GetFinalError();
    // The redirect is counted before its "Location" is looked for, so a 301 without one reports
    // the exceeded limit first and kWebErrorNoRedirectLocation only within the limit.
    const WebRequestError limit = m_Redirect.OnResponse();
    if (IsWebRequestFailure(limit))
        return limit;
    if (last.GetHeaders().Find("Location") == nullptr)
        return kWebErrorNoRedirectLocation;
    // Popped in reverse: the null parks the run while the URL is resolved, then FollowRedirectStep
    // adjusts the method, then ConnectStep opens the next connection with both.
    m_Steps.push_back(&ZeruzWebRequestProto::ConnectStep);
    m_Steps.push_back(&ZeruzWebRequestProto::FollowRedirectStep);
    m_Steps.push_back(nullptr);
    // A worker can attach itself to the domain captured in Begin; without a domain the resolver is
    // called on the main thread and nothing is attached.
    if (m_ScriptingDomain != nullptr)
        ScheduleBackgroundJob(&ZeruzWebRequestProto::ResolveRedirectUrlJob);
    else
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&ZeruzWebRequestProto::ResolveRedirectUrlMainThreadJob, this);
    return kWebErrorOK;
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::ResolveRedirectUrlJob(void* userData)
{
    // The worker belongs to the captured domain while the managed helper
    // runs; a worker attached before stays attached.
    ZeruzWebRequestProto* request = static_cast<ZeruzWebRequestProto*>(userData);
    const bool attach = RuntimeGetCurrentThread() == nullptr;
    if (attach)
        RuntimeAttachThread(request->m_ScriptingDomain);
    request->ResolveRedirectUrl();
    // The request may already have finished and gone by now, so only the local flag is used after
    // ResolveRedirectUrl.
    if (attach)
        RuntimeDetachThread();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::ResolveRedirectUrlMainThreadJob(void* userData)
{
    static_cast<ZeruzWebRequestProto*>(userData)->ResolveRedirectUrl();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::ResolveRedirectUrl()
{
    // The step run that scheduled this may still be unwinding.
    Mutex::AutoLock guard(m_StepLock);
    {
        const core::string* location = m_Responses.back().GetHeaders().GetValue("Location");
        core::string resolved(kMemWebRequest);
        core::string error;
        const WebRequestRedirectResolver resolver = s_RedirectResolver.load(std::memory_order_acquire);
        if (resolver != nullptr && location != nullptr && resolver(m_Url, *location, resolved, error))
        {
            m_Url = resolved;
        }
        else
        {
            ErrorStringMsg("ZeruzWebRequest redirect failed: %s", resolver == nullptr ? "no redirect resolver" : error.c_str());
            m_Url.clear();
        }
    }
    // Scheduled whether or not the URL was resolved: otherwise the parked steps, and the reference
    // they hold, would wait for good.
    ScheduleRunSteps();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::FollowRedirectStep()
{
    const uint64_t status = m_Responses.back().GetCode();
    // A POST answered with 302 or 303 goes on as a GET and loses any custom verb; after the other
    // redirects the method stays.
    if (status == 302 || status == 303)
    {
        m_Method = kWebMethodGET;
        m_CustomMethod.clear();
        if (m_DownloadHandler == nullptr)
            WarningStringMsg("Redirect to %s expects a GET, but DownloadHandler is not set", m_Url.c_str());
    }
    Record(GetTransport()->GetFinalError());
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::FinishStep()
{
    if (Transport* transport = GetTransport())
    {
        // Stop is for a request without a failure; Cleanup follows in both cases.
        if (!IsWebRequestFailure(m_Error.load(std::memory_order_acquire)))
            transport->Stop();
        transport->Cleanup();
    }
    if (m_DownloadHandler != nullptr)
    {
        // Neither completion nor the abort below may start while the handler is still busy. The
        // worker polls here with the step lock held, so other jobs that need the lock wait too.
        while (m_DownloadHandler->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (IsWebRequestFailure(m_Error.load(std::memory_order_acquire)))
        {
            m_DownloadHandler->OnAbort();
        }
        else
        {
            m_DownloadHandler->OnBeforeComplete();
            if (m_DownloadHandler->NeedsMainThreadCompletion())
            {
                // This run pops the null and stops; the run scheduled after the main-thread
                // Complete finds CompleteStep on top.
                m_Steps.push_back(&ZeruzWebRequestProto::CompleteStep);
                m_Steps.push_back(nullptr);
                GetBackgroundJobQueue()->ScheduleMainThreadJob(&ZeruzWebRequestProto::CompleteOnMainThreadJob, this);
                return;
            }
            m_DownloadHandler->Complete();
        }
    }
    CompleteStep();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::CompleteOnMainThreadJob(void* userData)
{
    ZeruzWebRequestProto* request = static_cast<ZeruzWebRequestProto*>(userData);
    request->m_DownloadHandler->Complete();
    Mutex::AutoLock guard(request->m_StepLock);
    request->ScheduleRunSteps();
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::CompleteStep()
{
    // The last chance for the handler to fail the request; an earlier failure still wins in
    // Record.
    if (m_DownloadHandler != nullptr)
        Record(m_DownloadHandler->GetError());
    // Cleared before the final state is published: a poller that sees the
    // request finished sees it without its completion object.
    Completion* completion = m_Completion;
    m_Completion = nullptr;
    m_State.store(FinalState(m_Error.load(std::memory_order_acquire)), std::memory_order_release);
    if (completion != nullptr)
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&ZeruzWebRequestProto::NotifyCompletionJob, completion);
}

ZERUZ_WEB_REQUEST_PROTO
void ZERUZ_WEB_REQUEST_SELF::NotifyCompletionJob(void* userData)
{
    // The job owns the request's reference: the request may be gone by now.
    Completion* operation = static_cast<Completion*>(userData);
    operation->InvokeCoroutine();
    operation->Release();
}

// The member bodies are defined only here, so other source files link against this one
// instantiation. Another set of arguments would need a line of its own.
template class ZeruzWebRequestProto<ZeruzWebRequestTransport, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler, UploadHandler,
    CertificateHandler, HeaderHelper, AsyncOperation>;

// The manager.

static LazyStatic<ZeruzWebRequestManager> s_Manager(kMemWebRequest);

ZeruzWebRequestManager& GetZeruzWebRequestManager()
{
    return *s_Manager;
}

ZeruzWebRequestManager::ZeruzWebRequestManager() : m_Pending(kMemWebRequest), m_Initialized(false), m_Requests(kMemWebRequest) {}

ZeruzWebRequestManager::~ZeruzWebRequestManager() = default;

void ZeruzWebRequestManager::Initialize()
{
    if (IsInitialized())
        return;
    OnAdded();
    m_Initialized.store(true, std::memory_order_release);
}

void ZeruzWebRequestManager::Shutdown()
{
    if (!IsInitialized())
        return;
    {
        // The destructor must take this lock in RemoveRequest before it releases anything, so a
        // listed request stays whole while it is aborted. Requests not yet begun are left alone.
        Mutex::AutoLock guard(m_RequestsLock);
        for (ZeruzWebRequestCore* request : m_Requests)
        {
            if (request->GetState() == kWebRequestRunning)
                request->Abort();
        }
    }
    OnRemoved();
    m_Initialized.store(false, std::memory_order_release);
}

bool ZeruzWebRequestManager::AddRequest(ZeruzWebRequestCore* request)
{
    if (!IsInitialized())
    {
        ErrorString("Cannot create web request without initializing the system");
        return false;
    }
    OnAdded();
    Mutex::AutoLock guard(m_RequestsLock);
    m_Requests.push_back(request);
    return true;
}

void ZeruzWebRequestManager::RemoveRequest(ZeruzWebRequestCore* request)
{
    OnRemoved();
    Mutex::AutoLock guard(m_RequestsLock);
    for (size_t i = 0; i < m_Requests.size(); ++i)
    {
        if (m_Requests[i] == request)
        {
            // The last entry fills the gap, so the list keeps no order. m_Leaving rises under the
            // same lock, so GetRequestCount does not drop before RequestGone.
            m_Requests[i] = m_Requests.back();
            m_Requests.pop_back();
            ++m_Leaving;
            return;
        }
    }
}

void ZeruzWebRequestManager::RequestGone()
{
    Mutex::AutoLock guard(m_RequestsLock);
    --m_Leaving;
}

size_t ZeruzWebRequestManager::GetRequestCount()
{
    Mutex::AutoLock guard(m_RequestsLock);
    return m_Requests.size() + m_Leaving;
}

void ZeruzWebRequestManager::AddPendingItem(PendingItem* item)
{
    Mutex::AutoLock guard(m_PendingLock);
    m_Pending.push_back(item);
}

void ZeruzWebRequestManager::Update()
{
    Mutex::AutoLock guard(m_PendingLock);
    size_t i = 0;
    while (i < m_Pending.size())
    {
        // An item that returns true is taken off but not deleted here. The last item moves into
        // its place, so i stays put to update that one in the same pass. Items run with the
        // pending lock held.
        if (m_Pending[i]->Update())
        {
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
        else
        {
            ++i;
        }
    }
}
