// Motion sensors for the legacy input API: the shell starts the motion
// manager at graphics start-up and, once per frame, reads its latest samples,
// turns them into the interface orientation and hands them to the engine's
// sensor state.  Main thread only; the input lock guards the acceleration
// events against concurrent writers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace motion { class CMMotionManager; }

struct SensorVector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct SensorQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};
constexpr int kMaxAccelerationEvents = 120;

// Shell side.
void StartMotionSensors();
void StopMotionSensors();
bool AreMotionSensorsRunning();
void UpdateAccelerometerData();
void UpdateGyroAndDeviceMotion();
bool IsGyroAvailable();
void SetGyroEnabled(bool enabled);
bool IsGyroEnabled();
// The sensor capability the engine's device-capability mask asks for as its
// bit 3: never present.
bool IsCompensatedSensorSupported();
motion::CMMotionManager* GetShellMotionManager();

// The interface orientation samples are turned into (engine numbers: 1
// portrait, 2 upside down, 3 landscape left, 4 landscape right): the screen
// manager's orientation as the engine view reports it, portrait without a
// screen manager, or the source set here.  The accelerometer frequency
// in Hz comes from the player settings unless a source is set.
void SetSensorInterfaceOrientationSource(std::function<int()> source);
void SetAccelerometerFrequencySource(std::function<int()> source);

// The compensation itself: vectors and attitudes in device axes to the axes
// of the interface orientation o.
void CompensateSensorVector(int o, double& x, double& y);
SensorQuaternion RotateAttitudeToInterface(int o, SensorQuaternion q);

// Engine side.
void ReportAcceleration(float x, float y, float z, double timestamp);
void AddAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
SensorVector3 GetAcceleration();
std::vector<AccelerationEvent> GetAccelerationEvents();
void SetGyroRotationRate(float x, float y, float z);
void SetDeviceMotionRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
SensorVector3 GetGyroRotationRate();
SensorVector3 GetDeviceMotionRotationRate();
SensorVector3 GetGravity();
SensorVector3 GetUserAcceleration();
SensorQuaternion GetAttitude();
// Forgets every sensor value and the last timestamp (process start state).
void ResetSensorState();

// Device orientation (platform device-orientation numbers), read from a
// source the hosts may fill (unknown, 0, by default); the first query starts
// the orientation notifications.
int GetDeviceOrientation();
void StopDeviceOrientationNotifications();
bool AreDeviceOrientationNotificationsRunning();
void SetDeviceOrientationSource(std::function<int()> source);
