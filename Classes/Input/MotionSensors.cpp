/*
 * Polls the platform motion manager and turns its latest samples into the interface orientation
 * before storing them as the engine's sensor values. Two lazily built singletons hold the state:
 * Shell() has the manager, the gyro switch and the replaceable sources, Engine() has the values
 * that the getters return. StartMotionSensors creates the manager, and the two Update functions
 * then read it, compensate each sample and pass it to the engine setters. Until it has run,
 * UpdateAccelerometerData reports nothing. The gyro switch only takes effect at the next
 * StartMotionSensors call.
 */
#include "Classes/Input/MotionSensors.h"

#include "Classes/Input/TouchTracking.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Threads/Mutex.h"
#include "platform/motion/MotionManager.h"

#include <memory>

namespace
{
struct ShellSensors
{
    std::unique_ptr<motion::CMMotionManager> manager;
    // A request, not a running state: StartMotionSensors reads it, so setting it starts or stops
    // no sensor by itself.
    bool gyroEnabled = false;
    double gyroUpdateInterval = 0.0;
    std::function<int()> orientation;
    std::function<int()> accelerometerFrequency;
    std::function<int()> deviceOrientation;
    bool orientationNotifications = false;
};

// Built on first use, so a source can be set at any point of start-up without depending on the
// order of static initialisation.
ShellSensors& Shell()
{
    static ShellSensors s_Shell;
    return s_Shell;
}

// inputLock is held for every write to the acceleration, the event list, the last timestamp and
// the last frame. The gyro, gravity and attitude values below are written without it.
struct EngineSensors
{
    Mutex inputLock;
    SensorVector3 acceleration;
    std::vector<AccelerationEvent> events;
    // Negative until a first sample arrives, which makes that sample's deltaTime 0.
    double lastTimestamp = -1.0;
    uint32_t lastEventFrame = 0;

