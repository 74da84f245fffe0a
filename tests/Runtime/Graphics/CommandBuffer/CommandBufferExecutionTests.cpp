// Command buffers executed against the recording null device: the defensive
// reader, the state saved and put back, temporaries, built-in targets,
// plugin callbacks and the procedural draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxBufferDynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace cmdexec
{
// Records commands into buffers, executes them on a null device that logs its calls, and judges
// the outcome by that log, captured messages, frame counters and what plain callback functions
// recorded. CommandBufferExecution installs the device and keeps a copy of the graphics caps, so
// tests may change caps freely. FilterChain and TextureCommands build on it, running its set-up
// before their own and its tear-down after, because their pooled textures must go while the device
// is still current. Callbacks leave their records in function-local static vectors, which have to
// be cleared between uses. The object model underneath is brought up once for the whole run by the
// environment below.
class ExecutionEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Static initializers come first and type registrations next, so that the classes are
        // registered by the time the object model is initialized. TearDown ends in the mirrored
        // order: object model first, static cleanups last.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderTextureClass();
        RegisterGraphicsSettingsClass();
        RegisterComputeShaderClass();
        // The render context's tests hand it real cameras.
        RegisterCameraClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registration happens as a side effect of this initializer, before main runs the tests.
// Googletest takes ownership of the environment and deletes it, so nothing here may delete it; the
// variable itself is never read.
[[maybe_unused]] testing::Environment* const s_ExecutionEnvironment = testing::AddGlobalTestEnvironment(new ExecutionEnvironment);

// Null device that also keeps arguments the tests compare as values rather than as log text, and
// that lets a test decide when a read-back completes.
class ExecutionDevice : public GfxDeviceNull
{
public:
    ExecutionDevice() : vbo(new GfxBufferDynamicVBO(*this)) { SetDynamicVBO(vbo); }
    // Runs before the base destructors, so the buffers are released while the device that the VBO
    // refers to is still alive.
    ~ExecutionDevice() override { vbo->ReleaseBuffers(); }
    // Read-backs stay in flight until the test lets them finish.
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request) override
    {
        // A buffer request carries its byte count in the region's width: the 16-byte request of
        // the read-back test leaves 16 here. A request without a region leaves 0.
        readbackBytes = request.region != nullptr ? request.region->width : 0u;
        // Status 1 means in flight and 0 means done; UpdateAsyncReadbackData makes the change from
        // one to the other.
        data->status = 1;
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        // A request that is not at status 1 is left alone, and while finishReadbacks is false it
        // can be polled repeatedly without completing.
        if (data->status == 1 && finishReadbacks)
            data->status = 0;
    }
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination, int destinationElement,
                           int destinationMip, int x, int y) override
    {
        // The base call is still needed because it writes the call-log entry that the copy tests
        // count; the fields below hold just the latest region.
        GfxDeviceNull::CopyTextureRegion(source, sourceElement, sourceMip, region, destination, destinationElement, destinationMip, x, y);
        lastRegion = region;
        lastRegionX = x;
        lastRegionY = y;
    }
    // Texture updates are the device's to carry out; the test keeps what it was handed.
    void IssuePluginCustomTextureUpdate(TextureUpdateCallback callback, const GfxTextureUpdateRecord& record) override
    {
        // The bytes are copied out because the record is passed by reference for this call, while
        // the test compares it after execution has ended.
        textureUpdates.push_back(std::vector<uint8_t>(record.bytes, record.bytes + sizeof record.bytes));
        textureUpdateCallbacks.push_back(callback);
    }
    std::vector<std::vector<uint8_t>> textureUpdates;
    std::vector<TextureUpdateCallback> textureUpdateCallbacks;
    GfxBufferDynamicVBO* vbo;
    RectInt lastRegion;
    int lastRegionX = 0, lastRegionY = 0;
    uint32_t readbackBytes = 0;
    bool finishReadbacks = false;
};

// One callback invocation. The bytes are filled in by the custom blit recorder alone, which in
// turn leaves data null.
struct PluginCall
{
    int eventID;
    void* data;
    std::vector<uint8_t> bytes;
};
// The callbacks are plain functions with no pointer to the running test, so their records live in
// a static that outlasts it. The fixture's SetUp empties it; without that, counts would carry over
// from one test to the next.
std::vector<PluginCall>& PluginCalls()
{
    static std::vector<PluginCall> s_Calls;
    return s_Calls;
}
void RecordPluginEvent(int eventID, void* data)
{
    PluginCalls().push_back(PluginCall{eventID, data, {}});
}
// Used purely as an address that must reach the device unchanged. Being called at all is a test
// failure.
bool TextureUpdateNotCalledHere(int, void*)
{
    ADD_FAILURE() << "the device, not the command buffer, calls the update plug-in";
    return false;
}
void RecordCustomBlit(int eventID, void* data)
{
    // The fields are read during the call and stored as single bytes, so a test must use values
    // below 256 to get them back unchanged. The last byte is 1 when a source texture was bound and
    // 0 when there was none.
    const RenderPluginCustomBlitParams& p = *static_cast<const RenderPluginCustomBlitParams*>(data);
    PluginCalls().push_back(PluginCall{eventID, nullptr, {static_cast<uint8_t>(p.command), static_cast<uint8_t>(p.userData),
                                                          static_cast<uint8_t>(p.userFlags), static_cast<uint8_t>(p.sourceTextureID != 0)}});
}

// Base fixture: installs the device, opens up the caps and provides one named buffer and a node
// queue. The fixture holds the single starting reference to the buffer, which is why tests that
// attach and detach it expect a count of 1 at the end.
class CommandBufferExecution : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // GetGraphicsCaps returns a reference to live state, so the assignment makes a full copy
        // before anything is changed. TearDown writes it back, which undoes the settings below and
        // whatever the test body set.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        // All usage bits are set for every format, so that a test does not fail because a format
        // lacks a usage.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        // Messages that are logged once would stay silent if an earlier test had already produced
        // the same text, and tests expecting a count of 1 would then depend on run order.
        ClearLogMessageOnceCache();
        PluginCalls().clear();
        m_Buffer = RenderingCommandBuffer::Create();
        m_Buffer->SetName("Test buffer");
    }
    void TearDown() override
    {
        // The buffer, the queue and the quad index buffers are dropped before the device is taken
        // away, and the caps are put back while it is still installed.
        m_Buffer->Release();
        m_Queue.Cleanup(false);
        m_Device.ReleaseQuadIndexBuffersForTests();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(nullptr);
    }
    // Runs the fixture's buffer in the default context. Flags of 0 ask for device state to be put
    // back afterwards, and the default queue means ordinary rather than async execution.
    void Execute(uint32_t flags = 0, int32_t queue = kAsyncQueueNone)
    {
        m_Buffer->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue, flags, queue);
    }
    // Compares whole names, so counting CopyTexture leaves out CopyTextureElement and
    // CopyTextureRegion. The log has to be enabled beforehand, or the count is 0 whatever was
    // called.
    size_t CountCalls(const char* name) const
    {
        size_t n = 0;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            n += std::string(r.name) == name;
        return n;
    }
    // Matches the complete message text. A LogCapture must be in scope while the buffer executes
    // for the entries to be there.
    static size_t CountLogged(const std::string& text)
    {
        size_t n = 0;
        for (const CapturedLog& e : LogCapture::Entries())
            n += e.message == text;
        return n;
    }

    // Gives the fixture a public way to release the device's shared quad index buffers, which the
    // quad draws use.
    struct DeviceWithQuadRelease : ExecutionDevice
    {
        void ReleaseQuadIndexBuffersForTests() { ReleaseQuadIndexBuffers(); }
    };
    // Declared ahead of the queue, so it is destroyed after it: members are destroyed in reverse
    // order of declaration.
    DeviceWithQuadRelease m_Device;
    GraphicsCaps m_SavedCaps;
    RenderingCommandBuffer* m_Buffer = nullptr;
    RenderNodeQueue m_Queue;
};

