/*
 * Holds four pending flags that the Raise functions set and two delivery functions act on and
 * clear, so several raises before a delivery become one call. The flags are plain variables
 * without a lock.
 */
#include "Classes/Zeruz/DeferredPlatformEvents.h"

#include "Classes/ShellViews.h"
#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"

namespace
{
bool g_DisplayListChanged = false;
bool g_PausePending = false;
bool g_ResumePending = false;
bool g_KeyboardShowPending = false;
}

void RaiseDisplayListChanged()
{
    g_DisplayListChanged = true;
}

void RaisePausePending()
{
    g_PausePending = true;
}

void RaiseResumePending()
{
    g_ResumePending = true;
}

void RaiseKeyboardShowPending()
{
    g_KeyboardShowPending = true;
}

bool IsPausePending()
{
    return g_PausePending;
}

bool IsResumePending()
{
    return g_ResumePending;
}

void DeliverIosPlatformEvents()
{
    if (g_DisplayListChanged)
    {
        NotifyManagedDisplaysUpdated();
        g_DisplayListChanged = false;
    }
    // The flag is cleared after the message returns, so IsPausePending still answers true while
    // scripts handle it.
    if (g_PausePending)
    {
        SendMessageToEveryone("OnApplicationPause", true);
        g_PausePending = false;
    }
    if (g_ResumePending)
    {
        SendMessageToEveryone("OnApplicationPause", false);
        g_ResumePending = false;
    }
}

void ProcessDeferredShellRequests()
{
    if (g_KeyboardShowPending)
    {
        KeyboardShow();
        g_KeyboardShowPending = false;
    }
}
