#include "Runtime/Scripting/InternalCallRegistration.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

extern "C" {
extern const InternalCallRegistration __start_zeruz_internal_calls[] __attribute__((weak));
extern const InternalCallRegistration __stop_zeruz_internal_calls[] __attribute__((weak));
}

const InternalCallRegistration* InternalCallRegistrationsBegin()
{
    return __start_zeruz_internal_calls;
}

const InternalCallRegistration* InternalCallRegistrationsEnd()
{
    return __start_zeruz_internal_calls ? __stop_zeruz_internal_calls : __start_zeruz_internal_calls;
}

size_t InternalCallRegistrationCount()
{
    return static_cast<size_t>(InternalCallRegistrationsEnd() - InternalCallRegistrationsBegin());
}

static std::atomic<bool> s_InternalCallsRegistered{false};

void RegisterAllInternalCalls()
{
    if (s_InternalCallsRegistered.exchange(true))
        return;
    std::vector<const InternalCallRegistration*> list;
    for (const InternalCallRegistration* r = InternalCallRegistrationsBegin(); r != InternalCallRegistrationsEnd(); ++r)
        list.push_back(r);
    std::stable_sort(list.begin(), list.end(),
                     [](const InternalCallRegistration* a, const InternalCallRegistration* b) { return std::strcmp(a->name, b->name) < 0; });
    for (const InternalCallRegistration* r : list)
        r->registerFunction();
}

bool AreInternalCallsRegistered()
{
    return s_InternalCallsRegistered.load();
}
