// The managed web-request classes in the scripting host's test domain: the
// redirect helper over the class library's URI, and the certificate
// handler's release of its native handler.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Modules/ZeruzWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Modules/ZeruzWebRequest/ZeruzWebRequestScriptingClasses.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.ZeruzWebRequestModule/WebRequestModule.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
using rt::Ref;
using ZeruzEngineInternal::WebRequestUtils;


// Goes through managed strings both ways. A managed exception passes straight through this helper,
// which BadInputsRaise relies on.
std::string Redirect(const char* base, const char* location)
{
    return rt::ToUtf8(WebRequestUtils::RedirectTo(rt::NewString(base), rt::NewString(location)).Get());
}

TEST(WebRequestUtils, RedirectToTable)
{
    struct Case { const char* base; const char* location; const char* result; };
    // Each row stands for one rule of resolving a reference against a base. For "../e" on /b/c/d,
    // the last segment goes first, leaving /b/c/, then ".." drops c, which gives /b/e. "?r" keeps
    // the whole path and replaces only the query, "//cdn.example/z" takes only the scheme from the
    // base, ".." segments beyond the root are dropped, and an upper-case scheme comes back in
    // lower case.
    const Case cases[] = {
        {"http://a.example/b/c/d?q", "/x/y", "http://a.example/x/y"},
        {"https://a.example:8443/b/c", "/", "https://a.example:8443/"},
        {"http://a.example/b/c", "https://other.example/p?x=1#f", "https://other.example/p?x=1#f"},
        {"http://a.example/b/c/d", "e", "http://a.example/b/c/e"},
        {"http://a.example/b/c/d", "../e", "http://a.example/b/e"},
        {"http://a.example/b/c/d", "./e/../f?z", "http://a.example/b/c/f?z"},
        {"http://a.example/b/c/d?q", "?r", "http://a.example/b/c/d?r"},
        {"http://a.example/b/c/d", "//cdn.example/z", "http://cdn.example/z"},
        {"http://a.example/b/c", "/../../x", "http://a.example/x"},
        {"HTTP://a.example/b", "/c", "http://a.example/c"},
    };
    for (const Case& c : cases)
    {
        // A failed check reports the same source line for every row, so the trace adds the base
        // and location that tell them apart.
        SCOPED_TRACE(std::string(c.base) + " + " + c.location);
        EXPECT_EQ(Redirect(c.base, c.location), c.result);
    }
}

TEST(WebRequestUtils, BadInputsRaise)
{
    // The null location is a Ref with no object. Managed exceptions are thrown as pointers, hence
    // the pointer types in these checks.
    EXPECT_THROW(WebRequestUtils::RedirectTo(rt::NewString("http://a.example/"), Ref<System::String>()), System::NullReferenceException*);
    // A relative location needs an absolute base.
    EXPECT_THROW(Redirect("not a url", "x"), System::UriFormatException*);
    // The base is valid here, so the failure comes from the location itself: a host name cannot
    // contain a space.
    EXPECT_THROW(Redirect("http://a.example/", "http://bad host/"), System::UriFormatException*);
}

// The engine's resolver calls the helper by name from a worker thread.
TEST(WebRequestUtils, TheEngineResolvesThroughTheManagedHelperOffTheMainThread)
{
    struct Case { const char* location; bool ok; const char* result; };
    // The last row is the failing case: the call must return false, leave the result empty and
    // give some error text.
    const Case cases[] = {
        {"/next", true, "http://a.example/next"},
        {"sibling", true, "http://a.example/dir/sibling"},
        {"http://bad host/", false, ""},
    };
    for (const Case& c : cases)
    {
        core::string result, error;
        bool ok = false;
        // Every row runs on a new thread, which the test itself does nothing to attach to the
        // runtime. The join comes before the checks, so the captured locals are fully written when
        // they are read.
        std::thread([&] { ok = ResolveRedirectWithScripts(core::string("http://a.example/dir/page"), core::string(c.location), result, error); }).join();
        EXPECT_EQ(ok, c.ok) << c.location;
        EXPECT_EQ(std::string(result.c_str()), c.result);
        EXPECT_EQ(error.empty(), c.ok) << error.c_str();
    }
}

