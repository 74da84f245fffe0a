// The player loop's tree, order, fixed-step repetition, re-entrance guard and
// tree swaps.
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Threads/ManagedTempMem.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/Misc/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using player_test::g_Errors;

// Holds the indices of the recording slots in the order they ran. It is shared by the cases, so a
// case clears it just before a frame whose order it checks.
std::vector<int> g_Order;

// A slot holds a plain function with no argument, so the index is baked in as a template parameter
// and each slot gets its own function.
template<int I>
void RecordSystem()
{
    g_Order.push_back(I);
}

// The comma fold expands to one assignment per index, from slot 0 up to the last. Slots outlive a
// case, so a case that depends on the recorders fills them again to undo what earlier cases wrote.
template<int... I>
void FillAllSlots(std::integer_sequence<int, I...>)
{
    ((PlayerLoopSlot(I) = &RecordSystem<I>), ...);
}

int g_ConditionTrues = 0;
// Holds exactly as many times as the counter says and then fails: with 3 it answers true, true,
// true, false. The counter is left at 0, so further calls keep answering false.
bool CountedCondition()
{
    if (g_ConditionTrues == 0)
        return false;
    --g_ConditionTrues;
    return true;
}

// Needs a process in which no frame has run yet: the tree must still be unbuilt and the record
// empty when it starts.
TEST(PlayerLoop, DefaultTreeHasSevenPhasesOf112SystemsInSlotOrder)
{
    FillAllSlots(std::make_integer_sequence<int, kPlayerLoopSystemCount>());
    EXPECT_TRUE(GetDefaultPlayerLoop().size() == 0) << "built by the first frame";
    PlayerLoop();  // no time manager: the fixed phase does not run
    const dynamic_array<PlayerLoopNode>& tree = GetDefaultPlayerLoop();
    // One root, 7 phases and 112 systems make 120 nodes. A descendant count leaves out the node
    // itself, hence 119 for the root.
    ASSERT_EQ(tree.size(), 120u);
    EXPECT_EQ(GetCurrentPlayerLoop(), tree.data());
    EXPECT_EQ(tree[0].descendantCount, 119u);
    // Each pair is a phase's index in the flat tree and its number of systems. The next phase
    // starts at index + count + 1, as in 1 + 5 + 1 = 7 and 7 + 32 + 1 = 40; the last one ends at
    // 79 + 40 = 119.
    const std::pair<size_t, uint64_t> phases[] = {{1, 5}, {7, 32}, {40, 12}, {53, 9}, {63, 4}, {68, 10}, {79, 40}};
    int system = 0;
    for (const auto& [node, count] : phases)
    {
        EXPECT_EQ(tree[node].descendantCount, count) << node;
        EXPECT_EQ(tree[node].nativeSlot, nullptr) << node;
        EXPECT_EQ(tree[node].loopCondition != nullptr, node == 40) << node;
        for (uint64_t k = 1; k <= count; ++k, ++system)
        {
            // Compares the slot's address, not the function in it: nodes point at slots, so a slot
            // can be rewritten without touching the tree.
            EXPECT_EQ(tree[node + k].nativeSlot, &PlayerLoopSlot(system)) << system;
            EXPECT_EQ(tree[node + k].descendantCount, 0u);
        }
    }
    EXPECT_EQ(system, kPlayerLoopSystemCount);

    std::vector<int> expected;
    // Leaves out the fixed phase, slots 37 to 48, so 100 of the 112 systems are expected.
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        if (i < kPlayerLoop_FixedUpdate_ClearLines || i > kPlayerLoop_FixedUpdate_ScriptRunDelayedFixedFrameRate)
            expected.push_back(i);
    EXPECT_EQ(g_Order, expected);
    EXPECT_TRUE(GetPlayerLoopIsPlaying());

    // Names: each repeated name is its own system under its phase.
    const std::pair<const char*, int> names[] = {
        {"Initialization/PlayerUpdateTime", 0},      {"EarlyUpdate/ClearLines", 13},
        {"FixedUpdate/ClearLines", 37},               {"FixedUpdate/ScriptRunDelayedFixedFrameRate", 48},
        {"Update/ScriptRunDelayedDynamicFrameRate", 59}, {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", 74},
        {"PostLateUpdate/UpdateVideo", 90},           {"PostLateUpdate/ProfilerEndFrame", 111},
        {"PostLateUpdate/XRPostPresent", -1},         {"Update", -1},
    };
    // A path needs both phase and system name. A bare phase such as "Update" gives -1, like an
    // unknown system, and has no index to turn back into a path.
    for (const auto& [path, index] : names)
    {
        EXPECT_EQ(FindPlayerLoopSystem(path), index) << path;
        if (index >= 0)
        {
            EXPECT_STREQ(GetPlayerLoopSystemPath(index), path);
        }
    }
}

TEST(PlayerLoop, FixedPhaseRepeatsWhileItsConditionHoldsBeforePreUpdate)
{
    FillAllSlots(std::make_integer_sequence<int, kPlayerLoopSystemCount>());
    // Makes sure the default tree exists before node 40, the fixed phase, is patched.
    PlayerLoop();
    // Replace the fixed phase's condition on the built tree.
    PlayerLoopNode* fixed = const_cast<PlayerLoopNode*>(&GetDefaultPlayerLoop()[40]);
    // The patch stays on the shared tree after this case. That does no harm to later frames
    // because the counter ends at 0 and the phase is then skipped.
    fixed->loopCondition = &CountedCondition;
    // With 3 repeats the frame records 37 + 3 * 12 + 63 = 136 entries; with 0 the fixed phase is
    // missing altogether. The whole phase repeats as a block, not each system by itself.
    for (int repeats : {0, 1, 3})
    {
        g_Order.clear();
        g_ConditionTrues = repeats;
        PlayerLoop();
        std::vector<int> expected;
        for (int i = 0; i < kPlayerLoop_FixedUpdate_ClearLines; ++i)
            expected.push_back(i);
        for (int r = 0; r < repeats; ++r)
            for (int i = kPlayerLoop_FixedUpdate_ClearLines; i <= kPlayerLoop_FixedUpdate_ScriptRunDelayedFixedFrameRate; ++i)
                expected.push_back(i);
        for (int i = kPlayerLoop_PreUpdate_PhysicsUpdate; i < kPlayerLoopSystemCount; ++i)
            expected.push_back(i);
        EXPECT_EQ(g_Order, expected) << repeats;
    }
}

int g_InnerCalls = 0;
// Counts before calling in, so the attempt is recorded whatever the inner call does. The inner
// call must run no steps, or this one would recurse without end.
void ReenterFromStep()
{
    ++g_InnerCalls;
    PlayerLoop();
}

int g_LateRuns = 0;
void LateStep()
{
    ++g_LateRuns;
}

// Writes a slot that the running frame has not reached yet.
void ReplaceLateStep()
{
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_ProfilerEndFrame) = &LateStep;
}

