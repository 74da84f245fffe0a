/*
 * Picks a host by trying a fixed table in order, and each entry's factory builds its host from the
 * parsed options, including the tick limit.
 */
#include "platform/host/HostTable.h"

#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/sdl/SdlHost.h"

#include <cstring>

namespace host
{
namespace
{
bool Always()
{
    return true;
}

std::unique_ptr<app::Host> CreateSdl(const HostOptions& options)
{
    auto host = std::make_unique<sdlhost::SdlHost>(options.audioWav, options.events);
    host->terminateAfterTicks = options.frames;
    return host;
}

std::unique_ptr<app::Host> CreateHeadless(const HostOptions& options)
{
    headless::HeadlessOptions h;
    h.framesPerSecond = options.fps;
    h.eventScript = options.events;
    h.audioWav = options.audioWav;
    auto host = std::make_unique<headless::HeadlessHost>(h);
    host->terminateAfterTicks = options.frames;
    return host;
}

// Order is priority: the headless probe always passes, so an entry placed after it would never be
// chosen by probing.
const HostEntry kHosts[] = {
    {"sdl", &sdlhost::CanRunHere, &CreateSdl},
    {"headless", &Always, &CreateHeadless},
};
}

std::span<const HostEntry> HostTable()
{
    return kHosts;
}

const HostEntry* FindHost(const char* name)
{
    for (const HostEntry& e : kHosts)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}

const HostEntry& ChooseHost(const HostOptions& options)
{
    if (!options.headless)
        for (const HostEntry& e : kHosts)
            if (e.canRunHere())
                return e;
    // The dereference relies on the table keeping an entry named "headless", as FindHost returns
    // null for unknown names.
    return *FindHost("headless");
}
}