// A transport answering its first connection with a redirect to "/next" and
// the others with 200, keeping the URLs it was sent to.
class RedirectOnceTransport : public ZeruzWebRequestTransport
{
public:
    explicit RedirectOnceTransport(std::vector<std::string>& urls) : m_Urls(urls) {}
    void Abort() override {}
    void Cleanup() override {}
    void Stop() override {}
    WebRequestError GetError() const override { return kWebErrorOK; }
    WebRequestError Start(TransportStartParams& params) override
    {
        m_Urls.push_back(params.url.c_str());
        // The URL was added just above, so a size of 1 means the first connection, which gets 302;
        // the second sees size 2 and gets 200. The count lives in the test's vector, so it carries
        // over to each new transport CreateTransport makes.
        m_Code = m_Urls.size() == 1 ? 302 : 200;
        if (m_Code == 302)
            params.response->GetHeaders().Set("Location", "/next", true);
        return kWebErrorOK;
    }
    WebRequestError GetFinalError() const override { return kWebErrorOK; }
    int64_t GetResponseCode() const override { return m_Code; }
    bool IsSynchronous() const override { return true; }

private:
    std::vector<std::string>& m_Urls;
    int64_t m_Code = 0;
};

class RedirectOnceRequest : public ZeruzWebRequest
{
public:
    explicit RedirectOnceRequest(std::vector<std::string>& urls) : m_Urls(urls) {}
    ZeruzWebRequestTransport* CreateTransport() override { return ZERUZ_NEW(RedirectOnceTransport, kMemWebRequest, m_Urls); }

private:
    std::vector<std::string>& m_Urls;
};

