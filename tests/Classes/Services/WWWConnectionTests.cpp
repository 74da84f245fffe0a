#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "Classes/Services/WWWConnection.h"
#include "tests/support/TestServers.h"
#include "tests/support/DeathTest.h"
#include "tests/support/TempDir.h"

using services_test::Certificates;
using services_test::ServerProcess;

namespace
{
// What the engine's transport would hear of one request.
struct Recorder
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> statuses;
    WWWHeaders headers;
    std::vector<int> estimates;
    std::string body;
    std::vector<int64_t> errors;
    int finished = 0;
    int responseEnds = 0;
    std::vector<int64_t> bodySent;
    std::string certificateDER;
    int certificateVerdict = 0;
    std::atomic<bool> closed{false};  // set once the test cancelled
    std::atomic<int> lateCalls{0};
    // Streamed upload source.
    std::string upload;
    size_t uploadOffset = 0;
    size_t chunkLimit = 1024;
    int offers = 0;

    void Touch()
    {
        if (closed.load())
            ++lateCalls;
        changed.notify_all();
    }
    std::string Header(const std::string& name)
    {
        std::lock_guard<std::mutex> g(lock);
        for (auto& h : headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
                return h.second;
        return "<none>";
    }
    // Waits for a finish, or for a redirect's response end.
    bool WaitEnd(double seconds = 10.0)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(static_cast<int>(seconds * 1000)), [&] {
            return finished > 0 || (!statuses.empty() && statuses.back() >= 300 && statuses.back() < 400 && responseEnds > 0 && statuses.back() != 304);
        });
    }
};

Recorder& R(void* t) { return *static_cast<Recorder*>(t); }

const WWWTransportCallbacks kCallbacks = {
    [](void* t, int32_t status) { std::lock_guard<std::mutex> g(R(t).lock); R(t).statuses.push_back(status); R(t).headers.clear(); R(t).Touch(); },
    [](void* t, const char* n, const char* v) { std::lock_guard<std::mutex> g(R(t).lock); R(t).headers.emplace_back(n, v); R(t).Touch(); },
    [](void* t, int32_t e) { std::lock_guard<std::mutex> g(R(t).lock); R(t).estimates.push_back(e); ++R(t).responseEnds; R(t).Touch(); },
    [](void* t, const void* b, uint64_t n, uint64_t) { std::lock_guard<std::mutex> g(R(t).lock); R(t).body.append(static_cast<const char*>(b), n); R(t).Touch(); },
    [](void* t, int64_t code) { std::lock_guard<std::mutex> g(R(t).lock); R(t).errors.push_back(code); R(t).Touch(); },
    [](void* t) { std::lock_guard<std::mutex> g(R(t).lock); ++R(t).finished; R(t).Touch(); },
    [](void* t, int64_t written, int64_t) { std::lock_guard<std::mutex> g(R(t).lock); R(t).bodySent.push_back(written); R(t).Touch(); },
    [](void* t, const uint8_t* der, uint32_t n) {
        std::lock_guard<std::mutex> g(R(t).lock);
        R(t).certificateDER.assign(reinterpret_cast<const char*>(der), n);
        R(t).Touch();
        return R(t).certificateVerdict;
    },
    [](void* t, uint32_t* size) -> const void* {
        Recorder& r = R(t);
        std::lock_guard<std::mutex> g(r.lock);
        ++r.offers;
        size_t n = std::min<size_t>({*size, r.chunkLimit, r.upload.size() - r.uploadOffset});
        *size = static_cast<uint32_t>(n);
        return n == 0 ? nullptr : r.upload.data() + r.uploadOffset;
    },
    [](void* t, uint32_t count) { std::lock_guard<std::mutex> g(R(t).lock); R(t).uploadOffset += count; },
};

class WWWTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new zeruz_test::TempDir();
        s_Server = new ServerProcess();
        ASSERT_TRUE(s_Server->StartPython(s_Dir->Path()));
        SetWWWTransportCallbacks(&kCallbacks);
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        delete s_Dir;
        s_Server = nullptr;
        s_Dir = nullptr;
    }
    static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(s_Server->Port()) + path; }

    // Runs one request to its end and destroys it.
    static void Run(Recorder& r, const char* method, const std::string& url, const void* body = nullptr, uint32_t length = 0,
        uint64_t timeout = ~0ull, bool certificates = false, const WWWHeaders& headers = {})
    {
        ZeruzWWWConnectionDelegate* d = WWWCreateRequest(&r, method, &headers, url.c_str());
        WWWStartRequest(d, body, length, timeout, certificates);
        EXPECT_TRUE(r.WaitEnd()) << url;
        // Nothing may follow a redirect report; give a late call the chance.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WWWDestroyRequest(d);
    }

    static zeruz_test::TempDir* s_Dir;
    static ServerProcess* s_Server;
};
zeruz_test::TempDir* WWWTest::s_Dir = nullptr;
ServerProcess* WWWTest::s_Server = nullptr;

TEST_F(WWWTest, StatusesReportStatusHeadersLengthBodyAndOneFinish)
{
    for (int code : {200, 201, 404, 500})
    {
        Recorder r;
        Run(r, "GET", Url("/status/" + std::to_string(code)));
        std::string expected = "status " + std::to_string(code);
        ASSERT_EQ(r.statuses, std::vector<int>{code});
        EXPECT_EQ(r.body, expected);
        EXPECT_EQ(r.estimates, std::vector<int>{static_cast<int>(expected.size())});
        EXPECT_EQ(r.Header("X-Test"), "a, b");
        EXPECT_EQ(r.finished, 1);
        EXPECT_TRUE(r.errors.empty());
    }
    Recorder head;
    Run(head, "HEAD", Url("/status/200"));
    EXPECT_EQ(head.statuses, std::vector<int>{200});
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(head.finished, 1);
}

TEST_F(WWWTest, RedirectsAreReportedWithAbsoluteLocationAndNeverFollowed)
{
    struct Case { int code; std::string to; std::string expected; };
    const std::string base = Url("");
    const Case cases[] = {
        {301, "/target?a=1", base + "/target?a=1"},
        {302, "next", base + "/redirect/next"},
        {303, "http://127.0.0.1:1/elsewhere", "http://127.0.0.1:1/elsewhere"},
        {307, "../up%23frag", base + "/up#frag"},
        {308, "/status/200", base + "/status/200"},
        {300, "/choice", base + "/choice"},
    };
    for (const Case& c : cases)
    {
        Recorder r;
        Run(r, "GET", Url("/redirect/" + std::to_string(c.code) + "?to=" + c.to));
        SCOPED_TRACE(c.code);
        ASSERT_EQ(r.statuses, std::vector<int>{c.code});
        EXPECT_EQ(r.Header("Location"), c.expected);
        EXPECT_EQ(r.estimates, std::vector<int>{0});
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.finished, 0);
        EXPECT_TRUE(r.errors.empty());
    }
    // 304 is no redirect: an ordinary response whose length is still 0.
    Recorder notModified;
    Run(notModified, "GET", Url("/status/304"));
    EXPECT_EQ(notModified.statuses, std::vector<int>{304});
    EXPECT_EQ(notModified.estimates, std::vector<int>{0});
    EXPECT_EQ(notModified.finished, 1);
}

TEST_F(WWWTest, TheEngineWalksARedirectChainOneReportAtATime)
{
    std::string next = Url("/redirect/301?to=/redirect/307%3Fto%3D/redirect/308%253Fto%253D/status/200");
    std::vector<int> seen;
    for (int hop = 0; hop < 5 && !next.empty(); ++hop)
    {
        Recorder r;
        Run(r, "GET", next);
        ASSERT_EQ(r.statuses.size(), 1u) << "error " << (r.errors.empty() ? 0 : r.errors[0]);
        seen.push_back(r.statuses[0]);
        next = r.statuses[0] >= 300 && r.statuses[0] < 400 ? r.Header("Location") : "";
        EXPECT_EQ(r.finished, r.statuses[0] == 200 ? 1 : 0);
    }
    EXPECT_EQ(seen, (std::vector<int>{301, 307, 308, 200}));
}

