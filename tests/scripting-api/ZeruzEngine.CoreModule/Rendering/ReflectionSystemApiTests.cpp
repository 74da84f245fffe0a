// The scripted reflection system over the engine's frame tick: the built-in
// system the engine installs at domain start, a script's own system put in
// through the settings, and the wrapper between them.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/ScriptableRuntimeReflectionSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RuntimeReflectionSystem.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace reflsysapi
{
namespace R = ZeruzEngine::Experimental::Rendering;
using rt::Ref;

// A script's system: counts its ticks and disposals, answers as told and
// raises when asked to.
struct CountingReflectionSystem : R::ScriptableRuntimeReflectionSystem
{
    int32_t ticks;
    int32_t disposals;
    bool answer;
    bool raise;

    bool TickRealtimeProbes() override
    {
        ++ticks;
        if (raise)
            rt::RaiseNamed("System", "InvalidOperationException", "reflection tick failed");
        return answer;
    }
    void Dispose(bool) override { ++disposals; }
    // The fields stay undeclared: they sit before the base's interface
    // parts, which declared fields may not.
    ZERUZ_CLASS(CountingReflectionSystem, R::ScriptableRuntimeReflectionSystem, "Game.dll", "Game", "CountingReflectionSystem") {}
};

class ReflectionSystemApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        ASSERT_NE(GetReflectionProbes(), nullptr);
        // The probe renders on a null device of its own, which reports no
        // formats; its textures use this one.
        m_SavedDevice = PeekGfxDevice();
        SetGfxDevice(CreateNullGfxDevice());
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.renderTextureSupport = 1;
        caps.defaultColorFormat = GetRenderTextureLinearGraphicsFormat(kRTFormatARGB32);
        caps.SetFormatSupported(caps.defaultColorFormat, kUsageRender, true);
        m_Builtin = R::ScriptableRuntimeReflectionSystemSettings::get_system();
        // A test may replace the engine's system; the fixture's reference sits
        // in memory the collector does not scan, so a handle keeps it alive.
        m_BuiltinHold = RuntimeGCHandleNew(m_Builtin.GetObject(), false);
    }
    void TearDown() override
    {
        // The next test starts from the engine's own system again.
        R::ScriptableRuntimeReflectionSystemSettings::set_system(m_Builtin);
        if (m_Probe != nullptr)
            DestroyObject(m_Probe->GetGameObjectPtr());
        GetReflectionProbes()->ReleaseFreeRenderContexts(true);
        behaviourtest::ResetWorld();
        GetGraphicsCaps() = m_SavedCaps;
        GfxDevice* device = &GetGfxDevice();
        SetGfxDevice(m_SavedDevice);
        delete device;
        RuntimeGCHandleFree(m_BuiltinHold);
    }
    // A realtime probe refreshed by scripts only, with one queued sliced step
    // that renders no face: a built-in update consumes it.
    void QueueMarkerStep()
    {
        GameObject* go = CreateGameObjectWithHideFlags("Probe", false, 0, {"Transform", "ReflectionProbe"});
        m_Probe = go->QueryComponent<ReflectionProbe>();
        m_Probe->m_Mode = ReflectionProbe::kModeRealtime;
        m_Probe->m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
        m_Probe->m_Resolution = 16;
        m_Probe->m_HDR = false;
        go->SetActive(true);
        GetReflectionProbes()->ScheduleRequest(kReflectionProbeRequestFaces, *m_Probe, 0);
        ASSERT_EQ(GetReflectionProbes()->GetSlicedRequests().size(), 1u);
    }
    size_t QueuedSteps() const { return GetReflectionProbes()->GetSlicedRequests().size(); }
    Ref<CountingReflectionSystem> NewCounting()
    {
        Ref<CountingReflectionSystem> s = rt::New<CountingReflectionSystem>();
        s->answer = true;
        return s;
    }

    Ref<R::IScriptableRuntimeReflectionSystem> m_Builtin;
    RuntimeGCHandle m_BuiltinHold = 0;
    ReflectionProbe* m_Probe = nullptr;
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_SavedDevice = nullptr;
};

