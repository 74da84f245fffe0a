/*
 * Joins the input layer's parts by handing them one another's functions: touches feed the
 * simulated mouse, controllers supply joystick names, and a hook on the touch pool's upkeep runs
 * the mouse and controller steps. The player settings then decide whether a back end is created
 * and whether touch tracking runs. ShutdownInput takes the back end down and, if tracking is on,
 * clears the pool. SetupHostInput stands apart and picks sensor and controller sources from the
 * host's name.
 */
#include "Classes/Input/InputSetup.h"

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/NewInputBackend.h"
#include "Classes/Input/TouchTracking.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/SmallServices/JoystickNames.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/controller/GameController.h"
#include "platform/motion/MotionManager.h"

#include <cstring>

namespace
{
bool ShellTouchForMouse(uint32_t index, TouchMouseSource::Touch& out)
{
    TouchPublicData touch;
    // out is written only on success, so a failed lookup leaves the caller's value as it was.
    if (!GetTouch(index, touch))
        return false;
    out = {{touch.position[0], touch.position[1]}, touch.tapCount, touch.phase, touch.type};
    return true;
}

float ShellScreenHeight()
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
}
}  // namespace

void InitInput()
{
    TouchMouseSource mouse;
    mouse.activeTouchCount = CountActiveTouches;
    mouse.touchCount = GetTouchCount;
    mouse.getTouch = ShellTouchForMouse;
    mouse.screenHeight = ShellScreenHeight;
    SetTouchMouseSource(mouse);
    ResetTouchMouseSimulation();
    const PlayerSettings& settings = GetPlayerSettings();
    // The null check lets a repeated InitInput keep the back end already published. ShutdownInput
    // clears that pointer, so a later start creates a new one.
    if (settings.enableNativePlatformBackendsForNewInputSystem && GetNewInputBackend() == nullptr)
    {
        // Published before it starts: connect notifications during start-up
        // look the back end up.
        NewInputBackend* backend = ZERUZ_NEW(NewInputBackend, kMemInput);
        SetNewInputBackend(backend);
        backend->Initialize();
    }
    SetOldInputManagerDisabled(settings.disableOldInputManagerSupport);
    // Joystick names come from the connected controllers either way.
    SetJoystickNameSource(FillJoystickNames);
    SetClearAccelerationEventsHook(ClearAccelerationEvents);
    // The touch pool's upkeep ends with the mouse made of touches and then
    // the controller poll, so a frame's mouse events queue for the GUI
    // ahead of its joystick key events.
    SetAfterTouchPoolUpdateHook([] {
        GetInputManager().SimulateMouseWithTouches(0);
        UpdateGameControllers();
    });
    // Everything above is installed in both modes; without the old input manager the touch pool
    // and input frame are not reset.
    if (settings.disableOldInputManagerSupport)
    {
        SetTouchTrackingEnabled(false);
        return;
    }
    SetTouchTrackingEnabled(true);
    ResetInput();
}

void ShutdownInput()
{
    if (NewInputBackend* backend = GetNewInputBackend())
    {
        // Shut down while still published, then unpublished and freed last, so no lookup can reach
        // the back end once its memory is gone.
        backend->Shutdown();
        SetNewInputBackend(nullptr);
        ZERUZ_DELETE(backend, kMemInput);
    }
    SetJoystickNameSource(nullptr);
    if (IsTouchTrackingEnabled())
    {
        ClearTouchPool();
        ClearAccelerationEvents();
        StopDeviceOrientationNotifications();
    }
}

void SetupHostInput(app::Application& application, std::function<const char*()> systemVersion)
{
    const char* hostName = application.GetHost().Name();
    // A null or unknown name leaves both flags false and selects kNone for sensors and controllers
    // alike.
    const bool desktop = hostName != nullptr && std::strcmp(hostName, "sdl") == 0;
    const bool headless = hostName != nullptr && std::strcmp(hostName, "headless") == 0;
    motion::SetSensorSource(desktop ? motion::SensorSource::kSdl : headless ? motion::SensorSource::kInjected : motion::SensorSource::kNone);
    gc::SetControllerSource(desktop ? gc::ControllerSource::kSdl : headless ? gc::ControllerSource::kAttached : gc::ControllerSource::kNone);
    SetGameControllerSystemVersionSource(std::move(systemVersion));
    // The headless host's time is its virtual clock.
    if (headless)
        SetKeyboardClock([] { return app::GetClock().Now(); });
    if (desktop)
    {
        // Each desktop call adds another observer, so call this once per application; a second
        // call would poll twice per tick.
        application.GetRunLoop().AddTickObserver([] {
            motion::CMMotionManager::PollSdlSensors();
            gc::PollSdlControllers();
        });
    }
}
