/*
 * Feeds injected samples to motion managers and checks that only those with running updates see
 * them, by polling or through a handler. The sensor source and the availability flags are shared
 * by all managers, so each test picks its source before it makes any manager, and the fixture puts
 * both settings back afterwards.
 */
#include "platform/motion/MotionManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class MotionManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        motion::SetSensorSource(motion::SensorSource::kNone);
        motion::SetInjectedSensorsAvailable(true, true, true);
    }
};

TEST_F(MotionManagerTest, PolledAndPushedSamplesReachOnlyRunningUpdates)
{
    motion::SetSensorSource(motion::SensorSource::kInjected);
    motion::CMMotionManager polled, pushed;
    std::vector<double> seen;
    polled.startAccelerometerUpdates();
    EXPECT_EQ(polled.accelerometerData(), nullptr);  // nothing reported yet
    // The same start call with a handler pushes each sample to it; without one the manager only
    // keeps the latest sample for polling.
    pushed.startAccelerometerUpdates([&](const motion::CMAccelerometerData& d) { seen.push_back(d.acceleration.x); });
    motion::CMAccelerometerData d;
    d.timestamp = 3.0;
    d.acceleration = {0.5, 0, -1};
    motion::InjectAccelerometerData(d);
    ASSERT_NE(polled.accelerometerData(), nullptr);
    EXPECT_DOUBLE_EQ(polled.accelerometerData()->acceleration.x, 0.5);
    EXPECT_EQ(seen, std::vector<double>{0.5});

    pushed.stopAccelerometerUpdates();
    EXPECT_FALSE(pushed.isAccelerometerActive());
    d.acceleration.x = 0.75;
    motion::InjectAccelerometerData(d);
    EXPECT_EQ(seen.size(), 1u);
    // The second injection still replaces the polled value, so stopping one manager leaves the
    // other running.
    EXPECT_DOUBLE_EQ(polled.accelerometerData()->acceleration.x, 0.75);
    EXPECT_EQ(polled.gyroData(), nullptr);  // gyro never started
}

TEST_F(MotionManagerTest, AHandlerMayDestroyAnotherManager)
{
    motion::SetSensorSource(motion::SensorSource::kInjected);
    auto first = std::make_unique<motion::CMMotionManager>();
    auto second = std::make_unique<motion::CMMotionManager>();
    int calls = 0;
    // The first handler destroys the second manager while the sample is being delivered, so
    // delivery must not touch a manager that has gone. The count of 1 also depends on managers
    // being served in start order; the other way round both handlers would run.
    first->startGyroUpdates([&](const motion::CMGyroData&) { ++calls; second.reset(); });
    second->startGyroUpdates([&](const motion::CMGyroData&) { ++calls; });
    motion::InjectGyroData({});
    EXPECT_EQ(calls, 1);
}

TEST_F(MotionManagerTest, UnavailableSensorsNeverStart)
{
    struct Case { motion::SensorSource source; bool accel, gyro, dm; };
    // The first row shows that without a source the flags count for nothing. The second leaves the
    // gyro available, which is why only the other two are started below.
    const Case cases[] = {
        {motion::SensorSource::kNone, true, true, true},
        {motion::SensorSource::kInjected, false, true, false},
    };
    for (const Case& c : cases)
    {
        motion::SetSensorSource(c.source);
        motion::SetInjectedSensorsAvailable(c.accel, c.gyro, c.dm);
        motion::CMMotionManager m;
        const bool injected = c.source == motion::SensorSource::kInjected;
        EXPECT_EQ(m.isAccelerometerAvailable(), injected && c.accel);
        EXPECT_EQ(m.isGyroAvailable(), injected && c.gyro);
        EXPECT_EQ(m.isDeviceMotionAvailable(), injected && c.dm);
        // Starting an unavailable sensor must do nothing, so the injection that follows leaves no
        // data behind.
        m.startAccelerometerUpdates();
        m.startDeviceMotionUpdates();
        EXPECT_FALSE(m.isAccelerometerActive());
        EXPECT_FALSE(m.isDeviceMotionActive());
        motion::InjectAccelerometerData({});
        EXPECT_EQ(m.accelerometerData(), nullptr);
    }
}

// This machine has no motion sensors: SDL finds none and every query takes
// the no-sensor path.
TEST_F(MotionManagerTest, SdlWithoutSensorsHasNone)
{
    motion::SetSensorSource(motion::SensorSource::kSdl);
    motion::CMMotionManager m;
    EXPECT_FALSE(m.isDeviceMotionAvailable());
    if (m.isAccelerometerAvailable())
        GTEST_SKIP() << "this machine has an accelerometer";
    m.startAccelerometerUpdates();
    EXPECT_FALSE(m.isAccelerometerActive());
    EXPECT_EQ(m.accelerometerData(), nullptr);
}
}
