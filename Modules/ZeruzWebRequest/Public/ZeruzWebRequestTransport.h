// What a web request hands each connection to, and the interface of the
// transports that carry it out.
#pragma once
#include <cstdint>

#include "Modules/ZeruzWebRequest/Public/HeaderHelper.h"
#include "Modules/ZeruzWebRequest/Public/WebRequestTypes.h"

class AsyncOperation;
class CertificateHandler;
class DownloadHandler;
class UploadHandler;
class ZeruzWebRequestTransport;
struct AtomicRefCounter;
class RedirectHelper;

// The request's state and steps, over the parts it is made of; only the one
// instantiation below exists (ZeruzWebRequest.h).
template<class Transport, class RefCounter, class Redirects, class Response, class Download, class Upload, class Certificates, class Headers,
    class Completion>
class ZeruzWebRequestProto;
typedef ZeruzWebRequestProto<ZeruzWebRequestTransport, AtomicRefCounter, RedirectHelper, ResponseHelper, DownloadHandler, UploadHandler,
    CertificateHandler, HeaderHelper, AsyncOperation>
    ZeruzWebRequestCore;

struct TransportStartParams
{
    core::string url;
    uint64_t timeoutMs = 0;
    uint32_t method = kWebMethodGET;
    core::string customMethod;
    uint8_t streamUpload = 0;
    uint8_t secondFlag = 1;
    uint8_t thirdFlag = 0;
    const HeaderHelper* requestHeaders = nullptr;
    UploadHandler* uploadHandler = nullptr;
    DownloadHandler* downloadHandler = nullptr;
    ResponseHelper* response = nullptr;
    CertificateHandler* certificateHandler = nullptr;
    ZeruzWebRequestCore* request = nullptr;
};

// The operations every transport offers, over the parts a connection is
// handed.
template<class Headers, class Download, class Upload, class Certificates, class Response>
class TransportProto
{
public:
    TransportProto() = default;
    TransportProto(const TransportProto&) = delete;
    TransportProto& operator=(const TransportProto&) = delete;
    virtual ~TransportProto() = default;

    // Any thread: asks the transfer to stop.
    virtual void Abort() = 0;
    // Releases the connection.
    virtual void Cleanup() = 0;
    virtual void Stop() = 0;
    virtual WebRequestError GetError() const = 0;
    virtual WebRequestError Start(TransportStartParams& params) = 0;
    virtual WebRequestError GetFinalError() const = 0;
    virtual int64_t GetResponseCode() const = 0;
    // True when Start carries out the whole transfer before it returns.
    virtual bool IsSynchronous() const = 0;
};

class ZeruzWebRequestTransport : public TransportProto<HeaderHelper, DownloadHandler, UploadHandler, CertificateHandler, ResponseHelper>
{
};
