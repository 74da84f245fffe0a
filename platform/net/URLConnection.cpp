/*
 * Runs HTTP and HTTPS requests on one background thread with libcurl and reports their progress to
 * a delegate, calling it on that thread. Start and Cancel only put a connection's shared state on
 * the operation queue's lists; the thread picks it up, sets up a curl handle and drives all
 * transfers through one multi handle. Curl's callbacks gather headers, body data, upload progress
 * and certificate checks in that state and pass them on through Deliver, which makes no call once
 * the connection is cancelled. When a callback stops a transfer, it leaves flags in the state, and
 * Complete reads them to choose between a retry with a credential, silence and a failure. Trust
 * evaluation with OpenSSL is shared between live connections and the standalone
 * EvaluateServerTrust.
 */
#include "platform/net/URLConnection.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <pthread.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "Runtime/Logging/LogAssert.h"

namespace net
{
// Complete compares these by address, not by text, so code in here must hand on these very
// pointers.
const char* const kAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
const char* const kAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
const char* const kAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
const char* const kAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";

namespace
{
// HTTP header names ignore case. The sizes are compared first, so a name never matches one it is
// only a prefix of.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Returns the first match as a pointer into the list, valid until the list changes.
const std::string* FindIn(const HeaderList& list, const std::string& name)
{
    for (const auto& h : list)
        if (SameName(h.first, name))
            return &h.second;
    return nullptr;
}

// Guards g_AnchorsFile, which callers set on their own threads while the queue thread reads it.
std::mutex g_AnchorsLock;
std::string g_AnchorsFile;
}

// ---- BoundStreamPair -------------------------------------------------------
size_t BoundStreamPair::Write(const void* bytes, size_t count)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Closed)
        return 0;
    // The inner min keeps the subtraction from wrapping should the buffer ever hold more than the
    // capacity. With a capacity of 10 and 7 bytes waiting, a write of 5 takes 3 and returns 3; the
    // caller must offer the rest again. A return of 0 can mean full as well as closed.
    size_t room = m_Capacity - std::min(m_Capacity, m_Buffer.size());
    size_t n = std::min(room, count);
    m_Buffer.append(static_cast<const char*>(bytes), n);
    return n;
}

// Stops further writes only; bytes already in the buffer can still be read.
void BoundStreamPair::Close()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Closed = true;
}

// The end is told apart from the last data: the read that drains a closed pair still reports ended
// as false, and the next one returns 0 with ended true. An empty pair that is still open returns 0
// with ended false.
size_t BoundStreamPair::Read(void* out, size_t count, bool* ended)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    size_t n = std::min(count, m_Buffer.size());
    std::memcpy(out, m_Buffer.data(), n);
    m_Buffer.erase(0, n);
    *ended = n == 0 && m_Closed;
    return n;
}

// Lets the queue decide whether a paused upload is worth resuming. A closed, empty pair counts
// too, because the reader has yet to learn of the end.
bool BoundStreamPair::HasDataOrEnded() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return !m_Buffer.empty() || m_Closed;
}

// ---- Requests and responses ------------------------------------------------
void URLRequest::SetHeader(const std::string& name, const std::string& value)
{
    // Replaces the value in place, so the header keeps its position and the spelling of its first
    // name.
    for (auto& h : headers)
        if (SameName(h.first, name))
        {
            h.second = value;
            return;
        }
    headers.emplace_back(name, value);
}

const std::string* URLRequest::FindHeader(const std::string& name) const
{
    return FindIn(headers, name);
}

const std::string* URLResponse::FindHeader(const std::string& name) const
{
    return FindIn(headers, name);
}

// Applies to trust stores built after the call; NewAnchorStore reads the path afresh each time.
void SetTrustAnchorsFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_AnchorsLock);
    g_AnchorsFile = path;
}

