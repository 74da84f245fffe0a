// Declarations made in this test program sit in the program's own linker
// sections.  Where the engine is a shared library, the engine's sit in the
// library's, and the runtime must see both, each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "platform/managed/Metadata.h"
#include "tests/Runtime/Scripting/ScriptingFixtures.h"

void EnsureScriptingRuntime();

namespace SectionFixture
{
struct Marker : System::Object
{
    ZERUZ_CLASS(Marker, System::Object, "SectionFixture.dll", "SectionFixture", "Marker") {}
};
}  // namespace SectionFixture

static int32_t SectionFixture_Answer()
{
    return 42;
}

ZERUZ_REGISTER(SectionFixture::Marker)
ZERUZ_REGISTER_INTERNAL_CALL("SectionFixture.Marker::Answer", SectionFixture_Answer)

namespace
{
size_t CountRegistrations(const char* name)
{
    const auto all = AllInternalCallRegistrations();
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const InternalCallRegistration* r) { return std::strcmp(r->name, name) == 0; }));
}
}  // namespace

TEST(ModuleSections, ProgramAndEngineClassesAreEachFiledOnce)
{
    EnsureScriptingRuntime();
    const auto decls = rt::AllClassDecls();
    EXPECT_EQ(std::set<const rt::ClassDecl*>(decls.begin(), decls.end()).size(), decls.size());

    RuntimeAssembly* assembly = RuntimeOpenAssembly(RuntimeGetDomain(), "SectionFixture.dll");
    ASSERT_NE(assembly, nullptr) << "the program's own class was not filed";
    EXPECT_EQ(RuntimeClassFromName(RuntimeGetAssemblyImage(assembly), "SectionFixture", "Marker"), rt::ClassOf<SectionFixture::Marker>());
    // The engine's own module declares the core classes.
    EXPECT_NE(RuntimeClassFromName(RuntimeGetCorlibImage(), "System", "String"), nullptr);
    EXPECT_NE(FindScriptingClassNested("ZeruzEngine.CoreModule.dll", "ZeruzEngine", "Object"), nullptr);
}

TEST(ModuleSections, ProgramAndEngineInternalCallsAreEachRegisteredOnce)
{
    EXPECT_EQ(CountRegistrations("SectionFixture.Marker::Answer"), 1u);
    EXPECT_EQ(CountRegistrations("ZeruzEngine.DebugLogHandler::Internal_Log"), 1u);
    EXPECT_EQ(InternalCallRegistrationCount(), AllInternalCallRegistrations().size());
    RegisterAllInternalCalls();
    EXPECT_EQ(RuntimeLookupInternalCall("SectionFixture.Marker::Answer"), reinterpret_cast<const void*>(&SectionFixture_Answer));
    EXPECT_NE(RuntimeLookupInternalCall("ZeruzEngine.DebugLogHandler::Internal_Log"), nullptr);
}
