#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/Math/MathTestSupport.h"
#include "tests/support/ManagedCollect.h"

namespace mathtest
{
namespace
{
std::vector<std::string>& Messages()
{
    static std::vector<std::string> m;
    return m;
}

bool Capture(const LogEntry& entry)
{
    Messages().push_back(entry.message != nullptr ? entry.message : "");
    return true;
}

// The native records of curves, gradients and offsets are released by their
// wrappers' finalisers: collect after every test so none outlives the run.
class CollectAfterEachTest : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override
    {
        zeruz_test::CollectManaged();
    }
};

// The runtime starts once with every linked internal call registered.
class MathEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeSetUnhandledExceptionPolicy(0);
        RuntimeInit("Math Test Domain");
        RegisterAllInternalCalls();
        SetLogEntryCallback(&Capture);
        testing::UnitTest::GetInstance()->listeners().Append(new CollectAfterEachTest);
    }
};
const testing::Environment* g_Env = testing::AddGlobalTestEnvironment(new MathEnvironment);
}  // namespace

void LogCapture::Reset() { Messages().clear(); }

int LogCapture::Count(const char* message)
{
    int n = 0;
    for (const std::string& m : Messages())
        if (m == message)
            ++n;
    return n;
}
}  // namespace mathtest