TEST_F(CommandBufferExecution, EmptyBufferSavesAndRestoresNothing)
{
    // Logging starts after set-up, so an entry could come from Execute alone. An empty log shows
    // that a buffer without commands does not write any state back to the device either.
    m_Device.EnableCallLog(true);
    Execute();
    EXPECT_TRUE(m_Device.GetCallLog().empty());
}

TEST_F(CommandBufferExecution, UnknownKindStopsTheBufferOnce)
{
    m_Buffer->AddIssuePluginEvent(&RecordPluginEvent, 1);
    // Written raw as a 4-byte kind with 4-byte alignment, the way a record starts. No command has
    // kind 50, so the reader cannot know the record's length and has no way to find the one after
    // it.
    const int32_t unknown = 50;
    m_Buffer->AppendRawBytes(&unknown, sizeof(unknown), 4);
    m_Buffer->AddIssuePluginEvent(&RecordPluginEvent, 2);
    LogCapture log;
    Execute();
    // Both runs call event 1, stop at kind 50 and never reach event 2, which gives two calls with
    // ID 1. The message appears for the first run alone because its text is then in the once
    // cache.
    Execute();
    ASSERT_EQ(PluginCalls().size(), 2u);
    EXPECT_EQ(PluginCalls()[0].eventID, 1);
    EXPECT_EQ(PluginCalls()[1].eventID, 1);
    // The previous command, 37, is the plug-in event recorded just ahead of the unknown kind.
    EXPECT_EQ(CountLogged("Unknown RenderingCommandBuffer command: 50 (previous command: 37) in Test buffer"), 1u);
}

// A record whose body does not fit in the remaining bytes must be reported like an unknown kind,
// and its command must not be carried out.
TEST_F(CommandBufferExecution, RecordRunningPastTheEndIsNeverRead)
{
    struct Case
    {
        int32_t kind;
        // How many bytes of body follow the kind, which is fewer than the record needs.
        size_t bytes;
    };
    // A vector record cut short, an 8-aligned record whose padding fits but
    // not its body, and an array whose count claims more than is there.
    const Case cases[] = {{kRenderCommandSetGlobalVector, 8}, {kRenderCommandIssuePluginEvent, 4}, {kRenderCommandSetGlobalFloatArray, 8}};
    for (const Case& c : cases)
    {
        // Every case gets its own buffer because the damaged record ends the stream. The valid
        // event in front shows that execution goes normally up to that point and supplies the 37
        // in the message.
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddIssuePluginEvent(&RecordPluginEvent, 7);
        b->AppendRawBytes(&c.kind, sizeof(c.kind), 4);
        // The vector and array cases write both integers and nothing after them, so vector
        // components or array elements are missing. The plug-in case writes just the first 4
        // bytes, less than a callback pointer takes on a 64-bit platform.
        const int32_t body[2] = {3, 1000};
        b->AppendRawBytes(body, c.bytes, 4);
        ClearLogMessageOnceCache();
        PluginCalls().clear();
        LogCapture log;
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue);
        EXPECT_EQ(PluginCalls().size(), 1u) << c.kind;
        // The buffer is given no name, and the message then uses a fixed description in its place.
        const std::string expected = "Unknown RenderingCommandBuffer command: " + std::to_string(c.kind) + " (previous command: 37) in Unnamed command buffer";
        EXPECT_EQ(CountLogged(expected), 1u) << c.kind;
        b->Release();
    }
}

TEST_F(CommandBufferExecution, DeviceStateComesBackUnlessAskedToStay)
{
    // With flags 0 the state set before execution comes back; with flags 1 whatever the buffer set
    // stays on the device.
    for (uint32_t flags : {0u, 1u})
    {
        m_Device.SetGlobalDepthBias(0.5f, 1.5f);
        m_Device.SetScissorRect(RectInt{1, 2, 3, 4});
        Matrix4x4f projection, view, world;
        projection.SetIdentity();
        // The three matrices differ from identity in different cells, (0,0), (1,3) and (2,3), so a
        // restore that mixes them up is noticed.
        projection.Get(0, 0) = 2.0f;
        view.SetIdentity();
        view.Get(1, 3) = 3.0f;
        world.SetIdentity();
        world.Get(2, 3) = 4.0f;
        m_Device.SetProjectionMatrix(projection);
        m_Device.SetViewMatrix(view);
        m_Device.SetWorldMatrix(world);

        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddSetGlobalDepthBias(9.0f, 8.0f);
        // Restoring has to bring back the rectangle as well as the enabled state, since the buffer
        // switches the scissor off.
        b->AddDisableScissorRect();
        Matrix4x4f other;
        other.SetIdentity();
        other.Get(0, 3) = 7.0f;
        b->AddSetViewProjectionMatrices(&other, &other);
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue, flags);
        b->Release();

        float bias = 0.0f, slope = 0.0f;
        m_Device.GetGlobalDepthBias(&bias, &slope);
        if (flags == 0)
        {
            EXPECT_FLOAT_EQ(bias, 0.5f);
            EXPECT_FLOAT_EQ(slope, 1.5f);
            EXPECT_TRUE(m_Device.IsScissorEnabled());
            EXPECT_EQ(m_Device.GetScissorRect().width, 3);
            EXPECT_FLOAT_EQ(m_Device.GetProjectionMatrix().Get(0, 0), 2.0f);
            EXPECT_FLOAT_EQ(m_Device.GetViewMatrix().Get(1, 3), 3.0f);
            EXPECT_FLOAT_EQ(m_Device.GetWorldMatrix().Get(2, 3), 4.0f);
        }
        else
        {
            // The buffer's own values remain: bias 9 in place of 0.5, no scissor, and a view
            // matrix with 7 at (0,3).
            EXPECT_FLOAT_EQ(bias, 9.0f);
            EXPECT_FALSE(m_Device.IsScissorEnabled());
            EXPECT_FLOAT_EQ(m_Device.GetViewMatrix().Get(0, 3), 7.0f);
        }
        // After the restoring round the scissor is on again, so it is switched off here to keep it
        // from leaking out of the round.
        m_Device.DisableScissor();
    }
}

