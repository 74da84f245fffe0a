// The recording client in forwarding (1) and threaded (2) mode over the null
// device: gates, mirrors, frame pacing, fences, ownership and the proxies.
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdarg>
#include <cstring>

namespace
{
// These tests record calls through a GfxDeviceClient and compare what the client answers with what
// the null device behind it was asked to do. In forwarding mode a call reaches the device before
// it returns; in threaded mode it travels through the stream, so a test calls FinishCommands
// before it looks at the device. Several tests hold the render thread to prove that an answer came
// from the client alone, and must open it again before finishing. Console text and end-of-frame
// calls are collected in globals, which each test clears before use.
std::string g_ClientConsole;
int CaptureClientConsole(int level, const char* format, va_list args)
{
    GfxUnused(level);
    char text[256];
    // Text beyond 255 characters is cut off but stays terminated. Messages are appended, so a
    // comparison with one exact line also shows that nothing else was printed.
    std::vsnprintf(text, sizeof(text), format, args);
    g_ClientConsole += text;
    return 1;
}

TEST(GfxDeviceClient, ForwardingModeHasNoRenderThreadStreamAndPerformsAtOnce)
{
    g_ClientConsole.clear();
    SetPrintConsoleCallback(&CaptureClientConsole);
    ClientRig rig(kGfxThreadingModeNonThreaded);
    // Ends the capture once the client is constructed, so that later messages cannot reach the
    // global text.
    SetPrintConsoleCallback(nullptr);
    EXPECT_EQ("GfxDevice: creating device client; threaded=0\n", g_ClientConsole);
    EXPECT_EQ(nullptr, rig.client->GetRenderThreadStream());
    EXPECT_EQ(nullptr, rig.client->GetWorker()->GetThread());

    rig.client->SetViewport(RectInt{1, 2, 30, 40});
    ASSERT_FALSE(rig.device->GetCallLog().empty());
    // No FinishCommands is needed before looking at the log: in this mode the device was called
    // before SetViewport returned.
    EXPECT_STREQ("SetViewport", rig.device->GetCallLog().back().name);
    EXPECT_EQ((RectInt{1, 2, 30, 40}), rig.device->GetViewport());
    Matrix4x4f world = ClientRigTranslation(3);
    rig.client->SetWorldMatrix(world);
    ASSERT_EQ(1u, rig.device->worldMatrices.size());
    EXPECT_EQ(3.0f, rig.device->worldMatrices[0].m_Data[12]);

    for (bool deferred : {true, false})
    {
        rig.device->SetPresentDeferred(deferred);
        EXPECT_EQ(deferred, rig.client->IsPresentDeferred());
    }
    // Fences are the render thread's: without one they pass at once.
    EXPECT_EQ(0u, rig.client->InsertCPUFence());
    EXPECT_TRUE(rig.client->HasCPUFencePassed(12345));
}

// Invalidating the state resets the mirrored view to identity: its inverse
// goes with it, so setting the identity view again answers the identity.
TEST(GfxDeviceClient, InvalidatedStateResetsTheInverseViewWithTheView)
{
    ClientRig rig(kGfxThreadingModeNonThreaded);
    Matrix4x4f identity;
    identity.SetIdentity();
    rig.client->SetViewMatrix(ClientRigTranslation(3));
    ASSERT_NE(0, std::memcmp(&rig.client->GetInverseViewMatrix(), &identity, sizeof(identity)));
    rig.client->InvalidateState();
    // The mirror already holds identity here. If only the view had been reset and the setter
    // skipped an unchanged matrix, the inverse of the translation by 3 would survive.
    rig.client->SetViewMatrix(identity);
    EXPECT_EQ(0, std::memcmp(&rig.client->GetInverseViewMatrix(), &identity, sizeof(identity)));
}

TEST(GfxDeviceClient, ThreadedModeAnswersGettersFromItsMirror)
{
    // Declared ahead of the rig and thus destroyed after it, so it also covers a rig whose
    // shutdown does not return.
    ClientRigWatchdog watchdog(60);
    g_ClientConsole.clear();
    SetPrintConsoleCallback(&CaptureClientConsole);
    ClientRig rig(kGfxThreadingModeThreaded);
    SetPrintConsoleCallback(nullptr);
    EXPECT_EQ("GfxDevice: creating device client; threaded=1\n", g_ClientConsole);
    EXPECT_TRUE(rig.client->IsPresentDeferred());

    // From here on the commands pile up unperformed, so the getters below cannot get their answers
    // from the device.
    rig.HoldRenderThread();
    rig.client->SetViewport(RectInt{5, 6, 70, 80});
    rig.client->SetScissorRect(RectInt{1, 1, 2, 2});
    rig.client->SetWorldMatrix(ClientRigTranslation(9));
    // Answered while the render thread has not performed any of it.
    EXPECT_EQ((RectInt{5, 6, 70, 80}), rig.client->GetViewport());
    EXPECT_TRUE(rig.client->IsScissorEnabled());
    EXPECT_EQ(9.0f, rig.client->GetWorldMatrix().m_Data[12]);
    EXPECT_TRUE(rig.client->GetWireframe());
    // Has to come before FinishCommands, which waits for the render thread; in the other order the
    // two would wait for each other.
    rig.Open();
    rig.client->FinishCommands();
    EXPECT_EQ((RectInt{5, 6, 70, 80}), rig.device->GetViewport());
    EXPECT_EQ(9.0f, rig.device->worldMatrices.back().m_Data[12]);
}

// Activating "no texture" binds the device's screen surfaces and sizes the
// viewport from them: the client answers its own records of the real ones.
TEST(GfxDeviceClient, ScreenSurfacesAreTheClientsRecordsOfTheRealOnes)
{
    ClientRigWatchdog watchdog(60);
    for (int mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreaded})
    {
        SCOPED_TRACE(mode);
        ClientRig rig(mode);
        RenderSurfaceBase screen;
        screen.width = 640;
        screen.height = 360;
        // Only a colour surface is supplied, yet the client is expected to offer a depth record as
        // well, as the checks below show.
        rig.client->SetRealBackBufferSurfaces(&screen, nullptr);
        RenderSurfaceBase* color = rig.client->GetBackBufferColorSurface();
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color, rig.client->GetClientBackBufferColor());
        EXPECT_EQ(color->width, 640);
        EXPECT_EQ(color->height, 360);
        EXPECT_EQ(color->backBuffer, 1);
        // The record is the client's own object, separate from the screen surface, and leads to
        // the device's surface through its real member.
        EXPECT_EQ(static_cast<ClientRenderSurface*>(color)->real, rig.device->GetBackBufferColorSurface());
        EXPECT_NE(rig.client->GetBackBufferDepthSurface(), nullptr);
        // Nothing has set a target yet: the active buffers scripts read are
        // the screen's, as on the device itself.
        EXPECT_EQ(rig.client->GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(rig.client->GetActiveRenderDepthSurface(), rig.client->GetBackBufferDepthSurface());
        // The screen surface was declared after the rig and is destroyed before it, so no command
        // may still be waiting when the scope ends.
        rig.client->FinishCommands();
    }
}

