/*
 * Feeds made-up samples to the motion sensor module and checks what its getters report. The
 * fixture selects the injected source and hands the module two lambdas that read its frequency and
 * orientation members, so a test changes either by assigning a member. The usual path is
 * StartMotionSensors, an injected sample, the matching update function and only then the getters,
 * since the update is what turns raw values to the interface orientation. The sensor state is
 * global, so SetUp and TearDown both reset it.
 */
#include "Classes/Input/MotionSensors.h"

#include "Classes/Input/TouchTracking.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "platform/motion/MotionManager.h"

#include <gtest/gtest.h>

namespace
{
class MotionSensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        motion::SetSensorSource(motion::SensorSource::kInjected);
        motion::SetInjectedSensorsAvailable(true, true, true);
        // The gyro switch starts off. A test that wants gyro data turns it on before
        // StartMotionSensors, because the start leaves the gyro stopped while the switch is off.
        SetGyroEnabled(false);
        SetAccelerometerFrequencySource([this] { return frequency; });
        SetSensorInterfaceOrientationSource([this] { return orientation; });
        SetTouchTrackingEnabled(true);
        ResetInput();
        ResetSensorState();
    }
    void TearDown() override
    {
        StopMotionSensors();
        // Both lambdas captured this fixture, so they are taken out before it is destroyed; a
        // later call would otherwise read members that no longer exist.
        SetAccelerometerFrequencySource(nullptr);
        SetSensorInterfaceOrientationSource(nullptr);
        motion::SetSensorSource(motion::SensorSource::kNone);
        ResetSensorState();
    }
    static void Sample(double x, double y, double z, double t)
    {
        motion::CMAccelerometerData d;
        d.timestamp = t;
        d.acceleration = {x, y, z};
        motion::InjectAccelerometerData(d);
    }
    int frequency = 60;
    int orientation = 1;
};

void ExpectVector(const SensorVector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void ExpectQuaternion(const SensorQuaternion& q, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(q.x, x);
    EXPECT_FLOAT_EQ(q.y, y);
    EXPECT_FLOAT_EQ(q.z, z);
    EXPECT_FLOAT_EQ(q.w, w);
}

TEST_F(MotionSensorsTest, AccelerationFollowsTheInterfaceOrientationTable)
{
    struct Case { int orientation; float x, y; };
    // Raw (1, 0.25, z): portrait and unknown unchanged, upside down both
    // negated, landscape left (-y, x), landscape right (y, -x).
    const Case cases[] = {{1, 1.0f, 0.25f}, {0, 1.0f, 0.25f}, {2, -1.0f, -0.25f}, {3, -0.25f, 1.0f}, {4, 0.25f, -1.0f}};
    StartMotionSensors();
    double t = 10.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        orientation = c.orientation;
        // Landscape left turns (1, 0.25) into (-0.25, 1) and landscape right into (0.25, -1),
        // while z stays -0.5. The timestamp advances by 0.1 s per case, so each sample is newer
        // than the last.
        Sample(1.0, 0.25, -0.5, t += 0.1);
        UpdateAccelerometerData();
        ExpectVector(GetAcceleration(), c.x, c.y, -0.5f);
    }
    // The edge cases as stated: (1, 0, z) in landscape left is (0, 1, z).
    orientation = 3;
    Sample(1.0, 0.0, 0.3, t += 0.1);
    UpdateAccelerometerData();
    // Negating the raw y of 0 may give -0.0, which EXPECT_FLOAT_EQ accepts as equal to 0.0.
    ExpectVector(GetAcceleration(), 0.0f, 1.0f, 0.3f);
}

// The fixture's orientation member stays 1 here, which would leave (1, 0) as it is, so the
// expected (0, -1) shows that the screen manager's landscape right was used. That state is global,
// hence the old value is put back at the end.
TEST_F(MotionSensorsTest, WithoutASourceTheScreenManagersOrientationCounts)
{
    SetSensorInterfaceOrientationSource(nullptr);
    IPhoneScreenState& screen = GetScreenManagerIPhone().State();
    const int saved = screen.orientation;
    screen.orientation = kLandscapeRight;
    StartMotionSensors();
    Sample(1.0, 0.0, 0.5, 20.0);
    UpdateAccelerometerData();
    ExpectVector(GetAcceleration(), 0.0f, -1.0f, 0.5f);
    screen.orientation = saved;
}

TEST_F(MotionSensorsTest, GyroAndDeviceMotionAreCompensatedAndAttitudeRotated)
{
    SetGyroEnabled(true);
    StartMotionSensors();
    motion::CMGyroData g;
    g.rotationRate = {0.5, -2.0, 3.0};
    motion::InjectGyroData(g);
    motion::CMDeviceMotion dm;
    dm.rotationRate = {1.0, 2.0, 3.0};
    dm.gravity = {0.0, -1.0, 0.0};
    dm.userAcceleration = {0.1, 0.2, 0.3};
    dm.attitude.quaternion = {0.1, 0.2, 0.3, 0.9};
    motion::InjectDeviceMotion(dm);
    // Set only after both injections: the compensation is applied at the update, with the
    // orientation of that moment. Landscape right maps (x, y) to (y, -x), so the gyro's (0.5, -2)
    // becomes (-2, -0.5) and gravity's (0, -1) becomes (-1, 0).
    orientation = 4;
    UpdateGyroAndDeviceMotion();
    ExpectVector(GetGyroRotationRate(), -2.0f, -0.5f, 3.0f);
    ExpectVector(GetDeviceMotionRotationRate(), 2.0f, -1.0f, 3.0f);
    ExpectVector(GetGravity(), -1.0f, 0.0f, 0.0f);
    ExpectVector(GetUserAcceleration(), 0.2f, -0.1f, 0.3f);
    // q * (0, 0, -s, -s) with s = 0.70710677, worked out by hand:
    // x = 0.1*-s + 0.2*-s, y = -0.1*-s + 0.2*-s, z = 0.9*-s + 0.3*-s, w = 0.9*-s - 0.3*-s.
    const float s = 0.70710677f;
    ExpectQuaternion(GetAttitude(), -0.3f * s, -0.1f * s, -1.2f * s, -0.6f * s);
}