// Covers who gives temporaries back to the pool: an explicit release does so during execution, and
// the end of execution does so for names still held.
TEST_F(CommandBufferExecution, TemporariesLiveUntilReleasedOrTheEnd)
{
    RenderTextureDesc desc;
    desc.width = 32;
    desc.height = 16;
    desc.depthBufferFormat = 0;
    const int32_t kept = 901, released = 902;
    m_Buffer->AddReleaseTemporaryRT(12345);  // never obtained: nothing
    m_Buffer->AddGetTemporaryRT(kept, desc, 0, false);
    // Both names ask for the same description while the first is still held, so the pool must hand
    // out two separate textures.
    m_Buffer->AddGetTemporaryRT(released, desc, 0, false);
    m_Buffer->AddReleaseTemporaryRT(released);
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    // The release of a name that was never obtained must be silent too, so the log is expected to
    // stay completely empty.
    LogCapture log;
    Execute();
    for (const CapturedLog& e : LogCapture::Entries())
        ADD_FAILURE() << e.message;
    // Both came back to the pool: the released one at once, the other at the end.
    EXPECT_EQ(pool.CountFree(desc), 2u);
    // The second run takes the two free textures and returns them. A count above 2 would mean that
    // new ones were made instead, and a lower count that one was not returned.
    Execute();
    EXPECT_EQ(pool.CountFree(desc), 2u);
    // The pool belongs to the global render buffer manager, not to the fixture, so free textures
    // would otherwise survive into later tests.
    pool.Cleanup();
}

// A target that cannot be found must skip the whole SetRenderTarget command rather than bind
// something else, and must not repeat its warning.
TEST_F(CommandBufferExecution, MissingBuiltinTargetWarnsOnceAndSkips)
{
    m_Buffer->AddSetRenderTarget(kBuiltinRTDepth, -1, 0);
    m_Buffer->AddSetRenderTarget(kBuiltinRTDepth, -1, 0);
    m_Buffer->AddSetRenderTarget(30, 777, 0);  // a temporary never obtained
    m_Device.EnableCallLog(true);
    LogCapture log;
    Execute();
    EXPECT_EQ(CountLogged("CommandBuffer: built-in render texture type 3 not found while executing Test buffer (SetRenderTarget)"), 1u);
    // The name is built from the bare index so that GetName gives the same text the executor
    // prints for 777, without the test having to know it.
    FastPropertyName name;
    name.index = 777;
    EXPECT_EQ(CountLogged(std::string("CommandBuffer: temporary render texture ") + name.GetName() +
                          " not found while executing Test buffer (SetRenderTarget)"),
              1u);
    // All three commands were skipped, so the device was never asked to change its targets.
    EXPECT_EQ(CountCalls("SetRenderTargets"), 0u);
}

TEST_F(CommandBufferExecution, PluginCallbacksGetTheirArguments)
{
    int payload = 0;
    m_Buffer->AddIssuePluginEvent(&RecordPluginEvent, 5);
    m_Buffer->AddIssuePluginEventAndData(&RecordPluginEvent, 6, &payload);
    m_Buffer->AddIssuePluginCustomTextureUpdate(&TextureUpdateNotCalledHere, 0x11223344u, 0x55667788u, 0);
    m_Buffer->AddIssuePluginCustomTextureUpdate(&TextureUpdateNotCalledHere, 0x01020304u, 0x0A0B0C0Du, 1);
    // Neither end of the blit names a texture, so the recorder's last byte is expected to be 0,
    // after the command 3, user data 4 and flags 5.
    m_Buffer->AddIssuePluginCustomBlit(&RecordCustomBlit, 3, rcmd::PluginBlitEnd{0, -1, 0}, rcmd::PluginBlitEnd{0, -1, 0}, 4, 5);
    Execute();
    // Five commands but three calls: the two texture updates go to the device, which records their
    // callback instead of calling it.
    ASSERT_EQ(PluginCalls().size(), 3u);
    EXPECT_EQ(PluginCalls()[0].eventID, 5);
    EXPECT_EQ(PluginCalls()[0].data, nullptr);
    EXPECT_EQ(PluginCalls()[1].eventID, 6);
    EXPECT_EQ(PluginCalls()[1].data, &payload);
    EXPECT_EQ(PluginCalls()[2].eventID, 3);
    EXPECT_EQ(PluginCalls()[2].bytes, (std::vector<uint8_t>{3, 4, 5, 0}));
    // Both texture updates reach the device with the plug-in and a record of
    // the layout their format picks; the rest of the record is zero.
    ASSERT_EQ(m_Device.textureUpdates.size(), 2u);
    for (TextureUpdateCallback c : m_Device.textureUpdateCallbacks)
        EXPECT_EQ(c, &TextureUpdateNotCalledHere);
    // Format 0 places the second value at bytes 16 to 19 and the first at 20 to 23. Format 1 has a
    // 1 in byte 0, the first value widened to 64 bits at 16 to 23 and the second at 24 to 27.
    // Starting from 48 zero bytes means that the whole-vector comparison also catches stray bytes.
    std::vector<uint8_t> f0(48, 0), f1(48, 0);
    const uint32_t first0 = 0x11223344u, second0 = 0x55667788u;
    std::memcpy(f0.data() + 16, &second0, 4);
    std::memcpy(f0.data() + 20, &first0, 4);
    f1[0] = 1;
    const uint64_t first1 = 0x01020304ull;
    const uint32_t second1 = 0x0A0B0C0Du;
    std::memcpy(f1.data() + 16, &first1, 8);
    std::memcpy(f1.data() + 24, &second1, 4);
    EXPECT_EQ(m_Device.textureUpdates[0], f0);
    EXPECT_EQ(m_Device.textureUpdates[1], f1);
}

// Running on an async queue reports commands that do not belong there, but does not stop the
// buffer.
TEST_F(CommandBufferExecution, AsyncQueueFlagsUnsuitableCommandsOnce)
{
    m_Buffer->AddIssuePluginEvent(&RecordPluginEvent, 1);
    m_Buffer->AddSetGlobalDepthBias(1.0f, 1.0f);
    m_Buffer->AddSetGlobalDepthBias(2.0f, 1.0f);
    LogCapture log;
    Execute(0, 1);
    // The text includes the previous command's kind, so two identical commands give two different
    // messages: the first depth bias (35) follows the plug-in event (37), the second follows the
    // first. The second message also shows that execution went on after the first.
    EXPECT_EQ(CountLogged("Command buffer Test buffer contains at least one command (command type: 35) that is not suitable to be executed in "
                          "async compute: (previous command: 37)"),
              1u);
    EXPECT_EQ(CountLogged("Command buffer Test buffer contains at least one command (command type: 35) that is not suitable to be executed in "
                          "async compute: (previous command: 35)"),
              1u);
    EXPECT_EQ(PluginCalls().size(), 1u);
}

// Attaching the same buffer twice to one event makes two independent entries, each with its own
// mask and its own reference.
TEST_F(CommandBufferExecution, BufferAttachedTwiceRunsTwice)
{
    CommandBufferEventLists lists(kCameraEventCount);
    m_Buffer->AddIssuePluginEvent(&RecordPluginEvent, 4);
    lists.Add(12, m_Buffer, 1u);
    lists.Add(12, m_Buffer, 2u);
    // Mask 3 shares a bit with both entries, so the buffer runs twice. The later run with mask 2
    // matches just the second entry and brings the total to 3.
    lists.Execute(12, 3u, CommandDefaultContext(), m_Queue);
    EXPECT_EQ(PluginCalls().size(), 2u);
    lists.Execute(12, 2u, CommandDefaultContext(), m_Queue);
    EXPECT_EQ(PluginCalls().size(), 3u);
    // One Remove takes out both entries and drops both references: the next run adds no call and
    // the count is back at the fixture's own 1.
    lists.Remove(12, m_Buffer);
    lists.Execute(12, 3u, CommandDefaultContext(), m_Queue);
    EXPECT_EQ(PluginCalls().size(), 3u);
    EXPECT_EQ(m_Buffer->GetReferenceCount(), 1);
}

