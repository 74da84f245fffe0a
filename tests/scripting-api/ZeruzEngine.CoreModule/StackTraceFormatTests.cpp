// Stack-trace text of the engine's log, from frame fixtures written as text.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/StackTraceFormat.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ApiTestSupport.h"

using namespace ZeruzEngine;
using rt::Ref;

namespace
{
rt::RuntimeMethod* DeclaredMethod(rt::RuntimeClass* klass, const char* name)
{
    for (rt::RuntimeMethod* m : klass->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

// "method|file|line" per line; an empty file means no file information.
Ref<System::Diagnostics::StackTrace> FramesFromText(const std::string& text)
{
    static const std::map<std::string, rt::RuntimeMethod*> methods = {
        {"Listener.OnInt", Delegates::MethodOf<&apitest::Listener::OnInt>()},
        {"Listener.OnPair", Delegates::MethodOf<&apitest::Listener::OnPair>()},
        {"Listener.OnVoid", Delegates::MethodOf<&apitest::Listener::OnVoid>()},
        {"Debug.Log", DeclaredMethod(rt::ClassOf<Debug>(), "Log")},
        {"Logger.IsLogTypeAllowed", Delegates::MethodOf<&Logger::IsLogTypeAllowed>()},
        {"Global.Function", Delegates::MakeNativeMethod(nullptr, nullptr, false, {}, rt::TypeOf<void>())},
    };
    Ref<System::Diagnostics::StackTrace> trace = rt::New<System::Diagnostics::StackTrace>();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        std::string name = line.substr(0, line.find('|'));
        std::string rest = line.substr(line.find('|') + 1);
        std::string file = rest.substr(0, rest.find('|'));
        int lineNumber = std::atoi(rest.substr(rest.find('|') + 1).c_str());
        trace->m_Frames->Add(rt::New<System::Diagnostics::StackFrame>(methods.at(name), file.empty() ? nullptr : rt::NewString(file.c_str()),
                                                                      lineNumber));
    }
    return trace;
}
}  // namespace

TEST(StackTraceFormat, FramesFormatWithParametersLocationsAndExclusions)
{
    struct Case
    {
        const char* folder;
        const char* frames;
        const char* expected;
    };
    const Case cases[] = {
        // Under the project folder a file is shown relative to it; outside it unchanged.
        {"/work/Project/",
         "Listener.OnInt|/work/Project/Assets/Game/Score.cs|42\n"
         "Listener.OnPair|/usr/src/Other.cs|7\n",
         "ApiTest.Listener:OnInt (Int32) (at Assets/Game/Score.cs:42)\n"
         "ApiTest.Listener:OnPair (Int32, Boolean) (at /usr/src/Other.cs:7)\n"},
        // Backslashes of the folder and the file compare as slashes; the file keeps its own text.
        {"C:\\Work\\Project\\", "Listener.OnVoid|C:\\Work\\Project\\Assets\\A.cs|3\n", "ApiTest.Listener:OnVoid () (at Assets\\A.cs:3)\n"},
        // No project folder: every file unchanged.
        {"", "Listener.OnVoid|/work/Project/Assets/A.cs|3\n", "ApiTest.Listener:OnVoid () (at /work/Project/Assets/A.cs:3)\n"},
        // Without file information, or in the logging classes: no location, still a line end.
        {"/work/Project/",
         "Listener.OnVoid||0\n"
         "Debug.Log|/work/Project/Runtime/Debug.cs|10\n"
         "Logger.IsLogTypeAllowed|/work/Project/Runtime/Logger.cs|20\n"
         "Global.Function|/work/Project/x.cs|1\n",
         "ApiTest.Listener:OnVoid ()\nZeruzEngine.Debug:Log (Object)\nZeruzEngine.Logger:IsLogTypeAllowed (LogType)\n"},
    };
    for (const Case& c : cases)
    {
        StackTraceUtility::SetProjectFolder(rt::NewString(c.folder));
        std::string text = rt::ToUtf8(StackTraceUtility::ExtractFormattedStackTrace(FramesFromText(c.frames)).Get());
        EXPECT_EQ(text, c.expected) << c.frames;
    }
    StackTraceUtility::SetProjectFolder(rt::NewString(""));
}
