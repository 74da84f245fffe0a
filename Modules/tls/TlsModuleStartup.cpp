// Hands the TLS module's stages to the runtime module list when the
// static-initialiser pass runs.  The registry registers the TLS module ahead
// of every other, so its initialisation runs first; the list names it again
// and the once-flag keeps that second entry from handing the table twice.
#include "Modules/tls/TlsInterface.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
bool s_TlsInterfaceHanded = false;

void InitializeTlsModule()
{
    if (s_TlsInterfaceHanded)
        return;
    s_TlsInterfaceHanded = true;
    RuntimeInstallTlsInterface(&GetTlsInterface());
}

void CleanupTlsModule()
{
    s_TlsInterfaceHanded = false;
}

void RegisterTlsModule(void*)
{
    SetRuntimeModuleStages(kModuleTLS, &InitializeTlsModule, &CleanupTlsModule);
}
void UnregisterTlsModule(void*)
{
    SetRuntimeModuleStages(kModuleTLS, nullptr, nullptr);
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_TlsModuleStartup, RegisterTlsModule, UnregisterTlsModule, 0, nullptr);
