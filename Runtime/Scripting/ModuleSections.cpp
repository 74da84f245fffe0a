// Linked into each executable of a build whose engine is a shared library:
// the executable's own class declarations and internal-call registrations
// (test scripts, test bindings, the game's scripts) sit in the executable's
// sections, apart from the engine's, so it files them with the runtime
// before main runs.
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/Metadata.h"

extern "C" {
extern const rt::ClassDecl __start_zeruz_managed_classes[] __attribute__((weak, visibility("hidden")));
extern const rt::ClassDecl __stop_zeruz_managed_classes[] __attribute__((weak, visibility("hidden")));
extern const InternalCallRegistration __start_zeruz_internal_calls[] __attribute__((weak, visibility("hidden")));
extern const InternalCallRegistration __stop_zeruz_internal_calls[] __attribute__((weak, visibility("hidden")));
}

namespace
{
struct ModuleSections
{
    ModuleSections()
    {
        rt::AddClassDeclSection(__start_zeruz_managed_classes, __stop_zeruz_managed_classes);
        AddInternalCallSection(__start_zeruz_internal_calls, __stop_zeruz_internal_calls);
    }
};

const ModuleSections s_ModuleSections;
}  // namespace
