/*
 * Runs complete web requests over the loopback interface against a Python server and checks the
 * final state, the error, the headers and the bytes that arrive. The server and its folder are
 * shared by the whole suite, while the job queue, the request manager, the redirect resolver and
 * the log capture are set up for each test. Most tests go through Run, which configures a request,
 * begins it and pumps it to its end; the others do these steps by hand to interfere midway.
 * Requests and handlers are released by the test once it has read their results. The last test
 * needs no server and checks how platform error codes are translated.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/ZeruzWebRequest/Platform/TransportiPhone.h"
#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Modules/ZeruzWebRequest/WebRequestTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServers.h"

namespace
{
using namespace web_test;


// The shell hands over the absolute target; a bare path is taken on the
// same server.
bool SameServerResolver(const core::string& url, const core::string& location, core::string& result, core::string&)
{
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    if (std::string(location.c_str()).rfind("http", 0) == 0)
    {
        result = location;
        return true;
    }
    const std::string text(url.c_str());
    const size_t host = text.find("//");
    const size_t path = text.find('/', host + 2);
    result = core::string(text.substr(0, path).c_str());
    result.append(location);
    return true;
}

class WebRequestLoopback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder comes first because the server is started with its path; the teardown deletes
        // them in the opposite order.
        s_Dir = new zeruz_test::TempDir();
        s_Server = new services_test::ServerProcess();
        s_Server->StartPython(s_Dir->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        delete s_Dir;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Server->Running());
        // Clearing before the capture starts means that Logged finds only lines written during the
        // current test.
        ClearLogs();
        SetLogEntryCallback(CaptureLog);
        // The queue exists before the manager is initialised, and in TearDown the manager shuts
        // down before the queue is destroyed, so the queue is there for as long as the manager
        // runs.
        CreateBackgroundJobQueue();
        GetZeruzWebRequestManager().Initialize();
        SetWebRequestRedirectResolver(SameServerResolver);
    }
    void TearDown() override
    {
        GetZeruzWebRequestManager().Shutdown();
        SetWebRequestRedirectResolver(nullptr);
        BackgroundJobQueue::Destroy();
        SetLogEntryCallback(nullptr);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(s_Server->Port()) + path; }

    // Runs one request to its end; the caller releases it.
    ZeruzWebRequest* Run(const std::string& path, uint32_t method, UploadHandler* upload, DownloadHandler* download, uint64_t timeoutMs = 0,
        bool stream = false)
    {
        // The configuration is complete before Begin. The handlers may be null, and the caller
        // keeps its own references to them.
        ZeruzWebRequest* request = ZeruzWebRequest::Create();
        request->SetUrl(core::string(Url(path).c_str()));
        request->SetMethod(method);
        request->SetTimeout(timeoutMs);
        request->SetStreamUpload(stream);
        request->SetUploadHandler(upload);
        request->SetDownloadHandler(download);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(request->Begin(), kWebErrorOK);
        // The pump is bounded, so a request that hangs shows up as a failure of the next check
        // instead of blocking the suite.
        PumpUntilFinished(*request, 15000);
        EXPECT_TRUE(request->IsFinished());
        return request;
    }
    static std::string Body(DownloadHandler* handler)
    {
        return std::string(reinterpret_cast<const char*>(handler->GetData()), handler->GetDataLength());
    }
    // A request keeps one response per hop, so the last is the one that ended the chain. There
    // must be at least one, and the reference points into the request: read it before Release.
    static const ResponseHelper& Last(const ZeruzWebRequest* request) { return request->GetResponse(request->GetResponseCount() - 1); }

    static zeruz_test::TempDir* s_Dir;
    static services_test::ServerProcess* s_Server;
};
zeruz_test::TempDir* WebRequestLoopback::s_Dir = nullptr;
services_test::ServerProcess* WebRequestLoopback::s_Server = nullptr;

TEST_F(WebRequestLoopback, NotFoundEndsHttpFailedWithItsBody)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    ZeruzWebRequest* request = Run("/status/404", kWebMethodGET, nullptr, handler);
    // A complete reply with an error status ends in HttpFailed, apart from kWebRequestFailed,
    // which the other tests see for timeouts, aborts and broken replies. The body is still
    // delivered.
    EXPECT_EQ(request->GetState(), kWebRequestHttpFailed);
    EXPECT_EQ(request->GetError(), kWebErrorHTTPError);
    EXPECT_EQ(Last(request).GetCode(), 404u);
    EXPECT_EQ(Body(handler), "status 404");
    // Repeated response headers arrive as one.
    EXPECT_EQ(S(Last(request).GetHeaders().GetValue("x-test")).substr(0, 1), "a");
    request->Release();
    handler->Release();
}

TEST_F(WebRequestLoopback, GetSendsTheVersionHeader)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    ZeruzWebRequest* request = Run("/echo", kWebMethodGET, nullptr, handler);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(Last(request).GetCode(), 200u);
    // The server reports the version header it received under this name. The test sets no header
    // itself, so the request must have added it.
    EXPECT_EQ(S(Last(request).GetHeaders().GetValue("X-Got-Version")), "2018.4.27f1");
    EXPECT_TRUE(handler->IsDone());
    request->Release();
    handler->Release();
}

// Pins the limit from both sides: 32 redirects are followed, the 33rd is not.
TEST_F(WebRequestLoopback, RedirectChainLimit)
{
    {
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        ZeruzWebRequest* request = Run("/chain/32", kWebMethodGET, nullptr, handler);
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        // The 32 redirects and the final reply are all kept, which makes 33.
        EXPECT_EQ(request->GetResponseCount(), 33u);
        EXPECT_EQ(Body(handler), "end of chain");
        // Bodies of the redirect responses never reach the handler.
        request->Release();
        handler->Release();
    }
    {
        ZeruzWebRequest* request = Run("/chain/33", kWebMethodGET, nullptr, nullptr);
        EXPECT_EQ(request->GetState(), kWebRequestFailed);
        EXPECT_EQ(request->GetError(), kWebErrorRedirectLimitExceeded);
        // The redirect that was no longer followed stays as the last response, so its 302 can
        // still be read after the failure.
        EXPECT_EQ(Last(request).GetCode(), 302u);
        request->Release();
    }
}

// The method and the body are decided separately for each status. /echo reports what reached it
// after the redirect: for 303 a GET with no body, for 307 the POST with its payload. Its bare path
// also sends the target through the resolver's joining branch.
TEST_F(WebRequestLoopback, RedirectedPostMethodsAndBodies)
{
    const struct
    {
        int status;
        const char* method;
        const char* body;
    } cases[] = {
        {301, "POST", ""},
        {302, "GET", ""},
        {303, "GET", ""},
        {307, "POST", "payload"},
        {308, "POST", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create("payload", 7);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        ZeruzWebRequest* request = Run("/redirect/" + std::to_string(c.status) + "?to=/echo", kWebMethodPOST, upload, handler);
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        // One response is the redirect and the other comes from /echo. A different count stops the
        // test, since Last would then describe the wrong hop.
        ASSERT_EQ(request->GetResponseCount(), 2u);
        EXPECT_EQ(S(Last(request).GetHeaders().GetValue("X-Method")), c.method);
        EXPECT_EQ(Body(handler), c.body);
        request->Release();
        upload->Release();
        handler->Release();
    }
    // Without a download handler the switch to GET warns.
    UploadHandlerRaw* upload = UploadHandlerRaw::Create("payload", 7);
    // The missing handler is no error: the request still ends as Done. The warning names the
    // resolved absolute address, not the "/echo" that the server sent.
    ZeruzWebRequest* request = Run("/redirect/303?to=/echo", kWebMethodPOST, upload, nullptr);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_TRUE(Logged("Redirect to " + Url("/echo") + " expects a GET, but DownloadHandler is not set"));
    request->Release();
    upload->Release();
}

TEST_F(WebRequestLoopback, TimeOutAgainstAStalledServer)
{
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    const auto start = std::chrono::steady_clock::now();
    // The server waits longer than the limit of 1000 ms, so only the timeout can end the request
    // within that time.
    ZeruzWebRequest* request = Run("/slow?delay=3", kWebMethodGET, nullptr, handler, 1000);
    EXPECT_EQ(request->GetState(), kWebRequestFailed);
    EXPECT_EQ(request->GetError(), kWebErrorTimeout);
    EXPECT_TRUE(handler->IsAborted());
    // The bound of 900 leaves some slack under the 1000 ms limit and still rules out a request
    // that failed at once for another reason.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    request->Release();
    handler->Release();
}

TEST_F(WebRequestLoopback, StreamedUploadArrivesInBlocksOf1024)
{
    // 3000 is not a multiple of 1024, so the last block is a short one: 1024 + 1024 + 952.
    std::string bytes(3000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(bytes.data(), bytes.size());
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    // The arguments after the handlers are a timeout of 0 and the switch for streaming, which
    // makes the body go out chunked.
    ZeruzWebRequest* request = Run("/echo", kWebMethodPOST, upload, handler, 0, true);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(S(Last(request).GetHeaders().GetValue("X-Body-Framing")), "chunked");
    EXPECT_EQ(S(Last(request).GetHeaders().GetValue("X-Chunks")), "1024,1024,952");
    EXPECT_EQ(Body(handler), bytes);
    // Counts the bytes of the body alone, without the chunk framing around them.
    EXPECT_EQ(request->GetUploadedBytes(), 3000u);
    request->Release();
    upload->Release();
    handler->Release();
}

TEST_F(WebRequestLoopback, ShutdownAbortsARunningRequest)
{
    // The server holds its reply until it finds the release mark, which is
    // written only after the checks: the request can end only by the abort.
    const std::string arrived = s_Dir->Path() + "/shutdown.arrived";
    const std::string release = s_Dir->Path() + "/shutdown.release";
    // The folder is shared by the suite. A release mark left there would let the server answer at
    // once, and an old arrival mark would end the wait below too early.
    std::remove(arrived.c_str());
    std::remove(release.c_str());
    auto exists = [](const std::string& path) { return std::ifstream(path).good(); };
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    ZeruzWebRequest* request = ZeruzWebRequest::Create();
    request->SetUrl(core::string(Url("/hold?name=shutdown").c_str()));
    request->SetDownloadHandler(handler);
    // Created but never begun: the shutdown must leave it in its initial state and not report it
    // as aborted.
    ZeruzWebRequest* created = ZeruzWebRequest::Create();
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    // Running: the server has the request and is holding its reply.
    for (int i = 0; i < 10000 && !exists(arrived); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait gives up after 10000 sleeps of at least 1 ms each. Without the arrival mark the
    // abort might hit a request that had not yet been sent, which is a different case.
    ASSERT_TRUE(exists(arrived)) << "the request never reached the server";
    EXPECT_FALSE(request->IsFinished());
    // TearDown calls Shutdown again, so a second call has to be harmless.
    GetZeruzWebRequestManager().Shutdown();
    PumpUntilFinished(*request, 10000);
    EXPECT_EQ(request->GetState(), kWebRequestFailed);
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    EXPECT_EQ(Body(handler), "") << "the reply came before the abort";
    EXPECT_EQ(created->GetState(), kWebRequestCreated);
    // Lets the server finish its held reply. The temporary stream is closed at the end of the
    // statement, which writes the mark out.
    std::ofstream(release).put('\n');
    request->Release();
    created->Release();
    handler->Release();
}

TEST_F(WebRequestLoopback, AbortRacingTheFinishReportsOnce)
{
    for (int i = 0; i < 1000; ++i)
    {
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        ZeruzWebRequest* request = ZeruzWebRequest::Create();
        request->SetUrl(core::string(Url("/status/200").c_str()));
        request->SetDownloadHandler(handler);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        // The delay runs from 0 to 1800 microseconds in steps of 200, a hundred rounds for each
        // step, so that the abort can fall before, during or after the reply.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 10)));
        request->Abort();
        PumpUntilFinished(*request, 5000);
        ASSERT_TRUE(request->IsFinished());
        // Either outcome is right, depending on who wins the race. What must not happen is a third
        // error or a request that does not finish.
        EXPECT_TRUE(request->GetError() == kWebErrorOK || request->GetError() == kWebErrorAborted);
        request->Release();
        handler->Release();
    }
}

// Replies that break the protocol end the request with a failure, keep
// what was received and never take the announced length on trust.
TEST_F(WebRequestLoopback, HostileResponsesFailCleanly)
{
    struct Case { const char* kind; WebRequestState state; WebRequestError error; const char* body; };
    // The body column shows what the handler holds after a failure as well: "shortbody" keeps its
    // ten bytes although the connection ended early, and "truncatedchunks" keeps the part of the
    // chunk that arrived.
    const Case cases[] = {
        {"hugeheader", kWebRequestFailed, kWebErrorUnknown, ""},
        {"manyheaders", kWebRequestDone, kWebErrorOK, "ok"},
        {"shortbody", kWebRequestFailed, kWebErrorCannotConnect, "0123456789"},
        // A length past 64 bits is no length: the body runs to the close.
        {"hugelength", kWebRequestDone, kWebErrorOK, "0123456789"},
        {"negativelength", kWebRequestFailed, kWebErrorUnknown, ""},
        {"truncatedchunks", kWebRequestFailed, kWebErrorCannotConnect, "0123456789partial"},
        {"badchunk", kWebRequestFailed, kWebErrorCannotConnect, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        ZeruzWebRequest* request = Run(std::string("/hostile/") + c.kind, kWebMethodGET, nullptr, handler);
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(request->GetError(), c.error);
        EXPECT_EQ(Body(handler), c.body);
        // Nothing was reserved for a length that never came.
        EXPECT_LE(handler->GetCapacity(), 1u << 20);
        // This reply is large but well formed, so besides ending as Done it must still yield a
        // header with a high number.
        if (std::string(c.kind) == "manyheaders")
        {
            EXPECT_EQ(S(Last(request).GetHeaders().GetValue("X-H4999")), "4999");
        }
        request->Release();
        handler->Release();
    }
}

// A failure the transport saw on its previous connection (the hop that
// redirected) must not end the next one.
TEST_F(WebRequestLoopback, AFailureOfTheLastConnectionDoesNotEndTheNext)
{
    // Wraps the real transport to place a failure at an exact point between two connections, which
    // timing alone could not do reliably.
    struct LateFailure : TransportiPhone
    {
        WebRequestError Start(TransportStartParams& params) override
        {
            // The counter is compared before it is raised, so this holds on the second Start only.
            // That requires both hops to use the same transport object; a new one per hop would
            // begin at 0 again and skip the branch.
            if (starts++ == 1)
            {
                // The first connection's failure lands between the hops.
                OnFailed(-1001);
                // Proves that the failure really was recorded, as -1001 translates to a timeout.
                // Otherwise the test would pass without having checked anything.
                EXPECT_EQ(GetError(), kWebErrorTimeout);
            }
            // The base Start has to discard the recorded error, or the second hop would end as a
            // timeout.
            return TransportiPhone::Start(params);
        }
        int starts = 0;
    };
    struct Request : ZeruzWebRequest
    {
        ZeruzWebRequestTransport* CreateTransport() override { return ZERUZ_NEW(LateFailure, kMemWebRequest); }
    };
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    ZeruzWebRequest* request = ZERUZ_NEW(Request, kMemWebRequest);
    // One redirect and then the final reply, which gives the two connections and the two responses
    // expected below.
    request->SetUrl(core::string(Url("/chain/1").c_str()));
    request->SetDownloadHandler(handler);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    PumpUntilFinished(*request, 5000);
    EXPECT_EQ(request->GetResponseCount(), 2u);
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(request->GetError(), kWebErrorOK);
    request->Release();
    handler->Release();
}

// The expected values are written as plain numbers, so a renumbered error enumeration fails here
// even if the translation itself still matches by name.
TEST(TransportiPhone, PlatformErrorTable)
{
    // Several platform codes share one result, for instance -1001 and -72007 both give 14.
    // Positive and negative codes go through the same function, so the sign is part of the key:
    // 305 gives 5, as does -1002.
    const struct
    {
        int64_t platform;
        int expected;
    } cases[] = {
        {-999, 17}, {-1001, 14}, {-72007, 14}, {-1002, 5}, {305, 5}, {-1003, 7}, {-1004, 8}, {-1005, 8}, {-1007, 18}, {-1009, 38},
        {-1010, 30}, {-1015, 26}, {-1016, 26}, {-1102, 12}, {-1200, 16}, {-1201, 23}, {-1206, 23}, {-3003, 11}, {300, 20}, {303, 32},
        {306, 6}, {122, 27}, {-1000, 2}, {-1006, 2}, {-1008, 2}, {-1011, 2}, {-1014, 2}, {301, 2}, {302, 2}, {304, 2}, {-1207, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(WebErrorFromPlatformCode(c.platform), c.expected);
    }
}
}