// The buffers are looked up by light ID, event and shadow-pass mask, and all three must fit for a
// buffer to run.
TEST_F(CommandBufferExecution, LightEventsRunTheBuffersOfTheirShadowPasses)
{
    const int32_t light = 4242;
    m_Buffer->AddIssuePluginEvent(&RecordPluginEvent, 7);
    // Attached to the shadow pass of bit 1 only; an event out of range is refused.
    AddLightCommandBuffer(light, 1, m_Buffer, 2u);
    // Valid events run from 0 to the count minus 1, so this is the first invalid one. The
    // reference count of 2, the fixture's plus one attachment, shows that the refused call took no
    // reference.
    AddLightCommandBuffer(light, kLightCommandEventCount, m_Buffer, ~0u);
    EXPECT_EQ(m_Buffer->GetReferenceCount(), 2);
    // Right event but wrong pass: mask 1 and the attachment's mask 2 have no bit in common. The
    // following call has the right pass but event 0, where nothing is attached.
    RunLightCommandBuffers(light, 1, 1u, nullptr);
    EXPECT_TRUE(PluginCalls().empty());
    RunLightCommandBuffers(light, 0, 2u, nullptr);
    EXPECT_TRUE(PluginCalls().empty());
    // The one combination that matches. Callers may pass a node queue or null; this run passes a
    // queue, the others null.
    RunLightCommandBuffers(light, 1, 2u, &m_Queue);
    EXPECT_EQ(PluginCalls().size(), 1u);
    RemoveLightCommandBuffer(light, 1, m_Buffer);
    RunLightCommandBuffers(light, 1, ~0u, nullptr);
    EXPECT_EQ(PluginCalls().size(), 1u);
    // The light's lists go with it, releasing what they still hold.
    AddLightCommandBuffer(light, 3, m_Buffer, ~0u);
    // The attachment made just above is still in place, so this must drop its reference as well as
    // the light's entry; afterwards the lookup gives null and the count is 1.
    ReleaseLightCommandBuffers(light);
    EXPECT_EQ(PeekLightCommandBuffers(light), nullptr);
    EXPECT_EQ(m_Buffer->GetReferenceCount(), 1);
}

// One command serves two destinations. A plain name ends up in the context's property sheet, while
// a name whose index carries the built-in vector bits goes to the device's table.
TEST_F(CommandBufferExecution, GlobalValuesReachTheSheetAndBuiltinTable)
{
    int builtinVector = -1;
    ASSERT_TRUE(FindBuiltinVectorName("_ProjectionParams", &builtinVector));
    FastPropertyName builtin;
    // A built-in vector name is the tag bits combined with the slot in the device's vector table,
    // so that the same slot number can be used for the check at the end.
    builtin.index = static_cast<int32_t>(FastPropertyName::kBuiltinVectorBits | static_cast<uint32_t>(builtinVector));
    const FastPropertyName plain("_CommandBufferTint");
    const float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float params[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    m_Buffer->AddSetGlobalVector(plain.index, tint);
    m_Buffer->AddSetGlobalVector(builtin.index, params);
    // Cleared after recording and right before execution, so a set mark can come from the executed
    // command.
    m_Device.GetBuiltinValues().changed = 0;
    Execute();
    float got[4] = {};
    ASSERT_TRUE(CommandSheetGetVector(CommandGlobalsOf(CommandDefaultContext()), plain.index, got));
    EXPECT_FLOAT_EQ(got[3], 0.4f);
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinValues().vectors[builtinVector].y, 2.0f);
    EXPECT_EQ(m_Device.GetBuiltinValues().changed, 1);
}

// ---------------------------------------------------------------------------
// Procedural draws

TEST_F(CommandBufferExecution, ProceduralQuadsDrawWithTheSharedIndexBuffer)
{
    // Without native quads the draw has to be turned into indexed triangles, which is the path
    // checked here.
    GetGraphicsCaps().hasNativeQuads = false;
    m_Device.EnableCallLog(true);
    // Copied by value as the starting point, whereas the later one is a reference that goes on
    // following the device's counters.
    const FrameStats before = m_Device.GetFrameStats();
    // Six vertices hold one whole quad, as 6 / 4 rounds down to 1. That quad is drawn as two
    // triangles with 6 indices, so the log shows 6 indices and 1 instance, and the remaining two
    // vertices are ignored.
    DrawProcedural(kProceduralQuads, 6, 1);
    ASSERT_EQ(CountCalls("DrawIndexedNullGeometry"), 1u);
    for (const GfxCallRecord& r : m_Device.GetCallLog())
        if (std::string(r.name) == "DrawIndexedNullGeometry")
        {
            EXPECT_NE(r.arguments.find(", 6, 1, 0"), std::string::npos) << r.arguments;
        }
    const FrameStats& after = m_Device.GetFrameStats();
    EXPECT_EQ(after.draws.counters[0] - before.draws.counters[0], 1u);
    EXPECT_EQ(after.draws.wide[0] - before.draws.wide[0], 6u);
    EXPECT_EQ(after.draws.wide[2] - before.draws.wide[2], 6u);

    // Native topologies draw as they are.
    DrawProcedural(kProceduralTriangles, 9, 2);
    EXPECT_EQ(CountCalls("DrawNullGeometry"), 1u);
    // The entry had risen by 6 with the quad, and 9 vertices times 2 instances add 18, for 24 in
    // all.
    EXPECT_EQ(m_Device.GetFrameStats().draws.wide[1] - before.draws.wide[1], 6u + 18u);
    // Fewer than 4 quad vertices draw nothing, silently.
    LogCapture log;
    // 3 / 4 rounds down to 0 quads, so the call returns without a draw or a message, and the count
    // of indexed draws stays at 1.
    DrawProcedural(kProceduralQuads, 3, 1);
    EXPECT_EQ(CountCalls("DrawIndexedNullGeometry"), 1u);
    EXPECT_TRUE(LogCapture::Entries().empty());
}

TEST_F(CommandBufferExecution, ProceduralRefusals)
{
    struct Case
    {
        int topology, vertices, instances;
        bool instancing, indices32;
        const char* message;
    };
    // 65,540 vertices are 16,385 quads, whose highest index of 65,539 is above the 16-bit limit of
    // 65,535. The other two cases ask for 2 instances without instancing, once through the quad
    // path and once through a native topology.
    const Case cases[] = {
        {kProceduralQuads, 65540, 1, true, false, "Too much quads for DrawProcedural (platform does not support 32bits index buffer)"},
        {kProceduralQuads, 8, 2, false, true, "Can't do instanced Graphics.DrawProcedural"},
        {kProceduralTriangles, 3, 2, false, true, "Can't do instanced Graphics.DrawProcedural"},
    };
    GetGraphicsCaps().hasNativeQuads = false;
    m_Device.EnableCallLog(true);
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasInstancing = c.instancing;
        GetGraphicsCaps().has32BitIndices = c.indices32;
        // Read anew for every case, so that a refusal is shown to leave the draw counter alone as
        // well as to log its message.
        const uint32_t draws = m_Device.GetFrameStats().draws.counters[0];
        LogCapture log;
        DrawProcedural(c.topology, c.vertices, c.instances);
        ASSERT_EQ(LogCapture::Entries().size(), 1u) << c.message;
        EXPECT_EQ(LogCapture::Entries()[0].message, c.message);
        EXPECT_EQ(m_Device.GetFrameStats().draws.counters[0], draws);
    }
    EXPECT_EQ(CountCalls("DrawIndexedNullGeometry") + CountCalls("DrawNullGeometry"), 0u);
    // 16,384 quads still fit the shared 16-bit buffer.
    GetGraphicsCaps().hasInstancing = true;
    // 65,536 vertices make 16,384 quads with a highest index of 65,535, the largest that 16 bits
    // can hold.
    DrawProcedural(kProceduralQuads, 65536, 1);
    EXPECT_EQ(CountCalls("DrawIndexedNullGeometry"), 1u);
}

