// The player loop's mouse-event step drives the managed dispatch once per
// frame while the build says scripts receive mouse events (the player loop
// always plays in the player).
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/MouseEventTestWorld.h"

namespace behaviourtest
{
namespace
{
// The dispatch is counted through world.cameraListFills: 0 without build settings, 1 and then 2
// over two frames with them, still 2 while usesOnMouseEvents is false, and 3 once it is true
// again.
TEST(MouseEventStep, DispatchesOncePerPlayingFrameWhenTheBuildAsks)
{
    ResetWorld();
    mouseeventtest::ScriptedWorld world;
    rt::Ref<ZeruzEngine::GameObject> target = mouseeventtest::MakeLive<ZeruzEngine::GameObject>();
    world.names = {{target.Get(), "A"}};
    mouseeventtest::ScriptedCamera camera;
    camera.camera = mouseeventtest::MakeLive<ZeruzEngine::CameraRef>();
    camera.hit3D = target;
    world.cameras.push_back(camera);
    GetInputManager().mousePosition = {10, 10};
    ZeruzEngine::SendMouseEvents::ResetClassState();
    ZeruzEngine::SendMouseEvents::SetWorld(&world);

    // No build settings: no dispatch.
    ASSERT_EQ(GetManagerPtrFromContext(kBuildSettings), nullptr);
    Frame();
    EXPECT_EQ(world.cameraListFills, 0);
    // The managed method is bound, so the zero count above comes from the absent build settings
    // and not from having nothing to call.
    ASSERT_NE(GetCoreScriptingClasses().SendMouseEvents_DoSendMouseEvents, nullptr);

    auto* build = new BuildSettings(kMemBaseObject);
    SetManagerPtrInContext(kBuildSettings, build);
    LogCapture log;
    Frame();
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_EQ(world.cameraListFills, 1);
    // The messages are compared after the first dispatch only, since later frames would add to the
    // list; the frames below go by the counter.
    EXPECT_EQ(world.messages, (std::vector<std::string>{"A:OnMouseEnter", "A:OnMouseOver"}));
    Frame();
    EXPECT_EQ(world.cameraListFills, 2);

    build->usesOnMouseEvents = false;
    Frame();
    EXPECT_EQ(world.cameraListFills, 2);
    build->usesOnMouseEvents = true;
    Frame();
    EXPECT_EQ(world.cameraListFills, 3);

    // The context holds a plain pointer to build, and SendMouseEvents the address of the local
    // world, so both are cleared before those objects go. The class state and input manager are
    // reset so that this target and mouse position do not reach later tests.
    SetManagerPtrInContext(kBuildSettings, nullptr);
    delete build;
    ZeruzEngine::SendMouseEvents::SetWorld(nullptr);
    ZeruzEngine::SendMouseEvents::ResetClassState();
    GetInputManager() = InputManager();
}
}  // namespace
}  // namespace behaviourtest