// Slots not set here may still hold functions from earlier cases, so the checks rest on counters
// and on the log, not on a full order.
TEST(PlayerLoop, ReentrantCallLogsOnceAndTheOuterFrameContinues)
{
    PlayerLoopSlot(kPlayerLoop_Update_ScriptRunBehaviourUpdate) = &ReenterFromStep;
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_InputEndFrame) = &LateStep;
    g_Errors.clear();
    // The frame count is the process's: other cases may have run frames.
    const auto framesBefore = GetPlayerLoopFrameCount();
    SetLogEntryCallback(&player_test::RecordErrors);
    PlayerLoop();
    PlayerLoop();
    SetLogEntryCallback(nullptr);
    EXPECT_EQ(g_InnerCalls, 2);
    EXPECT_EQ(g_LateRuns, 2) << "the outer frames ran to the end";
    EXPECT_EQ(GetPlayerLoopFrameCount() - framesBefore, 2u) << "inner calls run nothing";
    const std::string message =
        "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact "
        "Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";
    // Two outer frames each make one inner call, so the message appears twice.
    EXPECT_EQ(g_Errors, (std::vector<std::string>{message, message}));

    // The guard is released when a step throws, so the next frame runs.
    PlayerLoopSlot(kPlayerLoop_Update_ScriptRunBehaviourUpdate) = [] { throw 42; };
    // The exception must reach the caller and still release the guard. The clean log of the
    // following frame shows that it was not taken for a recursive call.
    EXPECT_THROW(PlayerLoop(), int);
    PlayerLoopSlot(kPlayerLoop_Update_ScriptRunBehaviourUpdate) = nullptr;
    g_Errors.clear();
    SetLogEntryCallback(&player_test::RecordErrors);
    PlayerLoop();
    SetLogEntryCallback(nullptr);
    EXPECT_TRUE(g_Errors.empty());

    // A slot written during a frame is used when the runner reaches it.
    g_LateRuns = 0;
    // LateStep no longer sits in this slot, so the single run counted below can only come from the
    // ProfilerEndFrame slot filled during the frame.
    PlayerLoopSlot(kPlayerLoop_PostLateUpdate_InputEndFrame) = &ReplaceLateStep;
    PlayerLoop();
    EXPECT_EQ(g_LateRuns, 1) << "ProfilerEndFrame comes after InputEndFrame in the same frame";
}

