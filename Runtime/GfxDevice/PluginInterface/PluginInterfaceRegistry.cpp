#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"

#include <map>
#include <utility>

namespace
{
std::map<std::pair<uint64_t, uint64_t>, void*>& InterfaceMap()
{
    static std::map<std::pair<uint64_t, uint64_t>, void*> s_Interfaces;
    return s_Interfaces;
}

void* FindByHalves(uint64_t high, uint64_t low)
{
    const auto& map = InterfaceMap();
    const auto it = map.find({high, low});
    return it == map.end() ? nullptr : it->second;
}

void AddByHalves(uint64_t high, uint64_t low, void* ptr)
{
    InterfaceMap().emplace(std::make_pair(high, low), ptr);
}

void* Find(const PluginInterfaceGUID* guid)
{
    return guid != nullptr ? FindByHalves(guid->high, guid->low) : nullptr;
}

void Add(const PluginInterfaceGUID* guid, void* ptr)
{
    if (guid != nullptr)
        AddByHalves(guid->high, guid->low, ptr);
}
}  // namespace

PluginInterfaces& GetPluginInterfaceRegistry()
{
    static PluginInterfaces s_Table = {&Find, &Add, &FindByHalves, &AddByHalves};
    return s_Table;
}
