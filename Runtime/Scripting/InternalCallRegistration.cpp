#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/LinkerSections.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

// Hidden: this module's own section, never another module's of the same name.
extern "C" {
extern const InternalCallRegistration __start_zeruz_internal_calls[] __attribute__((weak, visibility("hidden")));
extern const InternalCallRegistration __stop_zeruz_internal_calls[] __attribute__((weak, visibility("hidden")));
}

namespace
{
LinkerSectionRanges<InternalCallRegistration>& Sections()
{
    static LinkerSectionRanges<InternalCallRegistration> sections;
    return sections;
}
}  // namespace

void AddInternalCallSection(const InternalCallRegistration* begin, const InternalCallRegistration* end)
{
    Sections().Add(begin, end, __start_zeruz_internal_calls);
}

std::vector<const InternalCallRegistration*> AllInternalCallRegistrations()
{
    return Sections().All(__start_zeruz_internal_calls, __stop_zeruz_internal_calls);
}

size_t InternalCallRegistrationCount()
{
    return AllInternalCallRegistrations().size();
}

static std::atomic<bool> s_InternalCallsRegistered{false};

void RegisterAllInternalCalls()
{
    if (s_InternalCallsRegistered.exchange(true))
        return;
    std::vector<const InternalCallRegistration*> list = AllInternalCallRegistrations();
    std::stable_sort(list.begin(), list.end(),
                     [](const InternalCallRegistration* a, const InternalCallRegistration* b) { return std::strcmp(a->name, b->name) < 0; });
    for (const InternalCallRegistration* r : list)
        r->registerFunction();
}

bool AreInternalCallsRegistered()
{
    return s_InternalCallsRegistered.load();
}
