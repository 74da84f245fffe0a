// The mouse-event dispatch across frames: a scripted world answers the
// camera queries, the hit tests and the raycasts, and records the messages
// the dispatch sends; the mouse button and position are the input manager's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SendMouseEvents.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/MouseEventTestWorld.h"

using namespace ZeruzEngine;
using apitest::Thrown;
using mouseeventtest::MakeLive;
using mouseeventtest::ScriptedCamera;
using mouseeventtest::ScriptedWorld;
using rt::Ref;

namespace
{
struct MouseEvents : testing::Test
{
    ScriptedWorld world;
    Ref<GameObject> a = MakeLive<GameObject>();
    Ref<GameObject> b = MakeLive<GameObject>();
    Ref<GameObject> panel = MakeLive<GameObject>();
    Ref<CameraRef> main = MakeLive<CameraRef>();
    Ref<CameraRef> overlay = MakeLive<CameraRef>();

    void SetUp() override
    {
        GetInputManager() = InputManager();
        GetInputManager().mousePosition = {400, 300};
        Display::ResetClassState();
        SendMouseEvents::ResetClassState();
        SendMouseEvents::SetWorld(&world);
        world.names = {{a.Get(), "A"}, {b.Get(), "B"}, {panel.Get(), "panel"}};
        ScriptedCamera c;
        c.camera = main;
        world.cameras.push_back(c);
    }
    void TearDown() override
    {
        SendMouseEvents::SetWorld(nullptr);
        SendMouseEvents::ResetClassState();
        GetInputManager() = InputManager();
    }

    // One frame: the button as given (transitions recorded), one dispatch,
    // then the end of the frame.  Returns the frame's messages.
    std::vector<std::string> Frame(bool buttonDown)
    {
        world.messages.clear();
        GetInputManager().RecordKeyState(323, buttonDown);
        SendMouseEvents::DoSendMouseEvents(1);
        GetInputManager().InputEndFrame();
        return world.messages;
    }
};

typedef std::vector<std::string> Messages;
}  // namespace

TEST_F(MouseEvents, PressAndReleaseOverOneObjectIsAButtonClick)
{
    world.cameras[0].hit3D = a;
    struct Step
    {
        bool button;
        Messages expected;
    };
    const Step steps[] = {
        {false, {"A:OnMouseEnter", "A:OnMouseOver"}},
        {true, {"A:OnMouseDown", "A:OnMouseOver"}},
        {true, {"A:OnMouseDrag", "A:OnMouseOver"}},
        {false, {"A:OnMouseUpAsButton", "A:OnMouseUp", "A:OnMouseOver"}},
        {false, {"A:OnMouseOver"}},
    };
    int frame = 0;
    for (const Step& s : steps)
        EXPECT_EQ(Frame(s.button), s.expected) << "frame " << frame++;
}

TEST_F(MouseEvents, DraggingOffThePressedObjectReleasesItWithoutAClick)
{
    world.cameras[0].hit3D = a;
    EXPECT_EQ(Frame(true), (Messages{"A:OnMouseDown", "A:OnMouseEnter", "A:OnMouseOver"}));
    world.cameras[0].hit3D = b;
    EXPECT_EQ(Frame(true), (Messages{"A:OnMouseDrag", "A:OnMouseExit", "B:OnMouseEnter", "B:OnMouseOver"}));
    EXPECT_EQ(Frame(false), (Messages{"A:OnMouseUp", "B:OnMouseOver"}));
    world.cameras[0].hit3D = nullptr;
    EXPECT_EQ(Frame(false), (Messages{"B:OnMouseExit"}));
    EXPECT_EQ(Frame(false), Messages{});
    // A press over nothing presses nothing.
    EXPECT_EQ(Frame(true), Messages{});
    EXPECT_EQ(Frame(false), Messages{});
}

TEST_F(MouseEvents, AMovedMouseSkipsTheSearchForOneFrame)
{
    world.cameras[0].hit3D = a;
    Frame(false);
    SendMouseEvents::SetMouseMoved();
    EXPECT_TRUE(SendMouseEvents::s_MouseUsed);
    EXPECT_EQ(Frame(false), (Messages{"A:OnMouseExit"}));
    EXPECT_FALSE(SendMouseEvents::s_MouseUsed);
    EXPECT_TRUE(world.raycasts.size() == 2u);  // only the first frame cast
    EXPECT_EQ(Frame(false), (Messages{"A:OnMouseEnter", "A:OnMouseOver"}));
}

TEST_F(MouseEvents, DestroyedObjectsAreAbsent)
{
    world.cameras[0].hit3D = a;
    Frame(true);
    // The pressed and hovered object goes away: no drag, release or exit.
    a->m_CachedPtr = nullptr;
    world.cameras[0].hit3D = nullptr;
    EXPECT_EQ(Frame(true), Messages{});
    EXPECT_EQ(Frame(false), Messages{});
    // A destroyed camera is skipped.
    world.cameras[0].hit3D = b;
    main->m_CachedPtr = nullptr;
    EXPECT_EQ(Frame(false), Messages{});
    EXPECT_EQ(world.cameraListFills, 4);  // filled every frame
}