    SensorVector3 gyroRate;
    SensorVector3 motionRate;
    SensorVector3 gravity;
    SensorVector3 userAcceleration;
    SensorQuaternion attitude;
};

EngineSensors& Engine()
{
    static EngineSensors s_Engine;
    return s_Engine;
}

// The engine view reports its content orientation to the screen manager;
// that is the orientation samples are turned into unless a source is set.
int InterfaceOrientation()
{
    if (Shell().orientation)
        return Shell().orientation();
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen != nullptr ? screen->State().orientation : kPortrait;
}

// x and y are by-value copies that get rotated in place. z passes through because the interface
// only turns about the axis perpendicular to the screen.
SensorVector3 Compensated(int o, double x, double y, double z)
{
    CompensateSensorVector(o, x, y);
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The caller must hold inputLock. lastTimestamp is kept on purpose, so deltaTime still spans the
// gap from the previous frame's last sample.
void ClearAccelerationEventsLocked(EngineSensors& e)
{
    e.events.clear();
    e.acceleration = {};
}
}

void CompensateSensorVector(int o, double& x, double& y)
{
    // Both inputs are copied first, since the second assignment would otherwise read an already
    // overwritten x. For example (0, -1) becomes (1, 0) for orientation 3 and (-1, 0) for 4;
    // orientation 1 and unknown values change nothing.
    const double ox = x, oy = y;
    switch (o)
    {
        case 2: x = -ox; y = -oy; break;
        case 3: x = -oy; y = ox; break;
        case 4: x = oy; y = -ox; break;
        default: break;
    }
}

SensorQuaternion RotateAttitudeToInterface(int o, SensorQuaternion q)
{
    // The turn is a quaternion (0, 0, rz, rw) about z, with 0.7071 being the sine and cosine of 45
    // degrees, half of a quarter turn.
    float rz, rw;
    switch (o)
    {
        case 2: rz = 1.0f; rw = 0.0f; break;
        case 3: rz = 0.70710677f; rw = -0.70710677f; break;
        case 4: rz = -0.70710677f; rw = -0.70710677f; break;
        default: return q;
    }
    // The product q * (0, 0, rz, rw), with the attitude on the left; swapping the operands would
    // turn about the wrong frame's axis. The identity with orientation 2 gives (0, 0, 1, 0), a
    // half turn about z.
    return {q.x * rw + q.y * rz, -q.x * rz + q.y * rw, q.w * rz + q.z * rw, q.w * rw - q.z * rz};
}

// May be called again while running: a repeated call applies the gyro switch to the existing
// manager and leaves the accelerometer as it was.
void StartMotionSensors()
{
    ShellSensors& s = Shell();
    const bool existed = s.manager != nullptr;
    if (!existed)
        s.manager = std::make_unique<motion::CMMotionManager>();
    motion::CMMotionManager& m = *s.manager;
    if (s.gyroEnabled)
    {
        if (m.isGyroAvailable())
        {
            m.startGyroUpdates();
            m.setGyroUpdateInterval(s.gyroUpdateInterval);
        }
        if (s.gyroEnabled && m.isDeviceMotionAvailable())
        {
            m.startDeviceMotionUpdates();
            m.setDeviceMotionUpdateInterval(s.gyroUpdateInterval);
        }
    }
    if (existed)
        return;
    // A frequency below 1 keeps the accelerometer off and also keeps zero out of the division; 60
    // Hz gives an interval of 1/60 s.
    const int frequency = s.accelerometerFrequency ? s.accelerometerFrequency() : GetPlayerSettings().accelerometerFrequency;
    if (m.isAccelerometerAvailable() && frequency >= 1)
    {
        m.setAccelerometerUpdateInterval(1.0 / frequency);
        m.startAccelerometerUpdates();
    }
}

// Dropping the manager makes the next StartMotionSensors a first start again, accelerometer
// included. The gyro switch and the engine's last values survive.
void StopMotionSensors()
{
    ShellSensors& s = Shell();
    if (!s.manager)
        return;
    s.manager->stopGyroUpdates();
    s.manager->stopDeviceMotionUpdates();
    s.manager->stopAccelerometerUpdates();
    s.manager.reset();
}

bool AreMotionSensorsRunning()
{
    return Shell().manager != nullptr;
}

// Shell() keeps ownership: the pointer is null before the start and dangles after
// StopMotionSensors.
motion::CMMotionManager* GetShellMotionManager()
{
    return Shell().manager.get();
}

void UpdateAccelerometerData()
{
    ShellSensors& s = Shell();
    if (!s.manager)
        return;
    const motion::CMAccelerometerData* data = s.manager->accelerometerData();
    if (data == nullptr)
        return;
    const SensorVector3 v = Compensated(InterfaceOrientation(), data->acceleration.x, data->acceleration.y, data->acceleration.z);
    ReportAcceleration(v.x, v.y, v.z, data->timestamp);
}

// Unlike the accelerometer path this always writes: without a manager or a sample, the
// default-constructed values replace the previous ones.
void UpdateGyroAndDeviceMotion()
{
    ShellSensors& s = Shell();
    motion::CMRotationRate gyro;
    motion::CMDeviceMotion dm;
    if (s.manager)
    {
        if (const motion::CMGyroData* g = s.manager->gyroData())
            gyro = g->rotationRate;
        if (const motion::CMDeviceMotion* d = s.manager->deviceMotion())
            dm = *d;
    }
    // Read once, so that all the vectors and the attitude of one update share the same axes.
    const int o = InterfaceOrientation();
    const SensorVector3 rate = Compensated(o, gyro.x, gyro.y, gyro.z);
    const SensorVector3 motionRate = Compensated(o, dm.rotationRate.x, dm.rotationRate.y, dm.rotationRate.z);
    const SensorVector3 user = Compensated(o, dm.userAcceleration.x, dm.userAcceleration.y, dm.userAcceleration.z);
    const SensorVector3 gravity = Compensated(o, dm.gravity.x, dm.gravity.y, dm.gravity.z);
    const motion::CMQuaternion& aq = dm.attitude.quaternion;
    const SensorQuaternion attitude = RotateAttitudeToInterface(
        o, {static_cast<float>(aq.x), static_cast<float>(aq.y), static_cast<float>(aq.z), static_cast<float>(aq.w)});
    SetGyroRotationRate(rate.x, rate.y, rate.z);
    SetDeviceMotionRotationRate(motionRate.x, motionRate.y, motionRate.z);
    SetUserAcceleration(user.x, user.y, user.z);
    SetGravity(gravity.x, gravity.y, gravity.z);
    SetAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

bool IsGyroAvailable()
{
    return Shell().manager && Shell().manager->isGyroAvailable();
}

void SetGyroEnabled(bool enabled)
{
    Shell().gyroEnabled = enabled;
}

bool IsGyroEnabled()
{
    return Shell().gyroEnabled;
}

bool IsCompensatedSensorSupported()
{
    return false;
}

void SetSensorInterfaceOrientationSource(std::function<int()> source)
{
    Shell().orientation = std::move(source);
}

void SetAccelerometerFrequencySource(std::function<int()> source)
{
    Shell().accelerometerFrequency = std::move(source);
}

void ReportAcceleration(float x, float y, float z, double timestamp)
{
    AddAccelerationEvent(x, y, z, timestamp);
}

void AddAccelerationEvent(float x, float y, float z, double timestamp)
{
    EngineSensors& e = Engine();
    Mutex::AutoLock lock(e.inputLock);
    const uint32_t frame = GetInputFrameCounter();
    // The first event of a new input frame discards those of the frame before, so the list holds
    // one frame's events.
    if (e.lastEventFrame != frame)
        ClearAccelerationEventsLocked(e);
    // Samples stamped 10.00 and 10.02 give a delta of 0.02 for the second.
    const float delta = e.lastTimestamp > 0.0 ? static_cast<float>(timestamp - e.lastTimestamp) : 0.0f;
    // Past the limit an event is left out of the list, but the current acceleration and the
    // timestamp below still follow it.
    if (e.events.size() < static_cast<size_t>(kMaxAccelerationEvents))
        e.events.push_back({x, y, z, delta});
    e.acceleration = {x, y, z};
    e.lastTimestamp = timestamp;
    e.lastEventFrame = frame;
}

void ClearAccelerationEvents()
{
    EngineSensors& e = Engine();
    Mutex::AutoLock lock(e.inputLock);
    ClearAccelerationEventsLocked(e);
}

SensorVector3 GetAcceleration()
{
    return Engine().acceleration;
}

// Returns a copy taken under the lock, so the caller can walk it while new events are added.
std::vector<AccelerationEvent> GetAccelerationEvents()
{
    EngineSensors& e = Engine();
    Mutex::AutoLock lock(e.inputLock);
    return e.events;
}

void SetGyroRotationRate(float x, float y, float z) { Engine().gyroRate = {x, y, z}; }
void SetDeviceMotionRotationRate(float x, float y, float z) { Engine().motionRate = {x, y, z}; }
void SetGravity(float x, float y, float z) { Engine().gravity = {x, y, z}; }
void SetUserAcceleration(float x, float y, float z) { Engine().userAcceleration = {x, y, z}; }
void SetAttitude(float x, float y, float z, float w) { Engine().attitude = {x, y, z, w}; }
SensorVector3 GetGyroRotationRate() { return Engine().gyroRate; }
SensorVector3 GetDeviceMotionRotationRate() { return Engine().motionRate; }
SensorVector3 GetGravity() { return Engine().gravity; }
SensorVector3 GetUserAcceleration() { return Engine().userAcceleration; }
SensorQuaternion GetAttitude() { return Engine().attitude; }

void ResetSensorState()
{
    EngineSensors& e = Engine();
    {
        Mutex::AutoLock lock(e.inputLock);
        ClearAccelerationEventsLocked(e);
        e.lastTimestamp = -1.0;
        e.lastEventFrame = 0;
    }
    e.gyroRate = e.motionRate = e.gravity = e.userAcceleration = {};
    // Value-initialising gives w = 1, the identity rotation, not an all-zero quaternion.
    e.attitude = {};
}

int GetDeviceOrientation()
{
    ShellSensors& s = Shell();
    s.orientationNotifications = true;
    return s.deviceOrientation ? s.deviceOrientation() : 0;
}

void StopDeviceOrientationNotifications()
{
    Shell().orientationNotifications = false;
}

bool AreDeviceOrientationNotificationsRunning()
{
    return Shell().orientationNotifications;
}

void SetDeviceOrientationSource(std::function<int()> source)
{
    Shell().deviceOrientation = std::move(source);
}