// One-shot switch for SetPendingFromStep.
bool g_SetPendingDuringFrame = false;

// Lays out a root, one phase and the given systems in parent-first order. Two systems give 4
// nodes: root count 3, phase count 2, leaves at 2 and 3. The tree takes effect only after
// SetPendingPlayerLoop.
void MakeCustomTree(std::initializer_list<int> systems)
{
    dynamic_array<PlayerLoopNode>& buffer = GetPlayerLoopBufferForPending();
    buffer.resize_initialized(2 + systems.size(), PlayerLoopNode());
    buffer[0].descendantCount = 1 + systems.size();
    buffer[1].descendantCount = systems.size();
    size_t i = 2;
    for (int s : systems)
        buffer[i++].nativeSlot = &PlayerLoopSlot(s);
}

void SetPendingFromStep()
{
    if (!g_SetPendingDuringFrame)
        return;
    // Cleared first, so a later run of this slot does not queue the tree again.
    g_SetPendingDuringFrame = false;
    MakeCustomTree({kPlayerLoop_PostLateUpdate_ProfilerEndFrame});
    SetPendingPlayerLoop(GetPlayerLoopBufferForPending().data());
}

TEST(PlayerLoop, PendingTreesSwapAtTheNextFrameAndQuitRestoresTheDefault)
{
    FillAllSlots(std::make_integer_sequence<int, kPlayerLoopSystemCount>());
    PlayerLoop();
    // An Update system stands before an EarlyUpdate one, so the recorded order shows that the tree
    // decides, not the slot numbers.
    MakeCustomTree({kPlayerLoop_Update_DirectorUpdate, kPlayerLoop_EarlyUpdate_ClearLines});
    SetPendingPlayerLoop(GetPlayerLoopBufferForPending().data());
    g_Order.clear();
    PlayerLoop();
    EXPECT_EQ(g_Order, (std::vector<int>{kPlayerLoop_Update_DirectorUpdate, kPlayerLoop_EarlyUpdate_ClearLines}));

    // Set during a frame: that frame finishes on the old tree.
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ClearLines) = &SetPendingFromStep;
    g_SetPendingDuringFrame = true;
    g_Order.clear();
    PlayerLoop();
    // SetPendingFromStep records nothing, which leaves DirectorUpdate as the only entry of this
    // frame.
    EXPECT_EQ(g_Order, (std::vector<int>{kPlayerLoop_Update_DirectorUpdate}));
    g_Order.clear();
    PlayerLoop();
    EXPECT_EQ(g_Order, (std::vector<int>{kPlayerLoop_PostLateUpdate_ProfilerEndFrame}));
    // Without the recorder back in its slot, the full-frame counts below would be one short.
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ClearLines) = &RecordSystem<kPlayerLoop_EarlyUpdate_ClearLines>;

    // The player-quit event brings the default tree back at the next frame.
    GetEngineCallbackRegistry().playerQuit.Invoke();
    // The event only queues the default tree; the swap waits for the next frame.
    EXPECT_EQ(GetPendingPlayerLoop(), GetDefaultPlayerLoop().data());
    g_Order.clear();
    PlayerLoop();
    EXPECT_EQ(g_Order.size(), static_cast<size_t>(kPlayerLoopSystemCount - 12));
    EXPECT_EQ(GetCurrentPlayerLoop(), GetDefaultPlayerLoop().data());

    // Drops the default tree and both pointers but not the slots, so the rebuilt tree records the
    // same 100 systems.
    ShutdownPlayerLoop();
    EXPECT_EQ(GetDefaultPlayerLoop().size(), 0u);
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
    EXPECT_EQ(GetPendingPlayerLoop(), nullptr);
    g_Order.clear();
    PlayerLoop();
    EXPECT_EQ(g_Order.size(), static_cast<size_t>(kPlayerLoopSystemCount - 12)) << "rebuilt on the next frame";
}

