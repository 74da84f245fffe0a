// The rendering classes the engine calls back into: culling-group event
// batches and disposal, reflection-probe events, the render context's camera
// list as its binding answers; and the gizmo calls, which draw nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/CullingGroup.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Gizmos.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/ReflectionProbe.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// Collects a line of text for each handler call, in order. The handlers are free functions bound
// at compile time and have no test object to write to, so they share this list, which SetUp
// empties.
std::vector<std::string>& RenderingEventCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Lets the clearing handler reach the group whose events it is receiving, as the event itself does
// not carry it. TearDown drops the reference.
Ref<Z::CullingGroup> g_RenderingEventGroup;

// Writes the index, the visibility and the distance band, so one string shows how an event was
// decoded.
void RenderingEventRecordSphere(Z::CullingGroupEvent e)
{
    RenderingEventCalls().push_back("sphere " + std::to_string(e.get_index()) + (e.get_isVisible() ? " visible" : " hidden") + " band " +
                                    std::to_string(e.get_currentDistance()));
}
// Records the event first and then removes the handler while the batch is still being sent.
void RenderingEventClearingHandler(Z::CullingGroupEvent e)
{
    RenderingEventRecordSphere(e);
    g_RenderingEventGroup->set_onStateChanged(nullptr);
}

// The code is written as its number: 0 for an added probe and 1 for a removed one.
void RenderingEventFirstProbeHandler(Ref<Z::ReflectionProbe> probe, Z::ReflectionProbeEvent code)
{
    RenderingEventCalls().push_back(std::string("first ") + (probe ? "probe" : "null") + " " + std::to_string(static_cast<int>(code)));
}
void RenderingEventSecondProbeHandler(Ref<Z::ReflectionProbe> probe, Z::ReflectionProbeEvent code)
{
    RenderingEventCalls().push_back(std::string("second ") + (probe ? "probe" : "null") + " " + std::to_string(static_cast<int>(code)));
}
void RenderingEventDefaultReflectionHandler(Ref<Z::Texture> cubemap)
{
    RenderingEventCalls().push_back(std::string("default ") + (cubemap.Get() != nullptr ? "cubemap" : "null"));
}

// Returns the parameter named by an ArgumentNullException. Any other managed exception, or none at
// all, gives "(none)", so this cannot tell those two apart.
std::string RenderingEventNullParameter(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (System::ArgumentNullException* e)
    {
        return e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : std::string();
    }
    catch (System::Exception*)
    {
    }
    return "(none)";
}

// The handler log, the group reference and the probe events are global, so they are reset around
// each test; a subscriber left behind would also run in the next one.
class RenderingEventApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        RenderingEventCalls().clear();
    }
    void TearDown() override
    {
        g_RenderingEventGroup = nullptr;
        Z::ReflectionProbe::reflectionProbeChanged = nullptr;
        Z::ReflectionProbe::defaultReflectionSet = nullptr;
        behaviourtest::ResetWorld();
    }
};