// Setting a relative URL on a handle that already holds one makes curl resolve it: a base path of
// /a/b with the reference c gives /a/c. The result is empty if either part cannot be parsed.
std::string ResolveURL(const std::string& base, const std::string& reference)
{
    CURLU* u = curl_url();
    std::string result;
    char* out = nullptr;
    if (u != nullptr && curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, reference.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &out, 0) == CURLUE_OK)
        result = out;
    // Both calls accept null, so each failure above can end here too.
    curl_free(out);
    curl_url_cleanup(u);
    return result;
}

// ---- Connection state ------------------------------------------------------
struct URLConnection::State
{
    // Curl is given a pointer into the body kept here, so the request must not change while the
    // transfer runs.
    URLRequest request;
    // Neither pointer is owned. Deliver uses them only after it has seen, under callbackLock, that
    // the connection is not cancelled, and the connection's destructor cancels.
    URLConnectionDelegate* delegate = nullptr;
    URLConnection* owner = nullptr;

    // Held for every delegate call; Cancel takes it to set the flag, so no
    // call starts after Cancel returned.
    std::recursive_mutex callbackLock;
    // Atomic so that the curl callbacks can test it without taking callbackLock.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> started{false};

    // Queue-thread state of the transfer.
    CURL* easy = nullptr;
    // Must outlive the curl handle that uses it; Release frees it after the handle.
    curl_slist* headerList = nullptr;
    HeaderList responseHeaders;
    bool lastHeaderContinues = false;
    bool endSilently = false;       // redirect reported: no finish, no failure
    bool retryWithCredential = false;
    bool trustRejected = false;
    // Goes on counting across retries of this request, so a delegate can see that its last
    // credential was refused.
    int authFailures = 0;
    std::string user, password;
    const char* authMethod = nullptr;
    // When not 0, it takes the place of the code derived from curl's result.
    int64_t errorOverride = 0;
    int64_t uploaded = 0;
    curl_off_t lastProgressUpload = 0;
    // Set by ReadCallback when the body stream has nothing to send yet, cleared by the queue's
    // loop when it resumes the upload.
    bool paused = false;
    std::string host;
    int port = 0;
    std::string verifyHost;

    // Calls f with the delegate and the connection unless cancelled, and answers whether it did.
    // The flag is tested under the lock, so Cancel on another thread waits for a running call to
    // end. The mutex is recursive so that a delegate may call Cancel from inside a call.
    template<class F>
    bool Deliver(F&& f)
    {
        std::lock_guard<std::recursive_mutex> guard(callbackLock);
        if (cancelled.load(std::memory_order_acquire))
            return false;
        f(*delegate, *owner);
        return true;
    }
};

