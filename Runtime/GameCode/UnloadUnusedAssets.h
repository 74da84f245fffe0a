// Finding and destroying the loaded objects that nothing reachable refers to:
// a stop-the-world mark and sweep over the engine's live objects.  Main
// thread; one run at a time.
#pragma once
#include <cstdint>
#include <vector>

class Object;
struct UnloadWorkState;

// The marking context handed to every reference visit and to the modules that
// mark extra objects (the engine's collect-unload-roots event receives it).
class GenericSlowGarbageCollector
{
public:
    explicit GenericSlowGarbageCollector(UnloadWorkState& state) : m_State(&state) {}
    virtual ~GenericSlowGarbageCollector() {}
    // The reference functor: marks the referenced object; the ID is answered
    // unchanged.
    virtual int32_t Remap(int32_t instanceID);

    // The managed heap walk's state, null when the run does not walk.
    void* m_ManagedWalk = nullptr;
    UnloadWorkState* m_State;
    std::vector<uint32_t> m_Pending;
    uint32_t m_RootsProcessed = 0;
    double m_MarkSeconds = 0.0;
};

void MarkInstanceID(int32_t instanceID, GenericSlowGarbageCollector& collector);

// Replaces how objects of kinds without a direct visit are followed; without
// one their reference-remapping transfer sends every referenced ID through
// collector.Remap.
typedef void (*UnloadReferenceVisitor)(Object& object, GenericSlowGarbageCollector& collector);
void SetUnloadReferenceVisitor(UnloadReferenceVisitor visitor);

// The managed heap walk: marks (MarkInstanceID) the engine objects whose
// wrappers are reachable from managed roots and statics.  Installed by the
// scripting layer; without one the walk flag changes nothing.
struct UnloadManagedHeapWalk
{
    // Starts the walk over the GC's own roots for at most maxObjects engine
    // objects; returns its state (null: no walk).
    void* (*begin)(GenericSlowGarbageCollector& collector, uint32_t maxObjects) = nullptr;
    void (*addStatics)(void* walk) = nullptr;
    // A kept script behaviour: its script asset is marked and its managed
    // instance joins the walk's roots.
    void (*addBehaviour)(void* walk, Object& behaviour, GenericSlowGarbageCollector& collector) = nullptr;
    void (*end)(void* walk) = nullptr;
};
// Null removes it.
void SetUnloadManagedHeapWalk(const UnloadManagedHeapWalk* walk);

// walkManagedHeap: objects reachable from managed code are kept.
// nonPersistentRoots: every object not loaded from a file is a root.
void UnloadUnusedAssets(bool walkManagedHeap, bool nonPersistentRoots);
