// One network connection of a web request over the shell's URL connections.
// Start returns at once; the shell's callbacks carry the transfer and the
// transport reports the end of each connection to the request exactly once.
#pragma once
#include <atomic>
#include <cstdint>

#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequestTransport.h"

class ZeruzWWWConnectionDelegate;

// The request's result for a platform URL-loading error code.
WebRequestError WebErrorFromPlatformCode(int64_t code);

class TransportiPhone : public ZeruzWebRequestTransport
{
public:
    TransportiPhone();
    ~TransportiPhone() override;

    void Abort() override { AbortWith(kWebErrorAborted); }
    void Cleanup() override;
    void Stop() override;
    WebRequestError GetError() const override { return static_cast<WebRequestError>(m_Result.load(std::memory_order_relaxed)); }
    WebRequestError Start(TransportStartParams& params) override;
    WebRequestError GetFinalError() const override;
    int64_t GetResponseCode() const override;
    bool IsSynchronous() const override { return false; }

    // The shell's callbacks (its connection queue's thread).
    void OnResponseStatus(int32_t status);
    void OnResponseHeader(const char* name, const char* value);
    void OnResponseComplete(int64_t expectedLength);
    void OnData(const void* bytes, uint64_t length, uint64_t expectedLength);
    void OnBodySent(int64_t totalWritten);
    const void* GetUploadData(uint32_t& length);
    void ConsumeUploadData(uint32_t count);
    void OnFailed(int64_t platformCode);
    void OnFinished();
    bool ValidateCertificate(const uint8_t* der, uint32_t length);

private:
    void AbortWith(WebRequestError code);
    void ReportDone();
    // True (after aborting with 14) once the time-out has passed.
    bool TimedOut();
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire) != 0; }
    // Cancels the connection, if any, while Cleanup cannot destroy it.
    void CancelConnection();

    ZeruzWebRequestCore* m_Request;
    UploadHandler* m_UploadHandler;
    DownloadHandler* m_DownloadHandler;
    ResponseHelper* m_Response;
    CertificateHandler* m_CertificateHandler;
    std::atomic<ZeruzWWWConnectionDelegate*> m_Connection;
    // Callers between reading m_Connection and their cancel: an abort from
    // the main thread or a callback may meet the worker's clean-up.
    std::atomic<int32_t> m_ConnectionUsers;
    std::atomic<int64_t> m_Aborted;
    bool m_CompleteDownloadOnFinish;
    std::atomic<int64_t> m_ReportPending;
    std::atomic<int32_t> m_Result;
    double m_StartTime;
    double m_Timeout;
};
