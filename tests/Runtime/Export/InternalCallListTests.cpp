// The golden list of internal-call names against what the program
// registers.  Every registered name must be golden; every golden name must
// be registered or listed as not yet bound; a name listed as not yet bound
// must not be registered (the list shrinks as bindings land).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Holds one entry per observer call, in registration order and with repeats kept, because Compare
// can only spot a second registration if it is given both. It is defined above s_ObserverFirst on
// purpose: statics of one source file are constructed in order of definition, so the vector exists
// before Observe can be called.
std::vector<std::string> g_Observed;

void Observe(const char* name, const void*)
{
    g_Observed.push_back(name);
}

// Observers come first: this one is added before anything registers.
struct ObserverFirst
{
    // The constructor of a static object runs before main, so the observer is in place long before
    // the test body calls RegisterAllInternalCalls.
    ObserverFirst() { AddInternalCallObserver(&Observe); }
} s_ObserverFirst;

// Returns the names in file order with duplicates intact. Lines are taken as they are, without
// trimming: a trailing blank becomes part of the name and then matches nothing, and '#' marks a
// comment only in the first column.
std::vector<std::string> ReadNameList(const char* file)
{
    // Without the environment variable the lists are looked up relative to the working directory.
    const char* root = std::getenv("ZERUZ_SOURCE_DIR");
    std::string path = std::string(root ? root : ".") + "/data/scripting/" + file;
    std::ifstream in(path);
    // A non-fatal check, since the fatal gtest macros cannot be used in a function that returns a
    // value. After a failed open the loop reads nothing and the caller gets an empty list.
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    return names;
}

// The fault lists are not exclusive. A name that is registered and pending but not golden appears
// in notGolden, boundButPending and pendingNotGolden alike.
struct ListReport
{
    std::vector<std::string> notGolden;        // registered, not in the golden list
    std::vector<std::string> missing;          // golden, neither registered nor pending
    std::vector<std::string> boundButPending;  // pending and registered: drop from the list
    std::vector<std::string> pendingNotGolden; // pending list names a non-golden call
    std::vector<std::string> duplicates;       // registered more than once, or listed twice
    // Number of distinct pending names. It is information for the printed summary, so Clean
    // ignores it.
    size_t pending = 0;

    bool Clean() const
    {
        return notGolden.empty() && missing.empty() && boundButPending.empty() && pendingNotGolden.empty() && duplicates.empty();
    }
};

// Turns each input into a map from name to count, then compares the key sets. The maps iterate in
// sorted order, so the fault lists come out sorted and name each offender once, while duplicates
// follow the order of the inputs.
ListReport Compare(const std::vector<std::string>& golden, const std::vector<std::string>& pending, const std::vector<std::string>& registered)
{
    ListReport r;
    std::map<std::string, int> goldenCount, pendingCount, registeredCount;
    // Testing for exactly 2 reports a repeated name once however often it occurs: three copies
    // count 1, 2, 3 and only the second adds a line. The prefix tells which of the three inputs
    // held the repeat.
    for (const std::string& n : golden)
        if (++goldenCount[n] == 2)
            r.duplicates.push_back("golden: " + n);
    for (const std::string& n : pending)
        if (++pendingCount[n] == 2)
            r.duplicates.push_back("not yet bound: " + n);
    for (const std::string& n : registered)
        if (++registeredCount[n] == 2)
            r.duplicates.push_back("registered: " + n);
    for (const auto& [n, c] : registeredCount)
    {
        if (!goldenCount.count(n))
            r.notGolden.push_back(n);
        if (pendingCount.count(n))
            r.boundButPending.push_back(n);
    }
    for (const auto& [n, c] : pendingCount)
        if (!goldenCount.count(n))
            r.pendingNotGolden.push_back(n);
    for (const auto& [n, c] : goldenCount)
        if (!registeredCount.count(n) && !pendingCount.count(n))
            r.missing.push_back(n);
    r.pending = pendingCount.size();
    return r;
}

// The line break goes in front of each name, so the list starts below the failure message and an
// empty list adds nothing.
std::string Join(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += "\n  " + n;
    return s;
}

