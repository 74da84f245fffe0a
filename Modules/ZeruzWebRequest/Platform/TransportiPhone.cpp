/*
 * Drives a web request's connection through the shell's callbacks. Start keeps the request's
 * handlers, creates a connection with this object as its context and starts it; status, headers,
 * data and upload calls then arrive through kCallbacks. Abort and time-out set a flag that is
 * never cleared, cancel the connection and report the end, while an ordinary transfer reports from
 * OnFinished and a redirect as soon as its headers are complete. m_ReportPending, armed by each
 * Start, lets only one of these paths report. Cleanup and cancel may run on different threads and
 * meet through m_Connection and m_ConnectionUsers.
 */
#include "Modules/ZeruzWebRequest/Platform/TransportiPhone.h"

#include <string>
#include <thread>

#include "Classes/Services/WWWConnection.h"
#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Misc/TimeSinceStartup.h"

// Several codes can share one result: -1004 and -1005 both give kWebErrorCannotConnect, and -1201
// to -1206 all give the certificate problem. A code not listed becomes kWebErrorUnknown, never
// success.
WebRequestError WebErrorFromPlatformCode(int64_t code)
{
    switch (code)
    {
        case -999: return kWebErrorAborted;
        case -1001:
        case -72007: return kWebErrorTimeout;
        case -1002:
        case 305: return static_cast<WebRequestError>(5);
        case -1003: return static_cast<WebRequestError>(7);
        case -1004:
        case -1005: return kWebErrorCannotConnect;
        case -1007: return kWebErrorRedirectLimitExceeded;
        case -1009: return static_cast<WebRequestError>(38);
        case -1010: return kWebErrorNoRedirectLocation;
        case -1015:
        case -1016: return static_cast<WebRequestError>(26);
        case -1102: return kWebErrorReadError;
        case -1200: return kWebErrorSecureConnectionFailed;
        case -1201:
        case -1202:
        case -1203:
        case -1204:
        case -1205:
        case -1206: return kWebErrorServerCertificateProblem;
        case -3003: return static_cast<WebRequestError>(11);
        case 300: return static_cast<WebRequestError>(20);
        case 303: return static_cast<WebRequestError>(32);
        case 306: return static_cast<WebRequestError>(6);
        case 122: return static_cast<WebRequestError>(27);
        default: return kWebErrorUnknown;
    }
}

namespace
{
TransportiPhone* T(void* transport) { return static_cast<TransportiPhone*>(transport); }

// The entries are matched by position, so their order must stay that of the fields in
// WWWTransportCallbacks. The first argument is the pointer Start gave to WWWCreateRequest.
const WWWTransportCallbacks kCallbacks = {
    [](void* t, int32_t status) { T(t)->OnResponseStatus(status); },
    [](void* t, const char* name, const char* value) { T(t)->OnResponseHeader(name, value); },
    [](void* t, int32_t expected) { T(t)->OnResponseComplete(expected); },
    [](void* t, const void* bytes, uint64_t length, uint64_t expected) { T(t)->OnData(bytes, length, expected); },
    [](void* t, int64_t code) { T(t)->OnFailed(code); },
    [](void* t) { T(t)->OnFinished(); },
    [](void* t, int64_t written, int64_t) { T(t)->OnBodySent(written); },
    [](void* t, const uint8_t* der, uint32_t length) { return T(t)->ValidateCertificate(der, length) ? 1 : 0; },
    [](void* t, uint32_t* size) { return T(t)->GetUploadData(*size); },
    [](void* t, uint32_t count) { T(t)->ConsumeUploadData(count); },
};

const char* MethodText(uint32_t method, const core::string& custom)
{
    switch (method)
    {
        case kWebMethodGET: return "GET";
        case kWebMethodPOST: return "POST";
        case kWebMethodPUT: return "PUT";
        case kWebMethodHEAD: return "HEAD";
        // Borrowed from the caller's string, so the pointer is good only while that string lives
        // unchanged.
        case kWebMethodCustom: return custom.c_str();
        default: return "unknown";
    }
}
}

TransportiPhone::TransportiPhone()
    : m_Request(nullptr), m_UploadHandler(nullptr), m_DownloadHandler(nullptr), m_Response(nullptr), m_CertificateHandler(nullptr), m_Connection(nullptr),
      m_ConnectionUsers(0), m_Aborted(0), m_CompleteDownloadOnFinish(false), m_ReportPending(0), m_Result(0), m_StartTime(0.0), m_Timeout(0.0)
{
}

TransportiPhone::~TransportiPhone()
{
    Cleanup();
}