// At most one signal is in flight. The first present asks for it and marks it outstanding; the
// second finds that mark and asks for none, though it is counted and performed like the first.
TEST(GfxDeviceClient, TwoPresentsSignalOnceAndTheNextFrameWaitsOnce)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    rig.client->PresentFrame();
    rig.client->PresentFrame();
    EXPECT_EQ(2u, rig.client->GetPresentCounter());
    EXPECT_TRUE(rig.client->IsPresentOutstanding());
    // Takes the signal and clears the mark. Had both presents signalled, one signal would be left
    // over and a later frame would start without really waiting.
    rig.client->BeginFrame();  // waits for the one signalled present
    EXPECT_FALSE(rig.client->IsPresentOutstanding());
    rig.client->EndFrame();
    rig.client->FinishCommands();
    EXPECT_EQ(2u, rig.device->CountCalls("PresentFrame"));
    // The second present carried no signal: nothing is left to take.
    EXPECT_FALSE(rig.client->GetWorker()->GetPresentSemaphore()->TryWaitForSignal());
}

TEST(GfxDeviceClient, CpuFencesSkipZeroCompareWrappingAndRejectFutureValues)
{
    ClientRigWatchdog watchdog(60);
    LogCapture capture;
    ClientRig rig(kGfxThreadingModeThreaded);
    // Puts the counter just before the wrap. The next value would be 0, which is skipped, so the
    // fence handed out is 1.
    rig.client->SetLastCPUFence(0xFFFFFFFFu);
    uint32_t fence = rig.client->InsertCPUFence();
    EXPECT_EQ(1u, fence);
    rig.client->WaitOnCPUFence(fence);  // the render thread passed it
    EXPECT_TRUE(rig.client->HasCPUFencePassed(fence));
    EXPECT_EQ(0u, LogCount());

    rig.client->GetWorker()->SetPassedCPUFence(5);
    // 5 - 0xFFFFFFF0 is 21 in 32-bit arithmetic, so that fence lies in the past. For 6 the
    // difference is -1, which means not yet passed.
    EXPECT_TRUE(rig.client->HasCPUFencePassed(0xFFFFFFF0u));  // just before 5, across the wrap
    EXPECT_FALSE(rig.client->HasCPUFencePassed(6));
    // The last fence handed out is 1, so 2 has not been inserted. The call reports it and returns,
    // where waiting for such a value could last forever.
    rig.client->WaitOnCPUFence(fence + 1);
    EXPECT_EQ("CPU fence is invalid or very old!", LogLast());
}

