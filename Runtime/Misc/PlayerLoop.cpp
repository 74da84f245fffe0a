/*
 * Walks a flattened tree of step nodes once per frame and decides which tree that is.
 * BuildDefaultPlayerLoop lays out the default tree from the system list, each system node pointing
 * at its entry in g_Slots; PlayerLoop settles the current tree and hands it to RunLoopSystemTree.
 * Custom trees use two buffers in turn, so one can be filled while the other is still running, and
 * a pending tree is taken up at the start of a frame. A quit reset that arrives mid-frame leaves
 * its releases to that same point, which keeps the array being walked alive.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Threads/ManagedTempMem.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Generated from the same list as the index enum, so one system index addresses its path, slot and
// type alike; index 0 is "Initialization/PlayerUpdateTime".
const char* const kSystemPaths[kPlayerLoopSystemCount] = {
#define ZERUZ_PLAYER_LOOP_PATH(phase, system) #phase "/" #system,
    ZERUZ_PLAYER_LOOP_SYSTEMS(ZERUZ_PLAYER_LOOP_PATH)
#undef ZERUZ_PLAYER_LOOP_PATH
};

const char* const kPhaseNames[kPlayerLoopPhaseCount] = {"Initialization", "EarlyUpdate", "FixedUpdate", "PreUpdate",
                                                         "Update", "PreLateUpdate", "PostLateUpdate"};

// Systems per phase, in phase order.
constexpr int kPhaseSystemCounts[kPlayerLoopPhaseCount] = {5, 32, 12, 9, 4, 10, 40};

PlayerLoopStepFunction g_Slots[kPlayerLoopSystemCount];
const void* g_SystemTypes[kPlayerLoopSystemCount];
const void* (*g_TypeLookup)(const char*) = nullptr;
PlayerLoopManagedHooks g_ManagedHooks;

// The arrays are constructed by the static initialiser below, never by a
// static constructor; the storage is raw until then.
alignas(dynamic_array<PlayerLoopNode>) unsigned char g_TreeStorage[3][sizeof(dynamic_array<PlayerLoopNode>)];
bool g_TreesConstructed = false;
// The custom buffer handed out for the next pending tree, 0 or 1; it flips when a pending tree is
// taken.
int g_CustomIndex = 0;
// The tree to switch to at the start of the next frame; null means no change.
const PlayerLoopNode* g_Pending = nullptr;
const PlayerLoopNode* g_Current = nullptr;
bool g_InPlayerLoop = false;
bool g_IsPlaying = false;
// A quit reset that arrived during a frame: the custom buffers are released
// at the start of the next frame, once nothing walks them.
bool g_ReleaseCustomAtNextFrame = false;
unsigned long long g_Frames = 0;

dynamic_array<PlayerLoopNode>& Tree(int i)
{
    // The first call constructs all three arrays, whichever one is asked for, so a caller that
    // runs ahead of the static initialiser finds them ready too.
    if (!g_TreesConstructed)
    {
        for (auto& storage : g_TreeStorage)
            new (storage) dynamic_array<PlayerLoopNode>(kMemDynamicArray);
        g_TreesConstructed = true;
    }
    return *reinterpret_cast<dynamic_array<PlayerLoopNode>*>(g_TreeStorage[i]);
}
dynamic_array<PlayerLoopNode>& DefaultTree() { return Tree(0); }
dynamic_array<PlayerLoopNode>& CustomTree(int i) { return Tree(1 + i); }

void ReleaseDefaultTreeAtExit() { ReleasePlayerLoopTree(DefaultTree()); }
void ReleaseCustomTreesAtExit()
{
    ReleasePlayerLoopTree(CustomTree(0));
    ReleasePlayerLoopTree(CustomTree(1));
}

void InitPlayerLoopTrees(void*)
{
    static bool exitHandlersRegistered = false;
    Tree(0);
    if (!exitHandlersRegistered)
    {
        exitHandlersRegistered = true;
        // atexit runs its handlers in reverse order, so the custom trees are released before the
        // default one.
        atexit(&ReleaseDefaultTreeAtExit);
        atexit(&ReleaseCustomTreesAtExit);
    }
}
ZERUZ_STATIC_INITIALIZER(s_PlayerLoopTrees, &InitPlayerLoopTrees, nullptr, 0, nullptr);

struct ReentranceGuard
{
    ReentranceGuard() { g_InPlayerLoop = true; }
    ~ReentranceGuard() { g_InPlayerLoop = false; }
};

void ReleaseNode(PlayerLoopNode& node)
{
    // A handle of -1 with no object means there is nothing to free. Going back to that state
    // afterwards keeps a second pass over the node from releasing the handle twice.
    if (node.updateDelegate.handle != -1 || node.updateDelegate.object != nullptr)
    {
        if (g_ManagedHooks.releaseHandle != nullptr)
            g_ManagedHooks.releaseHandle(node.updateDelegate);
        node.updateDelegate = PlayerLoopDelegateHandle();
    }
}

void ReleaseCustomBuffers()
{
    // Worked out before the releases, since they give up the storage these pointers are compared
    // with. Once g_Current is cleared, PlayerLoop falls back to the default tree.
    const bool currentIsCustom = g_Current != nullptr && (g_Current == CustomTree(0).data() || g_Current == CustomTree(1).data());
    ReleasePlayerLoopTree(CustomTree(0));
    ReleasePlayerLoopTree(CustomTree(1));
    if (currentIsCustom)
        g_Current = nullptr;
}
}

PlayerLoopStepFunction& PlayerLoopSlot(int systemIndex)
{
    static PlayerLoopStepFunction outOfRange = nullptr;
    if (systemIndex < 0 || systemIndex >= kPlayerLoopSystemCount)
    {
        // Cleared on each bad index, so a step written through an earlier bad reference does not
        // linger; the built tree has no node that points here.
        outOfRange = nullptr;
        return outOfRange;
    }
    return g_Slots[systemIndex];
}

const char* GetPlayerLoopSystemPath(int systemIndex)
{
    return systemIndex >= 0 && systemIndex < kPlayerLoopSystemCount ? kSystemPaths[systemIndex] : nullptr;
}

int FindPlayerLoopSystem(const char* path)
{
    if (path == nullptr)
        return -1;
    // The whole path is compared, case included. A bare system name would be ambiguous: ClearLines
    // exists in both EarlyUpdate and FixedUpdate.
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        if (strcmp(kSystemPaths[i], path) == 0)
            return i;
    return -1;
}

const char* GetPlayerLoopPhaseName(int phaseIndex)
{
    return phaseIndex >= 0 && phaseIndex < kPlayerLoopPhaseCount ? kPhaseNames[phaseIndex] : nullptr;
}

const void* GetPlayerLoopSystemType(int systemIndex)
{
    return systemIndex >= 0 && systemIndex < kPlayerLoopSystemCount ? g_SystemTypes[systemIndex] : nullptr;
}

void SetPlayerLoopSystemTypeLookup(const void* (*lookup)(const char*))
{
    // Only stores the lookup; the type table changes at the next CopyPlayerLoopSystemTypes, which
    // building a tree runs first.
    g_TypeLookup = lookup;
}

void SetPlayerLoopManagedHooks(const PlayerLoopManagedHooks& hooks)
{
    g_ManagedHooks = hooks;
}

void CopyPlayerLoopSystemTypes()
{
    for (int i = 0; i < kPlayerLoopSystemCount; ++i)
        g_SystemTypes[i] = g_TypeLookup != nullptr ? g_TypeLookup(kSystemPaths[i]) : nullptr;
}

void BuildPlayerLoopSystems(PlayerLoopNode* nodes)
{
    // The caller provides 1 + 7 + 112 = 120 default-valued nodes; fields not set below, such as
    // updateMethod, stay as they came.
    CopyPlayerLoopSystemTypes();
    PlayerLoopNode& root = nodes[0];
    // Counts the first phase up front. The loop adds the other six phases and the 112 systems,
    // which ends at 119: every node but the root.
    root.descendantCount = 1;
    int node = 1;
    int system = 0;
    for (int phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        if (phase > 0)
            root.descendantCount += 1;
        PlayerLoopNode& phaseNode = nodes[node++];
        phaseNode.type = g_TypeLookup != nullptr ? g_TypeLookup(kPhaseNames[phase]) : nullptr;
        phaseNode.descendantCount = 0;
        // Phase 2 is FixedUpdate, the one phase here that can run no times or several times in a
        // frame.
        if (phase == 2)
            phaseNode.loopCondition = &FixedUpdateLoopCondition;
        // The system index carries on from phase to phase, so the counts must match the system
        // list: 5 + 32 puts the first FixedUpdate system at index 37.
        for (int k = 0; k < kPhaseSystemCounts[phase]; ++k, ++system)
        {
            PlayerLoopNode& systemNode = nodes[node++];
            systemNode.type = g_SystemTypes[system];
            systemNode.nativeSlot = &g_Slots[system];
            phaseNode.descendantCount += 1;
            root.descendantCount += 1;
        }
    }
}

void BuildDefaultPlayerLoop()
{
    dynamic_array<PlayerLoopNode>& tree = DefaultTree();
    ReleasePlayerLoopTree(tree);
    tree.resize_initialized(kPlayerLoopNodeCount, PlayerLoopNode());
    BuildPlayerLoopSystems(tree.data());
    g_Current = tree.data();
    CallbackArray& quit = GetEngineCallbackRegistry().playerQuit;
    // Keeps a rebuild of the default tree from registering the quit reset a second time.
    if (!quit.IsRegistered(&ResetToDefaultPlayerLoop))
        quit.Register(&ResetToDefaultPlayerLoop);
}

void RunLoopSystemTree(const PlayerLoopNode* node)
{
    for (;;)
    {
        // Tested before each pass, so a conditioned subtree may not run at all; without a
        // condition the check at the bottom ends after one pass.
        if (node->loopCondition != nullptr && !node->loopCondition())
            return;
        const PlayerLoopNode* child = node + 1;
        for (uint64_t visited = 0; visited < node->descendantCount;)
        {
            if (child->nativeSlot != nullptr)
            {
                // Read at call time: a module may replace its step at any moment.
                if (PlayerLoopStepFunction step = *child->nativeSlot)
                    step();
            }
            else if (child->updateMethod != nullptr)
            {
                if (g_ManagedHooks.invoke != nullptr)
                {
                    // Each managed call gets its own temporary memory scope, closed before the
                    // next node runs.
                    ManagedTempMemScope scratch;
                    g_ManagedHooks.invoke(child->updateDelegate, child->updateMethod);
                }
            }
            else
            {
                // A node with neither a slot nor a method is a group: run it, then skip its
                // subtree. Initialization sits at index 1 with 5 descendants, so child moves to 6
                // here and to 7, EarlyUpdate, after the shared increment, with visited at 6.
                RunLoopSystemTree(child);
                visited += child->descendantCount;
                child += child->descendantCount;
            }
            ++child;
            ++visited;
        }
        if (node->loopCondition == nullptr)
            return;
    }
}

void PlayerLoop()
{
    if (g_InPlayerLoop)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                    "Please contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.");
        return;
    }
    // Created after the re-entrance test, so a rejected nested call does not clear the flag of the
    // frame still running.
    ReentranceGuard guard;
    g_IsPlaying = IsPlayerWorldPlaying();
    if (g_ReleaseCustomAtNextFrame)
    {
        g_ReleaseCustomAtNextFrame = false;
        ReleaseCustomBuffers();
    }
    if (g_Pending != nullptr)
    {
        // With index 0 the caller filled buffer 0; flipping to 1 releases buffer 1, the earlier
        // custom tree, and buffer 0 becomes current. The next custom tree is then written to
        // buffer 1.
        g_CustomIndex = 1 - g_CustomIndex;
        // Never free the tree that is about to become current.
        if (CustomTree(g_CustomIndex).data() != g_Pending)
            ReleasePlayerLoopTree(CustomTree(g_CustomIndex));
        g_Current = g_Pending;
        g_Pending = nullptr;
    }
    if (DefaultTree().size() == 0)
        BuildDefaultPlayerLoop();
    if (g_Current == nullptr)
        g_Current = DefaultTree().data();
    // Counted before the walk, so steps of the first frame already read 1.
    ++g_Frames;
    RunLoopSystemTree(g_Current);
}

void ResetToDefaultPlayerLoop()
{
    if (g_InPlayerLoop)
        g_ReleaseCustomAtNextFrame = true;
    else
        ReleaseCustomBuffers();
    // Null when the default tree has not been built yet; the next PlayerLoop builds it and makes
    // it current.
    g_Pending = DefaultTree().size() != 0 ? DefaultTree().data() : nullptr;
}

void ReleasePlayerLoopTree(dynamic_array<PlayerLoopNode>& nodes)
{
    // Handles are released only for an array that owns its storage. The swap then hands that
    // storage to a local, which frees it on return.
    if (nodes.owns_data())
        for (size_t i = 0; i < nodes.size(); ++i)
            ReleaseNode(nodes[i]);
    dynamic_array<PlayerLoopNode> empty(kMemDynamicArray);
    nodes.swap(empty);
}

void ShutdownPlayerLoop()
{
    ReleasePlayerLoopTree(DefaultTree());
    g_Current = nullptr;
    g_Pending = nullptr;
    ReleasePlayerLoopTree(CustomTree(0));
    ReleasePlayerLoopTree(CustomTree(1));
    g_CustomIndex = 0;
    g_ReleaseCustomAtNextFrame = false;
}

bool GetPlayerLoopIsPlaying()
{
    return g_IsPlaying;
}

bool FixedUpdateLoopCondition()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the answer is false, which ends the FixedUpdate loop instead of
    // repeating it forever.
    return time != nullptr && time->StepFixedTime();
}

const dynamic_array<PlayerLoopNode>& GetDefaultPlayerLoop()
{
    return DefaultTree();
}

const PlayerLoopNode* GetCurrentPlayerLoop()
{
    return g_Current;
}

dynamic_array<PlayerLoopNode>& GetPlayerLoopBufferForPending()
{
    // The frame that takes the pending tree flips the index and releases the
    // other buffer, which then holds the tree that was current before.
    return CustomTree(g_CustomIndex);
}

void SetPendingPlayerLoop(const PlayerLoopNode* first)
{
    // Keeps the pointer, not a copy, so the nodes must stay in place while the tree is pending or
    // current. Null cancels a pending switch.
    g_Pending = first;
}

const PlayerLoopNode* GetPendingPlayerLoop()
{
    return g_Pending;
}

unsigned long long GetPlayerLoopFrameCount()
{
    return g_Frames;
}

bool IsPlayerWorldPlaying()
{
    return true;
}
