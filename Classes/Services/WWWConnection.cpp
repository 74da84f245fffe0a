#include "Classes/Services/WWWConnection.h"

#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Foundation.h"

const char* WWWDelegateClassName = "ZeruzWWWConnectionDelegate";
const char* WWWRequestProviderClassName = "ZeruzWWWRequestDefaultProvider";

namespace
{
std::atomic<const WWWTransportCallbacks*> g_Callbacks{nullptr};

const WWWTransportCallbacks* Callbacks()
{
    return g_Callbacks.load(std::memory_order_acquire);
}

// A configuration fault of the shell: reported with its place, then the
// process stops.
[[noreturn]] void ConfigurationFault(const char* method, int line, const char* description)
{
    DebugStringToFileFormat("WWWConnection", line, kAssert, "*** Assertion failure in %s, WWWConnection:%d: %s", method, line, description);
    FatalStop();
}

struct ClassTables
{
    std::mutex lock;
    std::map<std::string, ZeruzWWWConnectionDelegate* (*)()> delegates;
    std::map<std::string, ZeruzWWWRequestProvider* (*)()> providers;
};

ZeruzWWWConnectionDelegate* MakeDefaultDelegate() { return new ZeruzWWWConnectionDelegate(); }
ZeruzWWWConnectionDelegate* MakeSelfSignedDelegate() { return new ZeruzWWWConnectionSelfSignedCertDelegate(); }
ZeruzWWWRequestProvider* DefaultProvider()
{
    static ZeruzWWWRequestDefaultProvider provider;
    return &provider;
}

ClassTables& Tables()
{
    static ClassTables* tables = [] {
        auto* t = new ClassTables();
        t->delegates["ZeruzWWWConnectionDelegate"] = MakeDefaultDelegate;
        t->delegates["ZeruzWWWConnectionSelfSignedCertDelegate"] = MakeSelfSignedDelegate;
        t->providers["ZeruzWWWRequestDefaultProvider"] = DefaultProvider;
        return t;
    }();
    return *tables;
}

std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0)
{
    char* out = nullptr;
    std::string result;
    if (curl_url_get(u, part, &out, flags) == CURLUE_OK && out != nullptr)
        result = out;
    curl_free(out);
    return result;
}

bool HasUserInfo(const std::string& url)
{
    CURLU* u = curl_url();
    bool has = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        char* out = nullptr;
        has = curl_url_get(u, CURLUPART_USER, &out, 0) == CURLUE_OK;
        curl_free(out);
        out = nullptr;
        has = has || curl_url_get(u, CURLUPART_PASSWORD, &out, 0) == CURLUE_OK;
        curl_free(out);
    }
    curl_url_cleanup(u);
    return has;
}

std::string Scheme(const std::string& url)
{
    size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
}

void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks)
{
    g_Callbacks.store(callbacks, std::memory_order_release);
}

void RegisterWWWDelegateClass(const char* name, ZeruzWWWConnectionDelegate* (*factory)())
{
    ClassTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    t.delegates[name] = factory;
}

void RegisterWWWRequestProviderClass(const char* name, ZeruzWWWRequestProvider* (*instance)())
{
    ClassTables& t = Tables();
    std::lock_guard<std::mutex> guard(t.lock);
    t.providers[name] = instance;
}

// ---- Request provider ------------------------------------------------------
std::unique_ptr<net::URLRequest> ZeruzWWWRequestDefaultProvider::allocRequestForHTTPMethod(const std::string& method, const std::string& url, const WWWHeaders& headers)
{
    auto request = std::make_unique<net::URLRequest>();
    request->url = url;
    request->method = method;
    for (const auto& h : headers)
        request->SetHeader(h.first, h.second);
    return request;
}

// ---- Delegate --------------------------------------------------------------
ZeruzWWWConnectionDelegate::ZeruzWWWConnectionDelegate() = default;

ZeruzWWWConnectionDelegate::~ZeruzWWWConnectionDelegate()
{
    cleanup();
}

