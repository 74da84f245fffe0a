// The narrowed static roots: the project's own variables still keep what
// they hold, and the tools' records beside them are no longer scanned.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/managed/ManagedFixtures.h"
#include "tests/support/fuzz/ProgramRoots.h"

using namespace Fixture;

namespace
{
// The only references to their objects: a namespace-scope variable, one
// that starts non-zero (so it lives among the initialised data), and a
// function's own static.
Node* g_HeldByZeroedVariable = nullptr;
Node* g_HeldByInitialisedVariable = reinterpret_cast<Node*>(alignof(Node));

Node*& FunctionStatic()
{
    static Node* held = nullptr;
    return held;
}

struct Made
{
    std::vector<RuntimeGCHandle> held;      // weak handles to the held objects
    std::vector<RuntimeGCHandle> controls;  // weak handles to unreferenced ones
};

// Built in a frame of its own so no pointer to the objects stays on the
// caller's stack.
__attribute__((noinline)) Made MakeObjects()
{
    Made m;
    Node* slots[3];
    for (int i = 0; i < 3; ++i)
    {
        slots[i] = rt::New<Node>();
        slots[i]->value = 10 + i;
        slots[i]->payload = rt::NewString("held");
        m.held.push_back(RuntimeGCHandleNewWeak(slots[i], false));
    }
    g_HeldByZeroedVariable = slots[0];
    g_HeldByInitialisedVariable = slots[1];
    FunctionStatic() = slots[2];
    for (int i = 0; i < 16; ++i)
        m.controls.push_back(RuntimeGCHandleNewWeak(rt::New<Node>(), false));
    return m;
}
}  // namespace

TEST(NarrowedStaticRoots, KeepWhatTheProgramsVariablesHoldAndCollectTheRest)
{
    if (!RuntimeCollectionEnabled())
        GTEST_SKIP() << "collection is off in this build";
    zeruz_test::NarrowStaticRoots();
    Made m = MakeObjects();
    for (int round = 0; round < 3; ++round)
    {
        ScrubStack();
        RuntimeGCCollect();
    }
    for (int i = 0; i < 3; ++i)
    {
        auto* kept = static_cast<Node*>(RuntimeGCHandleGetTarget(m.held[static_cast<size_t>(i)]));
        ASSERT_NE(kept, nullptr) << "object " << i << " held by a variable was collected";
        EXPECT_EQ(kept->value, 10 + i);
        EXPECT_EQ(rt::ToUtf8(static_cast<System::String*>(kept->payload.Get())), "held");
    }
    EXPECT_EQ(RuntimeGCHandleGetTarget(m.held[0]), g_HeldByZeroedVariable);
    EXPECT_EQ(RuntimeGCHandleGetTarget(m.held[1]), g_HeldByInitialisedVariable);
    EXPECT_EQ(RuntimeGCHandleGetTarget(m.held[2]), FunctionStatic());
    size_t cleared = 0;
    for (RuntimeGCHandle h : m.controls)
        cleared += RuntimeGCHandleGetTarget(h) == nullptr;
    // Stale stack words may keep one or two alive; most must go.
    EXPECT_GT(cleared * 2, m.controls.size()) << cleared << " of " << m.controls.size() << " unreferenced objects were collected";
    for (RuntimeGCHandle h : m.held)
        RuntimeGCHandleFree(h);
    for (RuntimeGCHandle h : m.controls)
        RuntimeGCHandleFree(h);
    g_HeldByZeroedVariable = g_HeldByInitialisedVariable = FunctionStatic() = nullptr;
}

TEST(NarrowedStaticRoots, LeaveTheToolsRecordsUnscanned)
{
    const size_t roots = zeruz_test::NarrowStaticRoots();
    const size_t segments = zeruz_test::ProjectSegmentBytes();
    ASSERT_GT(roots, 0u);
    EXPECT_LE(roots, segments);
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    // The sanitizers' records are most of the writable data of an
    // instrumented module; the variables are a small part of it.
    EXPECT_LT(roots * 4, segments) << roots << " of " << segments << " bytes are still scanned";
#endif
#endif
}
