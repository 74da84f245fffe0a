// Timed events for the headless host, read from a small text file.
#pragma once
#include "platform/app/Application.h"

#include <string>
#include <vector>

namespace headless
{
// A motion-sensor sample: accelerometer and gyro carry three values, device
// motion thirteen (attitude x y z w, rotation rate, gravity, user
// acceleration).
struct ScriptMotionSample
{
    enum Sensor
    {
        kAccelerometer,
        kGyro,
        kDeviceMotion,
    };
    Sensor sensor = kAccelerometer;
    double values[13] = {};
};

// A game-controller event for the controller the script numbers `id`.
struct ScriptControllerEvent
{
    enum Action
    {
        kConnect,
        kDisconnect,
        kButton,  // element: a ControllerButton, values[0] the analog value
        kPad,     // element: a ControllerPad, values[0..1] x and y (y up)
        kPause,
        kMotion,  // values: gravity, user acceleration, rotation rate, attitude x y z w
    };
    Action action = kConnect;
    int id = 0;
    int element = 0;
    double values[13] = {};
    // Connect only.
    bool extended = true;
    bool wired = false;
    bool hasMotion = false;
    std::string vendor;
};

enum ControllerButton
{
    kButtonA,
    kButtonB,
    kButtonX,
    kButtonY,
    kButtonLeftShoulder,
    kButtonRightShoulder,
    kButtonLeftTrigger,  // this and the rest: extended controllers only
    kButtonRightTrigger,
    kButtonLeftStick,
    kButtonRightStick,
    kButtonMenu,
    kButtonOptions,
};
enum ControllerPad
{
    kPadDpad,
    kPadLeftStick,  // this and the next: extended controllers only
    kPadRightStick,
};

struct ScriptEvent
{
    enum Kind
    {
        kInput,
        kLifecycle,
        kMotion,
        kController,
    };
    double time = 0.0;  // seconds after the run loop starts
    Kind kind = kInput;
    app::InputEvent input;
    app::LifecycleEvent lifecycle = app::LifecycleEvent::kBecomeActive;
    ScriptMotionSample motion;
    ScriptControllerEvent controller;
    int line = 0;
};

// Parses the whole text; on the first bad line returns false with an error
// naming the line.  Events come back sorted by time, file order kept among
// equal times.  Controller events are checked in that order too: a
// controller must be connected before anything else names it.
bool ParseEventScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
// Reads and parses a file; a file that cannot be read, or a folder, is an
// error.  Error texts quote the file's bytes with escapes.
bool LoadEventScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);
// A script the process has already read and checked: the headless host
// takes it instead of reading the file a second time.
void KeepLoadedEventScript(const std::string& path, std::vector<ScriptEvent>&& events);
bool TakeLoadedEventScript(const std::string& path, std::vector<ScriptEvent>& events);
}
