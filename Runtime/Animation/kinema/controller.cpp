/*
 * Builds, tears down, saves and restores the mutable records that accompany a constant controller
 * description. A Create function takes zeroed storage from the caller's allocator, sizes its
 * arrays from the constant, then sets the few fields whose starting value is not zero. Its Destroy
 * partner needs the same allocator and frees inner blocks before the record that points to them.
 * Saving flattens a memory into one block, while restoring copies values into a live memory that
 * keeps its own arrays.
 */
#include "Runtime/Animation/kinema/controller.h"

#include <algorithm>
#include <new>

namespace kinema
{
namespace
{
// No constructor runs: a record starts as zero bytes, so counts are 0 and flags false until the
// caller fills them in.
template<class T>
T* NewRecord(RuntimeBaseAllocator& alloc)
{
    void* p = alloc.Allocate(sizeof(T), 8);
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}
}  // namespace

// The new machine sits in its default state with no transition running. AllocateBlobArray fills in
// both the count and the array pointer.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& alloc)
{
    StateMachineMemory* m = NewRecord<StateMachineMemory>(alloc);
    AllocateBlobArray(m->m_SynchronizedLayerCount, m->m_SynchronizedLayerAutoWeightArray, constant.m_SynchronizedLayerCount, alloc);
    m->m_CurrentStateIndex = constant.m_DefaultState;
    // Zero would name the first transition, so "none" has to be written as -1 over the cleared
    // bytes.
    m->m_TransitionIndex = -1;
    m->m_TransitionSourceStateIndex = -1;
    m->m_TransitionType = 1;
    return m;
}

void DestroyStateMachineMemory(StateMachineMemory* m, RuntimeBaseAllocator& alloc)
{
    if (m == nullptr)
        return;
    // The array goes first because its pointer lives in the record freed next.
    alloc.Deallocate(m->m_SynchronizedLayerAutoWeightArray.Get());
    alloc.Deallocate(m);
}

// Each state machine memory is a separate allocation, which DestroyControllerMemory relies on when
// it frees them one by one. The layer and state machine records of the constant are dereferenced
// without a null test, so the constant must hold them all.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& alloc)
{
    ControllerMemory* m = NewRecord<ControllerMemory>(alloc);
    AllocateBlobArray(m->m_StateMachineCount, m->m_StateMachineMemory, constant.m_StateMachineCount, alloc);
    for (uint32_t i = 0; i < m->m_StateMachineCount; ++i)
        m->m_StateMachineMemory[i] = CreateStateMachineMemory(*constant.m_StateMachineArray[i], alloc);
    AllocateBlobArray(m->m_LayerCount, m->m_LayerWeights, constant.m_LayerCount, alloc);
    for (uint32_t i = 0; i < m->m_LayerCount; ++i)
        m->m_LayerWeights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    m->m_Values = CreateValueArray(constant.m_Values.Get(), alloc);
    if (!constant.m_DefaultValues.IsNull())
        CopyValues(*constant.m_DefaultValues, *m->m_Values);
    return m;
}

void DestroyControllerMemory(ControllerMemory* m, RuntimeBaseAllocator& alloc)
{
    if (m == nullptr)
        return;
    // The loop uses the memory's own count, so teardown does not need the constant.
    for (uint32_t i = 0; i < m->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(m->m_StateMachineMemory[i].Get(), alloc);
    DestroyValueArray(m->m_Values.Get(), alloc);
    alloc.Deallocate(m->m_LayerWeights.Get());
    alloc.Deallocate(m->m_StateMachineMemory.Get());
    alloc.Deallocate(m);
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, RuntimeBaseAllocator& alloc)
{
    ControllerInput* in = NewRecord<ControllerInput>(alloc);
    // The cleared value would mean speed zero, so the neutral factor is set explicitly.
    in->m_Speed = 1.0f;
    AllocateBlobArray(in->m_LayerCount, in->m_GotoStateInfos, constant.m_LayerCount, alloc);
    return in;
}

void DestroyControllerInput(ControllerInput* in, RuntimeBaseAllocator& alloc)
{
    if (in == nullptr)
        return;
    alloc.Deallocate(in->m_GotoStateInfos.Get());
    alloc.Deallocate(in);
}

// The entry type is unknown here, only its size: 10 clips of 24 bytes give one zeroed block of
// 240. With no clips or a zero entry size m_Clips stays null.
AnimationSetBindings* CreateAnimationSetBindings(uint32_t clipCount, size_t clipEntrySize, RuntimeBaseAllocator& alloc)
{
    AnimationSetBindings* b = NewRecord<AnimationSetBindings>(alloc);
    b->m_ClipCount = clipCount;
    if (clipCount != 0 && clipEntrySize != 0)
    {
        b->m_Clips = alloc.Allocate(clipEntrySize * clipCount, 8);
        std::memset(b->m_Clips, 0, clipEntrySize * clipCount);
    }
    b->m_FirstIndex = -1;
    b->m_SecondIndex = -1;
    return b;
}

void DestroyAnimationSetBindings(AnimationSetBindings* b, RuntimeBaseAllocator& alloc)
{
    if (b == nullptr)
        return;
    alloc.Deallocate(b->m_Clips);
    // The table owns these values although its Create function leaves them null, so whoever sets
    // them must allocate them from this same allocator.
    DestroyValueArrayConstant(b->m_GenericBindingsValues, alloc);
    alloc.Deallocate(b);
}

// The result must not go to DestroyControllerMemory, since its inner records are not allocations
// of their own.
ControllerMemory* SaveControllerMemory(const ControllerMemory& memory, RuntimeBaseAllocator& alloc, size_t& size)
{
    return BlobCopy::Copy(memory, alloc, size);
}

void RestoreControllerMemory(const ControllerMemory& saved, ControllerMemory& m)
{
    const uint32_t machines = std::min(saved.m_StateMachineCount, m.m_StateMachineCount);
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineMemory& from = *saved.m_StateMachineMemory[i];
        StateMachineMemory& to = *m.m_StateMachineMemory[i];
        // Every field but the auto-weight array is plain data; the array
        // stays the destination's own.
        const uint32_t count = to.m_SynchronizedLayerCount;
        // The assignment below overwrites the destination's count and pointer, so both are kept
        // aside or its own array would be lost.
        float* weights = to.m_SynchronizedLayerAutoWeightArray.Get();
        to = from;
        // The count must be back before the copy, whose limit reads it: 4 saved weights into an
        // array of 2 copy 2.
        to.m_SynchronizedLayerCount = count;
        to.m_SynchronizedLayerAutoWeightArray = weights;
        std::copy_n(from.m_SynchronizedLayerAutoWeightArray.Get(), std::min(from.m_SynchronizedLayerCount, to.m_SynchronizedLayerCount),
                    to.m_SynchronizedLayerAutoWeightArray.Get());
    }
    std::copy_n(saved.m_LayerWeights.Get(), std::min(saved.m_LayerCount, m.m_LayerCount), m.m_LayerWeights.Get());
    if (!saved.m_Values.IsNull() && !m.m_Values.IsNull())
        CopyValues(*saved.m_Values, *m.m_Values);
    m.m_FirstEval = saved.m_FirstEval;
    // Set whatever the saved flag was.
    m.m_StateMachinesPaused = true;
}

namespace
{
template<class T>
T* NewZeroedArray(uint32_t count, size_t alignment, RuntimeBaseAllocator& alloc)
{
    if (count == 0)
        return nullptr;
    void* p = alloc.Allocate(sizeof(T) * count, alignment);
    std::memset(p, 0, sizeof(T) * count);
    return static_cast<T*>(p);
}
}  // namespace

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, const StateMachineRecords& records, RuntimeBaseAllocator& alloc)
{
    ControllerWorkspace* w = NewRecord<ControllerWorkspace>(alloc);
    const uint32_t machines = constant.m_StateMachineCount;
    w->m_StateMachineCount = machines;
    w->m_StateMachineOutput = NewZeroedArray<StateMachineOutput*>(machines, 8, alloc);
    w->m_StateMachineWorkspace = NewZeroedArray<StateMachineWorkspace*>(machines, 8, alloc);

    // One scratch array serves all the machines, so it takes the largest layer count: machines
    // with 1, 4 and 2 layers give 4 entries.
    uint32_t widest = 0;
    for (uint32_t i = 0; i < machines; ++i)
        widest = std::max(widest, constant.m_StateMachineArray[i]->m_SynchronizedLayerCount);
    w->m_SynchronizedLayerScratchCount = widest;
    w->m_SynchronizedLayerScratch = NewZeroedArray<int32_t>(widest, 4, alloc);

    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant& sm = *constant.m_StateMachineArray[i];
        // The records are sized for the largest tree over all states and layers: leaf counts 1, 3,
        // 2 and 5 give 5.
        uint32_t leaves = 0;
        const uint32_t states = records.StateCount(sm);
        for (uint32_t s = 0; s < states; ++s)
            for (uint32_t layer = 0; layer < sm.m_SynchronizedLayerCount; ++layer)
                leaves = std::max(leaves, records.LeafCount(sm, s, layer));
        w->m_StateMachineWorkspace[i] = records.CreateWorkspace(sm, leaves, alloc);
        w->m_StateMachineOutput[i] = records.CreateOutput(sm, leaves, alloc);
    }

    // Bools and triggers share one value array, so an index that passed FindValueFault for either
    // kind lies within these flags.
    uint32_t triggers = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray[i].m_Type == kBoolType || values->m_ValueArray[i].m_Type == kTriggerType)
                ++triggers;
    w->m_ConsumedTriggerCount = triggers;
    w->m_ConsumedTriggers = NewZeroedArray<uint8_t>(triggers, 1, alloc);
    return w;
}

void DestroyControllerWorkspace(ControllerWorkspace* w, const StateMachineRecords& records, RuntimeBaseAllocator& alloc)
{
    if (w == nullptr)
        return;
    // The per-machine records go back to the StateMachineRecords that made them, before the arrays
    // holding their pointers are freed.
    for (uint32_t i = 0; i < w->m_StateMachineCount; ++i)
    {
        records.DestroyOutput(w->m_StateMachineOutput[i], alloc);
        records.DestroyWorkspace(w->m_StateMachineWorkspace[i], alloc);
    }
    alloc.Deallocate(w->m_StateMachineOutput);
    alloc.Deallocate(w->m_StateMachineWorkspace);
    alloc.Deallocate(w->m_SynchronizedLayerScratch);
    alloc.Deallocate(w->m_ConsumedTriggers);
    alloc.Deallocate(w);
}
}  // namespace kinema
