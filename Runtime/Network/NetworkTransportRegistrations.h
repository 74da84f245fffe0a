// What the low-level network transport registers at start-up.  Nothing
// creates the transport's manager, so its boot settings are never read and
// its shutdown finds nothing to stop; the registrations are kept so that a
// start-up of the engine registers the same records.
#pragma once
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/EngineGUID.h"

namespace NetworkTransport
{
BootConfig::Parameter<bool>& HttpFileSystemEnable();
BootConfig::Parameter<const char*>& HttpFileSystemPrefix();
BootConfig::Parameter<const char*>& HttpFileSystemApiKey();
BootConfig::Parameter<const char*>& HttpFileSystemPubKey();

// The transport's identifier record between the static-initialiser pass
// and the clean-up pass; null outside it.
const EngineGUID* GetTransportIdentifier();
// Whether the transport's scripting handles are empty and its flag clear.
bool IsTransportIdle();
}
