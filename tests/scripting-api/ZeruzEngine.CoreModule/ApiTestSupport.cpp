/*
 * Starts the managed runtime before the first test and backs the shared fixtures. Log entries,
 * console text and listener calls each gather in a function-local static, which a test reads after
 * the action. The capture classes empty their store and install a callback when constructed, and
 * only remove the callback when destroyed, so what was gathered stays readable after the scope.
 * Listener calls are not emptied here, so a test that compares them clears them first.
 */
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Threads/Thread.h"
#include "platform/managed/ManagedRuntime.h"

namespace apitest
{
namespace
{
class RuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RecordMainThreadID();
        RuntimeInit("Api Test Domain");
        RegisterAllInternalCalls();
    }
};
// GoogleTest takes ownership of the environment. Registering it from a static initialiser means no
// main function has to mention it.
const testing::Environment* g_Env = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

bool Collect(const LogEntry& e)
{
    // A null message or stack trace is stored as empty text, because a std::string must not be
    // built from null.
    LogCapture::Entries().push_back({e.message ? e.message : "", e.mode, e.instanceID, e.stacktrace ? e.stacktrace : ""});
    return false;
}

bool CollectConsole(int, const char* format, va_list args)
{
    char buf[4096];
    // At most 4095 characters of one print are kept; the last byte holds the terminator.
    vsnprintf(buf, sizeof(buf), format, args);
    ConsoleCapture::Text() += buf;
    return false;
}
}  // namespace

std::vector<Captured>& LogCapture::Entries()
{
    static std::vector<Captured> entries;
    return entries;
}
LogCapture::LogCapture()
{
    Entries().clear();
    SetLogEntryCallback(&Collect);
}
LogCapture::~LogCapture()
{
    SetLogEntryCallback(nullptr);
}

std::string& ConsoleCapture::Text()
{
    static std::string text;
    return text;
}
ConsoleCapture::ConsoleCapture()
{
    Text().clear();
    SetConsolePrintCallback(&CollectConsole);
}
ConsoleCapture::~ConsoleCapture()
{
    SetConsolePrintCallback(nullptr);
}

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void Listener::OnFloat(float v)
{
    char buf[64];
    // %g drops trailing zeros: 2.0f is recorded as ":float 2" and 1.5f as ":float 1.5".
    snprintf(buf, sizeof(buf), ":float %g", v);
    Calls().push_back(Tag() + buf);
}

ZeruzEngine::Events::PersistentCall* MakeRecord(Ref<ZeruzEngine::Object> target, const char* method,
                                                ZeruzEngine::Events::PersistentListenerMode mode)
{
    auto* record = rt::New<ZeruzEngine::Events::PersistentCall>();
    record->m_Target = target;
    // A null method name stays a null string, distinct from an empty one.
    record->m_MethodName = method ? rt::NewString(method) : nullptr;
    record->m_Mode = mode;
    return record;
}

void AddRecord(ZeruzEngine::Events::ZeruzEventBase* e, ZeruzEngine::Events::PersistentCall* record)
{
    e->m_PersistentCalls->m_Calls->Add(record);
    // The record went straight into the inner list, so the event has to be told that its
    // persistent calls changed.
    e->DirtyPersistentCalls();
}
}  // namespace apitest

ZERUZ_REGISTER(apitest::Listener)
ZERUZ_REGISTER(apitest::PlainListener)
ZERUZ_REGISTER(apitest::FloatEvent)
ZERUZ_REGISTER(apitest::IntBoolEvent)
