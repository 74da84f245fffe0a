/*
 * Defines the shared counters and static references of the fixtures, registers the classes with
 * the runtime, and starts the runtime through a global test environment. RecordWrapper ties each
 * wrapper to one native string, which Make allocates and the destructor frees.
 */
#include "tests/platform/managed/ManagedFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace Fixture
{
std::atomic<int> g_Finalized{0};
Ref<Asset> Asset::s_Pinned;

int g_RecordFinalizerRuns[8] = {};
int g_LiveRecords = 0;
Ref<RecordWrapper> RecordWrapper::s_Kept;

RecordWrapper* RecordWrapper::Make(int32_t slot)
{
    RecordWrapper* w = rt::New<RecordWrapper>();
    w->slot = slot;
    w->m_Ptr = new std::string(64, 'r');  // a heap record the leak checker sees
    ++g_LiveRecords;
    return w;
}

RecordWrapper::~RecordWrapper()
{
    // Counted before the null check, so a wrapper without a record still shows its finalizer run
    // while g_LiveRecords stays unchanged.
    ++g_RecordFinalizerRuns[slot];
    if (m_Ptr != nullptr)
    {
        delete static_cast<std::string*>(m_Ptr);
        --g_LiveRecords;
    }
    m_Ptr = nullptr;
}
}  // namespace Fixture

ZERUZ_REGISTER(Fixture::SerializeField)
ZERUZ_REGISTER(Fixture::Point)
ZERUZ_REGISTER(Fixture::Mode)
ZERUZ_REGISTER(Fixture::IShape)
ZERUZ_REGISTER(Fixture::Base)
ZERUZ_REGISTER(Fixture::Derived)
ZERUZ_REGISTER(Fixture::Derived::Inner)
ZERUZ_REGISTER(Fixture::Holder<int32_t>)
ZERUZ_REGISTER(Fixture::Finalizable)
ZERUZ_REGISTER(Fixture::RecordWrapper)
ZERUZ_REGISTER(Fixture::Node)
ZERUZ_REGISTER(Fixture::Asset)

namespace
{
// The runtime starts once, on the main thread, before any test.
class RuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeSetUnhandledExceptionPolicy(0);
        RuntimeInit("Test Root Domain");
    }
};
// Set up during static initialisation, so it is known before the tests run; GoogleTest takes
// ownership of the environment.
const testing::Environment* g_Env = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
}  // namespace