// Only the outermost acquire and release have an effect. While this thread owns the device, calls
// of the serialising kind go to it directly; the inner release must not switch them back to the
// stream.
TEST(GfxDeviceClient, NestedOwnershipHandsTheDeviceOverOnce)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    rig.client->AcquireThreadOwnership();
    rig.client->AcquireThreadOwnership();
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_FALSE(rig.client->IsSerializing());
    // Serialising-gated operations now run here; draws still go to the stream.
    uint32_t before = rig.Written();
    rig.client->SetViewport(RectInt{0, 0, 8, 8});
    // An unchanged write position shows that the viewport command did not enter the stream.
    EXPECT_EQ(before, rig.Written());
    rig.client->ReleaseThreadOwnership();
    EXPECT_FALSE(rig.client->IsSerializing());
    rig.client->ReleaseThreadOwnership();
    EXPECT_TRUE(rig.client->IsSerializing());
    EXPECT_FALSE(IsRealGfxDeviceThread());
    // The render thread takes the device back by a command, so the calls can be counted only after
    // that command has been performed.
    rig.client->FinishCommands();
    // 10151 made the render thread let go once, 10150 take it back once.
    EXPECT_EQ(2u, rig.device->CountCalls("ReleaseThreadOwnership"));
    EXPECT_EQ(2u, rig.device->CountCalls("AcquireThreadOwnership"));
}

// Each of the three calls has nothing to do: the mode is already set, no callback is registered,
// and there is no buffer. A write position that stays put proves that no command was sent for
// them.
TEST(GfxDeviceClient, UnchangedStereoModeNoCallbacksAndNullBufferWriteNothing)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    uint32_t before = rig.Written();
    rig.client->SetSinglePassStereoMode(rig.client->GetSinglePassStereo());
    rig.client->ExecuteEndOfFrameCallbacks();
    EXPECT_EQ(nullptr, rig.client->GetNativeBufferPointer(nullptr));
    EXPECT_EQ(before, rig.Written());
    rig.client->SetSinglePassStereoMode(2);
    EXPECT_NE(before, rig.Written());
    rig.client->FinishCommands();
    // The query with a null buffer returned before any handover of the device, otherwise the
    // render thread would have had to release it.
    EXPECT_EQ(0u, rig.device->CountCalls("ReleaseThreadOwnership"));
    EXPECT_EQ(1u, rig.device->CountCalls("SetSinglePassStereoMode"));
}

// The kind and eye numbers are interpreted once by the client for its mirror and once by the
// device. The test compares both results, so a change of numbering on one side alone would show
// up.
TEST(GfxDeviceClient, StereoMatrixKindsMeanTheSameOnBothSidesOfTheStream)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    const Matrix4x4f cameraToWorld = ClientRigTranslation(7);
    const Matrix4x4f worldToCamera = ClientRigTranslation(-4);
    rig.client->SetStereoMatrix(2, kStereoKindCameraToWorld, cameraToWorld);
    rig.client->SetStereoMatrix(1, kStereoKindWorldToCamera, worldToCamera);
    // The client's own record answers at once.
    Matrix4x4f got;
    rig.client->GetStereoMatrixOfType(1, kStereoKindWorldToCamera, &got);
    EXPECT_EQ(0, std::memcmp(got.m_Data, worldToCamera.m_Data, sizeof got.m_Data));
    rig.client->FinishCommands();
    // The render thread's device put them into the same fields.
    const StereoState& real = rig.device->GetStereoState();
    // The camera position is the translation column of the camera-to-world matrix: 7 in its first
    // element and 1 in its fourth.
    EXPECT_EQ(7.0f, real.GetMonoImage().worldSpaceCameraPos[0][0]);
    EXPECT_EQ(1.0f, real.GetMonoImage().worldSpaceCameraPos[0][3]);
    EXPECT_EQ(0.0f, real.GetPerEyeImage().worldSpaceCameraPos[0][0]) << "eye 2 writes the mono image only";
    EXPECT_EQ(0, std::memcmp(real.GetPerEyeImage().worldToCamera[1].m_Data, worldToCamera.m_Data, sizeof got.m_Data));
    // Reads the matrix back through the device's getter too, so that the getter and the field it
    // was stored in are both checked against the kind.
    real.GetStereoMatrix(1, kStereoKindWorldToCamera, &got);
    EXPECT_EQ(0, std::memcmp(got.m_Data, worldToCamera.m_Data, sizeof got.m_Data));
}

