// The hosts the player can run on, each with a "can it run here" probe and a
// factory.  The first entry whose probe answers yes is chosen; --headless
// picks the headless host directly.
#pragma once
#include "platform/app/Application.h"
#include "platform/host/HostOptions.h"

#include <memory>
#include <span>

namespace host
{
struct HostEntry
{
    const char* name;
    bool (*canRunHere)();
    std::unique_ptr<app::Host> (*create)(const HostOptions& options);
};

std::span<const HostEntry> HostTable();
const HostEntry* FindHost(const char* name);
// The host for these options: headless when asked for or when no other
// host's probe passes.
const HostEntry& ChooseHost(const HostOptions& options);
}
