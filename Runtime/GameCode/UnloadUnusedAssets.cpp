/*
 * Destroys loaded objects that no root reaches, in one mark and sweep. UnloadUnusedAssets
 * snapshots the live objects into UnloadEntry records, picks the roots and maps instance IDs to
 * entry indices. Marking then visits the roots and whatever they lead to: VisitEntry reports an
 * object's references, and MarkInstanceID marks each newly found entry and pushes it on the
 * collector's pending stack. Entries left unmarked are deleted by ID. The map and the snapshot
 * must be complete before marking starts, because a reference to an ID without an entry is
 * ignored.
 */
#include "Runtime/GameCode/UnloadUnusedAssets.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

// One live object as seen at the start of the run. Type and persistence are cached, so marking
// doesn't ask the object again.
struct UnloadEntry
{
    // Borrowed, and valid only until the sweep deletes objects.
    Object* object;
    const RuntimeTypeRecord* type;
    bool marked;
    bool persistent;
    bool root;
};

struct UnloadWorkState
{
    std::vector<UnloadEntry> entries;
    // Indices into entries, without duplicates: an entry is added when it is created, or later as
    // a manager if it wasn't a root yet.
    std::vector<uint32_t> roots;
    // Instance ID to index in entries. The indices stay valid because entries no longer grows once
    // this is filled.
    std::unordered_map<int32_t, uint32_t> byInstanceID;
    const RuntimeTypeRecord* monoBehaviour = nullptr;
    const UnloadManagedHeapWalk* walk = nullptr;  // this run's, when it walks
};

namespace
{
std::mutex g_UnloadMutex;
UnloadReferenceVisitor g_ReferenceVisitor = nullptr;
const UnloadManagedHeapWalk* g_ManagedWalk = nullptr;

// The hide flag that keeps an object from being unloaded: bit 18 of the flag
// word.
constexpr uint32_t kDontUnloadFlagBit = 1u << 18;

typedef std::chrono::steady_clock Clock;
double Milliseconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A null type, a null base or a base without a type index answers false. So when MonoBehaviour
// isn't found by name, no object counts as a script.
bool Is(const RuntimeTypeRecord* type, const RuntimeTypeRecord* base)
{
    return type != nullptr && base != nullptr && base->runtimeTypeIndex != kRuntimeTypeIndexUnset && type->IsDerivedFrom(base);
}

// Marks on push, not on pop, which is what ends cycles: if A and B refer to each other, A pushes
// B, and B's visit finds A already marked and pushes nothing.
void MarkEntry(UnloadWorkState& state, uint32_t index, std::vector<uint32_t>& stack)
{
    state.entries[index].marked = true;
    stack.push_back(index);
}

// Goes through the instance ID instead of the pointer, so an object that has no entry, such as a
// non-persistent game object, is passed over.
void MarkObject(const Object* object, GenericSlowGarbageCollector& collector)
{
    if (object != nullptr)
        MarkInstanceID(object->GetInstanceID(), collector);
}

// Every reference the object's remap transfer visits goes through the
// collector; nothing is written back.
class CollectorFunctor : public GenerateIDFunctor
{
public:
    explicit CollectorFunctor(GenericSlowGarbageCollector& collector) : m_Collector(collector) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override { return m_Collector.Remap(instanceID); }

private:
    GenericSlowGarbageCollector& m_Collector;
};

void VisitByRemapTransfer(Object& object, GenericSlowGarbageCollector& collector)
{
    CollectorFunctor functor(collector);
    PPtrRemapper remapper(functor, 0x2002000, false);
    object.VirtualRedirectTransfer(remapper);
}

// Reports the direct references of one entry; the caller has already marked it. Game objects and
// transforms are followed by hand, other kinds through the managed walk, the installed visitor or
// the remap transfer.
void VisitEntry(GenericSlowGarbageCollector& collector, uint32_t index)
{
    UnloadEntry& entry = collector.m_State->entries[index];
    Object* object = entry.object;
    if (Is(entry.type, TypeOf<GameObject>()))
    {
        if (entry.persistent)
        {
            GameObject& go = *static_cast<GameObject*>(object);
            for (size_t i = 0; i < go.GetComponentCount(); ++i)
                MarkObject(go.ComponentAt(i), collector);
        }
        return;
    }
    if (Is(entry.type, TypeOf<Transform>()))
    {
        Transform& t = *static_cast<Transform*>(object);
        if (entry.persistent)
            MarkObject(t.GetGameObjectPtr(), collector);
        // Going down to the children and up to the parent makes a hierarchy live or die as a
        // whole: reaching one leaf marks its parent, which in turn marks the leaf's siblings.
        for (size_t i = 0; i < t.GetChildCount(); ++i)
            MarkObject(t.GetChild(i), collector);
        MarkObject(t.GetParent(), collector);
        return;
    }
    // No return here: the component's own references still have to be followed below.
    if (Is(entry.type, TypeOf<Zeruz::Component>()) && entry.persistent)
        MarkObject(static_cast<Zeruz::Component*>(object)->GetGameObjectPtr(), collector);
    // A script behaviour's references are its managed instance's: the walk
    // follows them, serialized or not.
    if (collector.m_ManagedWalk != nullptr && Is(entry.type, collector.m_State->monoBehaviour))
    {
        collector.m_State->walk->addBehaviour(collector.m_ManagedWalk, *object, collector);
        return;
    }
    if (g_ReferenceVisitor != nullptr)
        g_ReferenceVisitor(*object, collector);
    else
        VisitByRemapTransfer(*object, collector);
}
}