TEST_F(CommandBufferExecution, IndirectProceduralNeedsBufferAndQuads)
{
    // Both caps are on for the table, so the outcome there depends on the topology, the native
    // quad support and the buffer.
    GetGraphicsCaps().hasComputeShaders = true;
    GetGraphicsCaps().hasIndirectDrawArguments = true;
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* args = m_Device.CreateBuffer(desc);
    m_Device.EnableCallLog(true);
    struct Case
    {
        int topology;
        bool nativeQuads;
        GfxBuffer* buffer;
        const char* message;  // null: drawn
    };
    // Quads have no converted form here because the vertex count is in the argument buffer rather
    // than in the call. They are therefore refused where the platform lacks them, not turned into
    // triangles.
    const Case cases[] = {
        {kProceduralQuads, true, args, nullptr},
        {kProceduralQuads, false, args, "DrawProceduralIndirect can't draw quads if platform does not support quad topology"},
        {kProceduralTriangles, false, nullptr, "Graphics.DrawProceduralIndirect with invalid buffer"},
    };
    // Running total rather than a count per case, because the call log is not cleared between
    // cases; a refused case must leave it as it was.
    size_t drawn = 0;
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasNativeQuads = c.nativeQuads;
        LogCapture log;
        DrawProceduralIndirect(c.topology, c.buffer, 0);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(LogCapture::Entries().empty());
            ++drawn;
        }
        else
        {
            ASSERT_EQ(LogCapture::Entries().size(), 1u);
            EXPECT_EQ(LogCapture::Entries()[0].message, c.message);
        }
        EXPECT_EQ(CountCalls("DrawNullGeometryIndirect"), drawn);
    }
    // Topology and buffer are now both valid, so the missing compute support is what causes the
    // refusal.
    GetGraphicsCaps().hasComputeShaders = false;
    LogCapture log;
    DrawProceduralIndirect(kProceduralTriangles, args, 0);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "Can't do indirect Graphics.DrawProcedural");
    m_Device.DeleteBuffer(args);
}

// What one filter was handed. The textures are not owned; the tests look at them after rendering
// but before the pool is cleaned up.
struct FilterCall
{
    int component;
    RenderTexture* source;
    RenderTexture* destination;
};
std::vector<FilterCall>& FilterCalls()
{
    static std::vector<FilterCall> s_Calls;
    return s_Calls;
}
// The filter's target is a pointer to the test's component number, which is read at call time to
// tell which filter is running.
void RecordFilter(void* target, RenderTexture* source, RenderTexture* destination)
{
    FilterCalls().push_back(FilterCall{*static_cast<int*>(target), source, destination});
}

// Fixture for image filter chains. It sets the default colour and HDR formats that render textures
// may resolve to and empties the record of filter calls.
class FilterChain : public CommandBufferExecution
{
protected:
    void SetUp() override
    {
        CommandBufferExecution::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.renderTextureSupport = 1;
        caps.defaultColorFormat = kFormatR8G8B8A8_UNorm;
        caps.defaultHDRFormat = kFormatR16G16B16A16_SFloat;
        FilterCalls().clear();
    }
    void TearDown() override
    {
        // Must come before the base tear-down, because the pooled textures belong to the device
        // that the base takes away.
        GetRenderBufferManager().GetTextures().Cleanup();
        CommandBufferExecution::TearDown();
    }
    // A 16 x 8 pooled texture without depth, so that two calls with the same format differ in
    // nothing but identity.
    RenderTexture* Temporary(int colorFormat)
    {
        RenderTextureDesc desc;
        desc.width = 16;
        desc.height = 8;
        desc.depthBufferFormat = 0;
        desc.colorFormat = colorFormat;
        return GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    }
    // The entry keeps the address of the component number, so the caller's variable has to live
    // until the chain has run. The same number also serves as the sort key.
    static ImageFilterEntry Entry(int* component, bool toLDR)
    {
        ImageFilterEntry e;
        e.target = component;
        e.callback = RecordFilter;
        e.transformsToLDR = toLDR;
        e.componentIndex = *component;
        return e;
    }
};

TEST_F(FilterChain, RunsInComponentOrderThroughChainedTemporaries)
{
    int second = 2, first = 1;
    ImageFilters filters;
    // Added in reverse, component 2 before 1, so that the expected order can come from sorting but
    // not from the order of insertion.
    filters.AddImageFilter(Entry(&second, false));
    filters.AddImageFilter(Entry(&first, false));
    RenderTexture* source = Temporary(kRTFormatARGB32);
    RenderTexture* destination = Temporary(kRTFormatARGB32);
    // The checks below tell the textures apart by address, so the pool must not have returned the
    // same one twice.
    ASSERT_NE(source, destination);
    // Two filters need one texture in between: the first reads the source and writes the
    // temporary, the second reads that temporary and writes the destination.
    ImageFilters::DoRender(source, destination, filters.GetFinalFilters());
    ASSERT_EQ(FilterCalls().size(), 2u);
    EXPECT_EQ(FilterCalls()[0].component, 1);
    EXPECT_EQ(FilterCalls()[1].component, 2);
    EXPECT_EQ(FilterCalls()[0].source, source);
    ASSERT_NE(FilterCalls()[0].destination, nullptr);
    EXPECT_NE(FilterCalls()[0].destination, destination);
    EXPECT_EQ(FilterCalls()[0].destination->GetName(), std::string("ImageEffects Temp"));
    EXPECT_EQ(FilterCalls()[1].source, FilterCalls()[0].destination);
    EXPECT_EQ(FilterCalls()[1].destination, destination);
}

TEST_F(FilterChain, FormatOfTheTemporaryAfterEachFilter)
{
    struct Case
    {
        int sourceFormat;
        bool firstToLDR;
        int expected;
    };
    // The texture between the filters follows the source's format until a filter turns the image
    // into LDR. A half-float source stays half-float after an ordinary filter and becomes ARGB32
    // after one marked as LDR; an ARGB32 source stays as it is.
    const Case cases[] = {
        {kRTFormatARGBHalf, false, kRTFormatARGBHalf},
        {kRTFormatARGBHalf, true, kRTFormatARGB32},
        {kRTFormatARGB32, false, kRTFormatARGB32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sourceFormat << " " << c.firstToLDR);
        FilterCalls().clear();
        int first = 0, second = 1;
        ImageFilters filters;
        filters.AddImageFilter(Entry(&first, c.firstToLDR));
        filters.AddImageFilter(Entry(&second, false));
        RenderTexture* source = Temporary(c.sourceFormat);
        RenderTexture* destination = Temporary(c.sourceFormat);
        ImageFilters::DoRender(source, destination, filters.GetFinalFilters());
        ASSERT_EQ(FilterCalls().size(), 2u);
        ASSERT_NE(FilterCalls()[0].destination, nullptr);
        EXPECT_EQ(FilterCalls()[0].destination->GetColorFormat(), c.expected);
        // DoRender does not take over its two end textures, so every round returns its own to the
        // pool.
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(source);
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(destination);
    }
}

