// Every scripting class proxy of the engine, in one static array so that the
// static-initialiser records (ordered by address on equal order) enrol them
// in list order: feature modules, core module, the core unit's Game Center
// and 2D-physics rows, then the remaining module units.
#include <cstring>
#include <utility>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingClassProxyLists.h"

namespace
{
ScriptingCachedField g_GUIContentFields[3] = {
    {-1, "Text", nullptr, "m_Text"},
    {-1, "Image", nullptr, "m_Image"},
    {-1, "Tooltip", nullptr, "m_Tooltip"},
};
ScriptingCachedField g_ObjectFields[1] = {
    {-1, "CachedPtr", nullptr, "m_CachedPtr"},
};

#define ZERUZ_PROXY_ROW(asm, ns, name, regName, size) {asm, ns, name, regName, size, nullptr, ScriptingGCHandle(), nullptr, 0},
#define ZERUZ_PROXY_ROW_GUICONTENT(asm, ns, name, regName, size) {asm, ns, name, regName, size, nullptr, ScriptingGCHandle(), g_GUIContentFields, 3},
#define ZERUZ_PROXY_ROW_OBJECT(asm, ns, name, regName, size) {asm, ns, name, regName, size, nullptr, ScriptingGCHandle(), g_ObjectFields, 1},
#define ZERUZ_PROXY_COUNT(asm, ns, name, regName, size) +1

enum : size_t
{
    kFirstGroupCount = 0 ZERUZ_MODULE_PROXIES_FIRST_GROUP(ZERUZ_PROXY_COUNT, ZERUZ_PROXY_COUNT),
    kCoreCount = 0 ZERUZ_CORE_PROXIES(ZERUZ_PROXY_COUNT, ZERUZ_PROXY_COUNT),
    kCoreUnitModuleCount = 0 ZERUZ_CORE_UNIT_MODULE_PROXIES(ZERUZ_PROXY_COUNT),
    kSecondUnitCount = 0 ZERUZ_MODULE_PROXIES_SECOND_UNIT(ZERUZ_PROXY_COUNT),
    kThirdUnitCount = 0 ZERUZ_MODULE_PROXIES_THIRD_UNIT(ZERUZ_PROXY_COUNT),
    kFourthUnitCount = 0 ZERUZ_MODULE_PROXIES_FOURTH_UNIT(ZERUZ_PROXY_COUNT),
    kProxyCount = kFirstGroupCount + kCoreCount + kCoreUnitModuleCount + kSecondUnitCount + kThirdUnitCount + kFourthUnitCount,
};
static_assert(kFirstGroupCount == 83 && kCoreCount == 302 && kCoreUnitModuleCount == 12, "proxy list sizes");
static_assert(kSecondUnitCount == 10 && kThirdUnitCount == 20 && kFourthUnitCount == 75, "module unit sizes");

ScriptingClassProxy g_Proxies[kProxyCount] = {
    ZERUZ_MODULE_PROXIES_FIRST_GROUP(ZERUZ_PROXY_ROW, ZERUZ_PROXY_ROW_GUICONTENT)
    ZERUZ_CORE_PROXIES(ZERUZ_PROXY_ROW, ZERUZ_PROXY_ROW_OBJECT)
    ZERUZ_CORE_UNIT_MODULE_PROXIES(ZERUZ_PROXY_ROW)
    ZERUZ_MODULE_PROXIES_SECOND_UNIT(ZERUZ_PROXY_ROW)
    ZERUZ_MODULE_PROXIES_THIRD_UNIT(ZERUZ_PROXY_ROW)
    ZERUZ_MODULE_PROXIES_FOURTH_UNIT(ZERUZ_PROXY_ROW)
};

StaticInitializer g_ProxyRecords[kProxyCount];

template<size_t I>
void AcquireProxy()
{
    AcquireScriptingClassProxy(g_Proxies[I]);
}
template<size_t I>
void ReleaseProxy()
{
    ReleaseScriptingClassProxy(g_Proxies[I]);
}
template<size_t I>
void RegisterProxy(void*)
{
    if (ScriptingClassProxyRegistry* registry = GetScriptingClassProxyRegistry())
        registry->Register(g_Proxies[I].registrationName, &AcquireProxy<I>, &ReleaseProxy<I>);
}

template<size_t... I>
constexpr StaticInitializerFunction g_RegisterFunctions[] = {&RegisterProxy<I>...};
template<size_t... I>
const StaticInitializerFunction* RegisterFunctions(std::index_sequence<I...>)
{
    return g_RegisterFunctions<I...>;
}

// The static constructor: static state for every proxy, then its record.
[[maybe_unused]] const bool g_ProxiesEnrolled = [] {
    const StaticInitializerFunction* functions = RegisterFunctions(std::make_index_sequence<kProxyCount>());
    for (size_t i = 0; i < kProxyCount; ++i)
    {
        ResetScriptingClassProxy(g_Proxies[i]);
        RegisterStaticInitializer(&g_ProxyRecords[i], functions[i], nullptr, 0, nullptr);
        UnregisterStaticInitializerAtExit(&g_ProxyRecords[i]);
    }
    return true;
}();

const ScriptingClassProxyGroup g_Groups[] = {
    {"modules", g_Proxies, kFirstGroupCount},
    {"core", g_Proxies + kFirstGroupCount, kCoreCount},
    {"core unit modules", g_Proxies + kFirstGroupCount + kCoreCount, kCoreUnitModuleCount},
    {"second unit", g_Proxies + kFirstGroupCount + kCoreCount + kCoreUnitModuleCount, kSecondUnitCount},
    {"third unit", g_Proxies + kFirstGroupCount + kCoreCount + kCoreUnitModuleCount + kSecondUnitCount, kThirdUnitCount},
    {"fourth unit", g_Proxies + kProxyCount - kFourthUnitCount, kFourthUnitCount},
};
}  // namespace

size_t GetScriptingClassProxyGroupCount()
{
    return sizeof(g_Groups) / sizeof(g_Groups[0]);
}

const ScriptingClassProxyGroup& GetScriptingClassProxyGroup(size_t index)
{
    return g_Groups[index];
}

ScriptingClassProxy* FindScriptingClassProxy(const char* registrationName)
{
    if (registrationName == nullptr)
        return nullptr;
    for (ScriptingClassProxy& p : g_Proxies)
        if (std::strcmp(p.registrationName, registrationName) == 0)
            return &p;
    return nullptr;
}