namespace
{
using StatePtr = std::shared_ptr<URLConnection::State>;

// Transfers that break off midway, for whatever cause, share the one code for a lost connection.
// Results with no match become kURLErrorUnknown.
int64_t CodeForCurlResult(CURLcode code)
{
    switch (code)
    {
        case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return kURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return kURLErrorCannotConnectToHost;
        case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE: return kURLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
        case CURLE_SSL_CONNECT_ERROR: return kURLErrorSecureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION: return kURLErrorServerCertificateUntrusted;
        case CURLE_ABORTED_BY_CALLBACK: return kURLErrorCancelled;
        default: return kURLErrorUnknown;
    }
}

// Date, issuer and name errors count as recoverable and the rest as fatal. Live connections and
// EvaluateServerTrust both use this, so they grade the same error alike.
TrustResult TrustResultForVerifyError(int err)
{
    switch (err)
    {
        case X509_V_OK: return kTrustUnspecified;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: return kTrustRecoverableTrustFailure;
        default: return kTrustFatalTrustFailure;
    }
}

// Gives the failure code when the delegate leaves a bad certificate to default handling. A name
// mismatch has no case of its own and falls to the default.
int64_t CodeForVerifyError(int err)
{
    switch (err)
    {
        case X509_V_ERR_CERT_HAS_EXPIRED: return kURLErrorServerCertificateHasBadDate;
        case X509_V_ERR_CERT_NOT_YET_VALID: return kURLErrorServerCertificateNotYetValid;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE: return kURLErrorServerCertificateHasUnknownRoot;
        default: return kURLErrorServerCertificateUntrusted;
    }
}

std::string DER(X509* cert)
{
    // The first call only measures. The second writes and moves p past the end, which is why p is
    // separate from the string's start.
    int n = i2d_X509(cert, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(&out[0]);
    i2d_X509(cert, &p);
    return out;
}

// Returns a new store the caller must pass on or free, or null when none can be made. The path is
// copied under the lock, so files are read without holding it.
X509_STORE* NewAnchorStore()
{
    std::string anchors;
    {
        std::lock_guard<std::mutex> guard(g_AnchorsLock);
        anchors = g_AnchorsFile;
    }
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr)
        return nullptr;
    // The default paths are no fallback for a file that fails to load: the error is logged and the
    // store is returned without them.
    if (anchors.empty())
        X509_STORE_set_default_paths(store);
    else if (X509_STORE_load_locations(store, anchors.c_str(), nullptr) != 1)
        ErrorStringMsg("Trust anchors could not be read from %s", anchors.c_str());
    return store;
}

void SetVerifyHost(X509_VERIFY_PARAM* param, const std::string& host)
{
    // Setting an IP succeeds only for text that is an IP address; anything else is taken as a host
    // name. The split matters because certificates list the two kinds separately.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1)
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
}

// The whole server-trust decision is made here rather than by curl, so the
// delegate can see every evaluation; curl's own checks are switched off for
// that and this callback must therefore always verify chain and host.
int CertVerifyCallback(X509_STORE_CTX* x, void* arg)
{
    URLConnection::State& s = *static_cast<URLConnection::State*>(arg);
    // Has to precede X509_verify_cert, which then also reports a name mismatch as its error.
    SetVerifyHost(X509_STORE_CTX_get0_param(x), s.verifyHost);
    int ok = X509_verify_cert(x);
    int err = ok == 1 ? X509_V_OK : X509_STORE_CTX_get_error(x);

    AuthenticationChallenge challenge;
    challenge.authenticationMethod = kAuthenticationMethodServerTrust;
    challenge.host = s.host;
    challenge.port = s.port;
    challenge.hasServerTrust = true;
    challenge.trustResult = TrustResultForVerifyError(err);
    // The leaf goes first, as EvaluateServerTrust expects. The server's list can contain the leaf
    // as well, so it is skipped there to avoid sending it twice.
    if (X509* leaf = X509_STORE_CTX_get0_cert(x))
        challenge.certificateChainDER.push_back(DER(leaf));
    if (STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(x))
        for (int i = 0; i < sk_X509_num(untrusted); ++i)
            if (sk_X509_value(untrusted, i) != X509_STORE_CTX_get0_cert(x))
                challenge.certificateChainDER.push_back(DER(sk_X509_value(untrusted, i)));

    ChallengeAnswer answer;
    // A connection cancelled meanwhile has no one to ask, so the handshake is refused.
    if (!s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { answer = d.WillSendRequestForAuthenticationChallenge(c, challenge); }))
    {
        s.trustRejected = true;
        return 0;
    }
    switch (answer.disposition)
    {
        case ChallengeAnswer::UseCredential:
            // The delegate has accepted the certificate, so the recorded error is cleared to agree
            // with the returned 1.
            X509_STORE_CTX_set_error(x, X509_V_OK);
            return 1;
        case ChallengeAnswer::CancelChallenge:
            s.errorOverride = kURLErrorUserCancelledAuthentication;
            s.trustRejected = true;
            return 0;
        default:
            // Without a decision from the delegate, only a chain that passed both the issuer and
            // the host check goes through.
            if (ok == 1)
                return 1;
            s.errorOverride = CodeForVerifyError(err);
            s.trustRejected = true;
            return 0;
    }
}

