// The script read-back manager over a device double whose copies finish
// when the test says, with real managed delegates as callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/AsyncGPUReadbackRequest.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

namespace
{
using ZeruzEngine::Rendering::AsyncGPUReadbackRequest;
// Runs the read-back manager on a device double to pin down when callbacks fire and when a request
// handle goes stale. The fixture installs the double first and then initialises the manager, which
// fills in the step function that Frame calls once per simulated frame. Finish merely marks a copy
// as done; the next device update writes the bytes and drops the status to 0, and the manager
// calls back from there. The callbacks append to one shared list that SetUp clears, and Called
// searches it for a request.
typedef ZeruzEngine::Events::ZeruzAction<AsyncGPUReadbackRequest> ReadbackCallback;

// Each copy stays in flight until the test finishes it (or the owner waits
// for it); finishing writes 0xC3 into the destination.
class PacedReadbackDevice : public GfxDeviceNull
{
public:
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request) override
    {
        // The region is copied because Write needs the destination later, when the copy finishes.
        destinations[data] = *request.region;
        // Status 1 means in flight and 0 finished. With finishAtRequest the bytes are written
        // before this call returns, so no update is needed.
        data->status = finishAtRequest ? 0 : 1;
        if (finishAtRequest)
            Write(data);
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        // A waiting owner completes the copy even if the test never marked it; without that,
        // disposing a pending request would delete it while in flight.
        if (data->status == 1 && (data->waitRequested || finished.count(data) != 0))
        {
            Write(data);
            data->status = 0;
        }
    }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        // Read before the base class gets the data. TearDown expects this count to be 0, meaning
        // that no copy was abandoned halfway.
        if (data->status == 1)
            ++deletedInFlight;
        // Both containers are keyed by address, so a leftover entry could make a later request at
        // the same address look finished from the start.
        finished.erase(data);
        destinations.erase(data);
        GfxDeviceNull::DeleteAsyncReadbackData(data);
    }
    void Write(GfxAsyncReadbackData* data)
    {
        // The lookup relies on RequestAsyncReadback having stored an entry for this data. For a
        // buffer request the width is the byte count, which is why it alone sizes the fill.
        const AsyncReadbackRequestDesc& d = destinations[data];
        std::memset(d.dst, 0xC3, d.width);
    }
    std::map<GfxAsyncReadbackData*, AsyncReadbackRequestDesc> destinations;
    std::set<GfxAsyncReadbackData*> finished;
    bool finishAtRequest = false;
    int deletedInFlight = 0;
};

// Plain functions bound as callbacks carry no state of their own, so they reach the results
// through this static list, which outlives a single test.
std::vector<AsyncGPUReadbackRequest>& ReadbackCalls()
{
    static std::vector<AsyncGPUReadbackRequest> calls;
    return calls;
}

void RecordReadback(AsyncGPUReadbackRequest request)
{
    ReadbackCalls().push_back(request);
}

void FailReadback(AsyncGPUReadbackRequest request)
{
    // Recorded before raising, so Called can still prove that the callback ran.
    ReadbackCalls().push_back(request);
    ZeruzEngine::Api::RaiseArgument("callback failed");
}