TEST_F(RenderingEventApi, CullingGroupEventsReachTheHandlerInOrderUntilItIsCleared)
{
    Ref<Z::CullingGroup> group = rt::New<Z::CullingGroup>();
    g_RenderingEventGroup = group;
    // The wrapper is given an engine group of its own, which the Dispose call at the end of the
    // test destroys.
    group->m_Ptr = new CullingGroup();
    // After the index come the previous state and then the current one, with the visible bit and
    // the band packed in one value. Sphere 0 was visible before and is now at band 2 without the
    // bit, so it must be reported as hidden; mixing up the two states would show here.
    const CullingGroupEvent events[3] = {{4, 0, kCullingGroupVisibleBit | 1, {}}, {0, kCullingGroupVisibleBit, 2, {}}, {9, 0, 0, {}}};
    System::IntPtr address{const_cast<CullingGroupEvent*>(events)};

    // No handler, or no events: nothing runs.
    Z::CullingGroup::SendEvents(group, address, 3);
    group->set_onStateChanged(Z::CullingGroupStateChanged::Bind<&RenderingEventRecordSphere>());
    // A handler is set by now, so it is the count of 0 alone that keeps it from running.
    Z::CullingGroup::SendEvents(group, address, 0);
    EXPECT_TRUE(RenderingEventCalls().empty());

    Z::CullingGroup::SendEvents(group, address, 3);
    EXPECT_EQ(RenderingEventCalls(), (std::vector<std::string>{"sphere 4 visible band 1", "sphere 0 hidden band 2", "sphere 9 hidden band 0"}));

    // A handler that clears the delegate stops the batch before the second.
    RenderingEventCalls().clear();
    group->set_onStateChanged(Z::CullingGroupStateChanged::Bind<&RenderingEventClearingHandler>());
    // The delegate is looked up again for each event. The first call clears it, so the second
    // event finds null and raises, and only sphere 4 is in the log.
    EXPECT_EQ(Thrown([&] { Z::CullingGroup::SendEvents(group, address, 2); }), "NullReferenceException");
    EXPECT_EQ(RenderingEventCalls(), (std::vector<std::string>{"sphere 4 visible band 1"}));
    EXPECT_EQ(Thrown([&] { Z::CullingGroup::SendEvents(nullptr, address, 1); }), "NullReferenceException");

    // Disposal destroys the engine's group once; a second one is refused.
    EXPECT_EQ(Thrown([&] { group->Dispose(); }), "");
    // Dispose nulls the pointer, which is how the second call knows that the group is gone.
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_EQ(RenderingEventNullParameter([&] { group->Dispose(); }), "_zeruz_self");
}

TEST_F(RenderingEventApi, ReflectionProbeRaisersRunEverySubscriberInOrder)
{
    // With no subscribers both raisers return quietly, even for null arguments.
    Z::ReflectionProbe::CallReflectionProbeEvent(nullptr, Z::ReflectionProbeEvent::ReflectionProbeAdded);
    Z::ReflectionProbe::CallSetDefaultReflection(nullptr);
    EXPECT_TRUE(RenderingEventCalls().empty());

    Z::ReflectionProbe::add_reflectionProbeChanged(Z::ReflectionProbeChanged::Bind<&RenderingEventFirstProbeHandler>());
    Z::ReflectionProbe::add_reflectionProbeChanged(Z::ReflectionProbeChanged::Bind<&RenderingEventSecondProbeHandler>());
    Z::ReflectionProbe::add_defaultReflectionSet(Z::DefaultReflectionSet::Bind<&RenderingEventDefaultReflectionHandler>());
    Ref<Z::ReflectionProbe> probe = rt::New<Z::ReflectionProbe>();
    // A made-up address gives the probe a non-null engine pointer. It must never be followed, and
    // it is set back to null at the end of the test.
    probe.Get()->m_CachedPtr = reinterpret_cast<void*>(0x1000);
    Z::ReflectionProbe::CallReflectionProbeEvent(probe, Z::ReflectionProbeEvent::ReflectionProbeRemoved);
    // No such pointer is needed here, because the handler only compares the reference itself with
    // null.
    Ref<Z::Texture> cubemap = rt::New<Z::Texture>();
    Z::ReflectionProbe::CallSetDefaultReflection(cubemap);
    EXPECT_EQ(RenderingEventCalls(), (std::vector<std::string>{"first probe 1", "second probe 1", "default cubemap"}));

    RenderingEventCalls().clear();
    // The delegate is bound anew, so removal has to match on the function and not on the delegate
    // object. Only the second subscriber is left afterwards.
    Z::ReflectionProbe::remove_reflectionProbeChanged(Z::ReflectionProbeChanged::Bind<&RenderingEventFirstProbeHandler>());
    Z::ReflectionProbe::CallReflectionProbeEvent(probe, Z::ReflectionProbeEvent::ReflectionProbeAdded);
    EXPECT_EQ(RenderingEventCalls(), (std::vector<std::string>{"second probe 0"}));
    probe.Get()->m_CachedPtr = nullptr;
}