CURLcode SslContextCallback(CURL*, void* sslContext, void* arg)
{
    SSL_CTX* ctx = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = NewAnchorStore();
    if (store == nullptr)
        return CURLE_OUT_OF_MEMORY;
    // The context takes over the store, so it must not be freed here.
    SSL_CTX_set_cert_store(ctx, store);
    // With peer verification on, a 0 from the callback ends the handshake. The curl options in
    // Setup turn it off, so it is set again here.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, CertVerifyCallback, arg);
    return CURLE_OK;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    // Text with only blanks has no first character to keep, so it ends here, before the length is
    // computed.
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool IsCredentialChallengeStatus(long status) { return status == 401; }

// Answers whether the transfer goes on.
bool OnHeadersComplete(URLConnection::State& s, long status)
{
    // A false answer makes HeaderCallback stop the transfer; the flags set on the way tell
    // Complete why.
    if (s.trustRejected)
        return false;
    URLResponse response;
    char* effective = nullptr;
    curl_easy_getinfo(s.easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective != nullptr ? effective : s.request.url;
    response.statusCode = static_cast<int>(status);
    response.headers = s.responseHeaders;
    if (const std::string* length = response.FindHeader("Content-Length"))
    {
        char* end = nullptr;
        long long v = std::strtoll(length->c_str(), &end, 10);
        // Accepts only a whole, non-negative number. Repeated headers are joined, so two lengths
        // of 5 read "5, 5"; parsing stops at the comma and the expected length keeps its default.
        if (end != length->c_str() && *end == 0 && v >= 0)
            response.expectedContentLength = v;
    }

    if (IsCredentialChallengeStatus(status))
    {
        const std::string* scheme = response.FindHeader("WWW-Authenticate");
        if (scheme != nullptr)
        {
            AuthenticationChallenge challenge;
            // Looks only at how the value begins, so when several schemes are joined, the first
            // one counts.
            bool digest = ::strncasecmp(scheme->c_str(), "Digest", 6) == 0;
            bool basic = ::strncasecmp(scheme->c_str(), "Basic", 5) == 0;
            challenge.authenticationMethod = basic ? kAuthenticationMethodHTTPBasic : digest ? kAuthenticationMethodHTTPDigest : kAuthenticationMethodDefault;
            challenge.host = s.host;
            challenge.port = s.port;
            // The first challenge reports 0 earlier failures, the next one 1.
            challenge.previousFailureCount = s.authFailures++;
            ChallengeAnswer answer;
            if (!s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { answer = d.WillSendRequestForAuthenticationChallenge(c, challenge); }))
                return false;
            if (answer.disposition == ChallengeAnswer::UseCredential)
            {
                if (s.request.bodyStream || (!basic && !digest))
                {
                    // A streamed body cannot be sent a second time.
                    s.errorOverride = kURLErrorUserAuthenticationRequired;
                    return false;
                }
                s.user = answer.user;
                s.password = answer.password;
                s.authMethod = challenge.authenticationMethod;
                // This attempt is stopped on purpose. Complete sees the flag and runs the same
                // handle again with the credential instead of reporting a failure.
                s.retryWithCredential = true;
                return false;
            }
            // Any other answer falls through, and the 401 reaches the delegate as an ordinary
            // response.
            if (answer.disposition == ChallengeAnswer::CancelChallenge)
            {
                s.errorOverride = kURLErrorUserCancelledAuthentication;
                return false;
            }
        }
    }

    const std::string* location = response.FindHeader("Location");
    // 304 means the cached copy is still good and points nowhere, so it is left out. Without a
    // usable Location, a 3xx status is delivered as a normal response.
    if (status >= 300 && status <= 399 && status != 304 && location != nullptr)
    {
        std::string target = ResolveURL(response.url, *location);
        if (!target.empty())
        {
            // The delegate gets the absolute address in the headers too, matching the target it is
            // passed.
            for (auto& h : response.headers)
                if (SameName(h.first, "Location"))
                    h.second = target;
            // The redirect is not followed here: the transfer stops, and this flag keeps Complete
            // from reporting the stop as a failure.
            s.endSilently = true;
            s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.WillSendRequestForRedirect(c, target, response); });
            return false;
        }
    }
    return s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidReceiveResponse(c, response); });
}

