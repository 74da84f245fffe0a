// Motion-sensor samples and game-controller events written in the headless
// host's event script reach the shell's sensor state and the legacy input
// manager's joysticks through the per-frame reads the frame driver makes.
#include "Classes/Input/GameControllers.h"
#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/InputSetup.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchTracking.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "platform/app/DisplayLink.h"
#include "platform/controller/GameController.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/motion/MotionManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Codes run in blocks of 20 per joystick: JoystickKeyCode(1, 14) is 330 + 20 + 14 = 364. A button
// must stay below 20, or its code falls into the next joystick's block.
constexpr int JoystickKeyCode(int joystick, int button) { return 330 + 20 * joystick + button; }
// Block 0 belongs to no single joystick: button 5 held on joystick 2 reads as down under both 375
// and 335.
constexpr int AnyJoystickKeyCode(int button) { return 330 + button; }

// What one display tick saw, copied out so that the tests can check it after the application and
// the host are gone.
struct DeviceFrame
{
    SensorVector3 acceleration;
    std::vector<AccelerationEvent> accelerationEvents;
    SensorVector3 gyro, gravity;
    std::vector<std::string> joystickNames;
    std::vector<int> keysDown;  // of the codes below
    // The first index is the joystick number, which starts at 1, so row 0 is never filled.
    float axes[3][28] = {};     // joysticks 1 and 2
};

// keysDown lists codes in this order, not by number, and the tests compare whole vectors, so a
// reordering here breaks their expectations. The shared code of button 0 is not watched, which is
// why a pause press shows up as 350 alone.
const int kWatchedKeys[] = {JoystickKeyCode(1, 0), JoystickKeyCode(1, 14), AnyJoystickKeyCode(14), JoystickKeyCode(2, 5), AnyJoystickKeyCode(5), JoystickKeyCode(1, 5)};

class DeviceApp : public app::ApplicationDelegate
{
public:
    // Holds a reference only: the vector has to outlive the application that owns this delegate.
    explicit DeviceApp(std::vector<DeviceFrame>& frames) : m_Frames(frames) {}
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        SetupHostInput(a, [] { return "14.0"; });
        SetTouchTrackingEnabled(true);
        // The tick callback never calls UpdateGameControllers itself. It is reached through this
        // hook when UpdateTouchPool runs, so without it the joystick names, keys and axes would
        // not follow the script.
        SetAfterTouchPoolUpdateHook(UpdateGameControllers);
        ResetInput();
        SetGyroEnabled(true);
        StartMotionSensors();
        // The link is a member because ticks come long after this method has returned. All three
        // updates run before the first read, so each record shows the events delivered up to its
        // own tick.
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) {
            UpdateTouchPool();
            UpdateGyroAndDeviceMotion();
            UpdateAccelerometerData();
            DeviceFrame f;
            f.acceleration = GetAcceleration();
            f.accelerationEvents = GetAccelerationEvents();
            f.gyro = GetGyroRotationRate();
            f.gravity = GetGravity();
            f.joystickNames = GetJoystickNames();
            for (int code : kWatchedKeys)
                if (GetInputManager().GetKey(code))
                    f.keysDown.push_back(code);
            for (int j = 1; j <= 2; ++j)
                for (int axis = 0; axis < 28; ++axis)
                    f.axes[j][axis] = GetInputManager().GetJoystickAxisValue(j, axis);
            // Exactly one record is added per tick, so the index in the vector is the tick number.
            m_Frames.push_back(f);
        });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }

private:
    std::vector<DeviceFrame>& m_Frames;
    std::unique_ptr<app::DisplayLink> m_Link;
};

class HeadlessDeviceScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These sources are process-wide, as are the controller and sensor states reset below, so
        // TearDown has to undo them for the next test.
        SetAccelerometerFrequencySource([] { return 60; });
        SetSensorInterfaceOrientationSource([] { return 1; });
        ResetGameControllers();
        ResetSensorState();
    }
    void TearDown() override
    {
        StopMotionSensors();
        SetGyroEnabled(false);
        SetAccelerometerFrequencySource(nullptr);
        SetSensorInterfaceOrientationSource(nullptr);
        SetAfterTouchPoolUpdateHook(nullptr);
        SetTouchTrackingEnabled(false);
        SetKeyboardClock(nullptr);
        SetGameControllerSystemVersionSource(nullptr);
        motion::SetSensorSource(motion::SensorSource::kNone);
        gc::SetControllerSource(gc::ControllerSource::kNone);
        ResetGameControllers();
        ResetSensorState();
        ResetInput();
        // Assigning a fresh manager drops keys and axes still held at the end of a script, such as
        // the d-pad press that is never released.
        GetInputManager() = InputManager();
        GetGUIEventManager().Clear();
    }
    // Runs the script on a 10 Hz virtual display for the given ticks.
    std::vector<DeviceFrame> Run(const std::string& script, int ticks)
    {
        // Declared before the host so that the directory holding the script is still there while
        // the host runs.
        zeruz_test::TempDir dir;
        headless::HeadlessOptions options;
        options.framesPerSecond = 10;
        options.eventScript = dir.Write("events.txt", script);
        std::vector<DeviceFrame> frames;
        {
            // The inner block destroys the application and then the host before the controller
            // list is checked. The frames live outside it, since the delegate writes to them.
            headless::HeadlessHost host(options);
            host.terminateAfterTicks = ticks;
            app::Application application(host, std::make_unique<DeviceApp>(frames));
            EXPECT_EQ(application.Run(), 0);
        }
        EXPECT_TRUE(gc::GCController::controllers().empty()) << "the host disconnects what its script connected";
        return frames;
    }
};

