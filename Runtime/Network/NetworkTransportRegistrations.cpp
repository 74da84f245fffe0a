#include "Runtime/Network/NetworkTransportRegistrations.h"

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Declared for the boot settings file; the transport that would read them is
// never created, and the keys are never printed or logged.
BootConfig::Parameter<bool> s_HttpFileSystemEnable("http-filesystem-enable", false);
BootConfig::Parameter<const char*> s_HttpFileSystemPrefix("http-filesystem-prefix", "");
BootConfig::Parameter<const char*> s_HttpFileSystemApiKey("http-filesystem-apikey", "");
BootConfig::Parameter<const char*> s_HttpFileSystemPubKey("http-filesystem-pubkey", "");

struct TransportIdentifier
{
    EngineGUID guid;
};
TransportIdentifier* s_Identifier = nullptr;

void CreateTransportIdentifier(void*)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemVade, sizeof(TransportIdentifier), 4);
    s_Identifier = new (memory) TransportIdentifier{GenerateGUID()};
}
void DestroyTransportIdentifier(void*)
{
    if (s_Identifier == nullptr)
        return;
    s_Identifier->~TransportIdentifier();
    ZERUZ_FREE(kMemVade, s_Identifier);
    s_Identifier = nullptr;
}

// The transport's scripting-side state: two handles and a flag.
ScriptingGCHandle s_TransportHandles[2];
bool s_TransportActive = false;

// At exit: there is no transport manager to stop.  The application-suspend
// notice would only have been registered by a manager.
void ShutdownTransport(void*)
{
    s_TransportHandles[0] = ScriptingGCHandle();
    s_TransportHandles[1] = ScriptingGCHandle();
    s_TransportActive = false;
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_NetworkTransportIdentifier, CreateTransportIdentifier, DestroyTransportIdentifier, -5000, nullptr);
ZERUZ_STATIC_INITIALIZER(s_NetworkTransportShutdown, nullptr, ShutdownTransport, 0, nullptr);

namespace NetworkTransport
{
BootConfig::Parameter<bool>& HttpFileSystemEnable() { return s_HttpFileSystemEnable; }
BootConfig::Parameter<const char*>& HttpFileSystemPrefix() { return s_HttpFileSystemPrefix; }
BootConfig::Parameter<const char*>& HttpFileSystemApiKey() { return s_HttpFileSystemApiKey; }
BootConfig::Parameter<const char*>& HttpFileSystemPubKey() { return s_HttpFileSystemPubKey; }

const EngineGUID* GetTransportIdentifier()
{
    return s_Identifier != nullptr ? &s_Identifier->guid : nullptr;
}

bool IsTransportIdle()
{
    return !s_TransportActive && !s_TransportHandles[0].HasTarget() && !s_TransportHandles[1].HasTarget();
}
}
