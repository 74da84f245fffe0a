// The motion manager: accelerometer, gyroscope and fused device motion, read
// by polling the latest sample or pushed to a handler as samples arrive.
// Where the samples come from is chosen once per process: SDL's sensors (the
// desktop host), samples injected by the headless host or by tests, or none
// (every sensor unavailable).  Main thread only.
#pragma once

#include <functional>

namespace motion
{
struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;  // g
};
struct CMRotationRate
{
    double x = 0.0, y = 0.0, z = 0.0;  // radians per second
};
struct CMQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};
struct CMAttitude
{
    CMQuaternion quaternion;
};

// Timestamps are seconds on the system uptime clock (SystemUptime()).
struct CMAccelerometerData
{
    double timestamp = 0.0;
    CMAcceleration acceleration;
};
struct CMGyroData
{
    double timestamp = 0.0;
    CMRotationRate rotationRate;
};
struct CMDeviceMotion
{
    double timestamp = 0.0;
    CMAttitude attitude;
    CMRotationRate rotationRate;
    CMAcceleration gravity;
    CMAcceleration userAcceleration;
};

enum class SensorSource
{
    kNone,      // no sensors
    kInjected,  // samples handed in with Inject*
    kSdl,       // SDL's accelerometer and gyroscope
};
void SetSensorSource(SensorSource source);
SensorSource GetSensorSource();

// Seconds since the machine started (the clock of sample timestamps).
double SystemUptime();

// The injected device: which sensors it has (all three by default) and its
// samples.  A sample reaches the pollable data of every manager whose updates
// of that sensor run, and the handlers of those started with one.
void SetInjectedSensorsAvailable(bool accelerometer, bool gyro, bool deviceMotion);
void InjectAccelerometerData(const CMAccelerometerData& data);
void InjectGyroData(const CMGyroData& data);
void InjectDeviceMotion(const CMDeviceMotion& data);

using CMAccelerometerHandler = std::function<void(const CMAccelerometerData&)>;
using CMGyroHandler = std::function<void(const CMGyroData&)>;
using CMDeviceMotionHandler = std::function<void(const CMDeviceMotion&)>;

class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;

    bool isAccelerometerActive() const { return m_Accel.active; }
    bool isGyroActive() const { return m_Gyro.active; }
    bool isDeviceMotionActive() const { return m_Motion.active; }

    double accelerometerUpdateInterval() const { return m_Accel.interval; }
    double gyroUpdateInterval() const { return m_Gyro.interval; }
    double deviceMotionUpdateInterval() const { return m_Motion.interval; }
    void setAccelerometerUpdateInterval(double seconds) { m_Accel.interval = seconds; }
    void setGyroUpdateInterval(double seconds) { m_Gyro.interval = seconds; }
    void setDeviceMotionUpdateInterval(double seconds) { m_Motion.interval = seconds; }

    // Polled updates: the latest sample is kept for the data accessors.
    void startAccelerometerUpdates();
    void startGyroUpdates();
    void startDeviceMotionUpdates();
    // Pushed updates: the handler is called with every sample (on the main
    // thread, where samples are injected or read).
    void startAccelerometerUpdates(CMAccelerometerHandler handler);
    void startGyroUpdates(CMGyroHandler handler);
    void startDeviceMotionUpdates(CMDeviceMotionHandler handler);
    void stopAccelerometerUpdates();
    void stopGyroUpdates();
    void stopDeviceMotionUpdates();

    // The latest sample since updates started; null when there is none (the
    // sensor is stopped, unavailable or has not reported yet).
    const CMAccelerometerData* accelerometerData();
    const CMGyroData* gyroData();
    const CMDeviceMotion* deviceMotion();

    // Reads SDL's sensors now and hands the samples to the running updates of
    // every manager (the desktop host calls it once per event pump; the data
    // accessors call it too).
    static void PollSdlSensors();

private:
    friend struct MotionHub;
    template <typename Data, typename Handler>
    struct Stream
    {
        bool active = false;
        double interval = 0.0;
        bool hasData = false;
        Data data;
        Handler handler;
    };
    Stream<CMAccelerometerData, CMAccelerometerHandler> m_Accel;
    Stream<CMGyroData, CMGyroHandler> m_Gyro;
    Stream<CMDeviceMotion, CMDeviceMotionHandler> m_Motion;
};
}
