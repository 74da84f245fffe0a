/*
 * Passes accelerometer, gyroscope and device motion samples from the process's chosen source to
 * the motion managers that listen. A single hub holds the source, the injected-sensor flags, the
 * open SDL sensors and the list of live managers, which managers join when constructed and leave
 * when destroyed. Injected samples go straight to the hub's Deliver; SDL samples are fetched by
 * PollSdlSensors and then take the same path. Deliver stores the sample in each active stream,
 * where the data accessors find it, and then calls the stream's handler if it has one. Nothing
 * here is locked.
 */
#include "platform/motion/MotionManager.h"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace motion
{
// The manager pointers are not owned; they stay valid because each manager's destructor removes
// its own entry. The injected flags count only while the source is kInjected.
struct MotionHub
{
    SensorSource source = SensorSource::kNone;
    bool injectedAccel = true;
    bool injectedGyro = true;
    bool injectedMotion = true;
    std::vector<CMMotionManager*> managers;

    bool sdlStarted = false;
    SDL_Sensor* sdlAccel = nullptr;
    SDL_Sensor* sdlGyro = nullptr;

    // Compares addresses only, so it may be asked about a manager that has already been destroyed.
    bool Registered(const CMMotionManager* m) const
    {
        return std::find(managers.begin(), managers.end(), m) != managers.end();
    }

    // Hands a sample to one stream of every manager whose updates of it run.
    // A handler may stop updates or destroy managers, so membership is
    // checked again before each delivery.
    template <typename Member, typename Data>
    void Deliver(Member member, const Data& data)
    {
        // A handler may create or destroy managers, which changes the live list and would break a
        // loop over it. A manager created during delivery is not in the copy and misses this
        // sample.
        const std::vector<CMMotionManager*> snapshot = managers;
        for (CMMotionManager* m : snapshot)
        {
            if (!Registered(m))
                continue;
            auto& stream = m->*member;
            if (!stream.active)
                continue;
            // The sample is stored before the handler runs, because the handler may destroy the
            // manager and this stream with it.
            stream.data = data;
            stream.hasData = true;
            if (stream.handler)
            {
                // The copy keeps the function alive during the call: a handler that stops its own
                // updates clears stream.handler while it is still running.
                auto handler = stream.handler;
                handler(data);
            }
        }
    }

    void Deliver(const CMAccelerometerData& d) { Deliver(&CMMotionManager::m_Accel, d); }
    void Deliver(const CMGyroData& d) { Deliver(&CMMotionManager::m_Gyro, d); }
    void Deliver(const CMDeviceMotion& d) { Deliver(&CMMotionManager::m_Motion, d); }

    void StartSdl()
    {
        if (sdlStarted)
            return;
        // Set before the start is tried, so a failed start is not repeated on each query; StopSdl
        // clears it again.
        sdlStarted = true;
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
            return;
        for (int i = 0; i < SDL_NumSensors(); ++i)
        {
            const SDL_SensorType type = SDL_SensorGetDeviceType(i);
            // Only the first sensor of each kind that opens is used.
            if (type == SDL_SENSOR_ACCEL && sdlAccel == nullptr)
                sdlAccel = SDL_SensorOpen(i);
            else if (type == SDL_SENSOR_GYRO && sdlGyro == nullptr)
                sdlGyro = SDL_SensorOpen(i);
        }
    }

    void StopSdl()
    {
        if (!sdlStarted)
            return;
        if (sdlAccel != nullptr)
            SDL_SensorClose(sdlAccel);
        if (sdlGyro != nullptr)
            SDL_SensorClose(sdlGyro);
        // The closed sensors' pointers are cleared, since PollSdlSensors tests them before it
        // reads.
        sdlAccel = sdlGyro = nullptr;
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
        sdlStarted = false;
    }
};

namespace
{
// Never destroyed: managers owned by other statics unregister at exit.
MotionHub& Hub()
{
    static MotionHub* s_Hub = new MotionHub();
    return *s_Hub;
}

bool Available(bool injected, SDL_Sensor* sdl)
{
    MotionHub& h = Hub();
    switch (h.source)
    {
        case SensorSource::kInjected: return injected;
        case SensorSource::kSdl:
            h.StartSdl();
            return sdl != nullptr;
        case SensorSource::kNone: break;
    }
    return false;
}
}

// Leaving SDL closes its sensors. Streams that are running stay active across a change of source
// and take samples from the new one.
void SetSensorSource(SensorSource source)
{
    MotionHub& h = Hub();
    if (h.source == SensorSource::kSdl && source != SensorSource::kSdl)
        h.StopSdl();
    h.source = source;
}

SensorSource GetSensorSource()
{
    return Hub().source;
}

double SystemUptime()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // Joins both parts into seconds: 12 s and 500000000 ns give 12.5. CLOCK_BOOTTIME also counts
    // the time the machine was suspended.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Does not stop streams already running: while a flag is false their samples are dropped, and they
// resume once it is true again.
void SetInjectedSensorsAvailable(bool accelerometer, bool gyro, bool deviceMotion)
{
    MotionHub& h = Hub();
    h.injectedAccel = accelerometer;
    h.injectedGyro = gyro;
    h.injectedMotion = deviceMotion;
}

// A sample is dropped without notice when the source is not kInjected or the sensor is marked
// absent. The two functions below follow the same rule.
void InjectAccelerometerData(const CMAccelerometerData& data)
{
    MotionHub& h = Hub();
    if (h.source == SensorSource::kInjected && h.injectedAccel)
        h.Deliver(data);
}

void InjectGyroData(const CMGyroData& data)
{
    MotionHub& h = Hub();
    if (h.source == SensorSource::kInjected && h.injectedGyro)
        h.Deliver(data);
}

void InjectDeviceMotion(const CMDeviceMotion& data)
{
    MotionHub& h = Hub();
    if (h.source == SensorSource::kInjected && h.injectedMotion)
        h.Deliver(data);
}

CMMotionManager::CMMotionManager()
{
    Hub().managers.push_back(this);
}

CMMotionManager::~CMMotionManager()
{
    auto& list = Hub().managers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool CMMotionManager::isAccelerometerAvailable() const
{
    return Available(Hub().injectedAccel, Hub().sdlAccel);
}

bool CMMotionManager::isGyroAvailable() const
{
    return Available(Hub().injectedGyro, Hub().sdlGyro);
}

bool CMMotionManager::isDeviceMotionAvailable() const
{
    // SDL offers raw sensors only, no fused attitude.
    return Hub().source == SensorSource::kInjected && Hub().injectedMotion;
}

// With a null handler the stream only keeps its latest sample for accelerometerData().
void CMMotionManager::startAccelerometerUpdates()
{
    startAccelerometerUpdates(nullptr);
}

void CMMotionManager::startGyroUpdates()
{
    startGyroUpdates(nullptr);
}

void CMMotionManager::startDeviceMotionUpdates()
{
    startDeviceMotionUpdates(nullptr);
}

// Starting a sensor the device lacks does nothing, as on a device.
void CMMotionManager::startAccelerometerUpdates(CMAccelerometerHandler handler)
{
    if (!isAccelerometerAvailable())
        return;
    m_Accel.active = true;
    // A restart forgets the earlier sample, so the accessor gives null until a new one arrives.
    // The new handler replaces the old one, even with null.
    m_Accel.hasData = false;
    m_Accel.handler = std::move(handler);
}

void CMMotionManager::startGyroUpdates(CMGyroHandler handler)
{
    if (!isGyroAvailable())
        return;
    m_Gyro.active = true;
    m_Gyro.hasData = false;
    m_Gyro.handler = std::move(handler);
}

void CMMotionManager::startDeviceMotionUpdates(CMDeviceMotionHandler handler)
{
    if (!isDeviceMotionAvailable())
        return;
    m_Motion.active = true;
    m_Motion.hasData = false;
    m_Motion.handler = std::move(handler);
}

// Dropping the handler also frees what it captured. The interval is kept for the next start.
void CMMotionManager::stopAccelerometerUpdates()
{
    m_Accel.active = false;
    m_Accel.hasData = false;
    m_Accel.handler = nullptr;
}

void CMMotionManager::stopGyroUpdates()
{
    m_Gyro.active = false;
    m_Gyro.hasData = false;
    m_Gyro.handler = nullptr;
}

void CMMotionManager::stopDeviceMotionUpdates()
{
    m_Motion.active = false;
    m_Motion.hasData = false;
    m_Motion.handler = nullptr;
}

// Polls first, so that with SDL the answer is current. The pointer is into the manager's own
// stream: the next sample overwrites it, and it ends with the manager.
const CMAccelerometerData* CMMotionManager::accelerometerData()
{
    PollSdlSensors();
    return m_Accel.active && m_Accel.hasData ? &m_Accel.data : nullptr;
}

const CMGyroData* CMMotionManager::gyroData()
{
    PollSdlSensors();
    return m_Gyro.active && m_Gyro.hasData ? &m_Gyro.data : nullptr;
}

// Does not poll, because PollSdlSensors yields no device motion.
const CMDeviceMotion* CMMotionManager::deviceMotion()
{
    return m_Motion.active && m_Motion.hasData ? &m_Motion.data : nullptr;
}

void CMMotionManager::PollSdlSensors()
{
    MotionHub& h = Hub();
    if (h.source != SensorSource::kSdl || !h.sdlStarted)
        return;
    SDL_SensorUpdate();
    // One reading of the clock serves both samples, so those from the same poll carry equal
    // timestamps.
    const double now = SystemUptime();
    float v[3];
    if (h.sdlAccel != nullptr && SDL_SensorGetData(h.sdlAccel, v, 3) == 0)
    {
        // SDL reports m/s^2 with gravity pushing away from the earth (+y for
        // an upright device); samples here are in g and point the other way.
        CMAccelerometerData d;
        d.timestamp = now;
        // For example, 9.80665 on SDL's y axis becomes -1 g.
        d.acceleration = {-v[0] / SDL_STANDARD_GRAVITY, -v[1] / SDL_STANDARD_GRAVITY, -v[2] / SDL_STANDARD_GRAVITY};
        h.Deliver(d);
    }
    if (h.sdlGyro != nullptr && SDL_SensorGetData(h.sdlGyro, v, 3) == 0)
    {
        CMGyroData d;
        d.timestamp = now;
        // SDL already reports radians per second, so there is nothing to convert.
        d.rotationRate = {v[0], v[1], v[2]};
        h.Deliver(d);
    }
}
}
