// The scripts' before-render callbacks run from the player's frame-started
// step once a frame, and before each camera rendered on demand.
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace behaviourtest
{
namespace
{
int g_BeforeRenderStepHits = 0;

void CountBeforeRenderStepHit()
{
    ++g_BeforeRenderStepHits;
}

TEST(BeforeRenderStep, ScriptCallbacksRunOncePerFrameAndBeforeEachOnDemandCameraRender)
{
    ResetWorld();
    ASSERT_NE(GetCoreScriptingClasses().Application_InvokeOnBeforeRender, nullptr);
    using ZeruzEngine::BeforeRenderHelper;
    // The first walk makes the lists.
    BeforeRenderHelper::Invoke();
    ASSERT_NE(BeforeRenderHelper::s_Callbacks.Get(), nullptr);
    BeforeRenderHelper::s_Orders->Add(0);
    BeforeRenderHelper::s_Callbacks->Add(ZeruzEngine::Events::ZeruzAction<>::Bind<&CountBeforeRenderStepHit>());
    g_BeforeRenderStepHits = 0;

    Frame();
    EXPECT_EQ(g_BeforeRenderStepHits, 1);
    Frame();
    EXPECT_EQ(g_BeforeRenderStepHits, 2);
    // What a camera rendered on demand runs first.
    InvokeBeforeRenderHooks();
    EXPECT_EQ(g_BeforeRenderStepHits, 3);

    BeforeRenderHelper::s_Orders->Clear();
    BeforeRenderHelper::s_Callbacks->Clear();
    Frame();
    EXPECT_EQ(g_BeforeRenderStepHits, 3);
}
}  // namespace
}  // namespace behaviourtest
