// Hands the web request module's stages to the runtime module list when the
// static-initialiser pass runs.
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequest.h"
#include "Modules/ZeruzWebRequest/Public/ZeruzWebRequestModule.h"
#include "Modules/ZeruzWebRequest/ZeruzWebRequestScriptingClasses.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Keeps the two stages paired: a second Initialize, or a Cleanup with no Initialize before it,
// returns at once and leaves the manager alone.
bool s_Initialized = false;

void UpdateWebRequests()
{
    GetZeruzWebRequestManager().Update();
}

void RegisterWebRequestModule(void*)
{
    SetRuntimeModuleStages(kModuleWebRequest, &ZeruzWebRequestModule::Initialize, &ZeruzWebRequestModule::Cleanup);
}
void UnregisterWebRequestModule(void*)
{
    SetRuntimeModuleStages(kModuleWebRequest, nullptr, nullptr);
}
}  // namespace

void ZeruzWebRequestModule::Initialize()
{
    if (s_Initialized)
        return;
    s_Initialized = true;
    // The manager is set up before the player-loop slot receives UpdateWebRequests, so an early
    // update cannot reach a manager that has not been initialised.
    GetZeruzWebRequestManager().Initialize();
    SetWebRequestRedirectResolver(&ResolveRedirectWithScripts);
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ZeruzWebRequestUpdate) = &UpdateWebRequests;
}

void ZeruzWebRequestModule::Cleanup()
{
    if (!s_Initialized)
        return;
    // Cleared so that a later Initialize sets the manager, the redirect resolver and the update
    // slot up again.
    s_Initialized = false;
    GetZeruzWebRequestManager().Shutdown();
}

ZERUZ_STATIC_INITIALIZER(s_WebRequestModuleStartup, RegisterWebRequestModule, UnregisterWebRequestModule, 0, nullptr);
