/*
 * Appends one letter per call to g_Trace and compares the resulting string, so a single comparison
 * shows which callbacks ran, how often and in what order. The callbacks that change the array
 * during a pass name g_Array directly, so the cases share that one global and the fixture drains
 * it before and after each test. g_IntArray and g_Full are outside the fixture's care, so the
 * tests that fill them empty them at their end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CallbackArray.h"
#include "tests/support/DeathTest.h"

namespace
{
std::string g_Trace;
CallbackArray g_Array;
CallbackArray1<int> g_IntArray;

void A() { g_Trace += "A"; }
void B() { g_Trace += "B"; }
void C() { g_Trace += "C"; }
void D() { g_Trace += "D"; }
void BRemovesItself()
{
    g_Trace += "b";
    g_Array.Unregister(&BRemovesItself);
}
void ARegistersD()
{
    g_Trace += "a";
    if (!g_Array.IsRegistered(&D))
        g_Array.Register(&D);
}
void Tagged(const void* userData) { g_Trace += static_cast<const char*>(userData); }
void NestedInvoke()
{
    g_Trace += "n";
    // Only the outermost call invokes again: it sees depth 0, the nested call sees 1 and just
    // leaves its "n". Both levels decrement, so the next pass starts from 0.
    static int depth = 0;
    if (depth++ == 0)
        g_Array.Invoke();
    --depth;
}
void WithInt(int v) { g_Trace += std::to_string(v); }
void WithIntAndUserData(const void* userData, int v) { g_Trace += static_cast<const char*>(userData) + std::to_string(v); }

class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Trace.clear();
        Reset(g_Array);
    }
    void TearDown() override { Reset(g_Array); }
    static void Reset(CallbackArray& a)
    {
        // Unregisters entry 0 until none is left. The entry has to match what was registered, or
        // the count would not fall and the loop would not end. withUserData therefore selects the
        // function type to cast back to, and with it the overload.
        while (a.GetNumRegistered() != 0)
        {
            const CallbackArrayCore::Entry& e = a.GetEntry(0);
            if (e.withUserData)
                a.Unregister(reinterpret_cast<CallbackArray::FunctionTypeWithUserData>(e.function), e.userData);
            else
                a.Unregister(reinterpret_cast<CallbackArray::FunctionType>(e.function), e.userData);
        }
    }
    // Draws a slot as "x", or as "_" where its function is null, so a hole left by a removal shows
    // up in a text search.
    static std::string Contents(const CallbackArray& a)
    {
        std::string s;
        for (uint32_t i = 0; i < a.GetNumRegistered(); ++i)
            s += a.GetEntry(i).function == nullptr ? "_" : "x";
        return s;
    }
};

TEST_F(CallbackArrayTest, ChangesDuringInvoke)
{
    struct Case
    {
        const char* name;
        std::vector<CallbackArray::FunctionType> registered;
        const char* firstPass;
        const char* secondPass;
    };
    // In the nested case the outer pass writes "An", the inner pass writes "Anb" and removes the
    // last entry, and the outer pass then finds nothing more to run: "AnAnb". ARegistersD checks
    // IsRegistered first, so the second pass does not add another D.
    const Case cases[] = {
        {"registration order", {&A, &B, &C}, "ABC", "ABC"},
        {"self-removal runs once, later entries still run", {&A, &BRemovesItself, &C, &D}, "AbCD", "ACD"},
        {"first entry removes itself", {&BRemovesItself, &A, &C}, "bAC", "AC"},
        {"registration during invoke runs in the same pass", {&ARegistersD, &B}, "aBD", "aBD"},
        {"nested invoke of the same array", {&A, &NestedInvoke, &BRemovesItself}, "AnAnb", "AnAn"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset(g_Array);
        for (auto f : c.registered)
            g_Array.Register(f);
        g_Trace.clear();
        g_Array.Invoke();
        EXPECT_EQ(g_Trace, c.firstPass);
        EXPECT_FALSE(g_Array.IsInvoking());
        // No gap is left behind.
        EXPECT_EQ(Contents(g_Array).find('_'), std::string::npos);
        g_Trace.clear();
        g_Array.Invoke();
        EXPECT_EQ(g_Trace, c.secondPass);
    }
}

TEST_F(CallbackArrayTest, UserDataAndArguments)
{
    static const char kFirst[] = "1:";
    static const char kSecond[] = "2:";
    g_Array.Register(nullptr, &Tagged, kFirst);
    g_Array.Register(&A);
    g_Array.Register(nullptr, &Tagged, kSecond);
    g_Array.Register(nullptr, nullptr, kFirst); // both null: stored, skipped
    ASSERT_EQ(g_Array.GetNumRegistered(), 4u);
    EXPECT_EQ(g_Array.GetEntry(3).function, nullptr);
    EXPECT_TRUE(g_Array.GetEntry(3).withUserData);
    EXPECT_EQ(g_Array.GetEntry(3).userData, kFirst);
    EXPECT_TRUE(g_Array.IsRegistered(&Tagged, kSecond));
    g_Array.Invoke();
    EXPECT_EQ(g_Trace, "1:A2:");

    // Unregistering matches function and user data together.
    g_Array.Unregister(&Tagged, kSecond);
    g_Array.Unregister(&A, kFirst); // A has no user data: no match
    g_Trace.clear();
    g_Array.Invoke();
    EXPECT_EQ(g_Trace, "1:A");
    // Tagged with kFirst, A and the entry with the null function remain.
    EXPECT_EQ(g_Array.GetNumRegistered(), 3u);

    static const char kTag[] = "t";
    g_IntArray.Register(&WithInt);
    g_IntArray.Register(nullptr, &WithIntAndUserData, kTag);
    g_Trace.clear();
    g_IntArray.Invoke(42);
    EXPECT_EQ(g_Trace, "42t42");
    // The array outlives the case: the next run registers them again.
    g_IntArray.Unregister(&WithInt);
    g_IntArray.Unregister(&WithIntAndUserData, kTag);
    EXPECT_EQ(g_IntArray.GetNumRegistered(), 0u);
}

CallbackArray g_Full;
// Writes to stderr because that is the stream a death test matches its pattern against.
void PrintFullCount()
{
    fprintf(stderr, "count=%u\n", g_Full.GetNumRegistered());
}

TEST_F(CallbackArrayTest, RegistrationBeyondCapacityIsFatal)
{
    // The same function may be registered repeatedly: each call takes a slot of its own, which is
    // how one callback fills the array.
    for (int i = 0; i < kMaxCallback; ++i)
        g_Full.Register(&A);
    EXPECT_EQ(g_Full.GetNumRegistered(), static_cast<uint32_t>(kMaxCallback));
    // The hook runs after the message: the array must still hold 128.
    ZERUZ_EXPECT_DEATH(
        {
            SetFatalStopHook(&PrintFullCount);
            g_Full.Register(&B);
        },
        "Callback registration failed\\. Increase kMaxCallback\\.(.|\n)*count=128");
    // One "A" per slot and no "B" shows that the refused registration left nothing behind here.
    g_Full.Invoke();
    EXPECT_EQ(g_Trace, std::string(kMaxCallback, 'A'));
    Reset(g_Full);
}
}