// A node with a managed update method runs it inside a scratch-memory scope;
// native steps run outside one.
std::vector<bool> g_Scoped;

void RecordScopeOfStep()
{
    g_Scoped.push_back(ManagedTempMemScope::GetCurrent() != nullptr);
}

// A node can point at any slot variable, not just one from PlayerLoopSlot. This one has static
// lifetime, so it outlasts the run.
PlayerLoopStepFunction g_ScopeStepSlot = &RecordScopeOfStep;

TEST(PlayerLoop, AManagedUpdateRunsInsideAScratchMemoryScope)
{
    // Only its address matters, as the identity of the method. Being static, it can be named in
    // the lambda without a capture.
    static const int kMethod = 0;
    PlayerLoopNode nodes[3];
    nodes[0].descendantCount = 2;
    nodes[1].updateMethod = &kMethod;
    nodes[2].nativeSlot = &g_ScopeStepSlot;
    PlayerLoopManagedHooks hooks;
    hooks.invoke = [](const PlayerLoopDelegateHandle&, const void* method) {
        EXPECT_EQ(method, &kMethod);
        RecordScopeOfStep();
    };
    SetPlayerLoopManagedHooks(hooks);
    g_Scoped.clear();
    RunLoopSystemTree(nodes);
    // Puts empty hooks back so that later cases do not call this lambda.
    SetPlayerLoopManagedHooks(PlayerLoopManagedHooks{});
    EXPECT_EQ(g_Scoped, (std::vector<bool>{true, false}));
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
}

// A quit during a frame that runs a custom tree frees nothing under the runner.
void QuitFromStep()
{
    GetEngineCallbackRegistry().playerQuit.Invoke();
}

TEST(PlayerLoop, QuitInsideACustomFrameKeepsItsTreeUntilTheFrameEnds)
{
    FillAllSlots(std::make_integer_sequence<int, kPlayerLoopSystemCount>());
    PlayerLoop();
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ClearLines) = &QuitFromStep;
    // The quit comes first, so the two DirectorUpdate entries can be recorded only if the runner
    // goes on reading this tree after the event.
    MakeCustomTree({kPlayerLoop_EarlyUpdate_ClearLines, kPlayerLoop_Update_DirectorUpdate, kPlayerLoop_Update_DirectorUpdate});
    SetPendingPlayerLoop(GetPlayerLoopBufferForPending().data());
    g_Order.clear();
    PlayerLoop();  // AddressSanitizer would see a walk over freed nodes
    EXPECT_EQ(g_Order, (std::vector<int>{kPlayerLoop_Update_DirectorUpdate, kPlayerLoop_Update_DirectorUpdate}));
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_ClearLines) = &RecordSystem<kPlayerLoop_EarlyUpdate_ClearLines>;
    g_Order.clear();
    PlayerLoop();
    EXPECT_EQ(GetCurrentPlayerLoop(), GetDefaultPlayerLoop().data());
    EXPECT_EQ(g_Order.size(), static_cast<size_t>(kPlayerLoopSystemCount - 12));
}
}