size_t HeaderCallback(char* p, size_t size, size_t count, void* arg)
{
    URLConnection::State& s = *static_cast<URLConnection::State*>(arg);
    size_t length = size * count;
    if (s.cancelled.load(std::memory_order_acquire))
        return 0;
    // Curl hands over one header line at a time, without a terminating zero, so the length is
    // needed.
    std::string line(p, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A status line opens a new block, so headers from an earlier one, such as an interim
    // response, are dropped.
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        s.responseHeaders.clear();
        s.lastHeaderContinues = false;
        return length;
    }
    if (!line.empty())
    {
        if ((line[0] == ' ' || line[0] == '\t') && !s.responseHeaders.empty())
        {
            // Appended in two steps: g++ 12 sees a false overlap in
            // " " + std::string&& once inlined.
            std::string& value = s.responseHeaders.back().second;
            value += ' ';
            value += Trim(line);
            return length;
        }
        // A line without a name is ignored; returning the full length lets the transfer go on.
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return length;
        std::string name = line.substr(0, colon);
        std::string value = Trim(line.substr(colon + 1));
        // Repeated headers merge into one value: "a" and then "b" become "a, b" under the first
        // name's spelling.
        for (auto& h : s.responseHeaders)
            if (SameName(h.first, name))
            {
                h.second += ", " + value;
                return length;
            }
        s.responseHeaders.emplace_back(name, value);
        return length;
    }
    long status = 0;
    curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
    // The blank line has ended an interim response such as 100; the final one is still to come.
    if (status < 200)
    {
        s.responseHeaders.clear();
        return length;
    }
    // Any count other than the length given makes curl stop the transfer.
    return OnHeadersComplete(s, status) ? length : 0;
}

size_t WriteCallback(char* p, size_t size, size_t count, void* arg)
{
    URLConnection::State& s = *static_cast<URLConnection::State*>(arg);
    size_t length = size * count;
    // The body of a redirect, or of a server that was refused, must not reach the delegate.
    if (s.endSilently || s.trustRejected)
        return 0;
    if (!s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidReceiveData(c, p, length); }))
        return 0;
    return length;
}

// Feeds a streamed body to curl. It sends what the stream has, ends the upload when the stream has
// ended, and pauses when the stream is merely empty for now.
size_t ReadCallback(char* buffer, size_t size, size_t count, void* arg)
{
    URLConnection::State& s = *static_cast<URLConnection::State*>(arg);
    if (s.cancelled.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    bool ended = false;
    size_t got = s.request.bodyStream->Read(buffer, size * count, &ended);
    if (got == 0)
    {
        if (ended)
            return 0;
        s.paused = true;
        return CURL_READFUNC_PAUSE;
    }
    s.uploaded += static_cast<int64_t>(got);
    // The total is given as -1 because a stream's length is not known in advance.
    s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidSendBodyData(c, static_cast<int64_t>(got), s.uploaded, -1); });
    return got;
}

int ProgressCallback(void* arg, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    URLConnection::State& s = *static_cast<URLConnection::State*>(arg);
    if (s.cancelled.load(std::memory_order_acquire) || s.trustRejected)
        return 1;
    // Covers only bodies held in memory; ReadCallback reports streamed ones, and doing both would
    // count bytes twice. If 1000 bytes were reported and 1500 are sent by now, the delta is 500.
    if (!s.request.bodyStream && ulnow > s.lastProgressUpload)
    {
        curl_off_t delta = ulnow - s.lastProgressUpload;
        s.lastProgressUpload = ulnow;
        s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidSendBodyData(c, delta, ulnow, ultotal); });
    }
    return 0;
}

// Owns the thread that does the work for every connection. Other threads only add to the two lists
// and wake it; apart from curl_multi_wakeup, which curl allows from any thread, the multi handle
// is used by the queue thread alone.
class OperationQueue
{
public:
    static OperationQueue& Get()
    {
        static OperationQueue* queue = new OperationQueue();  // lives for the process
        return *queue;
    }

