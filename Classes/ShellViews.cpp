/*
 * Passes home-button and system-gesture changes on to the app controller and the view's keyboard
 * step to the input layer, and holds the stylus-detail switch, which starts on.
 */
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

bool g_ReadStylusDetails = true;

void NotifyHideHomeButtonChange()
{
    // Without a controller the change is dropped, not queued for later.
    if (ZeruzAppController* c = GetAppController())
        c->notifyHideHomeButtonChange();
}

void NotifyDeferSystemGesturesChange()
{
    if (ZeruzAppController* c = GetAppController())
        c->notifyDeferSystemGesturesChange();
}


// Held keys are released here once their commands stop arriving.
void ZeruzView::processKeyboard()
{
    ProcessKeyboard();
}