TEST(GfxDeviceClient, CurrentTargetSizeComesFromTheRecordItsSurfaceOrTheScale)
{
    LogCapture capture;
    ClientRig rig(kGfxThreadingModeNonThreaded);
    EXPECT_EQ(0, rig.client->GetCurrentTargetWidth());

    RenderSurfaceBase* color = rig.client->AllocRenderSurface(true);
    auto* proxy = static_cast<ClientRenderSurface*>(color);
    ASSERT_NE(nullptr, proxy->real);
    // Gives a size to the real surface alone. The record has none of its own yet, so the target's
    // size has to come from the surface behind it.
    proxy->real->width = 77;
    proxy->real->height = 33;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    rig.client->SetRenderTargets(setup);
    EXPECT_EQ(77, rig.client->GetCurrentTargetWidth());
    EXPECT_EQ(33, rig.client->GetCurrentTargetHeight());
    // The real device was given the real surface.
    EXPECT_EQ(proxy->real, rig.device->GetActiveRenderColorSurface(0));

    proxy->width = 101;
    proxy->flags |= kSurfaceCreateDynamicScale;
    SetDynamicResolutionScale(0.5f, 1.0f);
    // The record's own width now comes first and is scaled: 101 * 0.5 is 50.5, which becomes 51
    // and not 50.
    EXPECT_EQ(51, rig.client->GetCurrentTargetWidth());
    // The scale is not part of the rig but a shared setting, so it is put back before anything
    // else depends on a size.
    SetDynamicResolutionScale(1.0f, 1.0f);

    // Colour and depth of different sizes: reported, and bound all the same.
    RenderSurfaceBase* depth = rig.client->AllocRenderSurface(false);
    // The heights agree at 33; it is the width of 32 against 101 that triggers the report.
    depth->width = 32;
    depth->height = 33;
    setup.depth = depth;
    // Counted beforehand because the setup was already bound once above. One more call shows that
    // the mismatch is reported without the binding being dropped.
    size_t calls = rig.device->CountCalls("SetRenderTargets");
    rig.client->SetRenderTargets(setup);
    EXPECT_EQ("Dimensions of color surface does not match dimensions of depth surface", LogLast());
    EXPECT_EQ(calls + 1, rig.device->CountCalls("SetRenderTargets"));
    EXPECT_EQ(static_cast<ClientRenderSurface*>(depth)->real, rig.device->GetActiveRenderDepthSurface());
    rig.client->DeallocRenderSurface(color);
    rig.client->DeallocRenderSurface(depth);
}

// After detaching, the client behaves as in forwarding mode: this thread counts as the device's
// thread, calls are performed before they return, and a fence is 0 because there is no render
// thread to wait for.
TEST(GfxDeviceClient, DetachingStopsTheRenderThreadAndForwardsAfterwards)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    ASSERT_NE(nullptr, rig.client->GetWorker()->GetThread());
    rig.client->DetachRenderThread();
    EXPECT_EQ(nullptr, rig.client->GetWorker()->GetThread());
    EXPECT_FALSE(rig.client->IsThreaded());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    rig.client->SetViewport(RectInt{0, 0, 3, 4});
    EXPECT_STREQ("SetViewport", rig.device->GetCallLog().back().name);
    EXPECT_EQ(0u, rig.client->InsertCPUFence());
}

// Filled by whichever thread runs the callback. The test reads it only after FinishCommands, when
// the render thread has made its entry too.
std::vector<std::pair<const GfxDevice*, int>> g_EndOfFrameCalls;
void NoteEndOfFrame(GfxDevice* device, int phase)
{
    g_EndOfFrameCalls.emplace_back(device, phase);
}

TEST(GfxDeviceClient, EndOfFrameCallbacksRunHereFirstThenOnTheRenderThread)
{
    ClientRigWatchdog watchdog(60);
    g_EndOfFrameCalls.clear();
    ClientRig rig(kGfxThreadingModeThreaded);
    rig.client->AddEndOfFrameCallback(&NoteEndOfFrame);
    rig.client->ExecuteEndOfFrameCallbacks();
    rig.client->FinishCommands();
    ASSERT_EQ(2u, g_EndOfFrameCalls.size());
    // The callback gets the client with phase 0 on the calling thread, then the real device with
    // phase 1 on the render thread. The order of the two entries is part of what is tested.
    EXPECT_EQ(rig.client, g_EndOfFrameCalls[0].first);
    EXPECT_EQ(0, g_EndOfFrameCalls[0].second);
    EXPECT_EQ(rig.device, g_EndOfFrameCalls[1].first);
    EXPECT_EQ(1, g_EndOfFrameCalls[1].second);
}

// A loss inside an open frame closes that frame in both cases. Only a recoverable device gets a
// new one, hence two BeginFrame calls against one, with EndFrame staying at one.
TEST(GfxDeviceClient, InvalidDeviceInsideAFrameIsHandledAndTheFrameReopened)
{
    ClientRigWatchdog watchdog(60);
    for (bool recoverable : {true, false})
    {
        ClientRig rig(kGfxThreadingModeThreaded);
        rig.client->BeginFrame();
        rig.client->FinishCommands();
        rig.device->SetDeviceLost(true, recoverable);
        // Taken before the loss is handled, so that the check below sees only the synchronisation
        // made by HandleInvalidState and not those of the frame before it.
        const size_t syncs = rig.device->CountCalls("SyncGeometryJobs");
        EXPECT_EQ(recoverable, rig.client->HandleInvalidState()) << recoverable;
        // The reopened frame reaches the device as a command, so it can be counted only once the
        // render thread has performed it.
        rig.client->FinishCommands();
        // The geometry jobs are waited for before the device handles the loss.
        EXPECT_EQ(syncs + 1, rig.device->CountCalls("SyncGeometryJobs")) << recoverable;
        EXPECT_EQ(recoverable ? 2u : 1u, rig.device->CountCalls("BeginFrame")) << recoverable;
        EXPECT_EQ(1u, rig.device->CountCalls("EndFrame")) << recoverable;
        EXPECT_EQ(recoverable, rig.client->IsInsideFrame()) << recoverable;
        // Ends the simulated loss before the rig is destroyed, so that its shutdown runs on a
        // working device.
        rig.device->SetDeviceLost(false, true);
    }
}