// Fixture for commands that act on textures. It records every texture it hands out so that they go
// back to the pool however the test ends, and its call log is on from the start.
class TextureCommands : public CommandBufferExecution
{
protected:
    void SetUp() override
    {
        CommandBufferExecution::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.renderTextureSupport = 1;
        // 31 sets the five lowest bits, turning on all the copy abilities those bits stand for.
        caps.copyTextureSupport = 31;
        caps.defaultColorFormat = kFormatR8G8B8A8_UNorm;
        // Creating textures may add entries as well, so tests that count calls clear the log just
        // before they execute.
        m_Device.EnableCallLog(true);
    }
    void TearDown() override
    {
        // Textures in use are returned first, since Cleanup follows directly and works on what the
        // pool holds as free.
        for (RenderTexture* t : m_Textures)
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(t);
        GetRenderBufferManager().GetTextures().Cleanup();
        CommandBufferExecution::TearDown();
    }
    RenderTexture* Texture(uint32_t flags = 0x80, int antiAliasing = 1)
    {
        RenderTextureDesc desc;
        desc.width = 16;
        desc.height = 8;
        desc.depthBufferFormat = 0;
        desc.colorFormat = kRTFormatARGB32;
        desc.flags = flags;
        desc.antiAliasing = antiAliasing;
        RenderTexture* t = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
        // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(t, nullptr);
        m_Textures.push_back(t);
        return t;
    }
    // Matches by prefix, unlike CountCalls, so CopyTexture also gathers the element and region
    // variants. The results have the form name(arguments), in call order.
    std::vector<std::string> Calls(const char* prefix) const
    {
        std::vector<std::string> out;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            if (std::strncmp(r.name, prefix, std::strlen(prefix)) == 0)
                out.push_back(std::string(r.name) + "(" + r.arguments + ")");
        return out;
    }
    // A compute shader for the running device with one kernel that reads
    // (a 2D texture) or writes the named resource.
    static ComputeShader* OneKernelShader(const char* resource, bool output)
    {
        // Set before the shader is produced; the fixture's TearDown puts the cap back. The caller
        // has to destroy the returned shader.
        GetGraphicsCaps().hasComputeShaders = true;
        ComputeShader* shader = static_cast<ComputeShader*>(
            Object::Produce(TypeOf<ComputeShader>(), TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ComputeShaderResource r;
        r.name = FastPropertyName(resource);
        r.bindPoint = 0;
        ComputeShaderKernel kernel;
        kernel.name = FastPropertyName("Main");
        if (output)
            kernel.outBuffers = {r};
        else
        {
            r.texDimension = 2;
            kernel.textures = {r};
        }
        kernel.code = {1};
        ComputeShaderVariant variant;
        // The variant is marked for the renderer that is running, so the device must be installed
        // by now. It is added before AwakeFromLoad, which needs to find it there.
        variant.targetRenderer = GetGfxDevice().GetRenderer();
        variant.kernels = {kernel};
        shader->GetVariants().push_back(variant);
        shader->AwakeFromLoad(0);
        return shader;
    }
    std::vector<RenderTexture*> m_Textures;
};

TEST_F(TextureCommands, CopyModesReachTheMatchingDeviceCopy)
{
    struct Case
    {
        int mode;
        const char* call;
        size_t calls;
    };
    // Mode 2 is one element with all its mips, here one; mode 9 is no form.
    const Case cases[] = {{1, "CopyTexture", 1}, {2, "CopyTextureElement", 1}, {3, "CopyTextureElement", 1}, {4, "CopyTextureRegion", 1}, {9, "CopyTexture", 0}};
    for (const Case& c : cases)
    {
        // The modes are bare numbers, so the trace is what tells a failing case from the others.
        SCOPED_TRACE(c.mode);
        RenderTexture* source = Texture();
        RenderTexture* destination = Texture();
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        // Every case gets the same rectangle, though just the region copy of mode 4 is checked for
        // it. The 4 x 3 block lands at (5, 2) and ends at (9, 5), inside the 16 x 8 texture.
        RenderCommandCopyArguments a;
        a.srcX = 2;
        a.srcY = 1;
        a.srcWidth = 4;
        a.srcHeight = 3;
        a.dstX = 5;
        a.dstY = 2;
        b->AddCopyTexture(kBuiltinRTNone, -1, source->GetInstanceID(), kBuiltinRTNone, -1, destination->GetInstanceID(), c.mode, a);
        m_Device.ClearCallLog();
        LogCapture log;
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue);
        b->Release();
        for (const CapturedLog& e : LogCapture::Entries())
            ADD_FAILURE() << e.message;
        // Fetching by prefix brings in all the copy variants, so a wrong variant or an extra copy
        // shows up too, and mode 9 is shown to cause none of them.
        const std::vector<std::string> copies = Calls("CopyTexture");
        ASSERT_EQ(copies.size(), c.calls);
        if (c.calls != 0)
        {
            // The text before the bracket is the exact device call, which separates CopyTexture
            // from the longer names with the same beginning.
            EXPECT_EQ(copies[0].substr(0, copies[0].find('(')), c.call);
        }
        if (c.mode == 4)
        {
            EXPECT_EQ(m_Device.lastRegion.x, 2);
            EXPECT_EQ(m_Device.lastRegion.y, 1);
            EXPECT_EQ(m_Device.lastRegion.width, 4);
            EXPECT_EQ(m_Device.lastRegion.height, 3);
            EXPECT_EQ(m_Device.lastRegionX, 5);
            EXPECT_EQ(m_Device.lastRegionY, 2);
        }
    }
}

TEST_F(TextureCommands, CopyEndsResolveByNameAndSkipWhenMissing)
{
    RenderTextureDesc desc;
    desc.width = 16;
    desc.height = 8;
    desc.depthBufferFormat = 0;
    const int32_t source = 911, destination = 912, missing = 913;
    // The ends are given by temporary name with an instance ID of 0, so they can be resolved
    // during execution, after the two Get commands have run.
    m_Buffer->AddGetTemporaryRT(source, desc, 0, false);
    m_Buffer->AddGetTemporaryRT(destination, desc, 0, false);
    m_Buffer->AddCopyTexture(kBuiltinRTNone, source, 0, kBuiltinRTNone, destination, 0, 1);
    // The missing source skips this copy alone, with one warning that names the end concerned. The
    // valid destination does not lead to a partial copy, so the count stays at 1.
    m_Buffer->AddCopyTexture(kBuiltinRTNone, missing, 0, kBuiltinRTNone, destination, 0, 1);
    LogCapture log;
    Execute();
    EXPECT_EQ(CountCalls("CopyTexture"), 1u);
    ASSERT_EQ(LogCapture::Entries().size(), 1u);
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(LogCapture::Entries()[0].message.rfind("CommandBuffer: temporary render texture ", 0), 0u);
    EXPECT_NE(LogCapture::Entries()[0].message.find("not found while executing Test buffer (Copy source)"), std::string::npos);
}

TEST_F(TextureCommands, MipsResolveAndConvertGoThroughTheTextures)
{
    RenderTexture* mipped = Texture(0x80 | kRTFlagMipMap);
    RenderTexture* plain = Texture();
    RenderTexture* multisampled = Texture(0x80, 4);
    RenderTexture* resolveTarget = Texture();
    // The surfaces must exist before the commands refer to them; otherwise the missing resource,
    // not the kind of texture, could decide the outcome.
    for (RenderTexture* t : {mipped, plain, multisampled, resolveTarget})
        ASSERT_TRUE(t->Create());
    // The mipped texture leads to one device call, the plain one to an error, and an ID of 0 to
    // neither, which is why the final list has no entry for it.
    m_Buffer->AddGenerateMips(mipped->GetInstanceID());
    m_Buffer->AddGenerateMips(plain->GetInstanceID());
    m_Buffer->AddGenerateMips(0);
    // The resolve is accepted both without a destination and with one, so two device resolves are
    // expected.
    m_Buffer->AddResolveAntiAliasedSurface(multisampled->GetInstanceID(), 0);
    m_Buffer->AddResolveAntiAliasedSurface(multisampled->GetInstanceID(), resolveTarget->GetInstanceID());
    m_Buffer->AddConvertTexture(plain->GetInstanceID(), 0, resolveTarget->GetInstanceID(), 0);
    m_Device.ClearCallLog();
    LogCapture log;
    Execute();
    const std::vector<std::string> mips = Calls("GenerateRenderSurfaceMips");
    ASSERT_EQ(mips.size(), 1u);
    EXPECT_EQ(Calls("ResolveColorSurface").size(), 2u);
    std::vector<std::string> messages;
    for (const CapturedLog& e : LogCapture::Entries())
        messages.push_back(e.message);
    // The whole list is compared, so it checks the order of execution and the absence of other
    // messages too: the mip error comes before the refused conversion to a render texture.
    EXPECT_EQ(messages, (std::vector<std::string>{"RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).",
                                                  "Graphics.ConvertTexture called with a RenderTexture destination.  Please use Graphics.Blit instead."}));
}

std::vector<AsyncGPUReadbackRequestHandle>& CommandReadbacks()
{
    static std::vector<AsyncGPUReadbackRequestHandle> s_Calls;
    return s_Calls;
}
void RecordCommandReadback(void* request, void* userData)
{
    EXPECT_EQ(userData, nullptr);
    // The handle is copied as a value because the pointer is for use during the call; its node is
    // null when the request was refused.
    CommandReadbacks().push_back(*static_cast<AsyncGPUReadbackRequestHandle*>(request));
}

TEST_F(TextureCommands, AComputeOutputMipTheTextureLacksBindsMipZeroWithTheError)
{
    ComputeShader* shader = OneKernelShader("Result", true);
    ASSERT_EQ(shader->GetKernelCount(), 1);
    RenderTexture* mipped = Texture(0x80 | kRTFlagMipMap | kRTFlagRandomWrite);  // 16 x 8: five mips
    ASSERT_TRUE(mipped->Create());
    // 16 x 8 halves to 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so the valid mips are 0 to 4.
    ASSERT_EQ(mipped->GetMipmapCount(), 5);
    const int textureID = static_cast<int>(mipped->GetTextureID(true));
    struct Case
    {
        int mip, bound;
        bool error;
    };
    // Mip 4 is the last valid one and 5 the first beyond it; -1 checks the lower end. Both invalid
    // values bind mip 0 and log an error that still quotes the value asked for.
    const Case cases[] = {{4, 4, false}, {5, 0, true}, {-1, 0, true}, {2, 2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mip);
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddSetComputeTextureParam(shader->GetInstanceID(), 0, FastPropertyName("Result").index, kBuiltinRTNone, -1, mipped->GetInstanceID(), c.mip);
        LogCapture log;
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue);
        b->Release();
        const std::string want = "Attempting to bind MIP " + std::to_string(c.mip) + " of Texture ID " + std::to_string(textureID) +
                                 " as an UAV, but the texture only has 5 MIP levels!";
        EXPECT_EQ(CountLogged(want), c.error ? 1u : 0u);
        EXPECT_EQ(LogCapture::Entries().size(), c.error ? 1u : 0u);
        ASSERT_NE(shader->GetKernelBinding(0), nullptr);
        // The texture itself is bound in all the cases, so a bad mip changes the level and not the
        // texture.
        EXPECT_EQ(shader->GetKernelBinding(0)->outputTextureIds[0], static_cast<uint32_t>(textureID));
        EXPECT_EQ(shader->GetKernelBinding(0)->outputMipLevels[0], static_cast<uint32_t>(c.bound));
    }
    DestroySingleObject(shader);
}

