/*
 * Checks how the command line sets the run-mode flags, the values of an option and the stack trace
 * type of each log type. Tests hand their arguments to the fixture's Parse and then ask the global
 * query functions. The parsed line, the boot settings and the stack trace types belong to the
 * process, so TearDown resets them after each fixture test. The last test works on the stack trace
 * types without the fixture and resets them itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/StackTraceTypes.h"

namespace
{
// Owns argument texts for ParseCommandLine, which keeps the pointers; the
// fixture parses an empty line again afterwards.
class CommandLine : public ::testing::Test
{
protected:
    void Parse(std::vector<std::string> args)
    {
        // The texts must be in their final place before pointers are taken, since a short string
        // keeps its characters inside the object. From here until ParseCommandLine returns, the
        // pointers of the previous line are stale, so nothing may query it in between.
        m_Texts = std::move(args);
        m_Pointers.clear();
        for (std::string& a : m_Texts)
            m_Pointers.push_back(a.data());
        // Ends the array with null as main's argv does; the count passed on leaves it out.
        m_Pointers.push_back(nullptr);
        ParseCommandLine(static_cast<int>(m_Texts.size()), m_Pointers.data());
    }
    void TearDown() override
    {
        Parse({"player"});
        // The stack trace types are stored apart from the parsed line and need their own reset.
        SetAllStackTraceTypes(kStackTraceNone);
        GetBootConfig().Clear();
    }

    static std::vector<std::string> Strings(const std::vector<core::string>& values)
    {
        std::vector<std::string> out;
        for (const core::string& v : values)
            out.emplace_back(v.c_str(), v.size());
        return out;
    }

    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;
};
}

TEST_F(CommandLine, FlagsFromOptions)
{
    struct Case
    {
        std::vector<std::string> args;
        bool batch, headless, noGraphics, tests, automated, interactive;
    };
    // Options match as whole words after exactly one dash, in any case. "-nographics" makes a run
    // headless only together with "-batchmode", and "-headless" alone leaves it interactive. Batch
    // mode, tests and automation each end interactivity.
    const Case cases[] = {
        {{"player"}, false, false, false, false, false, true},
        {{"player", "-BATCHMODE"}, true, false, false, false, false, false},
        {{"player", "--batchmode", "batchmode", "-batchmodex"}, false, false, false, false, false, true},
        {{"player", "-headless"}, false, true, false, false, false, true},
        {{"player", "-batchmode", "-nographics"}, true, true, true, false, false, false},
        {{"player", "-nographics"}, false, false, true, false, false, true},
        {{"player", "-runEditorTests"}, false, false, false, true, false, false},
        {{"player", "-RUNTESTS"}, false, false, false, true, false, false},
        {{"player", "-automated"}, false, false, false, false, true, false},
        // The program path is examined too.
        {{"-batchmode"}, true, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        Parse(c.args);
        std::string context;
        for (const std::string& a : c.args)
            context += a + " ";
        EXPECT_EQ(c.batch, IsBatchModeActive()) << context;
        EXPECT_EQ(c.headless, IsHeadlessRun()) << context;
        EXPECT_EQ(c.noGraphics, IsNoGraphicsRun()) << context;
        EXPECT_EQ(c.tests, IsRunningTests()) << context;
        EXPECT_EQ(c.automated, IsAutomatedRun()) << context;
        EXPECT_EQ(c.interactive, IsInteractiveRun()) << context;
    }
}

TEST_F(CommandLine, BatchModeAndHeadlessSources)
{
    Parse({"player", "-nographics"});
    EXPECT_FALSE(IsHeadlessRun());
    // Nothing is parsed again here, so the headless answer has to follow the current batch mode
    // together with the "-nographics" given earlier.
    SetBatchModeActive(true);
    EXPECT_TRUE(IsBatchModeActive());
    EXPECT_TRUE(IsHeadlessRun());
    EXPECT_FALSE(IsInteractiveRun());
    SetBatchModeActive(false);
    EXPECT_FALSE(IsHeadlessRun());

    // With no options the boot settings alone decide.
    Parse({"player"});
    EXPECT_FALSE(IsHeadlessRun());
    // The key's presence is enough: it has no value and is written in a different case from the
    // option.
    GetBootConfig().Set("Headless", nullptr);
    EXPECT_TRUE(IsHeadlessRun());
}

TEST_F(CommandLine, ValuesOfAnOption)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* option;
        bool present;
        std::vector<std::string> values;
    };
    // Only the first occurrence counts, and its values end at the next option or at an empty
    // argument. A lone dash and "-5" are values, while a dash before the byte 0x80 starts an
    // option. As an option itself, a lone dash has the empty name.
    const Case cases[] = {
        {{"p", "-foo", "a", "b", "-foo", "c"}, "foo", true, {"a", "b"}},
        {{"p", "-FOO", "a"}, "Foo", true, {"a"}},
        {{"p", "-foo", "a", "", "b"}, "foo", true, {"a"}},
        {{"p", "-foo", "-", "-5", "x", "-y", "z"}, "foo", true, {"-", "-5", "x"}},
        {{"p", "-foo", "a", "-\x80", "b"}, "foo", true, {"a"}},
        {{"p", "-foo"}, "foo", true, {}},
        {{"p", "-foo", "-bar", "v"}, "foo", true, {}},
        {{"p", "foo", "v"}, "foo", false, {}},
        {{"p", "-fo", "v"}, "foo", false, {}},
        {{"p", "-foo", "v"}, "fo", false, {}},
        {{"p", "-", "v"}, "", true, {"v"}},
    };
    for (const Case& c : cases)
    {
        Parse(c.args);
        EXPECT_EQ(c.present, HasCommandLineArgument(c.option)) << c.option;
        EXPECT_EQ(c.present, HasCommandLineArgument(core::string(c.option))) << c.option;
        EXPECT_EQ(c.values, Strings(GetCommandLineArgumentValues(c.option))) << c.option;
        EXPECT_EQ(c.values, Strings(GetCommandLineArgumentValues(core::string(c.option)))) << c.option;
        const core::string first = GetCommandLineArgumentValue(c.option);
        // The single-value call returns an empty string both for a missing option and for one
        // without values; only HasCommandLineArgument tells them apart.
        EXPECT_EQ(c.values.empty() ? std::string() : c.values[0], std::string(first.c_str(), first.size())) << c.option;
    }
    EXPECT_FALSE(HasCommandLineArgument(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(GetCommandLineArgumentValue(static_cast<const char*>(nullptr)).empty());
    EXPECT_EQ(kMemString, GetCommandLineArgumentValue("absent").get_memory_label());
}

TEST_F(CommandLine, StackTraceOptions)
{
    struct Case
    {
        std::vector<std::string> args;
        // Set on all types before parsing, so a line that must change nothing is seen to keep it:
        // "full" with 1 stays 1.
        int before;
        int expected[kLogTypeCount];
    };
    // The numbers are 0 for None, 1 for ScriptOnly and 2 for Full, one for each log type. Error is
    // type 0, Warning 2, Log 3 and Debug 5. These names are matched by case, unlike options, so
    // "full" and "debug" are ignored. Given both options, the forced types win over the general
    // one: Exception and Assert become 2 and the rest stay 1.
    const Case cases[] = {
        {{"p", "-stackTraceLogType", "Full"}, 0, {2, 2, 2, 2, 2, 2}},
        {{"p", "-stackTraceLogType", "ScriptOnly"}, 0, {1, 1, 1, 1, 1, 1}},
        {{"p", "-stackTraceLogType", "None"}, 2, {0, 0, 0, 0, 0, 0}},
        {{"p", "-stackTraceLogType", "full"}, 1, {1, 1, 1, 1, 1, 1}},
        {{"p", "-stackTraceLogType"}, 1, {1, 1, 1, 1, 1, 1}},
        {{"p", "-forceFullStacktrace", "Error", "Warning"}, 0, {2, 0, 2, 0, 0, 0}},
        {{"p", "-forceFullStacktrace", "Error", "-batchmode"}, 0, {2, 0, 0, 0, 0, 0}},
        {{"p", "-forceFullStacktrace", "-1", "Log", "debug", "Debug"}, 0, {0, 0, 0, 2, 0, 2}},
        {{"p", "-stackTraceLogType", "ScriptOnly", "-forceFullStacktrace", "Exception", "Assert"}, 0, {1, 2, 1, 1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SetAllStackTraceTypes(c.before);
        Parse(c.args);
        for (int t = 0; t < kLogTypeCount; ++t)
            EXPECT_EQ(c.expected[t], GetStackTraceType(t)) << c.args[1] << " " << (c.args.size() > 2 ? c.args[2] : "") << " type " << t;
    }
    // The option that ends the list of log types must still take effect itself.
    Parse({"p", "-forceFullStacktrace", "Error", "-batchmode"});
    EXPECT_TRUE(IsBatchModeActive());
}

TEST(StackTraceTypes, CurrentAndSavedValues)
{
    SetAllStackTraceTypes(kStackTraceScriptOnly);
    SetStackTraceTypeForLogType(2, kStackTraceFull);
    EXPECT_EQ(kStackTraceFull, GetStackTraceType(2));
    EXPECT_EQ(kStackTraceScriptOnly, GetStackTraceType(3));
    // -1 never leaves an invalid type behind; out-of-range inputs change nothing.
    SetStackTraceTypeForLogType(2, -1);
    EXPECT_EQ(kStackTraceFull, GetStackTraceType(2));
    SetStackTraceTypeForLogType(7, kStackTraceNone);
    SetStackTraceTypeForLogType(-1, kStackTraceNone);
    SetAllStackTraceTypes(5);
    // None was the type offered for the log types 7 and -1, so finding it on a real one would show
    // that such a call wrote somewhere.
    for (int t = 0; t < kLogTypeCount; ++t)
        EXPECT_NE(kStackTraceNone, GetStackTraceType(t)) << t;
    // The valid types are 0 to 5. Type 6 reads None although no stored type is None, so that is
    // the answer for an index out of range.
    EXPECT_EQ(kStackTraceNone, GetStackTraceType(6));
    // Without the fixture there is no TearDown, so the shared types are put back here.
    SetAllStackTraceTypes(kStackTraceNone);
}