TEST(GfxDeviceClient, CreationFollowsTheThreadingModeOverTheDeviceTable)
{
    ClientRigWatchdog watchdog(60);
    GfxDeviceShellHooks hooks;
    hooks.selectedRenderingAPI = [] { return 4; };
    SetGfxDeviceShellHooks(hooks);
    // The threading mode and the shell hooks outlast this test, so the old mode is remembered and
    // both are reset at the end.
    int previous = GetGfxThreadingMode();
    for (int mode : {kGfxThreadingModeDirect, kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded, kGfxThreadingModeSplitJobs})
    {
        SetGfxThreadingMode(mode);
        // Renderer 16 (Metal): the null device stands in for it.
        GfxDevice* device = CreateClientGfxDevice(16, false);
        ASSERT_NE(nullptr, device) << mode;
        auto* client = dynamic_cast<GfxDeviceClient*>(device);
        // In these two modes the creation function returns the device itself. In the other two it
        // returns a client wrapped around it.
        bool direct = mode == kGfxThreadingModeDirect || mode == kGfxThreadingModeSplitJobs;
        EXPECT_EQ(direct, client == nullptr) << mode;
        EXPECT_EQ(direct ? device : client->GetRealDevice(), PeekRealGfxDevice()) << mode;
        if (client != nullptr)
        {
            EXPECT_EQ(mode == kGfxThreadingModeThreaded, client->IsThreaded()) << mode;
            // Deleting the client also takes down the real device behind it, as the null check
            // after the branch shows. Without a client the device has to be destroyed explicitly.
            delete client;
        }
        else
            DestroyRealGfxDevice();
        EXPECT_EQ(nullptr, PeekRealGfxDevice()) << mode;
    }
    SetGfxThreadingMode(previous);
    SetGfxDeviceShellHooks(GfxDeviceShellHooks());
}

TEST(GfxDeviceClient, TimeSpentWaitingForRingSpaceLeavesTheMainThreadFrameTime)
{
    ClientRigWatchdog watchdog(60);
    auto* device = new CapturingNullDevice();
    // A small ring, so that the loop below overruns it quickly.
    auto* client = new GfxDeviceClient(kGfxThreadingModeThreaded, false, 65536);
    client->AttachRealDevice(device);
    client->StartRenderThread();
    client->BeginFrameStats();
    EXPECT_EQ(0.0, client->GetMainThreadWaitSeconds());
    device->gateClosed = true;
    client->SetWireframe(true);
    // Publishes the command so that the render thread can pick it up and run into the closed gate
    // before the matrices arrive.
    client->GetWriter().Publish();
    // 2,000 matrices do not fit a 64 KiB ring behind the held render thread.
    std::thread opener([device] {
        // Gives the main thread time to fill the ring and start waiting. A matrix command takes 68
        // bytes, so 65,536 bytes hold about 963 of the 2,000. The gate must be opened from a
        // separate thread, as the main thread is stuck in the loop by then.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Cleared before the signal, so that the render thread, once awake, does not find the gate
        // still closed at its next call.
        device->gateClosed = false;
        device->gate.Signal();
    });
    for (int i = 0; i < 2000; ++i)
        client->SetWorldMatrix(ClientRigTranslation(static_cast<float>(i)));
    opener.join();
    double waited = client->GetMainThreadWaitSeconds();
    EXPECT_GT(waited, 0.0);
    client->EndFrameStats();
    client->FinishCommands();
    // Waiting for space must not lose or repeat a command: all 2,000 matrices arrive, although the
    // ring had to be reused to carry them.
    EXPECT_EQ(2000u, device->worldMatrices.size());
    client->BeginFrameStats();
    // The waiting time belongs to one frame, so starting the next one sets it back to zero.
    EXPECT_EQ(0.0, client->GetMainThreadWaitSeconds());
    delete client;
}

// ---------------------------------------------------------------------------
// Proxies

TEST(GfxDeviceClientProxies, OneDescriptorMakesOneRecordAndOneRealState)
{
    ClientRigWatchdog watchdog(60);
    for (int mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        ClientRig rig(mode);
        GfxBlendState blend;
        blend.rt[0].srcBlend = 5;
        DeviceBlendState* first = rig.client->CreateBlendState(blend);
        DeviceBlendState* second = rig.client->CreateBlendState(blend);
        blend.rt[0].srcBlend = 6;
        DeviceBlendState* other = rig.client->CreateBlendState(blend);
        EXPECT_EQ(first, second) << mode;
        EXPECT_NE(first, other) << mode;
        rig.client->SetBlendState(first);
        rig.client->FinishCommands();
        EXPECT_EQ(2u, rig.device->CountCalls("CreateBlendState")) << mode;
        // The set names the record; the device got its real state.
        const auto* record = reinterpret_cast<const ClientBlendState*>(first);
        ASSERT_NE(nullptr, record->real) << mode;
        EXPECT_EQ(5, record->real->sourceState.rt[0].srcBlend) << mode;
    }
}