// With scripting running, Begin captures the domain and a redirect resolves
// through the managed helper on a worker: nothing here runs the main
// thread's jobs, yet the request follows it.
TEST(WebRequestUtils, ARequestBegunWithScriptingResolvesItsRedirectOnAWorker)
{
    ASSERT_NE(RuntimeGetDomain(), nullptr);
    // The queue, the manager and the resolver are all set up before Begin; the end of the test
    // takes them down in the reverse order.
    CreateBackgroundJobQueue();
    GetZeruzWebRequestManager().Initialize();
    SetWebRequestRedirectResolver(ResolveRedirectWithScripts);
    std::vector<std::string> urls;
    RedirectOnceRequest* request = ZERUZ_NEW(RedirectOnceRequest, kMemWebRequest, urls);
    request->SetUrl("http://a.example/dir/page");
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    // Waits about 5 seconds at most, 5000 sleeps of 1 ms. Running out of time is not reported here
    // but by the state check that follows.
    for (int i = 0; i < 5000 && !request->IsFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    // "/next" starts at the root, so it replaces /dir/page as a whole. Comparing the full list
    // also shows that no third connection was made.
    EXPECT_EQ(urls, (std::vector<std::string>{"http://a.example/dir/page", "http://a.example/next"}));
    request->Release();
    SetWebRequestRedirectResolver(nullptr);
    GetZeruzWebRequestManager().Shutdown();
    BackgroundJobQueue::Destroy();
}

// The test looks only at this handler's reference count, so its answer does not matter.
struct Counted : CertificateHandler
{
    bool ValidateCertificate(TlsRef) override { return true; }
};

// A script's handler deciding for itself.
struct AcceptingHandler : ZeruzEngine::Networking::CertificateHandler
{
    void Ctor() { CertificateHandler::Ctor(); }
    // The null check must stay first, since the length is read through the same reference.
    // Accepting exactly three bytes lets the test get both answers by changing only the array's
    // size.
    bool ValidateCertificate(Ref<rt::Array<uint8_t>> data) override { return data.Get() != nullptr && data->get_Length() == 3; }
    ZERUZ_CLASS(AcceptingHandler, ZeruzEngine::Networking::CertificateHandler, ZERUZ_WEB_REQUEST_MODULE, "ZeruzEngine.Tests", "AcceptingHandler")
    {
        b.Ctor<&AcceptingHandler::Ctor>();
    }
};

TEST(ManagedCertificateHandler, DisposeTwiceReleasesOnceAndSubclassesDecide)
{
    RegisterAllInternalCalls();
    Counted* native = ZERUZ_NEW(Counted, kMemWebRequest);
    // This second reference belongs to the managed handler, which gets the pointer by hand below.
    // The count goes from 1 to 2, the first Dispose brings it back to 1, and the second must leave
    // it there.
    native->AddRef();
    ZeruzEngine::Networking::CertificateHandler* managed = rt::New<ZeruzEngine::Networking::CertificateHandler>();
    managed->m_Ptr = native;
    managed->Dispose();
    EXPECT_EQ(managed->m_Ptr, nullptr);
    managed->Dispose();
    // The test still holds its own reference, so the native object can be asked for its count
    // after both calls.
    EXPECT_EQ(native->GetRefCount(), 1);
    // The base class rejects; a subclass decides.
    Ref<rt::Array<uint8_t>> three = rt::NewArray<uint8_t>(3);
    EXPECT_FALSE(managed->ValidateCertificateNative(three));
    AcceptingHandler* accepting = rt::New<AcceptingHandler>();
    EXPECT_TRUE(accepting->ValidateCertificateNative(three));
    EXPECT_FALSE(accepting->ValidateCertificateNative(rt::NewArray<uint8_t>(2)));
    native->Release();
}
// A script's handler that keeps what it was shown and answers as told.
std::string g_Seen;
// Set by the test before it starts the thread that calls the handler, while g_Seen is read only
// after that thread is joined, so neither global needs a lock.
bool g_Answer = false;
struct RecordingHandler : ZeruzEngine::Networking::CertificateHandler
{
    void Ctor() { CertificateHandler::Ctor(); }
    bool ValidateCertificate(Ref<rt::Array<uint8_t>> data) override
    {
        // The marker keeps a null array apart from an empty one, which would give an empty string.
        g_Seen = data.Get() != nullptr ? std::string(reinterpret_cast<const char*>(data->data()), data->get_Length()) : std::string("<null>");
        return g_Answer;
    }
    ZERUZ_CLASS(RecordingHandler, ZeruzEngine::Networking::CertificateHandler, ZERUZ_WEB_REQUEST_MODULE, "ZeruzEngine.Tests", "RecordingHandler")
    {
        b.Ctor<&RecordingHandler::Ctor>();
    }
};

TEST(ManagedCertificateHandler, TheNativeHandlerHandsTheLeafToTheScriptFromAnotherThread)
{
    zeruz_test::TempDir dir;
    services_test::Certificates certs;
    std::string error;
    ASSERT_TRUE(services_test::MakeCertificates(dir.Path(), certs, error)) << error;
    const std::string der = zeruz_test::ReadFile(certs.Der("good"));
    RecordingHandler* managed = rt::New<RecordingHandler>();
    ScriptingCertificateHandler* native = ZERUZ_NEW(ScriptingCertificateHandler, kMemWebRequest, static_cast<ScriptingObjectPtr>(managed));
    // Both answers are tried, so a native handler that gave a fixed result would fail one of the
    // rounds.
    for (bool answer : {true, false})
    {
        g_Answer = answer;
        // Without this the second round could pass on the bytes left by the first.
        g_Seen.clear();
        // Starts as the wrong answer, so only the value returned by the call can satisfy the
        // check.
        bool accepted = !answer;
        std::thread([&] { accepted = ValidateServerCertificate(native, reinterpret_cast<const uint8_t*>(der.data()), static_cast<uint32_t>(der.size())); }).join();
        EXPECT_EQ(accepted, answer);
        EXPECT_EQ(g_Seen, der);
    }
    native->Release();
}
}  // namespace

ZERUZ_REGISTER(AcceptingHandler)
ZERUZ_REGISTER(RecordingHandler)