int32_t GenericSlowGarbageCollector::Remap(int32_t instanceID)
{
    MarkInstanceID(instanceID, *this);
    return instanceID;
}

// Does nothing for 0, the null reference, and for an entry already marked, so an entry is pushed
// at most once through here.
void MarkInstanceID(int32_t instanceID, GenericSlowGarbageCollector& collector)
{
    if (instanceID == 0)
        return;
    UnloadWorkState& state = *collector.m_State;
    auto it = state.byInstanceID.find(instanceID);
    // Unknown or already destroyed IDs are ignored.
    if (it == state.byInstanceID.end() || state.entries[it->second].marked)
        return;
    MarkEntry(state, it->second, collector.m_Pending);
}

void SetUnloadReferenceVisitor(UnloadReferenceVisitor visitor)
{
    g_ReferenceVisitor = visitor;
}

// Keeps the pointer, not a copy, so the table must outlive its use. A run reads it once at its
// start of marking and uses that same table to the end.
void SetUnloadManagedHeapWalk(const UnloadManagedHeapWalk* walk)
{
    g_ManagedWalk = walk;
}

void UnloadUnusedAssets(bool walkManagedHeap, bool nonPersistentRoots)
{
    // Held for the whole run. The mutex isn't recursive, so nothing called from here, such as a
    // root callback or a visitor, may start another run.
    std::lock_guard<std::mutex> guard(g_UnloadMutex);
    const Clock::time_point start = Clock::now();
    std::vector<int32_t> liveIDs;
    Object::FindInstanceIDsOfType(TypeOf<Object>(), liveIDs);
    const size_t countBefore = liveIDs.size();

    // Live objects and their roots.
    UnloadWorkState state;
    state.entries.reserve(liveIDs.size());
    const RuntimeTypeRecord* monoBehaviour = FindTypeByName("MonoBehaviour");
    state.monoBehaviour = monoBehaviour;
    for (int32_t id : liveIDs)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        UnloadEntry entry{object, object->GetType(), false, object->IsPersistent(), false};
        // A flagged object is a root even when it comes from a file. The second case applies only
        // when the caller asks for it.
        entry.root = (object->GetFlags() & kDontUnloadFlagBit) != 0 || (nonPersistentRoots && !entry.persistent);
        // Without an entry these can be neither marked nor swept. Their components still get
        // entries and become roots below, so what those refer to is kept.
        if (!entry.persistent && (Is(entry.type, TypeOf<GameObject>()) || Is(entry.type, TypeOf<Transform>())))
            continue;  // never unloaded here
        const bool component = Is(entry.type, TypeOf<Zeruz::Component>());
        const bool attached = component && static_cast<Zeruz::Component*>(object)->GetGameObjectPtr() != nullptr;
        const bool isScript = Is(entry.type, monoBehaviour);
        // Non-persistent components stay, except a script behaviour without a game object. That
        // one has to be reached like an asset, unless line of roots above already took it in.
        if (!entry.persistent && component && (!isScript || attached))
            entry.root = true;
        state.entries.push_back(entry);
        if (entry.root)
            state.roots.push_back(static_cast<uint32_t>(state.entries.size() - 1));
    }
    const Clock::time_point found = Clock::now();

    state.byInstanceID.reserve(state.entries.size() * 2);
    for (uint32_t i = 0; i < state.entries.size(); ++i)
        state.byInstanceID.emplace(state.entries[i].object->GetInstanceID(), i);
    const Clock::time_point mapped = Clock::now();

    // Global managers are always kept.
    GenericSlowGarbageCollector collector(state);
    collector.m_Pending.reserve(state.entries.size());
    // Looks at slots 0 to 19. The root test keeps a manager that is already a root from being
    // listed twice.
    for (int slot = 0; slot < 20; ++slot)
        if (Object* manager = GetManagerPtrFromContext(slot))
        {
            auto it = state.byInstanceID.find(manager->GetInstanceID());
            if (it != state.byInstanceID.end() && !state.entries[it->second].root)
            {
                state.entries[it->second].root = true;
                state.roots.push_back(it->second);
            }
        }

    // Marking: each root followed by a depth-first drain, last root first.
    // What the walk reaches is marked onto the pending stack as it is found.
    const UnloadManagedHeapWalk* walk = walkManagedHeap ? g_ManagedWalk : nullptr;
    state.walk = walk;
    // May answer null, which means no walk; the later steps therefore test m_ManagedWalk and not
    // walk.
    if (walk != nullptr)
        collector.m_ManagedWalk = walk->begin(collector, static_cast<uint32_t>(state.entries.size()));
    std::atomic<int64_t> rootsLeft{static_cast<int64_t>(state.roots.size())};
    // Lets other modules mark extra objects. These land on the pending stack and are drained in
    // the loop below, so this must come before it.
    GetEngineCallbackRegistry().collectUnloadRoots.Invoke(&collector);
    if (collector.m_ManagedWalk != nullptr)
        walk->addStatics(collector.m_ManagedWalk);
    for (;;)
    {
        // Counts down through the roots: with three roots the indices are 2, 1, 0 and then -1,
        // which ends the loop once nothing is pending. If there are no roots at all, the last
        // branch still drains what the callbacks marked.
        const int64_t index = rootsLeft.fetch_sub(1) - 1;
        if (index >= 0)
        {
            const uint32_t entry = state.roots[static_cast<size_t>(index)];
            state.entries[entry].marked = true;
            VisitEntry(collector, entry);
            ++collector.m_RootsProcessed;
        }
        else if (collector.m_Pending.empty())
            break;
        else
        {
            const uint32_t entry = collector.m_Pending.back();
            collector.m_Pending.pop_back();
            VisitEntry(collector, entry);
        }
        // Empties the stack before the next root is taken. Taking the newest entry first makes
        // this depth first, without recursion on deep reference chains.
        while (!collector.m_Pending.empty())
        {
            const uint32_t entry = collector.m_Pending.back();
            collector.m_Pending.pop_back();
            VisitEntry(collector, entry);
        }
    }
    if (collector.m_ManagedWalk != nullptr)
    {
        // The walk's state is released before the sweep, while the objects it was given still
        // exist.
        walk->end(collector.m_ManagedWalk);
        collector.m_ManagedWalk = nullptr;
    }
    const Clock::time_point marked = Clock::now();

    // Marking must not load or destroy objects. A changed count is reported, but the sweep goes
    // on; an object created meanwhile has no entry and so isn't deleted by it.
    std::vector<int32_t> check;
    Object::FindInstanceIDsOfType(TypeOf<Object>(), check);
    if (check.size() != countBefore)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    // IDs are gathered in full before deletion starts, since destroying one object may take others
    // with it.
    std::vector<int32_t> unused;
    for (const UnloadEntry& entry : state.entries)
        if (!entry.marked)
            unused.push_back(entry.object->GetInstanceID());
    // The entries' pointers are not used past this point: deletion may free them.
    DeleteObjectsByInstanceID(unused.data(), unused.size());
    const Clock::time_point deleted = Clock::now();

    std::vector<int32_t> after;
    Object::FindInstanceIDsOfType(TypeOf<Object>(), after);
    // The first number is the drop in live objects, not the size of unused. With 1000 objects
    // before and 940 after it prints 60, even if unused held 55 and the other five went along with
    // them.
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 static_cast<int>(countBefore) - static_cast<int>(after.size()), static_cast<int>(after.size()));
    // The phases share their end points, so they add up to the total. The count check falls into
    // the DeleteObjects time, and the final recount is in none of them.
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 Milliseconds(start, deleted), Milliseconds(start, found), Milliseconds(found, mapped), Milliseconds(mapped, marked),
                 Milliseconds(marked, deleted));
}