TEST(GfxDeviceClientProxies, StagedBufferWritesCarryTheBytesAndEmptyOnesNothing)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    size_t liveBefore = rig.device->GetLiveBufferCount();
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = rig.client->CreateBuffer(desc);
    ASSERT_NE(nullptr, buffer);
    // A size of 0 asks for the whole buffer, so all 64 bytes can be filled. The memory is a
    // staging area: the bytes reach the buffer when the write is ended and the command performed.
    auto* staged = static_cast<uint8_t*>(rig.client->BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(nullptr, staged);
    for (int i = 0; i < 64; ++i)
        staged[i] = static_cast<uint8_t>(i * 3);
    rig.client->EndBufferWrite(buffer, 64);
    rig.client->FinishCommands();
    // The null device's own lookup accepts this pointer, so the client passed on the device's
    // buffer here and not a record of its own.
    const std::vector<uint8_t>& bytes = *GfxDeviceNull::GetBufferData(buffer);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(static_cast<uint8_t>(i * 3), bytes[i]) << i;

    uint32_t before = rig.Written();
    ASSERT_NE(nullptr, rig.client->BeginBufferWrite(buffer, 0, 0));
    // Ending with 0 bytes drops the staged write altogether: no command is sent, as the write
    // position shows.
    rig.client->EndBufferWrite(buffer, 0);
    EXPECT_EQ(before, rig.Written());
    rig.client->DeleteBuffer(buffer);
    rig.client->FinishCommands();
    EXPECT_EQ(liveBefore, rig.device->GetLiveBufferCount());
}

TEST(GfxDeviceClientProxies, RangeUpdatesGatherOnTheStackUpTo1999Bytes)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    GfxBufferDesc desc;
    desc.size = 4096;
    GfxBuffer* buffer = rig.client->CreateBuffer(desc);
    std::vector<uint8_t> source(4096);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7 + 1);
    // One range: 8 bytes of (offset, size) plus its bytes.
    struct Case
    {
        size_t size;
        uint64_t heapGathers;
    };
    // With the 8 bytes of offset and size, 1,991 bytes make 1,999 and stay on the stack, while
    // 1,992 make 2,000 and go to the heap. The counter only grows, so the smaller case has to run
    // first.
    for (Case c : {Case{1991, 0}, Case{1992, 1}})
    {
        GfxBufferRange range;
        range.offset = 100;
        range.size = static_cast<uint32_t>(c.size);
        // Starts 100 bytes into the source, the same distance as in the buffer, so that the final
        // comparison can use one index for both.
        range.source = source.data() + 100;
        rig.client->UpdateBufferRanges(buffer, &range, 1, 0, nullptr, 0);
        EXPECT_EQ(c.heapGathers, rig.client->GetHeapGatherCount()) << c.size;
    }
    rig.client->FinishCommands();
    const std::vector<uint8_t>& bytes = *GfxDeviceNull::GetBufferData(buffer);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(i >= 100 && i < 100 + 1992 ? source[i] : 0, bytes[i]) << i;
    rig.client->DeleteBuffer(buffer);
    rig.client->FinishCommands();
}

TEST(GfxDeviceClientProxies, BoundConstantBufferKeysTravelByValue)
{
    ClientRigWatchdog watchdog(60);
    for (int mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        ClientRig rig(mode);
        const bool threaded = mode == kGfxThreadingModeThreaded;
        // Only the threaded mode has a render thread to hold. In forwarding mode the binding is
        // performed within the call, before the arrays change.
        if (threaded)
            rig.HoldRenderThread();
        ConstantBufferHandle keys[2][3] = {{1, 2, 3}, {1, 20, 30}};
        rig.client->BindConstantBuffers(keys[0], keys[1], 3, 64);
        // The caller's arrays change before the render thread binds.
        std::fill(&keys[0][0], &keys[0][0] + 6, ConstantBufferHandle(99));
        // An empty binding is legal with null arrays and must still reach the device, where it
        // arrives as a second entry.
        rig.client->BindConstantBuffers(nullptr, nullptr, 0, 0);
        if (threaded)
            rig.Open();
        rig.client->FinishCommands();
        ASSERT_EQ(2u, rig.device->bindings.size()) << mode;
        // An entry lists the first array, then the second, then the final argument, so a 99 in it
        // would mean that the caller's memory was read after the call returned.
        EXPECT_EQ((std::vector<ConstantBufferHandle>{1, 2, 3, 1, 20, 30, 64}), rig.device->bindings[0]) << mode;
        EXPECT_EQ((std::vector<ConstantBufferHandle>{0}), rig.device->bindings[1]) << mode;
    }
}