void TransportiPhone::Cleanup()
{
    // The exchange hands the connection to a single caller, so a second Cleanup gets null and
    // returns instead of destroying it twice.
    ZeruzWWWConnectionDelegate* connection = m_Connection.exchange(nullptr);
    if (connection == nullptr)
        return;
    // A cancel that read the connection before the exchange finishes first.
    while (m_ConnectionUsers.load() != 0)
        std::this_thread::yield();
    WWWDestroyRequest(connection);
}

void TransportiPhone::CancelConnection()
{
    // The count must go up before the pointer is read. In the other order Cleanup could see a
    // count of 0 and destroy the connection between the read and the cancel.
    m_ConnectionUsers.fetch_add(1);
    if (ZeruzWWWConnectionDelegate* connection = m_Connection.load())
        WWWCancelRequest(connection);
    m_ConnectionUsers.fetch_sub(1);
}

void TransportiPhone::Stop()
{
    CancelConnection();
}

WebRequestError TransportiPhone::GetFinalError() const
{
    // A status of 400 or more wins over the stored result, so a 500 response that later times out
    // still ends as kWebErrorHTTPError.
    return GetResponseCode() >= 400 ? kWebErrorHTTPError : GetError();
}

int64_t TransportiPhone::GetResponseCode() const
{
    return m_Response != nullptr ? static_cast<int64_t>(m_Response->GetCode()) : 0;
}

WebRequestError TransportiPhone::Start(TransportStartParams& params)
{
    m_Request = params.request;
    m_UploadHandler = params.uploadHandler;
    m_DownloadHandler = params.downloadHandler;
    m_Response = params.response;
    m_CertificateHandler = params.certificateHandler;
    // Nothing resets m_Aborted, so an aborted transport refuses every later Start, including the
    // next hop of a redirect.
    if (IsAborted())
        return kWebErrorAborted;
    SetWWWTransportCallbacks(&kCallbacks);

    const char* method = MethodText(params.method, params.customMethod);
    m_StartTime = GetTimeSinceStartup();
    m_Timeout = static_cast<double>(params.timeoutMs) / 1000.0;
    WWWHeaders headers;
    if (params.requestHeaders != nullptr)
    {
        for (const HeaderHelper::Entry& entry : params.requestHeaders->GetEntries())
            headers.emplace_back(std::string(entry.first.c_str(), entry.first.size()), std::string(entry.second.c_str(), entry.second.size()));
    }
    // UINT64_MAX stands for no time limit. Only then does OnFinished complete the download
    // handler.
    m_CompleteDownloadOnFinish = m_DownloadHandler != nullptr && params.timeoutMs == UINT64_MAX;
    // The previous hop's connection has to go before the store below overwrites its only pointer.
    Cleanup();
    // Each connection starts clean: a result left by the previous hop's
    // connection must not end this one.
    m_Result.store(kWebErrorOK, std::memory_order_relaxed);
    // Armed before the connection exists, so that an early callback already finds a report to
    // claim.
    m_ReportPending.store(1, std::memory_order_release);
    ZeruzWWWConnectionDelegate* connection = WWWCreateRequest(this, method, &headers, params.url.c_str());
    m_Connection.store(connection);

    std::string body;
    uint64_t bodyLength = 0;
    if (m_UploadHandler != nullptr)
    {
        bodyLength = m_UploadHandler->GetRemaining();
        // A streamed body stays empty here: the shell gets a null pointer with the length and
        // fetches the bytes through GetUploadData.
        if (!params.streamUpload)
        {
            body.resize(static_cast<size_t>(bodyLength));
            uint64_t read = 0;
            while (read < bodyLength)
            {
                // Read may return less than asked, so the loop goes on from the current offset.
                // With 10 bytes announced, reads of 4 and 3 followed by 0 leave a body cut to 7,
                // and 7 is the length sent.
                const size_t n = m_UploadHandler->Read(&body[read], 1, static_cast<size_t>(bodyLength - read));
                if (n == UploadHandlerRaw::kNoData)
                    return kWebErrorAborted;
                if (n == 0)
                    break;
                read += n;
            }
            body.resize(static_cast<size_t>(read));
            bodyLength = read;
        }
    }
    // The shell takes a 32-bit body length.
    if (bodyLength > UINT32_MAX)
        return kWebErrorUnknown;
    // Whole seconds for the shell, rounded down: 1500 ms gives 1, while m_Timeout keeps 1.5. The
    // no-limit value is passed on undivided.
    const uint64_t seconds = params.timeoutMs == UINT64_MAX ? UINT64_MAX : params.timeoutMs / 1000;
    WWWStartRequest(connection, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(bodyLength), seconds, m_CertificateHandler != nullptr);
    return kWebErrorOK;
}

