// URL connections: HTTP and HTTPS requests run by libcurl on one operation
// queue thread, with every delegate call made on that thread.
//
// Redirects are never followed: a 3xx response with a "Location" (other than
// 304) is handed to the delegate with the target resolved to an absolute URL,
// and the connection ends there without a finish or failure report.
// Server certificates are verified against the trust anchors by default; the
// delegate sees each server-trust evaluation and may answer it.
//
// Thread rule: Start and Cancel may be called from any thread.  Once Cancel
// returns, the delegate is never called again; a delegate call running at that
// moment on another thread is waited for (a Cancel from inside a delegate call
// returns at once).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace net
{
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Error codes of failed connections, the platform's URL error numbers.
enum URLErrorCode : int64_t
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorNotConnectedToInternet = -1009,
    kURLErrorBadServerResponse = -1011,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorUserAuthenticationRequired = -1013,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateHasBadDate = -1201,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorServerCertificateHasUnknownRoot = -1203,
    kURLErrorServerCertificateNotYetValid = -1204,
};

// A pipe of bounded capacity: the delegate writes the request body into the
// write end, the connection reads it.  Thread-safe.
class BoundStreamPair
{
public:
    explicit BoundStreamPair(size_t capacity) : m_Capacity(capacity) {}
    // Copies as many bytes as there is room for; answers the count.
    size_t Write(const void* bytes, size_t count);
    void Close();
    // Read end: up to count bytes; 0 with *ended set when closed and drained.
    size_t Read(void* out, size_t count, bool* ended);
    bool HasDataOrEnded() const;

private:
    mutable std::mutex m_Lock;
    std::string m_Buffer;
    size_t m_Capacity;
    bool m_Closed = false;
};

struct URLRequest
{
    std::string url;
    std::string method = "GET";
    HeaderList headers;
    std::string body;                              // sent when non-empty
    std::shared_ptr<BoundStreamPair> bodyStream;   // or streamed, chunked
    double timeoutInterval = 60.0;                 // idle seconds; <= 0 or huge = none

    // Replaces a header of that name (names compare ignoring case).
    void SetHeader(const std::string& name, const std::string& value);
    const std::string* FindHeader(const std::string& name) const;
};

struct URLResponse
{
    std::string url;
    int statusCode = 0;
    HeaderList headers;                // in arrival order, repeated names joined with ", "
    int64_t expectedContentLength = -1;  // -1 when unknown
    const std::string* FindHeader(const std::string& name) const;
};

// Authentication methods; a server-trust challenge carries this exact
// pointer, so a test against it is an identity test.
extern const char* const kAuthenticationMethodServerTrust;
extern const char* const kAuthenticationMethodHTTPBasic;
extern const char* const kAuthenticationMethodHTTPDigest;
extern const char* const kAuthenticationMethodDefault;

// Outcome of a server-trust evaluation.
enum TrustResult : int
{
    kTrustInvalid = 0,
    kTrustProceed = 1,
    kTrustConfirm = 2,
    kTrustDeny = 3,
    kTrustUnspecified = 4,
    kTrustRecoverableTrustFailure = 5,
    kTrustFatalTrustFailure = 6,
    kTrustOtherError = 7,
};

struct AuthenticationChallenge
{
    const char* authenticationMethod = kAuthenticationMethodDefault;
    std::string host;
    int port = 0;
    int previousFailureCount = 0;
    // Server trust: the evaluation and the chain, leaf first, as DER.
    bool hasServerTrust = false;
    TrustResult trustResult = kTrustInvalid;
    std::vector<std::string> certificateChainDER;
};

struct ChallengeAnswer
{
    enum Disposition { PerformDefaultHandling, UseCredential, CancelChallenge, ContinueWithoutCredential };
    Disposition disposition = PerformDefaultHandling;
    // For UseCredential on a password challenge; ignored for server trust
    // (the credential is the server's own trust).
    std::string user;
    std::string password;
};

class URLConnection;

class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    // A redirect: the response (its "Location" already absolute) and the URL
    // the redirect leads to.  The connection ends after this call.
    virtual void WillSendRequestForRedirect(URLConnection& c, const std::string& target, const URLResponse& redirect) = 0;
    virtual void DidReceiveResponse(URLConnection& c, const URLResponse& response) = 0;
    virtual void DidReceiveData(URLConnection& c, const void* bytes, size_t length) = 0;
    virtual void DidFail(URLConnection& c, int64_t code, const std::string& description) = 0;
    virtual void DidFinishLoading(URLConnection& c) = 0;
    virtual void DidSendBodyData(URLConnection& c, int64_t bytesWritten, int64_t totalWritten, int64_t totalExpected) = 0;
    virtual ChallengeAnswer WillSendRequestForAuthenticationChallenge(URLConnection& c, const AuthenticationChallenge& challenge) = 0;
};

class URLConnection
{
public:
    // Not started.  The delegate must outlive the connection's activity: until
    // it finished, failed or redirected, or until Cancel returned.
    URLConnection(URLRequest request, URLConnectionDelegate* delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    void Start();
    void Cancel();
    const URLRequest& Request() const;

    struct State;

private:
    std::shared_ptr<State> m_State;
};

// Where server certificates are checked against: a PEM file of trust anchors;
// empty (the default) means the system's store.
void SetTrustAnchorsFile(const std::string& path);

// Evaluates a chain (leaf first, DER) against the same anchors as the
// connections, with the basic X.509 policy and, when host is not empty, its
// name.  The evaluated chain (leaf first, anchor last) comes back in
// evaluated; kTrustOtherError when the chain cannot be read.
TrustResult EvaluateServerTrust(const std::vector<std::string>& chainDER, const std::string& host, std::vector<std::string>& evaluated);

// Absolute form of a reference against a base URL; empty when either does
// not parse.
std::string ResolveURL(const std::string& base, const std::string& reference);
}