void ExpectSensorVector(const SensorVector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST_F(HeadlessDeviceScriptTest, SensorSamplesReachTheEngineSensorState)
{
    // Ticks fall at 0.1, 0.2 and 0.3 s, so the times 0.05, 0.15 and 0.25 each land in a frame of
    // their own.
    const std::vector<DeviceFrame> frames = Run(
        "0.05 accelerometer 0.1 0.2 -0.9\n"
        "0.0625 accelerometer 0.25 0.5 -0.75\n"
        "0.15 gyro 0.5 -2 3\n"
        "0.15 device-motion 0 0 0 1  1 2 3  0 -1 0  0.1 0.2 0.3\n"
        "0.25 accelerometer 0 0 -1\n",
        3);
    ASSERT_EQ(frames.size(), 3u);
    // The accelerometer is polled once a frame: of two samples in the first
    // frame the latest counts, and as the first sample its time delta is 0.
    ExpectSensorVector(frames[0].acceleration, 0.25f, 0.5f, -0.75f);
    ASSERT_EQ(frames[0].accelerationEvents.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0].accelerationEvents[0].deltaTime, 0.0f);
    ExpectSensorVector(frames[0].gyro, 0.0f, 0.0f, 0.0f);
    // Gyro and device motion arrive in the second frame.
    ExpectSensorVector(frames[1].gyro, 0.5f, -2.0f, 3.0f);
    // Gravity is the third group of the device-motion line, after four and three numbers. It comes
    // through as written under the orientation 1 set in SetUp.
    ExpectSensorVector(frames[1].gravity, 0.0f, -1.0f, 0.0f);
    // The third frame's sample starts its own event list; its delta runs from
    // the sample of 0.0625 s.
    ExpectSensorVector(frames[2].acceleration, 0.0f, 0.0f, -1.0f);
    ASSERT_EQ(frames[2].accelerationEvents.size(), 1u);
    // 0.25 - 0.0625 = 0.1875. Counting from the overwritten sample at 0.05 would give 0.2, and the
    // frame period would give 0.1.
    EXPECT_FLOAT_EQ(frames[2].accelerationEvents[0].deltaTime, 0.1875f);
}

TEST_F(HeadlessDeviceScriptTest, ControllersConnectPressMoveAndDisconnect)
{
    // The ids 1 and 7 only name controllers within the script. Joystick numbers come from the
    // connected list, so id 7 is joystick 2 until id 1 leaves. The name is the rest of the line,
    // spaces included.
    const std::vector<DeviceFrame> frames = Run(
        "0.05 controller-connect 1 extended wireless no-motion Virtual Pad\n"
        "0.05 controller-connect 7 basic wired motion W\n"
        "0.05 controller-button 1 a 0.75\n"
        "0.05 controller-axis 1 left-stick 0.25 0.5\n"
        "0.05 controller-axis 7 dpad 1 0\n"
        "0.15 controller-button 1 a 0\n"
        "0.15 controller-pause 1\n"
        "0.15 controller-motion 7 0 0 -1  0.1 0.2 0.3  1 2 3  0 0 0 1\n"
        "0.25 controller-disconnect 1\n",
        3);
    ASSERT_EQ(frames.size(), 3u);
    const DeviceFrame& f0 = frames[0];
    EXPECT_EQ(f0.joystickNames,
              (std::vector<std::string>{"[extended,wireless] joystick 1 by Virtual Pad", "[basic,wired] joystick 2 by W"}));
    // Button a at 0.75 counts as down and also gives its value on axis 14. The d-pad pushed right
    // counts as button 5.
    EXPECT_EQ(f0.keysDown, (std::vector<int>{JoystickKeyCode(1, 14), AnyJoystickKeyCode(14), JoystickKeyCode(2, 5), AnyJoystickKeyCode(5)}));
    EXPECT_FLOAT_EQ(f0.axes[1][14], 0.75f);
    EXPECT_FLOAT_EQ(f0.axes[1][0], 0.25f);
    EXPECT_FLOAT_EQ(f0.axes[1][1], -0.5f);  // y up in the script, negated for the engine
    // On this controller the d-pad drives axis 0, the axis the left stick drives on the other one.
    EXPECT_FLOAT_EQ(f0.axes[2][0], 1.0f);

    // A released, the pause press lasts this one poll, the motion arrives.
    const DeviceFrame& f1 = frames[1];
    // The script never lets the d-pad of controller 7 go, so its two codes stay down in this frame
    // and the next.
    EXPECT_EQ(f1.keysDown, (std::vector<int>{JoystickKeyCode(1, 0), JoystickKeyCode(2, 5), AnyJoystickKeyCode(5)}));
    EXPECT_FLOAT_EQ(f1.axes[1][14], 0.0f);
    // The thirteen numbers keep their script order and fill axes 15 to 27, the last of the 28: the
    // -1 lands on axis 17 and the final 1 on axis 27.
    const float motionAxes[] = {0, 0, -1, 0.1f, 0.2f, 0.3f, 1, 2, 3, 0, 0, 0, 1};
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(f1.axes[2][15 + i], motionAxes[i]) << "axis " << 15 + i;

    // With the first controller gone the second one is joystick 1.
    const DeviceFrame& f2 = frames[2];
    EXPECT_EQ(f2.joystickNames, std::vector<std::string>{"[basic,wired] joystick 1 by W"});
    // The held d-pad moves with its controller from code 375 to 355, and 375 must no longer read
    // as down. The shared code 335 comes first because kWatchedKeys lists it first.
    EXPECT_EQ(f2.keysDown, (std::vector<int>{AnyJoystickKeyCode(5), JoystickKeyCode(1, 5)}));
}
}
