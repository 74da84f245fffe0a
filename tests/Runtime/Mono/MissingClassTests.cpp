// Linked with the core module's classes less one required class: the domain
// start names exactly that class, and the rest of the table is intact.
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

#include <string>
#include <vector>

using namespace monotest;

namespace
{
TEST(MissingCoreClass, DomainStartNamesTheMissingClass)
{
    std::vector<std::string> lookupErrors;
    for (const LoggedEntry& e : DomainStartEntries())
        if (e.message.find("Unable to find") != std::string::npos)
            lookupErrors.push_back(e.message);
    std::string all;
    for (const std::string& e : lookupErrors)
        all += "\n  " + e;
    ASSERT_EQ(lookupErrors.size(), 1u) << "lookup errors:" << (all.empty() ? std::string(" none") : all);
    EXPECT_EQ(lookupErrors[0], "Unable to find type [ZeruzEngine.CoreModule.dll]ZeruzEngine.WaitForFixedUpdate");
    EXPECT_EQ(GetCoreScriptingClasses().WaitForFixedUpdate, nullptr);
    EXPECT_NE(GetCoreScriptingClasses().WaitForEndOfFrame, nullptr);
    EXPECT_NE(GetCoreScriptingClasses().WaitForSeconds, nullptr);
}
}  // namespace