TEST_F(TextureCommands, AComputeTextureThatIsNotThereBindsTheBuiltinBlackTexture)
{
    // The built-in black texture has to exist before its ID is read and before the executor falls
    // back on it.
    InitializeBuiltinTextures();
    ASSERT_NE(GetBlackTexture(), nullptr);
    ComputeShader* shader = OneKernelShader("Source", false);
    RenderTexture* bound = Texture();
    ASSERT_TRUE(bound->Create());
    const uint32_t black = GetBlackTexture()->GetTextureID(true);
    struct Case
    {
        const char* name;
        int32_t textureNameID, instanceID;
        size_t logged;
    };
    // No texture at all; a temporary never obtained (its warning, then black).
    const Case cases[] = {{"none", -1, 0, 0}, {"missing temporary", 955, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A real texture is bound directly first, so finding black afterwards shows that the
        // command replaced it. Without this the second case could pass on what the first one left
        // behind.
        shader->SetTextureParam(0, FastPropertyName("Source"), TextureID{bound->GetTextureID(true)}, 2, 0, false, false);
        ASSERT_NE(shader->GetKernelBinding(0)->textureIds[0], black);
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddSetComputeTextureParam(shader->GetInstanceID(), 0, FastPropertyName("Source").index, kBuiltinRTNone, c.textureNameID, c.instanceID);
        ClearLogMessageOnceCache();
        LogCapture log;
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue);
        b->Release();
        EXPECT_EQ(LogCapture::Entries().size(), c.logged);
        EXPECT_EQ(shader->GetKernelBinding(0)->textureIds[0], black);
        // The dimension stays at 2 because the replacement is a 2D texture, as the kernel expects.
        EXPECT_EQ(shader->GetKernelBinding(0)->textureDims[0], 2u);
    }
    DestroySingleObject(shader);
}