TEST_F(WWWTest, SlowReplyTimesOutWithTimeoutCodeThenFinish)
{
    Recorder r;
    auto start = std::chrono::steady_clock::now();
    Run(r, "GET", Url("/slow?delay=4"), nullptr, 0, 1);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.errors, std::vector<int64_t>{net::kURLErrorTimedOut});
    EXPECT_EQ(r.finished, 1);
    EXPECT_TRUE(r.statuses.empty());
    EXPECT_LT(took, 3.5);

    Recorder patient;
    Run(patient, "GET", Url("/slow?delay=0.2"), nullptr, 0, 5);
    EXPECT_EQ(patient.body, "slow");
    EXPECT_TRUE(patient.errors.empty());
}

TEST_F(WWWTest, BodiesAndStreamedUploadsArriveWhole)
{
    Recorder plain;
    const std::string text = "hello upload";
    Run(plain, "POST", Url("/echo"), text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(plain.body, text);
    EXPECT_EQ(plain.Header("X-Body-Framing"), "length " + std::to_string(text.size()));

    Recorder empty;
    Run(empty, "PUT", Url("/echo"), text.data(), 0);
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(empty.Header("X-Body-Framing"), "none");
    EXPECT_EQ(empty.Header("X-Method"), "PUT");

    struct Case { size_t size; size_t chunkLimit; };
    for (const Case& c : {Case{100, 1024}, Case{1024, 1024}, Case{5000, 1024}, Case{1, 1024}})
    {
        SCOPED_TRACE(c.size);
        Recorder r;
        for (size_t i = 0; i < c.size; ++i)
            r.upload += static_cast<char>('a' + i * 7 % 26);
        r.chunkLimit = c.chunkLimit;
        ZeruzWWWConnectionDelegate* d = WWWCreateRequest(&r, "POST", nullptr, Url("/echo").c_str());
        WWWStartRequest(d, nullptr, static_cast<uint32_t>(c.size), ~0ull, false);
        ASSERT_TRUE(r.WaitEnd());
        EXPECT_EQ(r.body, r.upload);
        EXPECT_EQ(r.Header("X-Body-Framing"), "chunked");
        ASSERT_FALSE(r.bodySent.empty());
        EXPECT_EQ(r.bodySent.back(), static_cast<int64_t>(c.size));
        // Offers of 1024 bytes keep the stream open for one more offer; a
        // shorter one (fewer than 1024 bytes at the start) closes it at once,
        // and after an exact multiple of 1024 an empty offer closes it.
        EXPECT_EQ(r.offers, static_cast<int>(c.size / 1024 + 1));
        WWWDestroyRequest(d);
    }
}

TEST_F(WWWTest, UrlCredentialsAreNeverSentInTheClear)
{
    Recorder r;
    Run(r, "GET", "http://user:secret@127.0.0.1:" + std::to_string(s_Server->Port()) + "/auth");
    EXPECT_EQ(r.errors, std::vector<int64_t>{net::kURLErrorUserCancelledAuthentication});
    EXPECT_EQ(r.finished, 1);
    EXPECT_TRUE(r.statuses.empty());
}

TEST_F(WWWTest, UserInformationIsTakenOutOfTheUrl)
{
    struct Case { std::string in, url, user, password; };
    const Case cases[] = {
        {"http://ann:pw@example.com:8080/a/b?q=1&r=2#top", "http://example.com:8080/a/b?q=1&r=2#top", "ann", "pw"},
        {"https://bob%40x:p%3Ass@h/", "https://h/", "bob@x", "p:ss"},
        {"https://solo@h/x", "https://h/x", "solo", ""},
    };
    for (const Case& c : cases)
    {
        ZeruzWWWConnectionDelegate* d = WWWCreateRequest(nullptr, "GET", nullptr, c.in.c_str());
        EXPECT_EQ(d->url, c.url);
        EXPECT_EQ(d->user, c.user);
        EXPECT_EQ(d->password, c.password);
        EXPECT_EQ(d->request->url, c.url);
        WWWDestroyRequest(d);
    }
}

TEST_F(WWWTest, CancelRacesEndWithExactlyOneReportAndNothingAfterCancel)
{
    unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int i = 0; i < 25; ++i)
    {
        Recorder r;
        ZeruzWWWConnectionDelegate* d = WWWCreateRequest(&r, "GET", nullptr, Url("/slow?delay=0.02").c_str());
        WWWStartRequest(d, nullptr, 0, ~0ull, false);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        WWWCancelRequest(d);
        int finishedAtCancel;
        {
            std::lock_guard<std::mutex> g(r.lock);
            finishedAtCancel = r.finished;
            r.closed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        WWWDestroyRequest(d);
        // The end is either the finish that came first or the cancel itself.
        EXPECT_LE(finishedAtCancel, 1);
        EXPECT_EQ(r.lateCalls.load(), 0);
    }

    // A cancel before the start means the request never runs.
    Recorder never;
    ZeruzWWWConnectionDelegate* d = WWWCreateRequest(&never, "GET", nullptr, Url("/status/200").c_str());
    WWWCancelRequest(d);
    WWWStartRequest(d, nullptr, 0, ~0ull, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(never.statuses.empty());
    EXPECT_EQ(never.finished, 0);
    WWWDestroyRequest(d);
}

// No fixture: a death test's child must not start servers of its own.
TEST(WWWConfigurationTest, AnUnknownDelegateClassIsAConfigurationFault)
{
    ZERUZ_EXPECT_DEATH(
        {
            WWWDelegateClassName = "NotADelegate";
            WWWCreateRequest(nullptr, "GET", nullptr, "https://h/");
        },
        "You MUST subclass ZeruzWWWConnectionDelegate");
    ZERUZ_EXPECT_DEATH(
        {
            WWWRequestProviderClassName = "NotAProvider";
            WWWCreateRequest(nullptr, "GET", nullptr, "https://h/");
        },
        "You MUST implement ZeruzWWWRequestProvider protocol");
}

// ---- TLS -------------------------------------------------------------------
class WWWTlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = new zeruz_test::TempDir();
        s_Certs = new Certificates();
        std::string error;
        ASSERT_TRUE(services_test::MakeCertificates(s_Dir->Path(), *s_Certs, error)) << error;
        net::SetTrustAnchorsFile(s_Certs->caFile);
        SetWWWTransportCallbacks(&kCallbacks);
    }
    static void TearDownTestSuite()
    {
        net::SetTrustAnchorsFile("");
        delete s_Certs;
        delete s_Dir;
    }
    static zeruz_test::TempDir* s_Dir;
    static Certificates* s_Certs;
};
zeruz_test::TempDir* WWWTlsTest::s_Dir = nullptr;
Certificates* WWWTlsTest::s_Certs = nullptr;