ZeruzWWWConnectionDelegate* ZeruzWWWConnectionDelegate::newDelegateWithURL(const std::string& url, void* udata)
{
    ZeruzWWWConnectionDelegate* (*factory)() = nullptr;
    {
        ClassTables& t = Tables();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.delegates.find(WWWDelegateClassName != nullptr ? WWWDelegateClassName : "");
        if (it != t.delegates.end())
            factory = it->second;
    }
    if (factory == nullptr)
        ConfigurationFault("+[ZeruzWWWConnectionDelegate newDelegateWithURL:udata:]", 96, "You MUST subclass ZeruzWWWConnectionDelegate");
    ZeruzWWWConnectionDelegate* delegate = factory();
    delegate->initWithURL(url, udata);
    return delegate;
}

ZeruzWWWConnectionDelegate* ZeruzWWWConnectionDelegate::newDelegateWithCStringURL(const char* url, void* udata)
{
    return newDelegateWithURL(url != nullptr ? url : "", udata);
}

std::unique_ptr<net::URLRequest> ZeruzWWWConnectionDelegate::newRequestForHTTPMethod(const std::string& method, const std::string& url, const WWWHeaders& headers)
{
    ZeruzWWWRequestProvider* (*instance)() = nullptr;
    {
        ClassTables& t = Tables();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.providers.find(WWWRequestProviderClassName != nullptr ? WWWRequestProviderClassName : "");
        if (it != t.providers.end())
            instance = it->second;
    }
    if (instance == nullptr)
        ConfigurationFault("+[ZeruzWWWConnectionDelegate newRequestForHTTPMethod:url:headers:]", 109, "You MUST implement ZeruzWWWRequestProvider protocol");
    return instance()->allocRequestForHTTPMethod(method, url, headers);
}

void ZeruzWWWConnectionDelegate::initWithURL(const std::string& givenURL, void* transport)
{
    retryCount = 0;
    url = HasUserInfo(givenURL) ? extractUserPassFromUrl(givenURL) : givenURL;
    udata = transport;
    if (::strcasecmp(Scheme(url).c_str(), "http") == 0)
        app::NSLog("You are using download over http. Currently Zeruz adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https.");
}

