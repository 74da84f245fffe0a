// The process-wide registry through which native plug-ins and engine modules
// find each other's interfaces by 128-bit identifier.  Any thread.
#pragma once

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

// The public table plug-ins receive, in this order.
struct PluginInterfaces
{
    void* (*FindInterface)(const PluginInterfaceGUID* guid);
    void (*AddInterface)(const PluginInterfaceGUID* guid, void* ptr);
    void* (*FindInterfaceByHalves)(uint64_t high, uint64_t low);
    void (*AddInterfaceByHalves)(uint64_t high, uint64_t low, void* ptr);
};

// The registry's table; a GUID already present keeps its first interface.
PluginInterfaces& GetPluginInterfaceRegistry();