TEST_F(MotionSensorsTest, GyroSwitchOffReportsZerosAndTheRotatedIdentity)
{
    StartMotionSensors();
    motion::CMGyroData g;
    g.rotationRate = {1.0, 1.0, 1.0};
    motion::InjectGyroData(g);  // not started: the switch is off
    struct Case { int orientation; SensorQuaternion q; };
    // With no device motion the attitude is the identity times the orientation's quaternion, so
    // these rows are the bare factors. Signs count because components are compared one by one: (0,
    // 0, s, s) is the same rotation as (0, 0, -s, -s) but would fail for landscape right.
    const Case cases[] = {{1, {0, 0, 0, 1}},
                          {2, {0, 0, 1, 0}},
                          {3, {0, 0, 0.70710677f, -0.70710677f}},
                          {4, {0, 0, -0.70710677f, -0.70710677f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        orientation = c.orientation;
        UpdateGyroAndDeviceMotion();
        ExpectVector(GetGyroRotationRate(), 0, 0, 0);
        ExpectVector(GetGravity(), 0, 0, 0);
        ExpectQuaternion(GetAttitude(), c.q.x, c.q.y, c.q.z, c.q.w);
    }
    EXPECT_FALSE(GetShellMotionManager()->isGyroActive());
    // Availability speaks of the hardware, which SetUp declared present, and does not depend on
    // the switch.
    EXPECT_TRUE(IsGyroAvailable());
}

TEST_F(MotionSensorsTest, EventsOfOneFrameAreCappedAndTheNextFrameStartsAfresh)
{
    StartMotionSensors();
    // The samples run from 100.01 s to 101.30 s without a new input frame. The list keeps the
    // first 120 and drops the last ten, while GetAcceleration still follows the newest, 130.
    for (int i = 1; i <= 130; ++i)
    {
        Sample(i, 0, 0, 100.0 + i * 0.01);
        UpdateAccelerometerData();
    }
    std::vector<AccelerationEvent> events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 120u);
    EXPECT_FLOAT_EQ(events[0].deltaTime, 0.0f);  // first sample after start-up
    EXPECT_NEAR(events[1].deltaTime, 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(events[119].x, 120.0f);
    ExpectVector(GetAcceleration(), 130.0f, 0, 0);

    UpdateTouchPool();  // next input frame
    Sample(7, 0, 0, 102.0);
    UpdateAccelerometerData();
    events = GetAccelerationEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].x, 7.0f);
    // The gap is measured from sample 130 at 101.3 s, although that one was dropped from the full
    // list. Measured from the last listed sample, 120 at 101.2 s, it would be 0.8 instead of 0.7.
    EXPECT_NEAR(events[0].deltaTime, 102.0 - 101.3, 1e-5);

    ClearAccelerationEvents();
    EXPECT_TRUE(GetAccelerationEvents().empty());
    ExpectVector(GetAcceleration(), 0, 0, 0);
}

TEST_F(MotionSensorsTest, AccelerometerFrequencyAndMissingSensors)
{
    StartMotionSensors();
    ASSERT_NE(GetShellMotionManager(), nullptr);
    EXPECT_TRUE(GetShellMotionManager()->isAccelerometerActive());
    EXPECT_DOUBLE_EQ(GetShellMotionManager()->accelerometerUpdateInterval(), 1.0 / 60.0);
    StopMotionSensors();
    EXPECT_FALSE(AreMotionSensorsRunning());

    // A frequency of zero leaves the accelerometer stopped, though the motion manager itself still
    // exists. The sample injected next has no effect and the acceleration stays zero.
    frequency = 0;
    StartMotionSensors();
    EXPECT_FALSE(GetShellMotionManager()->isAccelerometerActive());
    Sample(1, 1, 1, 5.0);
    UpdateAccelerometerData();
    ExpectVector(GetAcceleration(), 0, 0, 0);
    StopMotionSensors();

    // No sensors at all: nothing is started, nothing is reported.
    frequency = 60;
    motion::SetSensorSource(motion::SensorSource::kNone);
    SetGyroEnabled(true);
    StartMotionSensors();
    EXPECT_FALSE(IsGyroAvailable());
    EXPECT_FALSE(GetShellMotionManager()->isAccelerometerActive());
    UpdateAccelerometerData();
    UpdateGyroAndDeviceMotion();
    EXPECT_TRUE(GetAccelerationEvents().empty());
    ExpectQuaternion(GetAttitude(), 0, 0, 0, 1);
    EXPECT_FALSE(IsCompensatedSensorSupported());
}

// Reading the orientation has a side effect: it starts the notifications. The stop at the
// beginning makes the test independent of what ran before, and the source is cleared by hand
// because the fixture does not do it.
TEST_F(MotionSensorsTest, DeviceOrientationStartsNotificationsOnFirstQuery)
{
    SetDeviceOrientationSource([] { return 3; });
    StopDeviceOrientationNotifications();
    EXPECT_FALSE(AreDeviceOrientationNotificationsRunning());
    EXPECT_EQ(GetDeviceOrientation(), 3);
    EXPECT_TRUE(AreDeviceOrientationNotificationsRunning());
    StopDeviceOrientationNotifications();
    EXPECT_FALSE(AreDeviceOrientationNotificationsRunning());
    SetDeviceOrientationSource(nullptr);
}
}