TEST(InternalCallList, ProgramRegistersExactlyTheGoldenNames)
{
    const std::vector<std::string> golden = ReadNameList("InternalCallNames.txt");
    const std::vector<std::string> pending = ReadNameList("InternalCallsNotYetBound.txt");
    // Pins the length of the golden file, repeats included, so this number has to change together
    // with the file. Being fatal, it also stops the test when the file could not be read, instead
    // of reporting every registered name as not golden.
    ASSERT_EQ(golden.size(), 873u);

    // Has to run before the table and g_Observed are read below.
    RegisterAllInternalCalls();
    std::vector<std::string> table;
    for (const InternalCallRegistration* r : AllInternalCallRegistrations())
    {
        table.push_back(r->name);
        EXPECT_NE(RuntimeLookupInternalCall(r->name), nullptr) << r->name;
    }
    // Only the contents have to agree, not the order, so copies are sorted. Repeats survive
    // sorting, which means a name that is twice in the table must also have been observed twice.
    std::vector<std::string> sortedTable = table, sortedObserved = g_Observed;
    std::sort(sortedTable.begin(), sortedTable.end());
    std::sort(sortedObserved.begin(), sortedObserved.end());
    EXPECT_EQ(sortedObserved, sortedTable) << "the observer saw every registration";

    const ListReport r = Compare(golden, pending, g_Observed);
    EXPECT_TRUE(r.notGolden.empty()) << "registered but not golden:" << Join(r.notGolden);
    EXPECT_TRUE(r.missing.empty()) << "golden names neither registered nor listed as not yet bound:" << Join(r.missing);
    EXPECT_TRUE(r.boundButPending.empty()) << "registered now: remove from InternalCallsNotYetBound.txt:" << Join(r.boundButPending);
    EXPECT_TRUE(r.pendingNotGolden.empty()) << "not-yet-bound names that are not golden:" << Join(r.pendingNotGolden);
    EXPECT_TRUE(r.duplicates.empty()) << "listed or registered twice:" << Join(r.duplicates);
    std::printf("internal calls: %zu golden, %zu registered, %zu not yet bound\n", golden.size(), g_Observed.size(), r.pending);
    // Which golden names are still waiting for their bindings, by class.
    std::map<std::string, std::vector<std::string>> waiting;
    // Splits at the first "::", so "A.B::Foo" is filed as method "Foo" under class "A.B".
    for (const std::string& n : pending)
        waiting[n.substr(0, n.find("::"))].push_back(n.substr(n.find("::") + 2));
    for (const auto& [klass, methods] : waiting)
    {
        std::string line;
        for (const std::string& m : methods)
            line += (line.empty() ? "" : ", ") + m;
        std::printf("not yet bound: %s (%zu): %s\n", klass.c_str(), methods.size(), line.c_str());
    }
}

TEST(InternalCallList, ComparisonReportsEachKindOfFault)
{
    const std::vector<std::string> golden = {"A::x", "A::y", "B::z", "B::w"};
    struct Case
    {
        const char* what;
        std::vector<std::string> pending, registered;
        size_t notGolden, missing, boundButPending, pendingNotGolden, duplicates;
    };
    // The first row covers the four golden names exactly, two pending and two registered. Each
    // later row changes one thing in it, so exactly one expected count becomes 1; dropping B::w
    // from the pending list, for instance, leaves it missing.
    const Case cases[] = {
        {"clean", {"B::z", "B::w"}, {"A::x", "A::y"}, 0, 0, 0, 0, 0},
        {"registered name not golden", {"B::z", "B::w"}, {"A::x", "A::y", "C::q"}, 1, 0, 0, 0, 0},
        {"golden name nowhere", {"B::z"}, {"A::x", "A::y"}, 0, 1, 0, 0, 0},
        {"bound but still pending", {"A::x", "B::z", "B::w"}, {"A::x", "A::y"}, 0, 0, 1, 0, 0},
        {"pending name not golden", {"B::z", "B::w", "D::v"}, {"A::x", "A::y"}, 0, 0, 0, 1, 0},
        {"registered twice", {"B::z", "B::w"}, {"A::x", "A::y", "A::x"}, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        const ListReport r = Compare(golden, c.pending, c.registered);
        EXPECT_EQ(r.notGolden.size(), c.notGolden) << c.what;
        EXPECT_EQ(r.missing.size(), c.missing) << c.what;
        EXPECT_EQ(r.boundButPending.size(), c.boundButPending) << c.what;
        EXPECT_EQ(r.pendingNotGolden.size(), c.pendingNotGolden) << c.what;
        EXPECT_EQ(r.duplicates.size(), c.duplicates) << c.what;
        // The expectation hangs on the label: only the row named "clean" may report a clean
        // result, so renaming that row breaks the check.
        EXPECT_EQ(r.Clean(), std::string(c.what) == "clean") << c.what;
    }
}
}  // namespace