TEST_F(ReflectionSystemApi, FrameTickReachesTheBuiltinUpdateThroughTheInstalledSystem)
{
    // Installed by the engine when the domain came up.
    ASSERT_NE(dynamic_cast<R::BuiltinRuntimeReflectionSystem*>(m_Builtin.Get()), nullptr);
    ScriptingObjectPtr held = GetReflectionSystemInstance();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held, static_cast<ScriptingObjectPtr>(R::ScriptableRuntimeReflectionSystemSettings::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance().Get()));

    QueueMarkerStep();
    void (*beforeCameras)() = GetPlayerFrameHooks().beforeCameras;
    ASSERT_NE(beforeCameras, nullptr);
    beforeCameras();
    EXPECT_EQ(QueuedSteps(), 0u);

    // The wrapper answers false with no system, whatever the byte held.
    Ref<R::ScriptableRuntimeReflectionSystemWrapper> wrapper = rt::New<R::ScriptableRuntimeReflectionSystemWrapper>();
    uint8_t byte = 7;
    wrapper->Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(System::IntPtr{&byte});
    EXPECT_EQ(byte, 0);
    wrapper->set_implementation(NewCounting());
    wrapper->Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(System::IntPtr{&byte});
    EXPECT_EQ(byte, 1);
}

TEST_F(ReflectionSystemApi, SystemSetThroughTheSettingsTakesOverTheNextTick)
{
    QueueMarkerStep();
    GetReflectionSystemInstance();
    ASSERT_FALSE(IsReflectionSystemDirty());

    Ref<CountingReflectionSystem> first = NewCounting();
    R::ScriptableRuntimeReflectionSystemSettings::set_system(first);
    EXPECT_TRUE(IsReflectionSystemDirty());
    EXPECT_EQ(R::ScriptableRuntimeReflectionSystemSettings::get_system().Get(), static_cast<R::IScriptableRuntimeReflectionSystem*>(first.Get()));
    EXPECT_TRUE(TickRealtimeReflectionProbes());
    EXPECT_FALSE(IsReflectionSystemDirty());
    EXPECT_EQ(first->ticks, 1);
    first->answer = false;
    GetPlayerFrameHooks().beforeCameras();
    EXPECT_EQ(first->ticks, 2);
    // The script's system replaced the built-in one, so the step waits.
    EXPECT_EQ(QueuedSteps(), 1u);

    // Setting the same system again keeps it; a different one disposes it.
    R::ScriptableRuntimeReflectionSystemSettings::set_system(first);
    EXPECT_EQ(first->disposals, 0);
    Ref<CountingReflectionSystem> second = NewCounting();
    R::ScriptableRuntimeReflectionSystemSettings::set_system(second);
    EXPECT_EQ(first->disposals, 1);
    EXPECT_TRUE(TickRealtimeReflectionProbes());
    EXPECT_EQ(first->ticks, 2);
    EXPECT_EQ(second->ticks, 1);

    // A tick that raises is logged and the frame goes on.
    second->raise = true;
    {
        behaviourtest::LogCapture log;
        EXPECT_FALSE(TickRealtimeReflectionProbes());
        EXPECT_EQ(log.CountContaining("reflection tick failed"), 1u);
    }
    EXPECT_EQ(second->ticks, 2);

    // No system at all: nothing updates the probes.
    R::ScriptableRuntimeReflectionSystemSettings::set_system(nullptr);
    EXPECT_EQ(second->disposals, 1);
    EXPECT_FALSE(TickRealtimeReflectionProbes());
    EXPECT_EQ(QueuedSteps(), 1u);

    // Back to the built-in system: its update takes the step.
    R::ScriptableRuntimeReflectionSystemSettings::set_system(m_Builtin);
    GetPlayerFrameHooks().beforeCameras();
    EXPECT_EQ(QueuedSteps(), 0u);
}
}  // namespace reflsysapi

ZERUZ_REGISTER(reflsysapi::CountingReflectionSystem)