// Checked only when a callback arrives; there is no timer here. Started at 100.0 with a limit of
// 1.5, a call at 101.4 passes and one at 101.5 aborts. A limit of 0 never expires.
bool TransportiPhone::TimedOut()
{
    if (m_Timeout <= 0.0 || GetTimeSinceStartup() - m_StartTime < m_Timeout)
        return false;
    AbortWith(kWebErrorTimeout);
    return true;
}

void TransportiPhone::OnResponseStatus(int32_t status)
{
    if (IsAborted())
        return;
    // Widening through int64_t keeps the sign, so a negative status comes back unchanged from
    // GetResponseCode.
    m_Response->SetCode(static_cast<uint64_t>(static_cast<int64_t>(status)));
    // Only records the error; the transfer goes on, so the body of a 404 still reaches the
    // download handler.
    if (status >= 400)
        m_Result.store(kWebErrorHTTPError, std::memory_order_relaxed);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (IsAborted() || TimedOut())
        return;
    m_Response->GetHeaders().Set(name, value, false);
}

void TransportiPhone::OnResponseComplete(int64_t expectedLength)
{
    if (IsAborted() || TimedOut())
        return;
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->SetHeadersReceived(true);
        m_DownloadHandler->OnHeaders(m_Response->GetHeaders());
    }
    if (IsRedirectResponse(*m_Response))
    {
        // A redirect ends this hop without waiting for its body, which OnData discards.
        ReportDone();
        return;
    }
    // A length of 0 or below, as for an unknown size, is not announced.
    if (m_DownloadHandler != nullptr && expectedLength > 0)
        m_DownloadHandler->OnContentLength(static_cast<uint64_t>(expectedLength));
}

void TransportiPhone::OnData(const void* bytes, uint64_t length, uint64_t expectedLength)
{
    if (IsAborted() || TimedOut())
        return;
    if (IsRedirectResponse(*m_Response) || m_DownloadHandler == nullptr)
        return;
    m_DownloadHandler->OnContentLength(expectedLength);
    // A handler that takes fewer bytes than given stops the transfer.
    if (m_DownloadHandler->ReceiveData(bytes, static_cast<size_t>(length)) < length)
        AbortWith(kWebErrorAborted);
}

void TransportiPhone::OnBodySent(int64_t totalWritten)
{
    if (TimedOut())
        return;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->OnBytesSent(static_cast<uint64_t>(totalWritten));
}

const void* TransportiPhone::GetUploadData(uint32_t& length)
{
    if (IsAborted() || TimedOut() || m_UploadHandler == nullptr)
    {
        length = 0;
        return nullptr;
    }
    // length is the room offered on entry and the number of bytes provided on return.
    size_t room = length;
    const uint8_t* data = m_UploadHandler->GetData(room);
    length = static_cast<uint32_t>(room);
    return data;
}

void TransportiPhone::ConsumeUploadData(uint32_t count)
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Consume(count);
}

void TransportiPhone::OnFailed(int64_t platformCode)
{
    m_Result.store(WebErrorFromPlatformCode(platformCode), std::memory_order_relaxed);
}

void TransportiPhone::OnFinished()
{
    if (m_CompleteDownloadOnFinish)
    {
        m_CompleteDownloadOnFinish = false;
        // The flag is set only with a download handler present, so no null check is needed.
        m_DownloadHandler->Complete();
    }
    // Cleared before the report, because a Start that follows the report sets the field again and
    // a later clear would wipe it.
    m_DownloadHandler = nullptr;
    ReportDone();
}

bool TransportiPhone::ValidateCertificate(const uint8_t* der, uint32_t length)
{
    return ValidateServerCertificate(m_CertificateHandler, der, length);
}

void TransportiPhone::AbortWith(WebRequestError code)
{
    // The first abort wins: an Abort after a time-out returns here and leaves kWebErrorTimeout in
    // place.
    if (m_Aborted.exchange(1, std::memory_order_acq_rel) != 0)
        return;
    // Stored before ReportDone, which passes on whatever GetError reads.
    m_Result.store(code, std::memory_order_relaxed);
    CancelConnection();
    ReportDone();
}

void TransportiPhone::ReportDone()
{
    // Swapping 1 for 0 lets one thread through when an abort meets OnFinished.
    if (m_ReportPending.exchange(0, std::memory_order_acq_rel) == 1)
        ZeruzWebRequest::OnTransportDone(m_Request, GetError());
}