TEST(GfxDeviceClientProxies, DestroyingComputeProgramsClearsTheCallersReference)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    ComputeProgram* none = nullptr;
    uint32_t before = rig.Written();
    // The address is valid but the program behind it is null, so there is nothing to destroy and
    // no command is written.
    rig.client->DestroyComputeProgram(&none);
    EXPECT_EQ(before, rig.Written());
    EXPECT_EQ(nullptr, none);

    const uint8_t code[] = {1, 2, 3, 4};
    ComputeProgram* program = rig.client->CreateComputeProgram(code, sizeof(code), "kernel");
    ASSERT_NE(nullptr, program);
    rig.client->DestroyComputeProgram(&program);
    // The caller's pointer is cleared during the call, before the render thread has necessarily
    // destroyed anything, so the program cannot be used again by mistake.
    EXPECT_EQ(nullptr, program);
    rig.client->FinishCommands();
    EXPECT_EQ(1u, rig.device->CountCalls("CreateComputeProgram"));
    EXPECT_EQ(1u, rig.device->CountCalls("DestroyComputeProgram"));
}

TEST(GfxDeviceClientProxies, ReadbackUpdateWithoutWaitSendsTheQueryAndAnswersPending)
{
    ClientRigWatchdog watchdog(60);
    LogCapture capture;
    ClientRig rig(kGfxThreadingModeThreaded);
    GfxAsyncReadbackData* readback = rig.client->CreateAsyncReadbackData();
    rig.HoldRenderThread();
    rig.client->RequestAsyncReadback(readback, GfxAsyncReadbackRequestDesc());
    // The client sets the pending status itself, while the render thread is still held and the
    // device knows nothing of the request.
    EXPECT_EQ(1, readback->status);
    uint32_t before = rig.Written();
    // Without waiting, the call returns the status known so far, which is 1, and sends a query
    // whose answer a later update picks up.
    EXPECT_EQ(1, rig.client->UpdateAsyncReadback(readback, false));
    EXPECT_NE(before, rig.Written());
    rig.Open();
    rig.client->FinishCommands();
    EXPECT_EQ(1u, rig.device->CountCalls("UpdateAsyncReadbackData"));
    // The null device refuses readbacks: the reported status is taken now.
    EXPECT_EQ(2147483647, rig.client->UpdateAsyncReadback(readback, false));
    rig.client->DeleteAsyncReadbackData(readback);
    // Waits until the deletion, which follows the other readback commands in the stream, has been
    // performed.
    rig.client->FinishCommands();
}

TEST(GfxDeviceClientProxies, ListWithAnUploadIsPlayedOnceAndNotKept)
{
    ClientRigWatchdog watchdog(60);
    for (int mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        ClientRig rig(mode);
        const uint8_t pixels[16] = {};
        ASSERT_TRUE(rig.client->PushRecordingContext());
        rig.client->SetViewport(RectInt{0, 0, 2, 2});
        rig.client->UploadTexture2D(TextureID(40), 2, pixels, sizeof(pixels), 2, 2, 4, 1, 0);
        // A deliberately non-null value, so that the null check below proves that
        // PopRecordingContext wrote to the pointer and did not merely leave it alone.
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(&rig);
        // The upload makes the list unfit to be kept, hence false and no list. The recorded
        // commands are not lost: each is performed exactly once.
        EXPECT_FALSE(rig.client->PopRecordingContext(&list, nullptr)) << mode;
        EXPECT_EQ(nullptr, list) << mode;
        rig.client->FinishCommands();
        EXPECT_EQ(1u, rig.device->CountCalls("UploadTexture2D")) << mode;
        EXPECT_EQ(1u, rig.device->CountCalls("SetViewport")) << mode;
    }
}

TEST(GfxDeviceClientProxies, ProgramsMadeWhileRecordingGoThroughTheRenderThread)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    ASSERT_TRUE(rig.client->PushRecordingContext());
    uint32_t recorded = rig.client->GetCurrentWritePosition();
    const uint8_t code[] = {9, 9};
    rig.client->CreateGpuProgram(23, code, sizeof(code), nullptr);
    // The recording position has not moved, so the creation did not become part of the list, where
    // it would be repeated with each playback.
    EXPECT_EQ(recorded, rig.client->GetCurrentWritePosition());
    // Already counted without FinishCommands: the call waits until the render thread has made the
    // program.
    EXPECT_EQ(1u, rig.device->CountCalls("CreateGpuProgram"));
    EXPECT_FALSE(rig.device->programMadeOnMainThread);
    ThreadedDisplayList* list = nullptr;
    EXPECT_TRUE(rig.client->PopRecordingContext(&list, nullptr));
    ASSERT_NE(nullptr, list);
    // The popped list belongs to the caller, who gives up the reference with Release.
    list->Release();
    rig.client->FinishCommands();
    EXPECT_EQ(1u, rig.device->CountCalls("CreateGpuProgram"));
}
// A program handed back on the main thread is freed on the render thread,
// after the commands written before it: those may still draw with it.
TEST(GfxDeviceClientProxies, ProgramsHandedBackAreFreedOnTheRenderThreadInStreamOrder)
{
    ClientRigWatchdog watchdog(60);
    ClientRig rig(kGfxThreadingModeThreaded);
    struct ProbeProgram : GpuProgram
    {
        explicit ProbeProgram(std::atomic<bool>& freed) : m_Freed(freed) {}
        // Runs on whichever thread deletes the program, so the flag is atomic and lives outside
        // the object, where it can be read afterwards.
        ~ProbeProgram() override { m_Freed = true; }
        std::atomic<bool>& m_Freed;
    };
    std::atomic<bool> freed{false};
    rig.HoldRenderThread();
    // Ownership passes to the client with this call; the test must not touch the program again.
    rig.client->ReleaseNativeGpuProgram(new ProbeProgram(freed));
    // Makes the command visible to the held render thread. The check that follows then shows that
    // the program waits for its turn in the stream, and not merely for a publish.
    rig.client->GetWriter().Publish();
    EXPECT_FALSE(freed.load()) << "the render thread has not reached it";
    rig.Open();
    rig.client->FinishCommands();
    EXPECT_TRUE(freed.load());
    EXPECT_EQ(1u, rig.device->CountCalls("ReleaseNativeGpuProgram"));
}