class ReadbackManager : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device has to be in place before the manager is initialised, since requests go to
        // the installed device.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        ReadbackCalls().clear();
        GfxBufferDesc desc;
        desc.size = 256;
        desc.stride = 4;
        desc.id = 5;
        m_Buffer.reset(new GfxBuffer(desc));
        // 64 elements of 4 bytes match the 256-byte buffer above; requests in these tests are
        // bounded by that size.
        m_Source = ReadbackComputeBuffer{m_Buffer.get(), 64, 4};
        InitializeAsyncGPUReadbackManager(&m_Step);
        m_Manager = GetAsyncGPUReadbackManagerPtr();
    }
    void TearDown() override
    {
        // Cleanup runs while the double is still installed, because disposing requests calls back
        // into it. It also resets m_Step, and the device's books must balance afterwards.
        CleanupAsyncGPUReadbackManager();
        EXPECT_EQ(m_Step, nullptr);
        EXPECT_EQ(m_Device.deletedInFlight, 0);
        EXPECT_TRUE(m_Device.destinations.empty());
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // The frame's step as the player loop runs it from its slot.
    void Frame()
    {
        ASSERT_NE(m_Step, nullptr);
        m_Step();
    }
    void Finish(const AsyncGPUReadbackRequestHandle& request)
    {
        // Needs an accepted handle whose node still holds the request: a refused one has a null
        // node. Nothing completes here; that takes a device update.
        m_Device.finished.insert(request.node->request.GetDeviceData());
    }
    // Compares the version as well as the node, since a node is reused by later requests and the
    // pointer alone could match the wrong one.
    static bool Called(const AsyncGPUReadbackRequestHandle& request)
    {
        for (const AsyncGPUReadbackRequest& r : ReadbackCalls())
            if (r.m_Ptr == request.node && r.m_Version == request.version)
                return true;
        return false;
    }
    PacedReadbackDevice m_Device;
    std::unique_ptr<GfxBuffer> m_Buffer;
    ReadbackComputeBuffer m_Source;
    AsyncGPUReadbackManager* m_Manager = nullptr;
    AsyncGPUReadbackStepFunction m_Step = nullptr;
};
}  // namespace

TEST_F(ReadbackManager, AFinishedRequestCallsBackAsSoonAsItsCallbackIsSet)
{
    ASSERT_NE(m_Manager, nullptr);
    m_Device.finishAtRequest = true;
    const AsyncGPUReadbackRequestHandle request = m_Manager->RequestBuffer(&m_Source, 16, 32);
    ASSERT_NE(request.node, nullptr);
    // The request finished inside RequestBuffer, so the callback runs within this call, without a
    // Frame.
    m_Manager->SetScriptingCallback(request, ReadbackCallback::Bind<&RecordReadback>());
    ASSERT_EQ(ReadbackCalls().size(), 1u);
    EXPECT_TRUE(Called(request));
    // The data is readable and the callback is not called again.
    const AsyncGPUReadbackBuffer* record = m_Manager->GetRequest(request);
    ASSERT_NE(record, nullptr);
    // The request asked for 16 bytes, so index 15 is the last one written.
    EXPECT_EQ(static_cast<const uint8_t*>(record->GetData())[15], 0xC3);
    Frame();
    Frame();
    EXPECT_EQ(ReadbackCalls().size(), 1u);
    EXPECT_FALSE(m_Manager->IsCurrent(request));
}

TEST_F(ReadbackManager, AnInFlightRequestCallsBackAtTheFirstUpdateAfterItFinishes)
{
    const AsyncGPUReadbackRequestHandle request = m_Manager->RequestBuffer(&m_Source, 100, 0);
    ASSERT_NE(request.node, nullptr);
    m_Manager->SetScriptingCallback(request, ReadbackCallback::Bind<&RecordReadback>());
    EXPECT_TRUE(ReadbackCalls().empty());
    Frame();
    EXPECT_TRUE(ReadbackCalls().empty());
    EXPECT_TRUE(m_Manager->HasPending());

    Finish(request);
    // Marking the copy as finished does not call back by itself; the manager notices at its next
    // step.
    EXPECT_TRUE(ReadbackCalls().empty());
    Frame();
    ASSERT_EQ(ReadbackCalls().size(), 1u);
    EXPECT_TRUE(Called(request));
    // Readable for the rest of the frame of its callback ...
    ASSERT_TRUE(m_Manager->IsCurrent(request));
    EXPECT_EQ(static_cast<const uint8_t*>(m_Manager->GetRequest(request)->GetData())[99], 0xC3);

    // ... and stale one update later, its node reused by the next request.
    Frame();
    EXPECT_FALSE(m_Manager->IsCurrent(request));
    // Retiring the request raises the node's version, which is what makes the old handle stale
    // even though its node pointer stays usable.
    EXPECT_EQ(request.node->version, request.version + 1);
    EXPECT_EQ(ReadbackCalls().size(), 1u);
    const AsyncGPUReadbackRequestHandle next = m_Manager->RequestBuffer(&m_Source, 4, 0);
    EXPECT_EQ(next.node, request.node);
    EXPECT_EQ(next.version, request.version + 1);
}