TEST_F(MouseEvents, SlotsAreIndependentAndAGUILayerIgnoresTheEventMask)
{
    world.cameras[0].hasGUILayer = true;
    world.cameras[0].guiHit = panel;
    world.cameras[0].eventMask = 0;
    world.cameras[0].hit3D = a;
    EXPECT_EQ(Frame(false), (Messages{"panel:OnMouseEnter", "panel:OnMouseOver"}));
    EXPECT_TRUE(world.raycasts.empty());  // event mask 0: no physics

    world.cameras[0].eventMask = 0x0f;
    world.cameras[0].cullingMask = 0x3c;
    world.cameras[0].hit2D = b;
    EXPECT_EQ(Frame(true), (Messages{"panel:OnMouseDown", "panel:OnMouseOver", "A:OnMouseDown", "A:OnMouseEnter", "A:OnMouseOver",
                                     "B:OnMouseDown", "B:OnMouseEnter", "B:OnMouseOver"}));
    ASSERT_EQ(world.raycasts.size(), 2u);
    EXPECT_EQ(world.raycasts[0].kind, "3D");
    EXPECT_EQ(world.raycasts[1].kind, "2D");
    EXPECT_EQ(world.raycasts[0].mask, 0x0c);  // culling mask AND event mask

    // A layer that hits nothing clears the GUI slot.
    world.cameras[0].guiHit = nullptr;
    EXPECT_EQ(Frame(true), (Messages{"panel:OnMouseDrag", "panel:OnMouseExit", "A:OnMouseDrag", "A:OnMouseOver", "B:OnMouseDrag",
                                     "B:OnMouseOver"}));
}

TEST_F(MouseEvents, RayDistanceFollowsTheClipPlanesAndTheRayDepth)
{
    struct Case
    {
        Vector3 direction;
        float distance;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {Vector3(0, 0, 1), 100.0f},
        {Vector3(0, 0.8f, -0.5f), 200.0f},  // the absolute value
        {Vector3(1, 0, 0), inf},
        {Vector3(1, 0, 1e-45f), inf},  // approximately 0
        {Vector3(1, 0, 1e-9f), 100.0f / 1e-9f},  // small but not approximately 0
    };
    for (const Case& c : cases)
    {
        world.raycasts.clear();
        world.cameras[0].rayDirection = c.direction;
        Frame(false);
        ASSERT_EQ(world.raycasts.size(), 2u);
        EXPECT_EQ(world.raycasts[0].distance, c.distance) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    }
}

TEST_F(MouseEvents, CamerasAreSkippedByTextureAndRectangleAndLaterOnesDecideBySlot)
{
    ScriptedCamera second;
    second.camera = overlay;
    world.cameras.push_back(second);
    world.cameras[0].hit3D = a;

    // The later camera hits nothing; clear flags 1 or 2 clear the slot,
    // others leave the earlier camera's hit.
    struct Case
    {
        int32_t clearFlags;
        Messages expected;
    };
    const Case cases[] = {
        {3, {"A:OnMouseEnter", "A:OnMouseOver"}},
        {4, {"A:OnMouseOver"}},
        {2, {"A:OnMouseExit"}},
        {3, {"A:OnMouseEnter", "A:OnMouseOver"}},
        {1, {"A:OnMouseExit"}},
    };
    for (const Case& c : cases)
    {
        world.cameras[1].clearFlags = c.clearFlags;
        EXPECT_EQ(Frame(false), c.expected) << "clear flags " << c.clearFlags;
    }

    // A later camera that hits wins the slot.
    world.cameras[1].hit3D = b;
    EXPECT_EQ(Frame(false), (Messages{"B:OnMouseEnter", "B:OnMouseOver"}));
    // A camera rendering into a texture is left out.
    world.cameras[1].rendersToTexture = true;
    world.cameras[1].clearFlags = 1;
    EXPECT_EQ(Frame(false), (Messages{"B:OnMouseExit", "A:OnMouseEnter", "A:OnMouseOver"}));
    // The mouse outside a camera's pixel rectangle (the far edges are
    // outside too).
    world.cameras[0].pixelRect = Rect(0, 0, 400, 300);
    EXPECT_EQ(Frame(false), (Messages{"A:OnMouseExit"}));
    world.cameras[0].pixelRect = Rect(400, 300, 1, 1);
    EXPECT_EQ(Frame(false), (Messages{"A:OnMouseEnter", "A:OnMouseOver"}));
}

TEST_F(MouseEvents, TheCameraListIsReusedWhileTheCountStays)
{
    Frame(false);
    Ref<rt::Array<Ref<CameraRef>>> first = SendMouseEvents::m_Cameras;
    Frame(false);
    EXPECT_EQ(SendMouseEvents::m_Cameras.Get(), first.Get());
    ScriptedCamera second;
    second.camera = overlay;
    world.cameras.push_back(second);
    Frame(false);
    EXPECT_NE(SendMouseEvents::m_Cameras.Get(), first.Get());
    EXPECT_EQ(SendMouseEvents::m_Cameras->get_Length(), 2);

    // Without a world there are no cameras and nothing is sent.
    SendMouseEvents::SetWorld(nullptr);
    EXPECT_EQ(Thrown([] { SendMouseEvents::DoSendMouseEvents(1); }), "");
    EXPECT_EQ(SendMouseEvents::m_Cameras->get_Length(), 0);
}