TEST(GfxDeviceClientProxies, DeviceStateRecordsCaptureTheSourceDescription)
{
    ClientRig rig(kGfxThreadingModeNonThreaded);
    RenderSurfaceBase* record = rig.client->CreateDeviceStateRecord();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1, record->samples);
    EXPECT_EQ(2, record->dim);
    RenderSurfaceBase source;
    source.width = 12;
    source.height = 34;
    // Copies the description into the record and keeps a pointer to the source as its real
    // surface, so the source has to live as long as that pointer is used.
    rig.client->CaptureDeviceStateRecord(&source, &record, 7);
    auto* captured = static_cast<ClientRenderSurface*>(record);
    EXPECT_EQ(12, captured->width);
    EXPECT_EQ(34, captured->height);
    EXPECT_EQ(&source, captured->real);
    EXPECT_EQ(7, captured->stateValue);
    // Takes the address of the pointer so that it can be cleared along with the record.
    rig.client->DestroyDeviceStateRecord(&record);
    EXPECT_EQ(nullptr, record);
}
TEST(GfxDeviceClientProxies, SparseTexturesWhileRecordingAreAnsweredNowAndSpoilTheList)
{
    ClientRigWatchdog watchdog(60);
    for (int mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        ClientRig rig(mode);
        ASSERT_TRUE(rig.client->PushRecordingContext());
        uint32_t recorded = rig.client->GetCurrentWritePosition();
        // The caller needs the result immediately, so the texture is created now and not recorded.
        // A playback could not repeat that, which is why the list is refused below.
        EXPECT_EQ(0x100000001ull, rig.client->CreateSparseTexture(TextureID(60), 256, 256, 4, 1)) << mode;
        EXPECT_EQ(recorded, rig.client->GetCurrentWritePosition()) << mode;
        ThreadedDisplayList* list = nullptr;
        EXPECT_FALSE(rig.client->PopRecordingContext(&list, nullptr)) << mode;
        rig.client->FinishCommands();
        EXPECT_EQ(1u, rig.device->CountCalls("CreateSparseTexture")) << mode;
    }
}
}

// Sampler state reaches the real device in both modes, with the render
// thread applying it in order after the texture's upload.
TEST(GfxDeviceClient, TextureSamplerParamsReachTheRealDevice)
{
    ClientRigWatchdog watchdog(60);
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        ClientRig rig(mode);
        // The fields get differing values where possible, so that a swapped pair, such as wrapU
        // and wrapW, would change the logged arguments.
        TextureSamplerParams params;
        params.filter = 2;
        params.wrapU = 1;
        params.wrapW = 3;
        params.anisotropy = 9;
        params.mipBias = -0.5f;
        params.hasMipMap = 1;
        params.colorSpace = 1;
        const uint8_t texel[4] = {1, 2, 3, 4};
        rig.client->UploadTexture2D(TextureID(7), 2, texel, sizeof(texel), 1, 1, 8, 1, 0);
        rig.client->SetTextureParams(TextureID(7), params);
        rig.client->FinishCommands();
        const std::vector<GfxCallRecord>& log = rig.device->GetCallLog();
        size_t at = 0;
        while (at < log.size() && std::strcmp(log[at].name, "SetTextureParams") != 0)
            ++at;
        // The search ends at the log's size when nothing is found. This check and the next one
        // must stop the test before the entries at this index and the one before it are read.
        ASSERT_LT(at, log.size()) << "the sampler state never reached the device";
        ASSERT_GT(at, 0u);
        // The entry directly before must be the upload, so the parameters neither overtook the
        // texture's data nor had another command slipped in between.
        EXPECT_STREQ("UploadTexture2D", log[at - 1].name);
        EXPECT_EQ(FormatGfxArguments(TextureID(7), params), log[at].arguments);
    }
}
