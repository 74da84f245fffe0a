/*
 * Checks the life of a web request with scripted transports and local files: start, redirects,
 * abort, notification, shutdown and release. ScriptedRequest supplies a ScriptedTransport, which
 * takes its answers from the test's Script and writes back what it was sent, so both ends can be
 * compared without a network. The fixture sets up logging, jobs, file system, manager and redirect
 * resolver for its tests. Requests run on workers, while redirects and notifications wait for the
 * main thread, so a test that depends on either must pump those jobs. RedirectHelper and the
 * module's stages are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Modules/ZeruzWebRequest/Public/TransportVFS.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequestModule.h"
#include "Modules/tls/TlsInterface.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/Modules/ZeruzWebRequest/WebRequestTestSupport.h"
#include "tests/support/TempDir.h"

namespace
{
using namespace web_test;


// Waits (bounded) for the request's steps to reach a final state.
bool WaitFinished(const ZeruzWebRequest& request)
{
    // 5000 rounds with a 1 ms sleep in each, so about five seconds or a little more; false means
    // the request was still running then.
    return PumpUntilFinished(request, 5000);
}

// A transport that answers each connection from a script and records what it
// was asked; Start blocks while "stall" is set, until aborted.
struct Hop
{
    int status;
    // Left empty, no Location header is set on the response.
    std::string location;
};
struct Sent
{
    std::string url;
    uint32_t method;
    // Tells whether an upload handler was passed at all; bodyBytes alone cannot, being empty both
    // without a handler and with an empty body.
    bool body;
    std::string bodyBytes;
    std::string version;
};
struct Script
{
    // Answers in order of connection, the last one repeating when connections outnumber them. At
    // least one is needed unless stall is set or the request never connects.
    std::vector<Hop> hops;
    // Appended by Start on the worker without a lock, so tests read it once the request has
    // finished.
    std::vector<Sent> sent;
    bool stall = false;
    // Atomic because the test polls it while the worker is still inside Start.
    std::atomic<bool> stalled{false};
};

class ScriptedTransport : public ZeruzWebRequestTransport
{
public:
    explicit ScriptedTransport(Script& script) : m_Script(script) {}
    // Comes from another thread while Start is waiting, hence the atomic flag. Start looks at it
    // about once a millisecond, and GetError turns it into kWebErrorAborted.
    void Abort() override { m_Aborted = true; }
    void Cleanup() override {}
    void Stop() override {}
    WebRequestError GetError() const override { return m_Aborted ? kWebErrorAborted : kWebErrorOK; }
    WebRequestError Start(TransportStartParams& params) override
    {
        Sent sent{S(params.url), params.method, params.uploadHandler != nullptr, std::string(), std::string()};
        if (params.uploadHandler != nullptr)
        {
            char buffer[256];
            size_t n;
            // With an item size of 1 the result is a byte count. kNoData has to be ruled out
            // before the append, which would otherwise take that marker for a length. The handler
            // is left read to its end, so a later connection gets the body again only if the
            // request rewinds it.
            while ((n = params.uploadHandler->Read(buffer, 1, sizeof(buffer))) != 0 && n != UploadHandlerRaw::kNoData)
                sent.bodyBytes.append(buffer, n);
        }
        if (const core::string* version = params.requestHeaders->GetValue("X-Zeruz-Version"))
            sent.version = S(*version);
        // Taken before the push, so the first connection has index 0. The record is stored before
        // the stall check, which lets a stalled connection show up in sent too.
        const size_t index = m_Script.sent.size();
        m_Script.sent.push_back(sent);
        if (m_Script.stall)
        {
            m_Script.stalled = true;
            while (!m_Aborted)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return kWebErrorAborted;
        }
        // With two hops, connections 0, 1 and 2 get hops 0, 1 and 1. On an empty list the
        // subtraction would wrap around and index 0 would be out of range, hence the need for at
        // least one hop.
        const Hop& hop = m_Script.hops[std::min(index, m_Script.hops.size() - 1)];
        m_Code = hop.status;
        if (!hop.location.empty())
            params.response->GetHeaders().Set("Location", core::string(hop.location.c_str()), true);
        // Redirects and errors deliver these four bytes as well, provided a download handler was
        // passed.
        if (params.downloadHandler != nullptr)
            params.downloadHandler->ReceiveData("body", 4);
        // A 404 is reported as an error here, while a 302 returns OK and leaves it to the request
        // to follow the Location.
        return hop.status >= 400 ? kWebErrorHTTPError : kWebErrorOK;
    }
    WebRequestError GetFinalError() const override { return kWebErrorOK; }
    int64_t GetResponseCode() const override { return m_Code; }
    // True because Start has delivered status, headers and body by the time it returns; nothing
    // arrives later.
    bool IsSynchronous() const override { return true; }

private:
    Script& m_Script;
    std::atomic<bool> m_Aborted{false};
    int64_t m_Code = 0;
};

class ScriptedRequest : public ZeruzWebRequest
{
public:
    explicit ScriptedRequest(Script& script) : m_Script(script) {}
    // Whatever transport is made here works on the same Script, so the position in hops carries on
    // even if a redirect connects through a new one.
    ZeruzWebRequestTransport* CreateTransport() override { return ZERUZ_NEW(ScriptedTransport, kMemWebRequest, m_Script); }

private:
    // Held by reference and passed on to the transports, so the test's Script must outlive the
    // request, including a run that goes on after the test released it.
    Script& m_Script;
};

// Resolves "next" against the URL by appending a hop number.
bool AppendResolver(const core::string& url, const core::string& location, core::string& result, core::string&)
{
    // No real URL resolution: ".../start" and "next" give ".../start/next", and another "next"
    // gives ".../start/next/next". The final URL thus shows each hop taken. The error text is left
    // untouched, as this resolver does not fail.
    result = url;
    result.append("/", 1);
    result.append(location);
    return true;
}

class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the callback is installed, so Logged finds only what the current test
        // caused.
        ClearLogs();
        SetLogEntryCallback(CaptureLog);
        // The queue and the file system come before the manager, since requests run their steps on
        // the one and read local files through the other.
        CreateBackgroundJobQueue();
        CreateFileSystem();
        GetZeruzWebRequestManager().Initialize();
        SetWebRequestRedirectResolver(AppendResolver);
    }
    void TearDown() override
    {
        // Shutdown aborts requests that are still running, so it comes while the queue that runs
        // them exists. The log callback goes last and still catches messages from the steps before
        // it.
        GetZeruzWebRequestManager().Shutdown();
        SetWebRequestRedirectResolver(nullptr);
        BackgroundJobQueue::Destroy();
        DestroyFileSystem();
        SetLogEntryCallback(nullptr);
    }

    ScriptedRequest* NewScripted(Script& script, const char* url = "http://127.0.0.1/start")
    {
        // The single reference belongs to the caller, who must release it.
        ScriptedRequest* request = ZERUZ_NEW(ScriptedRequest, kMemWebRequest, script);
        request->SetUrl(url);
        return request;
    }
};

TEST_F(WebRequestTest, CreateOnlyWhileTheManagerRuns)
{
    // Counts below are compared with this base, not with fixed numbers.
    const size_t before = GetZeruzWebRequestManager().GetRequestCount();
    ZeruzWebRequest* listed = ZeruzWebRequest::Create();
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), before + 1);
    EXPECT_EQ(listed->GetState(), kWebRequestCreated);
    listed->Release();
    EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), before);

    GetZeruzWebRequestManager().Shutdown();
    EXPECT_EQ(ZeruzWebRequest::Create(), nullptr);
    // Direct construction still yields an object when the manager is closed, unlike Create. It
    // logs the message and stays out of the manager's count, and its release has to cope with not
    // being listed.
    ZeruzWebRequest* unlisted = ZERUZ_NEW(ZeruzWebRequest, kMemWebRequest);
    EXPECT_TRUE(Logged("Cannot create web request without initializing the system"));
    EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), before);
    unlisted->Release();
    // Opened again so that TearDown meets the manager in the state SetUp left it in.
    GetZeruzWebRequestManager().Initialize();
}

TEST_F(WebRequestTest, RemovingFromTheMiddleMovesTheLastInto)
{
    ZeruzWebRequest* a = ZeruzWebRequest::Create();
    ZeruzWebRequest* b = ZeruzWebRequest::Create();
    ZeruzWebRequest* c = ZeruzWebRequest::Create();
    EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), 3u);
    // Released first, while it has a neighbour on both sides. The entry moved into its place must
    // still be found by its own release afterwards, or the last count would not reach 0.
    b->Release();
    EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), 2u);
    a->Release();
    c->Release();
    EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), 0u);
}

TEST_F(WebRequestTest, PendingItemsLeaveWhenFinished)
{
    struct Item : ZeruzWebRequestManager::PendingItem
    {
        int left;
        int* updates;
        Item(int n, int* u) : left(n), updates(u) {}
        bool Update() override
        {
            ++*updates;
            // True means finished and takes the item off the manager's list, so an item built with
            // n is updated n times.
            return --left <= 0;
        }
    };
    int updates = 0;
    GetZeruzWebRequestManager().Update();  // an empty list is a no-op
    // The rounds update 3, 2 and 1 items, for totals of 3, 5 and 6; the fourth adds nothing. The
    // items live on this stack frame and the manager holds only their addresses, so they must have
    // left its list before the test returns.
    Item once(1, &updates), twice(2, &updates), thrice(3, &updates);
    GetZeruzWebRequestManager().AddPendingItem(&once);
    GetZeruzWebRequestManager().AddPendingItem(&twice);
    GetZeruzWebRequestManager().AddPendingItem(&thrice);
    GetZeruzWebRequestManager().Update();
    EXPECT_EQ(updates, 3);
    GetZeruzWebRequestManager().Update();
    EXPECT_EQ(updates, 5);
    GetZeruzWebRequestManager().Update();
    EXPECT_EQ(updates, 6);
    GetZeruzWebRequestManager().Update();
    EXPECT_EQ(updates, 6);
}

// Places the app bundle in a temporary directory, because a file URL is served only from inside
// the bundle: the tests get a 404 for an existing file next to it.
class WebRequestFiles : public WebRequestTest
{
protected:
    static const char* Bundle()
    {
        // The provider takes a plain function pointer, so the directory has to be reached through
        // a static. The string is static as well, which keeps the returned characters valid until
        // the next call.
        static std::string path;
        path = s_Dir->File("App");
        return path.c_str();
    }
    void SetUp() override
    {
        s_Dir = &m_Dir;
        // In place before the base fixture creates the file system and removed only after that is
        // destroyed, so the bundle path can be asked for during the whole life of the engine
        // parts.
        m_Provider.appBundlePath = &WebRequestFiles::Bundle;
        SetShellPathProvider(&m_Provider);
        WebRequestTest::SetUp();
    }
    void TearDown() override
    {
        WebRequestTest::TearDown();
        SetShellPathProvider(nullptr);
    }
    zeruz_test::TempDir m_Dir;
    ShellPathProvider m_Provider{};
    static zeruz_test::TempDir* s_Dir;
};
zeruz_test::TempDir* WebRequestFiles::s_Dir = nullptr;

TEST_F(WebRequestFiles, LocalFileEndsDoneWithItsBytes)
{
    std::string bytes(100000, 'q');
    const std::string path = m_Dir.Write("App/Data/song.bin", bytes);
    ZeruzWebRequest* request = ZeruzWebRequest::Create();
    request->SetUrl(core::string(("file://" + path).c_str()));
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    EXPECT_EQ(request->SetDownloadHandler(handler), kWebErrorOK);
    // A name starting with "Sec-" is refused with an error and not stored, as the lookup near the
    // end confirms; the ordinary name after it is accepted.
    EXPECT_EQ(request->SetRequestHeader("Sec-X", "1", true), kWebErrorHeaderNotAllowed);
    EXPECT_EQ(request->SetRequestHeader("X-Ok", "1", true), kWebErrorOK);
    EXPECT_EQ(request->GetDownloadProgress(), 0.0f);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    // From Begin on the request is closed to changes, whether or not the worker has finished
    // already: a second Begin and a setter each fail with an error of their own.
    EXPECT_EQ(request->Begin(), kWebErrorAlreadyStarted);
    EXPECT_EQ(request->SetDownloadHandler(nullptr), kWebErrorNotCreated);
    ASSERT_TRUE(WaitFinished(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(request->GetError(), kWebErrorOK);
    ASSERT_EQ(request->GetResponseCount(), 1u);
    EXPECT_EQ(request->GetResponse(0).GetCode(), 200u);
    EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
    EXPECT_EQ(request->GetDownloadedBytes(), bytes.size());
    EXPECT_TRUE(handler->IsDone());
    // Added by the request itself; the test set only X-Ok with success.
    EXPECT_EQ(S(*request->GetRequestHeaders().GetValue("X-Zeruz-Version")), "2018.4.27f1");
    EXPECT_EQ(request->GetRequestHeaders().GetValue("Sec-X"), nullptr);
    // No upload handler, no Content-Type.
    EXPECT_EQ(request->GetRequestHeaders().GetValue("Content-Type"), nullptr);
    // The worker publishes the final state before it drops its own reference
    // to the request: once that run has ended, the caller's release is the
    // last and takes the request's hold on the handler with it.
    const JobWaitHandle worker = request->GetLastJobFence();
    ASSERT_NE(worker.group, nullptr);
    GetBackgroundJobQueue()->GetQueue().WaitForJobGroup(worker.group, worker.version);
    request->Release();
    EXPECT_EQ(handler->GetRefCount(), 1);
    handler->Release();
}

TEST_F(WebRequestFiles, MissingFileAndPostEndInTheirFailedStates)
{
    const std::string path = m_Dir.Write("App/Data/a.txt", "abc");
    // The first file does not exist, and the second exists but lies outside the App bundle; both
    // read as 404. The POST is turned down before there is a status, so its last response record
    // still holds 0.
    const struct
    {
        std::string url;
        uint32_t method;
        WebRequestState state;
        WebRequestError error;
        uint64_t status;
    } cases[] = {
        {"file://" + m_Dir.File("App/Data/none.txt"), kWebMethodGET, kWebRequestHttpFailed, kWebErrorHTTPError, 404},
        {"file://" + m_Dir.Write("outside.txt", "x"), kWebMethodGET, kWebRequestHttpFailed, kWebErrorHTTPError, 404},
        {"file://" + path, kWebMethodPOST, kWebRequestFailed, kWebErrorLocalFileMethodNotGet, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        ZeruzWebRequest* request = ZeruzWebRequest::Create();
        request->SetUrl(core::string(c.url.c_str()));
        request->SetMethod(c.method);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        request->SetDownloadHandler(handler);
        // The request keeps its own reference, so handler can still be asked below, but only until
        // the request is released.
        handler->Release();
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(request->GetError(), c.error);
        EXPECT_EQ(request->GetResponse(request->GetResponseCount() - 1).GetCode(), c.status);
        EXPECT_TRUE(handler->IsAborted());
        request->Release();
    }
}

TEST_F(WebRequestFiles, ReleasedRightAfterBeginStillFinishes)
{
    const std::string path = m_Dir.Write("App/Data/a.txt", std::string(200000, 'z'));
    // Repeated because the release races with the worker, and either side may come first.
    for (int i = 0; i < 20; ++i)
    {
        ZeruzWebRequest* request = ZeruzWebRequest::Create();
        request->SetUrl(core::string(("file://" + path).c_str()));
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        request->SetDownloadHandler(handler);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        // The pointer must not be used from here on. The running job's reference keeps the request
        // alive, so the wait below watches the manager's count instead of the request. No jobs are
        // pumped, as there is neither a redirect nor a completion object.
        request->Release();
        for (int t = 0; t < 5000 && GetZeruzWebRequestManager().GetRequestCount() != 0; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(GetZeruzWebRequestManager().GetRequestCount(), 0u);
        // Either it completed, or the last Release aborted it: never neither.
        EXPECT_TRUE(handler->IsDone() || handler->IsAborted());
        EXPECT_EQ(handler->GetRefCount(), 1);
        handler->Release();
    }
}

TEST_F(WebRequestTest, AbortBeforeBeginFailsBegin)
{
    Script script;
    ScriptedRequest* request = NewScripted(script);
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    request->SetDownloadHandler(handler);
    // Aborting a request that has not begun reaches its download handler at once. Begin then fails
    // without connecting, which is why the script can do without hops.
    request->Abort();
    EXPECT_TRUE(handler->IsAborted());
    EXPECT_EQ(request->Begin(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestFailed);
    EXPECT_TRUE(script.sent.empty());
    request->Release();
    handler->Release();
}

// A completion object counting its notifications and where they ran.
class CountingOperation : public AsyncOperation
{
public:
    CountingOperation() : AsyncOperation(kMemWebRequest) {}
    void InvokeCoroutine() override
    {
        ++calls;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> calls{0};
    // A plain value, read only after the reference count is back to 1 and a notification has been
    // counted.
    std::thread::id thread;
};

TEST_F(WebRequestTest, TheCompletionObjectIsNotifiedOnceOnTheMainThreadThenReleased)
{
    struct Case
    {
        const char* name;
        int status;
        bool abortFirst;
        bool releaseAtOnce;
        int calls;
    };
    // Three of the cases end a run and notify once, whatever its outcome or whoever still holds
    // the request. After an early abort Begin fails and there is no run to report, yet the
    // reference must be given back all the same.
    const Case cases[] = {
        {"done", 200, false, false, 1},
        {"http failure", 404, false, false, 1},
        {"released right after Begin", 200, false, true, 1},
        {"aborted before Begin", 200, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Script script;
        script.hops.push_back({c.status, ""});
        CountingOperation* operation = ZERUZ_NEW(CountingOperation, kMemWebRequest);
        ScriptedRequest* request = NewScripted(script);
        EXPECT_EQ(request->SetCompletionObject(operation), kWebErrorOK);
        // One reference is the test's, the other the request's.
        EXPECT_EQ(operation->GetRefCount(), 2);
        if (c.abortFirst)
            request->Abort();
        const WebRequestError begun = request->Begin();
        EXPECT_EQ(begun, c.abortFirst ? kWebErrorAborted : kWebErrorOK);
        // Refused even after a Begin that failed, since the request has left its created state by
        // then.
        EXPECT_EQ(request->SetCompletionObject(nullptr), kWebErrorNotCreated);
        if (c.releaseAtOnce)
        {
            request->Release();
            request = nullptr;
        }
        // Only the main thread's jobs notify: a worker never does.
        for (int i = 0; i < 5000 && operation->GetRefCount() != 1; ++i)
        {
            // Jobs run in rounds 0, 50, 100 and so on. The pauses between leave about 50 ms in
            // which a notification made by a worker could happen, and the thread check below would
            // then catch it.
            if (i % 50 == 0)
                GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Picks up whatever was queued since the last pumped round, so that a surplus notification
        // would be counted as well.
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        EXPECT_EQ(operation->GetRefCount(), 1);
        EXPECT_EQ(operation->calls.load(), c.calls);
        if (c.calls != 0)
        {
            EXPECT_EQ(operation->thread, std::this_thread::get_id());
        }
        if (request != nullptr)
        {
            ASSERT_TRUE(request->IsFinished());
            EXPECT_EQ(request->GetState(), c.abortFirst ? kWebRequestFailed : (c.status == 404 ? kWebRequestHttpFailed : kWebRequestDone));
            // The request forgets the object once it has let go of it, on the failed Begin too.
            EXPECT_EQ(request->GetCompletionObject(), nullptr);
            request->Release();
        }
        operation->Release();
    }

    // A request released before it began lets its completion object go.
    Script script;
    CountingOperation* operation = ZERUZ_NEW(CountingOperation, kMemWebRequest);
    ScriptedRequest* request = NewScripted(script);
    // Without a Begin nothing is notified; the release alone has to bring the count back to 1.
    request->SetCompletionObject(operation);
    request->Release();
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(operation->calls.load(), 0);
    operation->Release();
}

// Globals, because the resolver is a plain function and gets no context to record into.
std::atomic<int> g_Resolutions{0};
std::thread::id g_ResolvedOn;
bool RecordingResolver(const core::string& url, const core::string& location, core::string& result, core::string& error)
{
    // Stored before the atomic count goes up, so a thread that sees the new count sees the
    // matching id too.
    g_ResolvedOn = std::this_thread::get_id();
    ++g_Resolutions;
    return AppendResolver(url, location, result, error);
}

TEST_F(WebRequestTest, WithoutScriptingARedirectResolvesOnTheMainThread)
{
    // The premise of the test: there is no managed domain, so the redirect has to be resolved on
    // the main thread.
    ASSERT_EQ(RuntimeGetDomain(), nullptr);
    SetWebRequestRedirectResolver(RecordingResolver);
    g_Resolutions = 0;
    Script script;
    script.hops.push_back({302, "next"});
    script.hops.push_back({200, ""});
    ScriptedRequest* request = NewScripted(script);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    // Nobody runs the main thread's jobs yet: the request hands the
    // redirect there and waits.  A resolution on the worker, or an end
    // without one, would show before the hand-over.
    while (GetBackgroundJobQueue()->GetWaitingMainThreadJobCount() == 0 && g_Resolutions.load() == 0 && !request->IsFinished())
        std::this_thread::yield();
    // While the redirect waits in the queue the request still counts as running, not as finished
    // or failed.
    EXPECT_EQ(request->GetState(), kWebRequestRunning);
    EXPECT_EQ(g_Resolutions.load(), 0);
    // Pumps the jobs on this thread, which makes it the one that resolves the redirect and the one
    // expected in g_ResolvedOn.
    ASSERT_TRUE(WaitFinished(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(g_Resolutions.load(), 1);
    EXPECT_EQ(g_ResolvedOn, std::this_thread::get_id());
    ASSERT_EQ(script.sent.size(), 2u);
    EXPECT_EQ(script.sent[1].url, "http://127.0.0.1/start/next");
    request->Release();
}

TEST_F(WebRequestTest, ShutdownAbortsRunningAndLeavesCreated)
{
    Script script;
    // A stalled Start returns before it looks at the hops, so the list can stay empty.
    script.stall = true;
    ScriptedRequest* running = NewScripted(script);
    ScriptedRequest* created = NewScripted(script);
    ASSERT_EQ(running->Begin(), kWebErrorOK);
    // Shutdown has to meet a connection under way. Without this wait it could come before Start,
    // and the abort of a blocked transport would go unchecked.
    for (int i = 0; i < 5000 && !script.stalled; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(script.stalled);
    GetZeruzWebRequestManager().Shutdown();
    ASSERT_TRUE(WaitFinished(*running));
    EXPECT_EQ(running->GetState(), kWebRequestFailed);
    EXPECT_EQ(running->GetError(), kWebErrorAborted);
    // Shutdown leaves a request that has not begun as it was, with neither a failed state nor an
    // error.
    EXPECT_EQ(created->GetState(), kWebRequestCreated);
    EXPECT_EQ(created->GetError(), kWebErrorOK);
    running->Release();
    created->Release();
    GetZeruzWebRequestManager().Initialize();
}

TEST_F(WebRequestTest, RedirectLimit)
{
    // Just at the default limit of 32 and one past it. With 32 redirects there are 33 connections,
    // the first one and one for each redirect. With 33, the last redirect is refused before it is
    // followed, so again 33 connections are made and the closing 200 is never fetched.
    for (int redirects : {32, 33})
    {
        SCOPED_TRACE(redirects);
        Script script;
        for (int i = 0; i < redirects; ++i)
            script.hops.push_back({302, "next"});
        script.hops.push_back({200, ""});
        ScriptedRequest* request = NewScripted(script);
        DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
        request->SetDownloadHandler(handler);
        handler->Release();
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        if (redirects == 32)
        {
            EXPECT_EQ(request->GetState(), kWebRequestDone);
            EXPECT_EQ(request->GetError(), kWebErrorOK);
            ASSERT_EQ(script.sent.size(), 33u);
            // Each connection leaves a response record, so index 32 belongs to the 33rd.
            EXPECT_EQ(request->GetResponse(32).GetCode(), 200u);
            std::string url = "http://127.0.0.1/start";
            // The resolver appends one "/next" per hop, so the final URL proves that all 32 were
            // followed in turn.
            for (int i = 0; i < 32; ++i)
                url += "/next";
            EXPECT_EQ(script.sent.back().url, url);
        }
        else
        {
            EXPECT_EQ(request->GetState(), kWebRequestFailed);
            EXPECT_EQ(request->GetError(), kWebErrorRedirectLimitExceeded);
            EXPECT_EQ(script.sent.size(), 33u);
            // The last record keeps the redirect status.
            EXPECT_EQ(request->GetResponse(request->GetResponseCount() - 1).GetCode(), 302u);
        }
        request->Release();
    }
}

TEST_F(WebRequestTest, RedirectMethodsAndBodies)
{
    // Expected for the second connection after a POST with a body: 302 and 303 turn it into a GET,
    // 301 and 308 keep the method but send no body, and 307 repeats both.
    const struct
    {
        int status;
        uint32_t method;
        bool body;
    } cases[] = {
        {301, kWebMethodPOST, false},
        {302, kWebMethodGET, false},
        {303, kWebMethodGET, false},
        {307, kWebMethodPOST, true},
        {308, kWebMethodPOST, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Emptied for each case, or the warning logged for 302 would still be found when 307 is
        // checked.
        ClearLogs();
        Script script;
        script.hops = {{c.status, "moved"}, {200, ""}};
        ScriptedRequest* request = NewScripted(script);
        request->SetMethod(kWebMethodPOST);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create("payload", 7);
        request->SetUploadHandler(upload);
        upload->Release();
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        ASSERT_EQ(script.sent.size(), 2u);
        EXPECT_EQ(script.sent[0].method, kWebMethodPOST);
        EXPECT_EQ(script.sent[0].bodyBytes, "payload");
        EXPECT_EQ(script.sent[0].version, "2018.4.27f1");
        EXPECT_EQ(script.sent[1].method, c.method);
        EXPECT_EQ(script.sent[1].body, c.body);
        // The transport read the upload handler to its end on the first connection, so getting
        // "payload" again after a 307 shows that the request rewound it.
        EXPECT_EQ(script.sent[1].bodyBytes, c.body ? "payload" : "");
        // Nobody set this header here, so the upload handler's default was used. It stays among
        // the request's headers even when the redirect became a GET without a body.
        EXPECT_EQ(S(*request->GetRequestHeaders().GetValue("Content-Type")), "application/octet-stream");
        const bool warned = Logged("Redirect to http://127.0.0.1/start/moved expects a GET, but DownloadHandler is not set");
        // Only the switch from POST to GET warns, and only because no download handler was set; a
        // redirect that remains a POST stays quiet.
        EXPECT_EQ(warned, c.status == 302 || c.status == 303);
        request->Release();
    }
}

TEST_F(WebRequestTest, RedirectEdgeCases)
{
    {
        // 300 without a Location is final; with one it is followed.
        Script script;
        script.hops = {{300, ""}};
        ScriptedRequest* request = NewScripted(script);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        // An unfollowed 300 counts as a normal end, not as an error, unlike the 301 further down.
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(script.sent.size(), 1u);
        request->Release();
    }
    {
        Script script;
        script.hops = {{300, "there"}, {200, ""}};
        ScriptedRequest* request = NewScripted(script);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        EXPECT_EQ(script.sent.size(), 2u);
        request->Release();
    }
    {
        // A 301 without a Location fails with 30.
        Script script;
        script.hops = {{301, ""}};
        ScriptedRequest* request = NewScripted(script);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        EXPECT_EQ(request->GetError(), kWebErrorNoRedirectLocation);
        EXPECT_EQ(request->GetState(), kWebRequestFailed);
        request->Release();
    }
    {
        // A caller's Content-Type stays; the upload handler's type is the default.
        Script script;
        script.hops = {{200, ""}};
        ScriptedRequest* request = NewScripted(script);
        // Written in lower case on purpose of the lookup below, which asks for "Content-Type" and
        // must find it: header names match without regard to case.
        request->SetRequestHeader("content-type", "text/csv", true);
        UploadHandlerRaw* upload = UploadHandlerRaw::Create("a,b", 3);
        upload->SetContentType("application/json");
        request->SetUploadHandler(upload);
        upload->Release();
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitFinished(*request));
        EXPECT_EQ(S(*request->GetRequestHeaders().GetValue("Content-Type")), "text/csv");
        EXPECT_EQ(request->GetUploadProgress(), 1.0f);
        request->Release();
    }
}

TEST(RedirectHelper, SetLimitTable)
{
    RedirectHelper helper;
    EXPECT_EQ(helper.GetLimit(), 32u);
    // 128 is the highest limit accepted. A refused value leaves the earlier limit in force.
    EXPECT_EQ(helper.SetLimit(129), kWebErrorInvalidRedirectLimit);
    EXPECT_EQ(helper.GetLimit(), 32u);
    EXPECT_EQ(helper.SetLimit(128), kWebErrorOK);
    EXPECT_EQ(helper.SetLimit(2), kWebErrorOK);
    EXPECT_EQ(helper.OnResponse(), kWebErrorOK);
    EXPECT_EQ(helper.OnResponse(), kWebErrorOK);
    // Two redirects have been counted by now, so a limit of 1 lies below the count and is refused.
    // The limit stays 2, and the third redirect is the first to exceed it.
    EXPECT_EQ(helper.SetLimit(1), kWebErrorInvalidRedirectLimit);
    EXPECT_EQ(helper.GetLimit(), 2u);
    EXPECT_EQ(helper.OnResponse(), kWebErrorRedirectLimitExceeded);
}

TEST(RedirectHelper, ANegativeLimitMeansNoLimitEvenAfterRedirects)
{
    for (const int32_t limit : {-1, -2, INT32_MIN})
    {
        RedirectHelper helper;
        // One redirect is counted before the limit is lifted, so the change has to work on a
        // helper already in use.
        EXPECT_EQ(helper.OnResponse(), kWebErrorOK);
        EXPECT_EQ(helper.SetLimit(limit), kWebErrorOK) << limit;
        // Every negative value ends up as the same unsigned maximum, not as its own bit pattern:
        // -2 reads back like -1.
        EXPECT_EQ(helper.GetLimit(), UINT32_MAX) << limit;
        // Together with the one above this makes 201 redirects, well past both the default of 32
        // and the highest settable limit of 128.
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(helper.OnResponse(), kWebErrorOK) << limit << " " << i;
        // A limit again: the count already passed it.
        EXPECT_EQ(helper.SetLimit(128), kWebErrorInvalidRedirectLimit);
        // With 201 counted, a limit of 128 comes too late; the refusal leaves the helper
        // unlimited.
        EXPECT_EQ(helper.GetLimit(), UINT32_MAX);
    }
}
}

namespace
{
TEST(ZeruzWebRequestModule, StagesOpenAndCloseTheManager)
{
    // There is no fixture here, so the test makes its own starting point: a closed manager and an
    // empty player loop slot. Only then does a filled slot later prove that the module's start put
    // it there.
    GetZeruzWebRequestManager().Shutdown();
    EXPECT_EQ(ZeruzWebRequest::Create(), nullptr);
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ZeruzWebRequestUpdate) = nullptr;

    // The static-initialiser pass hands the module's stages to the runtime
    // module list, whose initialisation stage runs them.
    ExecuteStaticInitializers();
    // Depends on the pass before it, which registers the stages that are run here.
    InitializeRuntimeModules();
    EXPECT_TRUE(GetZeruzWebRequestManager().IsInitialized());
    // The TLS module, first in the list, handed its record to the runtime.
    EXPECT_EQ(RuntimeGetTlsInterface(), &GetTlsInterface());
    ASSERT_NE(PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ZeruzWebRequestUpdate), nullptr);
    ZeruzWebRequest* request = ZeruzWebRequest::Create();
    ASSERT_NE(request, nullptr);
    struct Item : ZeruzWebRequestManager::PendingItem
    {
        bool Update() override { return true; }
    } item;
    // Finished at its first Update, so the single call of the slot takes it off the manager's list
    // before the local item goes out of scope.
    GetZeruzWebRequestManager().AddPendingItem(&item);
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ZeruzWebRequestUpdate)();
    // Released while the manager is still open, ahead of the clean-up that closes it.
    request->Release();

    // The engine's shutdown stages the module through the list, which then
    // knows it unloaded: the next start (another run in this process) loads
    // it again.
    CleanupRuntimeModules();
    EXPECT_FALSE(GetZeruzWebRequestManager().IsInitialized());
    // Clean-up closes the manager but leaves the callback in its slot, so the player loop may
    // still call it afterwards.
    EXPECT_NE(PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ZeruzWebRequestUpdate), nullptr);
    EXPECT_EQ(ZeruzWebRequest::Create(), nullptr);
    // A second clean-up, and a start after the first, do nothing more.
    ZeruzWebRequestModule::Cleanup();
    ZeruzWebRequestModule::Initialize();
    EXPECT_TRUE(GetZeruzWebRequestManager().IsInitialized());
    // Closes what the direct Initialize opened, leaving the manager as the fixture's TearDown
    // would.
    ZeruzWebRequestModule::Cleanup();
}
}