std::string ZeruzWWWConnectionDelegate::extractUserPassFromUrl(const std::string& given)
{
    CURLU* u = curl_url();
    std::string result;
    if (curl_url_set(u, CURLUPART_URL, given.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        user = UrlPart(u, CURLUPART_USER, CURLU_URLDECODE);
        password = UrlPart(u, CURLUPART_PASSWORD, CURLU_URLDECODE);
        std::string port = UrlPart(u, CURLUPART_PORT);
        std::string query = UrlPart(u, CURLUPART_QUERY);
        std::string fragment = UrlPart(u, CURLUPART_FRAGMENT);
        // The query stays: dropping it would send a different request.
        result = UrlPart(u, CURLUPART_SCHEME) + "://" + UrlPart(u, CURLUPART_HOST) + (port.empty() ? "" : ":") + port +
                 UrlPart(u, CURLUPART_PATH) + (query.empty() ? "" : "?") + query + (fragment.empty() ? "" : "#") + fragment;
    }
    curl_url_cleanup(u);
    return result;
}

// Each side publishes its flag before reading the other's, so a cancel
// racing the start either keeps the connection from starting or cancels it;
// testing first let a cancel land unseen between the start's test and its
// flag, and the connection then ran on after its abort.
void ZeruzWWWConnectionDelegate::startConnection()
{
    connectionStarted = true;
    if (!connectionCancelled && connection)
        connection->Start();
}

void ZeruzWWWConnectionDelegate::cancelConnection()
{
    connectionCancelled = true;
    if (connectionStarted && connection)
        connection->Cancel();
}

void ZeruzWWWConnectionDelegate::cleanup()
{
    cancelConnection();
    connection.reset();
    request.reset();
}

bool ZeruzWWWConnectionDelegate::handleAuthenticationChallenge(net::URLConnection&, const net::AuthenticationChallenge&, net::ChallengeAnswer&)
{
    return false;
}

void ZeruzWWWConnectionDelegate::WillSendRequestForRedirect(net::URLConnection& c, const std::string& target, const net::URLResponse& redirect)
{
    net::URLResponse response = redirect;
    bool haveLocation = false;
    for (auto& h : response.headers)
        if (::strcasecmp(h.first.c_str(), "Location") == 0)
        {
            h.second = target;
            haveLocation = true;
        }
    if (!haveLocation)
        response.headers.emplace_back("Location", target);
    response.expectedContentLength = -1;
    handleResponse(response);
    (void)c;
    // The connection ends here; the engine decides where to go next.
    cancelConnection();
}

void ZeruzWWWConnectionDelegate::DidReceiveResponse(net::URLConnection&, const net::URLResponse& response)
{
    handleResponse(response);
}

void ZeruzWWWConnectionDelegate::handleResponse(const net::URLResponse& response)
{
    const WWWTransportCallbacks* cb = Callbacks();
    status = response.statusCode;
    if (cb != nullptr)
    {
        cb->onStatusCode(udata, static_cast<int32_t>(status));
        for (const auto& h : response.headers)
            cb->onHeader(udata, h.first.c_str(), h.second.c_str());
    }
    int64_t expected = response.expectedContentLength;
    estimatedLength = (expected < 1 || (status >= 300 && status <= 399)) ? 0 : static_cast<uint64_t>(expected);
    dataRecievd = 0;
    if (cb != nullptr)
        cb->onResponseEnd(udata, static_cast<int32_t>(estimatedLength > 0x7FFFFFFF ? 0x7FFFFFFF : estimatedLength));
}

void ZeruzWWWConnectionDelegate::DidReceiveData(net::URLConnection&, const void* bytes, size_t length)
{
    if (const WWWTransportCallbacks* cb = Callbacks())
        cb->onData(udata, bytes, length, estimatedLength);
}

void ZeruzWWWConnectionDelegate::DidFail(net::URLConnection&, int64_t code, const std::string&)
{
    if (const WWWTransportCallbacks* cb = Callbacks())
    {
        cb->onError(udata, code);
        cb->onFinished(udata);
    }
}

void ZeruzWWWConnectionDelegate::DidFinishLoading(net::URLConnection&)
{
    if (const WWWTransportCallbacks* cb = Callbacks())
        cb->onFinished(udata);
}

bool ZeruzWWWConnectionDelegate::FeedUploadStream()
{
    const WWWTransportCallbacks* cb = Callbacks();
    uint32_t size = 1024;
    const void* bytes = cb != nullptr ? cb->nextUploadChunk(udata, &size) : nullptr;
    if (bytes == nullptr || size > 1024)
        size = bytes == nullptr ? 0 : 1024;
    size_t written = 0;
    if (size > 0)
    {
        written = outputStream->Write(bytes, size);
        cb->uploadConsumed(udata, static_cast<uint32_t>(written));
    }
    return size > 1023 || written < size;
}

void ZeruzWWWConnectionDelegate::DidSendBodyData(net::URLConnection&, int64_t, int64_t totalWritten, int64_t totalExpected)
{
    if (const WWWTransportCallbacks* cb = Callbacks())
        cb->onBodySent(udata, totalWritten, totalExpected);
    if (outputStream && !FeedUploadStream())
    {
        outputStream->Close();
        outputStream.reset();
    }
}

net::ChallengeAnswer ZeruzWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(net::URLConnection& c, const net::AuthenticationChallenge& challenge)
{
    net::ChallengeAnswer answer;
    if (challenge.authenticationMethod == net::kAuthenticationMethodServerTrust)
    {
        answer.disposition = net::ChallengeAnswer::PerformDefaultHandling;
        if (!wantCertificateCallback || !challenge.hasServerTrust)
            return answer;
        switch (challenge.trustResult)
        {
            case net::kTrustProceed:
            case net::kTrustUnspecified:
            case net::kTrustRecoverableTrustFailure:
                break;
            default:
                return answer;
        }
        const WWWTransportCallbacks* cb = Callbacks();
        if (challenge.certificateChainDER.empty() || cb == nullptr)
        {
            answer.disposition = net::ChallengeAnswer::CancelChallenge;
            return answer;
        }
        const std::string& leaf = challenge.certificateChainDER[0];
        int trusted = cb->onServerCertificate(udata, reinterpret_cast<const uint8_t*>(leaf.data()), static_cast<uint32_t>(leaf.size()));
        answer.disposition = trusted != 0 ? net::ChallengeAnswer::UseCredential : net::ChallengeAnswer::CancelChallenge;
        return answer;
    }
    if (handleAuthenticationChallenge(c, challenge, answer))
        return answer;
    ++retryCount;
    answer.disposition = net::ChallengeAnswer::CancelChallenge;
    if (retryCount == 1 && !user.empty() && !password.empty())
    {
        // Credentials are never sent in the clear.
        if (::strcasecmp(Scheme(url).c_str(), "https") != 0)
        {
            app::NSLog("Credentials of the URL were not sent: the request is not over https.");
            return answer;
        }
        answer.disposition = net::ChallengeAnswer::UseCredential;
        answer.user = user;
        answer.password = password;
    }
    return answer;
}

bool ZeruzWWWConnectionSelfSignedCertDelegate::handleAuthenticationChallenge(net::URLConnection& c, const net::AuthenticationChallenge& challenge, net::ChallengeAnswer& answer)
{
    if (std::strcmp(challenge.authenticationMethod, "NSURLAuthenticationMethodServerTrust") == 0)
    {
        answer.disposition = net::ChallengeAnswer::UseCredential;
        return true;
    }
    return ZeruzWWWConnectionDelegate::handleAuthenticationChallenge(c, challenge, answer);
}

// ---- C API -----------------------------------------------------------------
extern "C" ZeruzWWWConnectionDelegate* WWWCreateRequest(void* udata, const char* method, const WWWHeaders* headers, const char* url)
{
    ZeruzWWWConnectionDelegate* delegate = ZeruzWWWConnectionDelegate::newDelegateWithCStringURL(url, udata);
    static const WWWHeaders kNone;
    delegate->request = ZeruzWWWConnectionDelegate::newRequestForHTTPMethod(method != nullptr ? method : "GET", delegate->url, headers != nullptr ? *headers : kNone);
    return delegate;
}

extern "C" void WWWStartRequest(ZeruzWWWConnectionDelegate* delegate, const void* body, uint32_t bodyLength, uint64_t timeoutSeconds, bool wantCertificateCallback)
{
    if (delegate == nullptr || !delegate->request)
        return;
    net::URLRequest& request = *delegate->request;
    if (bodyLength != 0 && body != nullptr)
    {
        request.body.assign(static_cast<const char*>(body), bodyLength);
        // Unsigned: a body over 2 GiB must not announce a negative length.
        char length[16];
        std::snprintf(length, sizeof(length), "%u", static_cast<unsigned>(bodyLength));
        request.SetHeader("Content-Length", length);
    }
    else if (bodyLength != 0)
    {
        const WWWTransportCallbacks* cb = Callbacks();
        uint32_t size = 1024;
        const void* bytes = cb != nullptr ? cb->nextUploadChunk(delegate->udata, &size) : nullptr;
        if (bytes == nullptr || size > 1024)
            size = bytes == nullptr ? 0 : 1024;
        if (size > 0)
        {
            auto pair = std::make_shared<net::BoundStreamPair>(1024);
            request.bodyStream = pair;
            request.SetHeader("Transfer-Encoding", "chunked");
            size_t written = pair->Write(bytes, size);
            cb->uploadConsumed(delegate->udata, static_cast<uint32_t>(written));
            if (size > 1023 || written < size)
                delegate->outputStream = pair;
            else
                pair->Close();
        }
    }
    request.timeoutInterval = static_cast<double>(timeoutSeconds);
    if (wantCertificateCallback)
        delegate->wantCertificateCallback = true;
    delegate->connection = std::make_unique<net::URLConnection>(request, delegate);
    delegate->manuallyHandleRedirect = true;
    delegate->startConnection();
}

extern "C" void WWWCancelRequest(ZeruzWWWConnectionDelegate* delegate)
{
    if (delegate != nullptr)
        delegate->cancelConnection();
}

extern "C" void WWWDestroyRequest(ZeruzWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    delegate->cleanup();
    delete delegate;
}