TEST_F(TextureCommands, RandomWriteTargetsNeedTheirFlagElseSlotGetsNothing)
{
    RenderTexture* writable = Texture(0x80 | kRTFlagRandomWrite);
    RenderTexture* plain = Texture();
    plain->SetName("Plain");
    // The ID is known at run time alone, so the expected log text for the writable texture has to
    // be put together here.
    const std::string writableID = std::to_string(writable->GetTextureID(true));
    struct Case
    {
        const char* name;
        int32_t instanceID;
        const char* call;
        size_t logged;
    };
    // In all the cases the slot is written exactly once. A texture without the flag is reported
    // and the slot gets ID 0; no texture at all also gives ID 0 but is not an error.
    const Case cases[] = {
        {"random write", writable->GetInstanceID(), "", 0},
        {"no flag", plain->GetInstanceID(), "SetRandomWriteTargetTexture(2, tex:0)", 1},
        {"no texture", 0, "SetRandomWriteTargetTexture(2, tex:0)", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->SetName("Writes");
        b->AddSetRandomWriteTarget(2, kBuiltinRTNone, -1, c.instanceID);
        // Clearing the once cache keeps the number of messages independent of other cases, and
        // clearing the call log leaves just this buffer's binding.
        ClearLogMessageOnceCache();
        m_Device.ClearCallLog();
        LogCapture log;
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue);
        b->Release();
        EXPECT_EQ(CountLogged("CommandBuffer: RenderTexture 'Plain' cannot be used with SetRandomWriteTarget because it does not have random write enabled"),
                  c.logged);
        EXPECT_EQ(LogCapture::Entries().size(), c.logged);
        const std::vector<std::string> binds = Calls("SetRandomWriteTargetTexture");
        ASSERT_EQ(binds.size(), 1u);
        EXPECT_EQ(binds[0], c.call[0] != 0 ? std::string(c.call) : "SetRandomWriteTargetTexture(2, tex:" + writableID + ")");
    }
    EXPECT_TRUE(writable->IsCreated());
}

TEST_F(TextureCommands, RandomWriteBuffersStartTheirCounterAgainUnlessKept)
{
    // Compute support has to be on before the buffer is constructed, because its device buffer is
    // checked straight afterwards.
    GetGraphicsCaps().hasComputeShaders = true;
    ComputeBuffer counted(4, 4, kComputeBufferCounter);
    ASSERT_NE(counted.GetDeviceBuffer(), nullptr);
    struct Case
    {
        const char* name;
        bool preserve;
        size_t resets;
    };
    // Without preserve the counter is set once, with it not at all. Slot 4 is bound with preserve
    // off too, but a null buffer has no counter to reset, so it adds nothing to the count.
    const Case cases[] = {{"reset", false, 1}, {"kept", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingCommandBuffer* b = RenderingCommandBuffer::Create();
        b->AddSetRandomWriteTarget(3, &counted, c.preserve);
        b->AddSetRandomWriteTarget(4, nullptr, false);
        m_Device.ClearCallLog();
        b->ExecuteCommandBuffer(CommandDefaultContext(), m_Queue);
        b->Release();
        EXPECT_EQ(Calls("SetComputeBufferCounterValue").size(), c.resets);
        const std::vector<std::string> binds = Calls("SetRandomWriteTargetBuffer");
        ASSERT_EQ(binds.size(), 2u);
        // Slot 3 gets the buffer's device buffer, slot 4 none.
        char device[32];
        // The device address differs from run to run, so it is formatted with %p here to match the
        // pointer text in the call log.
        std::snprintf(device, sizeof device, "%p", static_cast<void*>(counted.GetDeviceBuffer()));
        EXPECT_EQ(binds[0], std::string("SetRandomWriteTargetBuffer(3, ") + device + ")");
        EXPECT_EQ(binds[1], "SetRandomWriteTargetBuffer(4, null)");
    }
}

TEST_F(TextureCommands, ReadbackCallbacksWaitForTheirRequestOrRunAtOnce)
{
    CommandReadbacks().clear();
    AsyncGPUReadbackStepFunction step = nullptr;
    // Fills in the function that advances the manager. The test calls it by hand, which lets it
    // decide exactly when requests are polled.
    InitializeAsyncGPUReadbackManager(&step);
    ASSERT_NE(step, nullptr);
    GfxBufferDesc desc;
    desc.size = 256;
    desc.stride = 4;
    desc.id = 5;
    GfxBuffer buffer(desc);
    // 64 elements of 4 bytes match the buffer's 256 bytes.
    const ReadbackComputeBuffer source{&buffer, 64, 4};
    RenderTexture* texture = Texture();
    ASSERT_TRUE(texture->Create());
    // 16 bytes from offset 8 end at byte 24, well inside the 256. The next request starts at 1000,
    // beyond the end, and the one after asks for mip 3 of a texture made without mips.
    m_Buffer->AddRequestAsyncReadbackBuffer(&source, 16, 8, &RecordCommandReadback);
    m_Buffer->AddRequestAsyncReadbackBuffer(&source, 16, 1000, &RecordCommandReadback);      // out of bounds
    m_Buffer->AddRequestAsyncReadbackTexture(texture, 3, 0, 1, 0, 1, 0, 1, kTexFormatRGBA32, &RecordCommandReadback);  // no mip 3
    {
        LogCapture log;
        Execute();
        ASSERT_EQ(LogCapture::Entries().size(), 2u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "AsyncGPUReadback - Out of bounds arguments - src offset:1000 dst size:16 src size:256");
        EXPECT_EQ(LogCapture::Entries()[1].message, "AsyncGPUReadback - Invalid mipIndex: 3");
    }
    // The refused ones were called back at once with no request.
    ASSERT_EQ(CommandReadbacks().size(), 2u);
    EXPECT_EQ(CommandReadbacks()[0].node, nullptr);
    EXPECT_EQ(CommandReadbacks()[1].node, nullptr);
    // The value is still that of the accepted request, so the refused ones never reached the
    // device.
    EXPECT_EQ(m_Device.readbackBytes, 16u);
    // The device keeps the request in flight, so this step must not call back. Once finishing is
    // allowed, the next step completes it and makes the third call.
    step();
    EXPECT_EQ(CommandReadbacks().size(), 2u);
    m_Device.finishReadbacks = true;
    step();
    ASSERT_EQ(CommandReadbacks().size(), 3u);
    // The finished request can still be looked up through the copied handle, with status 0 for
    // done and its size of 16 bytes.
    const AsyncGPUReadbackBuffer* done = GetAsyncGPUReadbackManagerPtr()->GetRequest(CommandReadbacks()[2]);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->GetStatus(), 0);
    EXPECT_EQ(done->GetSize(), 16u);
    // A further step must not deliver the same request again.
    step();
    EXPECT_EQ(CommandReadbacks().size(), 3u);
    CleanupAsyncGPUReadbackManager();
}

// Needs no fixture, as the function depends on nothing but the matrix. The result is 0 for
// unscaled axes, 1 for the same scale on all three and 2 for differing scales.
TEST(CommandTransformType, ToleranceOfTheAxes)
{
    Matrix4x4f m;
    m.SetIdentity();
    EXPECT_EQ(ComputeCommandTransformType(m), 0);
    // The matrix is changed step by step: scales (2, 2, 2) are uniform, (2, 2, 3) are not, and the
    // final (0, 2, 3) shows that a collapsed axis still counts as non-uniform.
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 2.0f;
    EXPECT_EQ(ComputeCommandTransformType(m), 1);
    m.Get(2, 2) = 3.0f;
    EXPECT_EQ(ComputeCommandTransformType(m), 2);
    m.Get(0, 0) = 0.0f;
    EXPECT_EQ(ComputeCommandTransformType(m), 2);
}
}  // namespace cmdexec