// The setter has no effect: red goes in as (1, 0, 0, 1) and white comes out as (1, 1, 1, 1). Green
// and blue are the values that would differ if it had been stored.
TEST_F(RenderingEventApi, GizmosDrawNothingAndTheColourStaysWhite)
{
    Z::Gizmos::set_color(Z::Color(1, 0, 0, 1));
    const Z::Color c = Z::Gizmos::get_color();
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    // An empty result means that none of the calls raised anything.
    EXPECT_EQ(Thrown([] {
        Z::Gizmos::DrawLine(Z::Vector3(0, 0, 0), Z::Vector3(1, 1, 1));
        Z::Gizmos::DrawRay(Z::Vector3(0, 0, 0), Z::Vector3(0, 1, 0));
        Z::Gizmos::DrawWireCube(Z::Vector3(0, 0, 0), Z::Vector3(1, 1, 1));
        Z::Gizmos::DrawCube(Z::Vector3(0, 0, 0), Z::Vector3(1, 1, 1));
        Z::Gizmos::DrawIcon(Z::Vector3(0, 0, 0), rt::NewString("icon"), false);
        Z::Gizmos::set_matrix(Z::Matrix4x4());
    }), "");
}

// The context's binding at one past the last camera: null, after the
// out-of-bounds message.
struct RenderingEventContextRecord
{
    // The bindings take the address of this record, not the context pointer itself.
    void* m_Ptr;
};
// Starts as a non-null value, so a null after the run can only have come from the binding.
ScriptingObjectPtr g_RenderingEventPastTheEnd = reinterpret_cast<ScriptingObjectPtr>(1);
// Runs in place of the managed pipeline loop. Cameras are numbered from 0, so using the count as
// an index asks for one past the last: with one camera, index 1.
void RenderingEventPipelineLoop(ScriptingObjectPtr, ScriptableRenderContext* context)
{
    RenderingEventContextRecord record{context};
    const int32_t count = ZERUZ_INTERNAL_CALL(int32_t(RenderingEventContextRecord*),
        "ZeruzEngine.Experimental.Rendering.ScriptableRenderContext::GetNumberOfCameras_Internal_Injected")(&record);
    RenderingEventCalls().push_back("count " + std::to_string(count));
    g_RenderingEventPastTheEnd = static_cast<ScriptingObjectPtr>(ZERUZ_INTERNAL_CALL(void*(RenderingEventContextRecord*, int32_t),
        "ZeruzEngine.Experimental.Rendering.ScriptableRenderContext::GetCamera_Internal_Injected")(&record, count));
}
// RenderCameras is given this callback; the test needs the cameras only to be listed, not drawn.
void RenderingEventRenderNothing(Camera&, void*) {}

TEST_F(RenderingEventApi, RenderContextCameraPastTheEndIsNullAndLogged)
{
    SetRenderPipelineLoopInvoker(&RenderingEventPipelineLoop);
    // The message is logged once and then held back, so an earlier occurrence would leave this
    // test with a count of 0.
    ClearLogMessageOnceCache();
    const std::vector<Camera*> cameras = {CreateGameObjectWithHideFlags("Cam", true, 0, {"Transform", "Camera"})->QueryComponent<Camera>()};
    behaviourtest::LogCapture log;
    {
        // The context lives only inside this block and is gone before the invoker is removed.
        ScriptableRenderContext context;
        context.RenderCameras(cameras, &RenderingEventRenderNothing, nullptr);
    }
    // The invoker is global and must not stay installed for later tests.
    SetRenderPipelineLoopInvoker(nullptr);
    // "count 1" also proves that the loop ran, and ran once.
    EXPECT_EQ(RenderingEventCalls(), (std::vector<std::string>{"count 1"}));
    EXPECT_EQ(g_RenderingEventPastTheEnd, nullptr);
    EXPECT_EQ(log.Count("Index 1 is out of bounds"), 1u);
}
}  // namespace