    void Add(const StatePtr& s)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_ToAdd.push_back(s);
        // Ends the thread's wait at once; otherwise the request could sit until the poll times
        // out.
        curl_multi_wakeup(m_Multi);
    }

    void Remove(const StatePtr& s)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_ToRemove.push_back(s);
        curl_multi_wakeup(m_Multi);
    }

private:
    OperationQueue()
    {
        // Curl must be initialised and the multi handle made before the thread starts, since Run
        // uses it straight away.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_Multi = curl_multi_init();
        std::thread t([this] { Run(); });
        pthread_setname_np(t.native_handle(), "Web Operations");
        t.detach();
    }

    // Builds the curl handle for one request, on the queue thread. The callbacks get a plain
    // pointer to the state, which m_Active keeps alive until Release has run.
    void Setup(URLConnection::State& s)
    {
        CURL* e = curl_easy_init();
        s.easy = e;
        const URLRequest& r = s.request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &s);
        // Keeps curl from using signals for timeouts, which does not go well with threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Curl must not follow redirects by itself, because OnHeadersComplete reports them to the
        // delegate.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, HeaderCallback);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteCallback);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
        // Large bodies arrive in fewer, larger deliveries (the library's
        // default is 16 KiB).
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024L);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");

        curl_slist* list = nullptr;
        for (const auto& h : r.headers)
        {
            if (h.first.find_first_of(":\r\n") != std::string::npos || h.second.find_first_of("\r\n") != std::string::npos)
                continue;  // would split into further header lines
            // Curl sends a header with no value only when it is written with a semicolon;
            // "X-Flag:" would remove the header, "X-Flag;" sends it empty.
            std::string line = h.second.empty() ? h.first + ";" : h.first + ": " + h.second;
            list = curl_slist_append(list, line.c_str());
        }
        // Stops curl from announcing a larger body and waiting for the server's consent before
        // sending it.
        list = curl_slist_append(list, "Expect:");
        s.headerList = list;
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

        if (r.method == "HEAD")
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        if (r.bodyStream)
        {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_READFUNCTION, ReadCallback);
            curl_easy_setopt(e, CURLOPT_READDATA, &s);
        }
        else if (!r.body.empty())
        {
            // The size is passed on its own because the body may contain zero bytes. Curl does not
            // copy the body; it reads from the request in the state.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
        }
        // The options so far already yield HEAD, a GET without a body and a POST with one. The
        // rest, such as PUT or a POST with an empty body, need their method name set.
        if (r.method != "HEAD" && !(r.method == "GET" && r.body.empty() && !r.bodyStream) && !(r.method == "POST" && (r.bodyStream || !r.body.empty())))
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());

        if (r.timeoutInterval > 0.0 && r.timeoutInterval < 1e9)
        {
            // Whole seconds, at least 1: 0.4 becomes 1 and 30.9 becomes 30. The limit covers
            // connecting and stretches with almost no traffic, not the whole transfer, so a long
            // download that keeps moving is not cut off.
            long seconds = std::max(1L, static_cast<long>(r.timeoutInterval));
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, seconds);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
        }

        CURLU* u = curl_url();
        char* part = nullptr;
        bool https = false;
        if (curl_url_set(u, CURLUPART_URL, r.url.c_str(), 0) == CURLUE_OK)
        {
            if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK)
            {
                s.host = part;
                curl_free(part);
            }
            // The flag makes curl supply the scheme's usual port when the URL names none, such as
            // 443 for https.
            if (curl_url_get(u, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK)
            {
                s.port = std::atoi(part);
                curl_free(part);
            }
            if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
            {
                https = ::strcasecmp(part, "https") == 0;
                curl_free(part);
            }
        }
        curl_url_cleanup(u);
        s.verifyHost = s.host;
        // An IPv6 address stands in brackets in a URL, but the certificate check needs it bare.
        if (s.verifyHost.size() > 2 && s.verifyHost.front() == '[' && s.verifyHost.back() == ']')
            s.verifyHost = s.verifyHost.substr(1, s.verifyHost.size() - 2);
        if (https)
        {
            // These two belong with the context function set below: without it, no one would check
            // the server's certificate.
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &s);
            // A resumed session could skip the certificate step, and with it the delegate's say.
            curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
            // Each request meets its own trust evaluation.
            curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
        }
    }

    void Release(URLConnection::State& s)
    {
        if (s.easy == nullptr)
            return;
        // Curl wants a handle taken out of the multi handle before it is cleaned up. Clearing the
        // pointers afterwards makes a second call do nothing.
        curl_multi_remove_handle(m_Multi, s.easy);
        curl_easy_cleanup(s.easy);
        curl_slist_free_all(s.headerList);
        s.easy = nullptr;
        s.headerList = nullptr;
    }

    // Ends a transfer curl has finished with, or starts it again when the delegate gave a
    // credential. The caller must hold its own reference to the state, since the one in m_Active
    // is dropped here.
    void Complete(const StatePtr& sp, CURLcode result)
    {
        URLConnection::State& s = *sp;
        if (s.retryWithCredential && !s.cancelled.load(std::memory_order_acquire))
        {
            s.retryWithCredential = false;
            // A finished handle must be removed before it can be added again. The state stays in
            // m_Active, and what the first attempt collected is cleared.
            curl_multi_remove_handle(m_Multi, s.easy);
            curl_easy_setopt(s.easy, CURLOPT_USERNAME, s.user.c_str());
            curl_easy_setopt(s.easy, CURLOPT_PASSWORD, s.password.c_str());
            curl_easy_setopt(s.easy, CURLOPT_HTTPAUTH, s.authMethod == kAuthenticationMethodHTTPDigest ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
            s.responseHeaders.clear();
            s.lastProgressUpload = 0;
            curl_multi_add_handle(m_Multi, s.easy);
            return;
        }
        bool silent = s.endSilently;
        // The handle and the entry go before the delegate is told, so nothing of the transfer is
        // left in the queue when it hears of the end.
        Release(s);
        m_Active.erase(sp.get());
        if (silent)
            return;
        if (result == CURLE_OK && !s.trustRejected)
            s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFinishLoading(c); });
        else
        {
            // When a callback stopped the transfer, curl knows only that it was stopped, so the
            // reason noted in the state comes first.
            int64_t code = s.errorOverride != 0 ? s.errorOverride : CodeForCurlResult(result);
            std::string description = result == CURLE_OK ? "server certificate rejected" : curl_easy_strerror(result);
            s.Deliver([&](URLConnectionDelegate& d, URLConnection& c) { d.DidFail(c, code, description); });
        }
    }

    void Run()
    {
        for (;;)
        {
            std::vector<StatePtr> toAdd, toRemove;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                // Takes the lists in one short step, so that a delegate may call Start or Cancel
                // during the work below without meeting a held m_Lock.
                toAdd.swap(m_ToAdd);
                toRemove.swap(m_ToRemove);
            }
            for (const StatePtr& s : toAdd)
            {
                // Cancelled before its turn: it never gets a handle, and the removal below finds
                // nothing to do.
                if (s->cancelled.load(std::memory_order_acquire))
                    continue;
                Setup(*s);
                curl_multi_add_handle(m_Multi, s->easy);
                m_Active[s.get()] = s;
            }
            for (const StatePtr& s : toRemove)
            {
                // The transfer may have finished before the removal was seen. A cancelled one is
                // dropped without a word to the delegate.
                auto it = m_Active.find(s.get());
                if (it == m_Active.end())
                    continue;
                Release(*s);
                m_Active.erase(it);
            }
            for (auto& entry : m_Active)
            {
                URLConnection::State& s = *entry.second;
                if (s.paused && s.request.bodyStream->HasDataOrEnded())
                {
                    // Cleared before resuming, because curl may call ReadCallback at once, and
                    // that can set it again.
                    s.paused = false;
                    curl_easy_pause(s.easy, CURLPAUSE_CONT);
                }
            }
            int running = 0;
            curl_multi_perform(m_Multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m_Multi, &left))
            {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                URLConnection::State* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                // Copied out now, because the message is no longer valid once Complete removes the
                // handle.
                CURLcode result = msg->data.result;
                auto it = m_Active.find(raw);
                if (it == m_Active.end())
                    continue;
                // Keeps the state alive while Complete erases the entry that held it.
                StatePtr keep = it->second;
                Complete(keep, result);
            }
            // Waits for network activity or a wakeup, for at most 100 ms. Writing to a body stream
            // does not wake the thread, so a paused upload may take that long to go on.
            curl_multi_poll(m_Multi, nullptr, 0, 100, nullptr);
        }
    }

    // Guards the two lists below and nothing else.
    std::mutex m_Lock;
    std::vector<StatePtr> m_ToAdd;
    std::vector<StatePtr> m_ToRemove;
    CURLM* m_Multi = nullptr;
    std::map<URLConnection::State*, StatePtr> m_Active;  // queue thread only
};
}

