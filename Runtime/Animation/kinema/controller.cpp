#include "Runtime/Animation/kinema/controller.h"

#include <algorithm>
#include <new>

namespace kinema
{
namespace
{
template<class T>
T* NewRecord(RuntimeBaseAllocator& alloc)
{
    void* p = alloc.Allocate(sizeof(T), 8);
    std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}
}  // namespace

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& alloc)
{
    StateMachineMemory* m = NewRecord<StateMachineMemory>(alloc);
    AllocateBlobArray(m->m_SynchronizedLayerCount, m->m_SynchronizedLayerAutoWeightArray, constant.m_SynchronizedLayerCount, alloc);
    m->m_CurrentStateIndex = constant.m_DefaultState;
    m->m_TransitionIndex = -1;
    m->m_TransitionSourceStateIndex = -1;
    m->m_TransitionType = 1;
    return m;
}

void DestroyStateMachineMemory(StateMachineMemory* m, RuntimeBaseAllocator& alloc)
{
    if (m == nullptr)
        return;
    alloc.Deallocate(m->m_SynchronizedLayerAutoWeightArray.Get());
    alloc.Deallocate(m);
}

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
    DestroyValueArrayConstant(b->m_GenericBindingsValues, alloc);
    alloc.Deallocate(b);
}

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
        float* weights = to.m_SynchronizedLayerAutoWeightArray.Get();
        to = from;
        to.m_SynchronizedLayerCount = count;
        to.m_SynchronizedLayerAutoWeightArray = weights;
        std::copy_n(from.m_SynchronizedLayerAutoWeightArray.Get(), std::min(from.m_SynchronizedLayerCount, to.m_SynchronizedLayerCount),
                    to.m_SynchronizedLayerAutoWeightArray.Get());
    }
    std::copy_n(saved.m_LayerWeights.Get(), std::min(saved.m_LayerCount, m.m_LayerCount), m.m_LayerWeights.Get());
    if (!saved.m_Values.IsNull() && !m.m_Values.IsNull())
        CopyValues(*saved.m_Values, *m.m_Values);
    m.m_FirstEval = saved.m_FirstEval;
    m.m_StateMachinesPaused = true;
}
}  // namespace kinema