void RunTls(Recorder& r, int port, bool certificates, const std::string& path = "/")
{
    std::string url = "https://127.0.0.1:" + std::to_string(port) + path;
    ZeruzWWWConnectionDelegate* d = WWWCreateRequest(&r, "GET", nullptr, url.c_str());
    WWWStartRequest(d, nullptr, 0, 10, certificates);
    EXPECT_TRUE(r.WaitEnd());
    WWWDestroyRequest(d);
}

TEST_F(WWWTlsTest, CertificatesAreVerifiedByDefaultAndTheCallbackSeesTheLeaf)
{
    struct Case { const char* kind; int64_t defaultError; bool callbackAsked; };
    const Case cases[] = {
        {"good", 0, true},
        {"expired", net::kURLErrorServerCertificateHasBadDate, true},
        {"notyet", net::kURLErrorServerCertificateNotYetValid, true},
        {"wronghost", net::kURLErrorServerCertificateUntrusted, true},
        {"selfsigned", net::kURLErrorServerCertificateHasUnknownRoot, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ServerProcess server;
        ASSERT_TRUE(server.StartOpenSSL(s_Certs->Pem(c.kind), s_Certs->Key(c.kind)));
        std::string der = zeruz_test::ReadFile(s_Certs->Der(c.kind));
        ASSERT_FALSE(der.empty());

        Recorder plain;
        RunTls(plain, server.Port(), false);
        if (c.defaultError == 0)
        {
            EXPECT_EQ(plain.statuses, std::vector<int>{200});
            EXPECT_TRUE(plain.errors.empty());
        }
        else
        {
            EXPECT_EQ(plain.errors, std::vector<int64_t>{c.defaultError});
            EXPECT_TRUE(plain.statuses.empty());
        }
        EXPECT_TRUE(plain.certificateDER.empty());
        EXPECT_EQ(plain.finished, 1);

        Recorder trusting;
        trusting.certificateVerdict = 1;
        RunTls(trusting, server.Port(), true);
        EXPECT_EQ(trusting.certificateDER, der);
        EXPECT_EQ(trusting.statuses, std::vector<int>{200});
        EXPECT_TRUE(trusting.errors.empty());

        Recorder refusing;
        refusing.certificateVerdict = 0;
        RunTls(refusing, server.Port(), true);
        EXPECT_EQ(refusing.certificateDER, der);
        EXPECT_EQ(refusing.errors, std::vector<int64_t>{net::kURLErrorUserCancelledAuthentication});
        EXPECT_TRUE(refusing.statuses.empty());
        EXPECT_EQ(refusing.finished, 1);
    }
}

TEST_F(WWWTlsTest, TheTrustAnythingDelegateDoesNotWeakenServerTrust)
{
    ServerProcess server;
    ASSERT_TRUE(server.StartOpenSSL(s_Certs->Pem("selfsigned"), s_Certs->Key("selfsigned")));
    WWWDelegateClassName = "ZeruzWWWConnectionSelfSignedCertDelegate";
    Recorder r;
    RunTls(r, server.Port(), false);
    WWWDelegateClassName = "ZeruzWWWConnectionDelegate";
    // Server-trust challenges are taken before the hook is asked.
    EXPECT_EQ(r.errors, std::vector<int64_t>{net::kURLErrorServerCertificateHasUnknownRoot});
    EXPECT_TRUE(r.statuses.empty());
}

TEST_F(WWWTlsTest, UrlCredentialsAreOfferedOnceOverHttps)
{
    ServerProcess server;
    ASSERT_TRUE(server.StartPython(s_Dir->Path(), s_Certs->Pem("good"), s_Certs->Key("good")));
    struct Case { const char* credentials; int status; int64_t error; std::string body; };
    const Case cases[] = {
        {"user:secret@", 200, 0, "welcome"},
        {"user:wrong@", 0, net::kURLErrorUserCancelledAuthentication, ""},
        {"", 0, net::kURLErrorUserCancelledAuthentication, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.credentials);
        Recorder r;
        std::string url = std::string("https://") + c.credentials + "127.0.0.1:" + std::to_string(server.Port()) + "/auth";
        ZeruzWWWConnectionDelegate* d = WWWCreateRequest(&r, "GET", nullptr, url.c_str());
        WWWStartRequest(d, nullptr, 0, 10, false);
        ASSERT_TRUE(r.WaitEnd());
        if (c.status != 0)
            EXPECT_EQ(r.statuses, std::vector<int>{c.status});
        else
            EXPECT_TRUE(r.statuses.empty());
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.errors.empty() ? 0 : r.errors[0], c.error);
        // The wrong password is tried once, then the second challenge is refused.
        EXPECT_EQ(d->retryCount, c.credentials[0] == 0 ? 1 : (c.status == 200 ? 1 : 2));
        WWWDestroyRequest(d);
    }
}
}