TEST_F(ReadbackManager, RefusedRequestsFailingCallbacksAndCancellation)
{
    apitest::LogCapture log;
    // A size of 0 is refused with an empty handle: null node, version 0, and nothing left pending.
    const AsyncGPUReadbackRequestHandle refused = m_Manager->RequestBuffer(&m_Source, 0, 0);
    EXPECT_EQ(refused.node, nullptr);
    EXPECT_EQ(refused.version, 0);
    const AsyncGPUReadbackRequestHandle noTexture =
        m_Manager->RequestTexture(static_cast<const Texture*>(nullptr), 0, 0, 4, 0, 4, 0, 1, kTexFormatRGBA32);
    EXPECT_EQ(noTexture.node, nullptr);
    EXPECT_FALSE(m_Manager->HasPending());
    size_t refusals = 0;
    // rfind with position 0 can match at the start alone, so this counts messages that begin with
    // the prefix; one is expected per refused request.
    for (const apitest::Captured& c : apitest::LogCapture::Entries())
        refusals += c.message.rfind("AsyncGPUReadback - ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(refusals, 2u);

    // A callback that throws is logged; the others still run.
    const AsyncGPUReadbackRequestHandle failing = m_Manager->RequestBuffer(&m_Source, 8, 0);
    const AsyncGPUReadbackRequestHandle plain = m_Manager->RequestBuffer(&m_Source, 8, 8);
    m_Manager->SetScriptingCallback(failing, ReadbackCallback::Bind<&FailReadback>());
    m_Manager->SetScriptingCallback(plain, ReadbackCallback::Bind<&RecordReadback>());
    // Both copies are finished before the one Frame, so the failing and the recording callback
    // fall due in the same step.
    Finish(failing);
    Finish(plain);
    Frame();
    EXPECT_TRUE(Called(failing));
    EXPECT_TRUE(Called(plain));
    bool logged = false;
    for (const apitest::Captured& c : apitest::LogCapture::Entries())
        logged = logged || c.message.find("callback failed") != std::string::npos;
    EXPECT_TRUE(logged);

    // A callback cleared with null is never called; cancelling through the
    // engine event disposes pending requests (waiting for their copies)
    // without calling back.
    ReadbackCalls().clear();
    const AsyncGPUReadbackRequestHandle cleared = m_Manager->RequestBuffer(&m_Source, 8, 0);
    m_Manager->SetScriptingCallback(cleared, ReadbackCallback::Bind<&RecordReadback>());
    m_Manager->SetScriptingCallback(cleared, nullptr);
    const AsyncGPUReadbackRequestHandle pending = m_Manager->RequestBuffer(&m_Source, 8, 0);
    m_Manager->SetScriptingCallback(pending, ReadbackCallback::Bind<&RecordReadback>());
    // Only the cleared request is finished, so the Frame takes it through completion with no
    // callback to run, while the other is still in flight when the event arrives.
    Finish(cleared);
    Frame();
    GetEngineCallbackRegistry().beforeDomainUnload.Invoke();
    EXPECT_FALSE(m_Manager->HasPending());
    EXPECT_FALSE(m_Manager->HasDone());
    EXPECT_FALSE(m_Manager->IsCurrent(pending));
    EXPECT_FALSE(m_Manager->IsCurrent(cleared));
    // One more step after the cancellation shows that no callback was merely postponed.
    Frame();
    EXPECT_TRUE(ReadbackCalls().empty());
}
