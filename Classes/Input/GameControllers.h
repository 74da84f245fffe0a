// Game controllers for the legacy input manager: once per frame, at the end
// of the touch upkeep, every controller is polled and reported as a numbered
// joystick (1-based): each button as a joystick key and an axis, the sticks
// and the controller's motion as axes, the pause button as button 0.  The
// any-joystick keys are pressed while a button is pressed on any controller.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gc { class GCController; }

constexpr int BTN_COUNT = 19;

void InitGameControllers();
std::vector<std::shared_ptr<gc::GCController>> GetGameControllers();
void UpdateGameControllers();
void ReportJoystickButton(int joystick, int button, bool pressed);
void ReportJoystickAxis(int joystick, int axis, float value);
void OnControllerPaused(gc::GCController& controller);
std::string GetJoystickName(gc::GCController* controller, int position);
std::vector<std::string> GetJoystickNames();
void FillJoystickNames(std::vector<std::string>& names);

// The key through which the engine's joystick keys reach the input manager.
void SetLegacyKeyState(int code, bool down);

// The system version the element set depends on ("12.1", "13.0", ...), and
// the wall clock (seconds) of the gravity-only attitude estimate.
void SetGameControllerSystemVersionSource(std::function<const char*()> source);
void SetGameControllerClock(std::function<double()> clock);

// Forgets the poll's state (pressed keys, pause flags, the gravity-only
// attitude) and loads the framework again on the next poll.
void ResetGameControllers();

struct ControllerQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
// The shortest rotation taking direction a to direction b.
ControllerQuaternion QuaternionFromTo(const float a[3], const float b[3]);
