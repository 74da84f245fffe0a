// A class table registered with the domain before it starts, one of whose
// required classes no assembly holds: the domain start names exactly that
// class and fills the rest of the table; the core module's table, whose
// classes the engine carries, reports nothing.
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "platform/managed/ManagedObject.h"
#include "platform/managed/Metadata.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

#include <string>
#include <type_traits>
#include <vector>

using namespace monotest;

namespace
{
#define STARTUP_FIXTURE_CLASSES(X)                                                     \
    X(Kept, false, kRequired, "Fixture.Startup", "Kept", nullptr)                      \
    X(Kept_Run, true, kRequired, "Fixture.Startup", "Kept", "Run")                     \
    X(Left, false, kRequired, "Fixture.Startup", "Left", nullptr)                      \
    X(Later, false, kRequired, "Fixture.Startup", "Later", nullptr)

struct StartupFixtureClasses
{
#define STARTUP_TABLE_SLOT(slot, isMethod, lookup, ns, klass, method) std::conditional_t<isMethod, ScriptingMethodPtr, ScriptingClassPtr> slot;
    STARTUP_FIXTURE_CLASSES(STARTUP_TABLE_SLOT)
#undef STARTUP_TABLE_SLOT

    static const char* const kAssembly;
    static const ScriptingClassSlot kSlots[];
    static const size_t kSlotCount;
};
// The tests' own script assembly, which the environment's manager lists.
const char* const StartupFixtureClasses::kAssembly = "Game.dll";
const ScriptingClassSlot StartupFixtureClasses::kSlots[] = {
#define STARTUP_TABLE_ROW(slot, isMethod, lookup, ns, klass, method) {isMethod, lookup, ns, klass, method},
    STARTUP_FIXTURE_CLASSES(STARTUP_TABLE_ROW)
#undef STARTUP_TABLE_ROW
};
const size_t StartupFixtureClasses::kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);
typedef ScriptingClassTableHolder<StartupFixtureClasses> StartupTable;

System::Object* EmptyBody(void*, void**)
{
    return nullptr;
}

// The fixture's assembly: every class its table names but "Left".
rt::RuntimeClass* DeclareStartupAssembly()
{
    rt::RuntimeClass* kept = nullptr;
    for (const char* name : {"Kept", "Later"})
    {
        rt::RuntimeClass* k = rt::NewClassRecord(StartupFixtureClasses::kAssembly, "Fixture.Startup", name);
        rt::LinkClass(k, rt::ClassOf<System::Object>(), nullptr);
        k->instanceSize = 16;
        rt::FinishClass(k);
        kept = kept != nullptr ? kept : k;
    }
    rt::ClassBuilderBase b{kept, nullptr, 0};
    b.AddMethod("Run", &EmptyBody, false, rt::TypeOf<void>(), {}, rt::kMethodPublic);
    return rt::ClassOf<System::Object>();
}
ZERUZ_MANAGED_SECTION const rt::ClassDecl g_StartupAssembly = {&DeclareStartupAssembly};

// Joined to the domain's class callbacks before the domain starts, as a
// module's table is once something asked for it.
void JoinTheDomainStart()
{
    RegisterScriptingClassCallbacks(&StartupTable::BuildIfAbsent, &StartupTable::Release);
}
[[maybe_unused]] const bool s_Joined = AddClassRegistration(&JoinTheDomainStart);

TEST(MissingClassAtDomainStart, DomainStartNamesTheMissingClass)
{
    std::vector<std::string> lookupErrors;
    for (const LoggedEntry& e : DomainStartEntries())
        if (e.message.find("Unable to find") != std::string::npos)
            lookupErrors.push_back(e.message);
    std::string all;
    for (const std::string& e : lookupErrors)
        all += "\n  " + e;
    ASSERT_EQ(lookupErrors.size(), 1u) << "lookup errors:" << (all.empty() ? std::string(" none") : all);
    EXPECT_EQ(lookupErrors[0], "Unable to find type [Game.dll]Fixture.Startup.Left");
    ASSERT_TRUE(StartupTable::IsBuilt());
    const StartupFixtureClasses& table = StartupTable::Get();
    EXPECT_EQ(table.Left, nullptr);
    EXPECT_NE(table.Kept, nullptr);
    EXPECT_NE(table.Kept_Run, nullptr);
    EXPECT_NE(table.Later, nullptr) << "the slots after the miss are filled";
    EXPECT_NE(GetCoreScriptingClasses().WaitForFixedUpdate, nullptr);
    EXPECT_NE(GetCoreScriptingClasses().WaitForEndOfFrame, nullptr);
    EXPECT_NE(GetCoreScriptingClasses().WaitForSeconds, nullptr);
}
}  // namespace
