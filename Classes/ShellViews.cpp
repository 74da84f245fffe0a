#include "Classes/ShellViews.h"

#include "Classes/GLESRenderingSurface.h"
#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/ZeruzAppController.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "platform/gl/EAGLContext.h"

#include <algorithm>
#include <cmath>

#include <vector>

bool g_GyroAndDeviceMotionEnabled = true;
bool g_ReadStylusDetails = true;

namespace
{
KeyboardDelegate* g_Keyboard = nullptr;
bool g_MotionSensors = false;
}

void KeyboardDelegate::Initialize()
{
    if (g_Keyboard == nullptr)
        g_Keyboard = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    return g_Keyboard;
}

void KeyboardShow() {}
void NotifyHideHomeButtonChange()
{
    if (ZeruzAppController* c = GetAppController())
        c->notifyHideHomeButtonChange();
}

void NotifyDeferSystemGesturesChange()
{
    if (ZeruzAppController* c = GetAppController())
        c->notifyDeferSystemGesturesChange();
}

void StartMotionSensors()
{
    g_MotionSensors = true;
}

void StopMotionSensors()
{
    g_MotionSensors = false;
}

bool AreMotionSensorsRunning()
{
    return g_MotionSensors;
}

void InitInput()
{
    SetTouchTrackingEnabled(!GetPlayerSettings().disableOldInputManagerSupport);
}
void UpdateGyroAndDeviceMotion() {}
void UpdateAccelerometerData() {}

// Held keys are released here once their commands stop arriving.
void ZeruzView::processKeyboard()
{
    ProcessKeyboard();
}
