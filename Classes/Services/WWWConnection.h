// The shell's HTTP and HTTPS back end for the engine's web requests.
//
// The engine's transport creates one delegate per request with
// WWWCreateRequest, starts it, may cancel it, and destroys it.  Every report
// goes back to the transport through the callback table it installed, on the
// connection queue's thread.  Redirects are reported, never followed.
//
// Thread rule: the four WWW functions are called on the engine's side; after
// WWWCancelRequest or WWWDestroyRequest returns the transport hears nothing
// more of that request.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/URLConnection.h"

// What the shell reports into the engine's transport; the first argument is
// the transport pointer given to WWWCreateRequest.
struct WWWTransportCallbacks
{
    void (*onStatusCode)(void* transport, int32_t status);
    void (*onHeader)(void* transport, const char* name, const char* value);
    void (*onResponseEnd)(void* transport, int32_t estimatedLength);
    void (*onData)(void* transport, const void* bytes, uint64_t length, uint64_t estimatedLength);
    void (*onError)(void* transport, int64_t platformErrorCode);
    void (*onFinished)(void* transport);
    void (*onBodySent)(void* transport, int64_t totalWritten, int64_t totalExpected);
    int (*onServerCertificate)(void* transport, const uint8_t* der, uint32_t length);  // non-zero: trust
    const void* (*nextUploadChunk)(void* transport, uint32_t* size);  // in: room; out: bytes offered
    void (*uploadConsumed)(void* transport, uint32_t count);
};
// The table must outlive every request; the engine's transport installs it.
void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks);

using WWWHeaders = std::vector<std::pair<std::string, std::string>>;

class ZeruzWWWConnectionDelegate : public net::URLConnectionDelegate
{
public:
    ZeruzWWWConnectionDelegate();
    ~ZeruzWWWConnectionDelegate() override;

    static ZeruzWWWConnectionDelegate* newDelegateWithURL(const std::string& url, void* udata);
    static ZeruzWWWConnectionDelegate* newDelegateWithCStringURL(const char* url, void* udata);
    static std::unique_ptr<net::URLRequest> newRequestForHTTPMethod(const std::string& method, const std::string& url, const WWWHeaders& headers);

    void initWithURL(const std::string& url, void* udata);
    // The URL without its user information; sets user and password.
    std::string extractUserPassFromUrl(const std::string& url);
    void startConnection();
    void cancelConnection();
    void abort() { cancelConnection(); }
    void cleanup();
    // Subclasses may take other challenges; true = handled.
    virtual bool handleAuthenticationChallenge(net::URLConnection& c, const net::AuthenticationChallenge& challenge, net::ChallengeAnswer& answer);

    void* udata = nullptr;
    std::unique_ptr<net::URLRequest> request;
    std::unique_ptr<net::URLConnection> connection;
    std::string url;
    std::string user;
    std::string password;
    int64_t status = 0;
    uint64_t estimatedLength = 0;
    uint64_t dataRecievd = 0;
    int32_t retryCount = 0;
    std::shared_ptr<net::BoundStreamPair> outputStream;
    // Written by the engine's side and by the redirect report.
    std::atomic<bool> connectionStarted{false};
    std::atomic<bool> connectionCancelled{false};
    bool shouldAbort = false;
    bool manuallyHandleRedirect = false;
    bool wantCertificateCallback = false;
    const std::string& data() const { return m_Data; }

    // Connection events (queue thread).
    void WillSendRequestForRedirect(net::URLConnection& c, const std::string& target, const net::URLResponse& redirect) override;
    void DidReceiveResponse(net::URLConnection& c, const net::URLResponse& response) override;
    void handleResponse(const net::URLResponse& response);
    void DidReceiveData(net::URLConnection& c, const void* bytes, size_t length) override;
    void DidFail(net::URLConnection& c, int64_t code, const std::string& description) override;
    void DidFinishLoading(net::URLConnection& c) override;
    void DidSendBodyData(net::URLConnection& c, int64_t bytesWritten, int64_t totalWritten, int64_t totalExpected) override;
    net::ChallengeAnswer WillSendRequestForAuthenticationChallenge(net::URLConnection& c, const net::AuthenticationChallenge& challenge) override;

    // Offers up to 1024 bytes of upload from the transport into the stream;
    // answers whether the stream stays open.
    bool FeedUploadStream();

private:
    std::string m_Data;
};

// Trusts any server certificate through the challenge hook.  Only native code
// can select it (WWWDelegateClassName is not reachable from boot settings,
// the command line or game data).
class ZeruzWWWConnectionSelfSignedCertDelegate : public ZeruzWWWConnectionDelegate
{
public:
    bool handleAuthenticationChallenge(net::URLConnection& c, const net::AuthenticationChallenge& challenge, net::ChallengeAnswer& answer) override;
};

// Builds the platform request for a method, URL and headers.
class ZeruzWWWRequestProvider
{
public:
    virtual ~ZeruzWWWRequestProvider() = default;
    virtual std::unique_ptr<net::URLRequest> allocRequestForHTTPMethod(const std::string& method, const std::string& url, const WWWHeaders& headers) = 0;
};
class ZeruzWWWRequestDefaultProvider : public ZeruzWWWRequestProvider
{
public:
    std::unique_ptr<net::URLRequest> allocRequestForHTTPMethod(const std::string& method, const std::string& url, const WWWHeaders& headers) override;
};

// The classes instantiated per request, looked up by name at every creation.
extern const char* WWWDelegateClassName;
extern const char* WWWRequestProviderClassName;
// Native code may add classes under their own names; a name that is not
// registered as a delegate (or provider) is the configuration fault the
// assertions report.
void RegisterWWWDelegateClass(const char* name, ZeruzWWWConnectionDelegate* (*factory)());
void RegisterWWWRequestProviderClass(const char* name, ZeruzWWWRequestProvider* (*instance)());

extern "C" {
ZeruzWWWConnectionDelegate* WWWCreateRequest(void* udata, const char* method, const WWWHeaders* headers, const char* url);
void WWWStartRequest(ZeruzWWWConnectionDelegate* delegate, const void* body, uint32_t bodyLength, uint64_t timeoutSeconds, bool wantCertificateCallback);
void WWWCancelRequest(ZeruzWWWConnectionDelegate* delegate);
void WWWDestroyRequest(ZeruzWWWConnectionDelegate* delegate);
}