URLConnection::URLConnection(URLRequest request, URLConnectionDelegate* delegate) : m_State(std::make_shared<State>())
{
    m_State->request = std::move(request);
    m_State->delegate = delegate;
    m_State->owner = this;
}

// After this no delegate call can start, so the owner pointer in the state is not used again.
URLConnection::~URLConnection()
{
    Cancel();
}

// Works once: a second call, or a call after Cancel, does nothing.
void URLConnection::Start()
{
    if (m_State->cancelled.load(std::memory_order_acquire) || m_State->started.exchange(true))
        return;
    OperationQueue::Get().Add(m_State);
}

void URLConnection::Cancel()
{
    {
        // Waits for a delegate call running on another thread; from inside a delegate call the
        // lock is already held and is taken again. It is released before the queue is told.
        std::lock_guard<std::recursive_mutex> guard(m_State->callbackLock);
        if (m_State->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
    }
    if (m_State->started.load(std::memory_order_acquire))
        OperationQueue::Get().Remove(m_State);
}

const URLRequest& URLConnection::Request() const
{
    return m_State->request;
}

// Checks a chain in DER form, leaf first, against the current anchors, and fills evaluated with
// the chain OpenSSL built. An empty chain or one certificate that cannot be read gives
// kTrustOtherError with evaluated left empty.
TrustResult EvaluateServerTrust(const std::vector<std::string>& chainDER, const std::string& host, std::vector<std::string>& evaluated)
{
    evaluated.clear();
    if (chainDER.empty())
        return kTrustOtherError;
    STACK_OF(X509)* certs = sk_X509_new_null();
    bool readable = certs != nullptr;
    for (size_t i = 0; readable && i < chainDER.size(); ++i)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(chainDER[i].data());
        X509* c = d2i_X509(nullptr, &p, static_cast<long>(chainDER[i].size()));
        if (c == nullptr || sk_X509_push(certs, c) == 0)
        {
            // A certificate that was not pushed is not in the stack, so the cleanup at the end
            // would miss it.
            X509_free(c);
            readable = false;
        }
    }
    // Each step is skipped once an earlier one has failed, so every path reaches the same cleanup,
    // whose calls accept null.
    X509_STORE* store = readable ? NewAnchorStore() : nullptr;
    X509_STORE_CTX* ctx = store != nullptr ? X509_STORE_CTX_new() : nullptr;
    TrustResult result = kTrustOtherError;
    if (ctx != nullptr && X509_STORE_CTX_init(ctx, store, sk_X509_value(certs, 0), certs) == 1)
    {
        // With an empty host only the chain is judged, not the name.
        if (!host.empty())
            SetVerifyHost(X509_STORE_CTX_get0_param(ctx), host);
        const int err = X509_verify_cert(ctx) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx);
        result = TrustResultForVerifyError(err);
        // A failed evaluation still leaves the chain it built so far.
        if (STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(ctx))
            for (int i = 0; i < sk_X509_num(built); ++i)
                evaluated.push_back(DER(sk_X509_value(built, i)));
    }
    // The context goes first because it refers to both the store and the certificates.
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    sk_X509_pop_free(certs, X509_free);
    return result;
}
}
