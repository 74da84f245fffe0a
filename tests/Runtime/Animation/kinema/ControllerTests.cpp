/*
 * Checks that a controller constant yields runtime memory, input and workspace records of the
 * right size and starting content, and that these records can be destroyed again. The tests build
 * a small constant in a chained allocator, pass it to the create functions with a separate heap
 * allocator, inspect the result and destroy it through that same heap. Workspace creation also
 * takes a leaf table, which answers its questions about states and blend tree leaves and counts
 * the records still alive. The save test additionally moves the saved bytes to another address
 * before restoring from them.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "Runtime/Animation/kinema/controller.h"

namespace
{
using namespace kinema;

// Default state and synchronized layer count of a state machine.
struct MachineShape
{
    // Doubles as the lookup key of the leaf table in the workspace tests, so machines that share
    // one table there need distinct default states.
    uint32_t defaultState;
    uint32_t synchronizedLayers;
};

// Smallest constant the create functions are given here: layers carry only a default weight, state
// machines only a default state and a layer count. Everything reachable from the constant is
// allocated from the chained allocator member and not released one by one, so the pointers must
// not be used after this object is gone.
struct Constant
{
    // Declared ahead of the constant pointer because the constructor body allocates from it
    // straight away.
    memory::ChainedAllocator chained{4096, kMemAnimation};
    ControllerConstant* c;
    Constant(std::vector<float> layerWeights, std::vector<MachineShape> machines, std::vector<uint32_t> valueTypes)
    {
        c = new (chained.Allocate(sizeof(ControllerConstant), 8)) ControllerConstant();
        // Sets the count and the array together; the array holds pointers, so the loop after it
        // has to fill each slot with a record of its own.
        AllocateBlobArray(c->m_LayerCount, c->m_LayerArray, static_cast<uint32_t>(layerWeights.size()), chained);
        for (size_t i = 0; i < layerWeights.size(); ++i)
        {
            LayerConstant* l = new (chained.Allocate(sizeof(LayerConstant), alignof(LayerConstant))) LayerConstant();
            l->m_DefaultWeight = layerWeights[i];
            c->m_LayerArray[i] = l;
        }
        AllocateBlobArray(c->m_StateMachineCount, c->m_StateMachineArray, static_cast<uint32_t>(machines.size()), chained);
        for (size_t i = 0; i < machines.size(); ++i)
        {
            StateMachineConstant* sm = new (chained.Allocate(sizeof(StateMachineConstant), alignof(StateMachineConstant))) StateMachineConstant();
            sm->m_DefaultState = machines[i].defaultState;
            sm->m_SynchronizedLayerCount = machines[i].synchronizedLayers;
            c->m_StateMachineArray[i] = sm;
        }
        ValueArrayConstant* values = new (chained.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
        AllocateBlobArray(values->m_Count, values->m_ValueArray, static_cast<uint32_t>(valueTypes.size()), chained);
        // The position in the list becomes the first member of the entry and the type the second.
        // The list float, bool, float therefore gives the entries (0, float, 0), (1, bool, 0) and
        // (2, float, 0).
        for (size_t i = 0; i < valueTypes.size(); ++i)
            values->m_ValueArray[i] = ValueConstant{static_cast<uint32_t>(i), valueTypes[i], 0};
        c->m_Values = values;
        // Runs last because the default value array is laid out from the types, which must already
        // be filled in.
        c->m_DefaultValues = CreateValueArray(values, chained);
    }
};

TEST(ControllerMemory, CreatedFromTheConstant)
{
    Constant k({1.0f, 0.25f}, {{3, 0}, {1, 2}}, {kFloatType, kBoolType, kFloatType});
    // Float values are indexed among the floats alone: with the types float, bool, float, index 1
    // is the third value. Changing the default before creation shows that the memory starts from
    // the default values and not from zeros.
    k.c->m_DefaultValues->m_FloatValues[1] = 4.5f;
    memory::HeapAllocator heap(kMemAnimation);
    ControllerMemory* m = CreateControllerMemory(*k.c, heap);
    ASSERT_EQ(m->m_LayerCount, 2u);
    EXPECT_EQ(m->m_LayerWeights[1], 0.25f);
    ASSERT_EQ(m->m_StateMachineCount, 2u);
    const StateMachineMemory& first = *m->m_StateMachineMemory[0];
    EXPECT_EQ(first.m_CurrentStateIndex, 3u);
    EXPECT_EQ(first.m_TransitionIndex, -1);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(first.m_TransitionType, 1u);
    // The first machine has no synchronized layers and so gets a null weight array, while the
    // second, with two, gets a real one.
    EXPECT_TRUE(first.m_SynchronizedLayerAutoWeightArray.IsNull());
    EXPECT_EQ(m->m_StateMachineMemory[1]->m_SynchronizedLayerCount, 2u);
    EXPECT_FALSE(m->m_StateMachineMemory[1]->m_SynchronizedLayerAutoWeightArray.IsNull());
    EXPECT_EQ(m->m_Values->m_FloatValues[1], 4.5f);
    EXPECT_EQ(m->m_FirstEval, 0);
    EXPECT_FALSE(m->m_StateMachinesPaused);
    DestroyControllerMemory(m, heap);
    // Destroying null has to be accepted, so callers need no check of their own.
    DestroyControllerMemory(nullptr, heap);

    Constant empty({}, {}, {});
    ControllerMemory* e = CreateControllerMemory(*empty.c, heap);
    EXPECT_EQ(e->m_LayerCount, 0u);
    EXPECT_EQ(e->m_StateMachineCount, 0u);
    EXPECT_TRUE(e->m_LayerWeights.IsNull());
    EXPECT_TRUE(e->m_StateMachineMemory.IsNull());
    DestroyControllerMemory(e, heap);
}

TEST(ControllerMemory, SavedMemoryRestoresEqualAndPauses)
{
    Constant k({1.0f, 0.5f}, {{0, 2}, {2, 0}}, {kFloatType, kIntType, kTriggerType});
    memory::HeapAllocator heap(kMemAnimation);
    ControllerMemory* m = CreateControllerMemory(*k.c, heap);
    // From here on the state is moved away from what creation gives, so that a restore which
    // skipped one of these fields would leave the default behind and be noticed.
    m->m_LayerWeights[1] = 0.75f;
    m->m_FirstEval = 1;
    StateMachineMemory& sm = *m->m_StateMachineMemory[0];
    sm.m_CurrentStateIndex = 5;
    sm.m_TransitionIndex = 2;
    sm.m_TransitionOffset = 0.125f;
    sm.m_RebindRequested = true;
    sm.m_SynchronizedLayerAutoWeightArray[1] = 0.3f;
    m->m_Values->m_FloatValues[0] = 9.0f;
    m->m_Values->m_IntValues[0] = -4;
    m->m_Values->m_BoolValues[0] = 1;

    size_t size = 0;
    ControllerMemory* saved = SaveControllerMemory(*m, heap, size);
    // The block is position independent: move it before reading it back.
    std::vector<uint8_t> moved(size + 64);
    // Rounds the address up to a multiple of 64. An address that is 16 past a multiple skips 48
    // bytes, and an aligned one skips 64 % 64 = 0. At most 63 bytes are skipped, which the 64
    // extra bytes of the buffer cover.
    uint8_t* at = moved.data() + (64 - reinterpret_cast<uintptr_t>(moved.data()) % 64) % 64;
    std::memcpy(at, saved, size);
    // One deallocation releases the whole saved block. Doing it before the restore means that the
    // copy can't lean on pointers into the old block.
    heap.Deallocate(saved);
    const ControllerMemory& blob = *reinterpret_cast<const ControllerMemory*>(at);

    ControllerMemory* fresh = CreateControllerMemory(*k.c, heap);
    RestoreControllerMemory(blob, *fresh);
    // The pause comes from the restore itself, since the saved memory was never paused.
    EXPECT_TRUE(fresh->m_StateMachinesPaused);
    EXPECT_EQ(fresh->m_LayerWeights[1], 0.75f);
    EXPECT_EQ(fresh->m_FirstEval, 1);
    const StateMachineMemory& r = *fresh->m_StateMachineMemory[0];
    EXPECT_EQ(r.m_CurrentStateIndex, 5u);
    EXPECT_EQ(r.m_TransitionIndex, 2);
    EXPECT_EQ(r.m_TransitionOffset, 0.125f);
    EXPECT_TRUE(r.m_RebindRequested);
    EXPECT_EQ(r.m_SynchronizedLayerAutoWeightArray[1], 0.3f);
    // The second machine was left untouched and has no synchronized layers, so this also covers a
    // null weight array passing through save and restore.
    EXPECT_EQ(fresh->m_StateMachineMemory[1]->m_CurrentStateIndex, 2u);
    EXPECT_EQ(fresh->m_Values->m_FloatValues[0], 9.0f);
    EXPECT_EQ(fresh->m_Values->m_IntValues[0], -4);
    EXPECT_EQ(fresh->m_Values->m_BoolValues[0], 1);
    DestroyControllerMemory(fresh, heap);
    DestroyControllerMemory(m, heap);
}

TEST(ControllerInput, SpeedOneAndOneGotoPerLayer)
{
    Constant k({1.0f, 1.0f, 1.0f}, {}, {});
    memory::HeapAllocator heap(kMemAnimation);
    ControllerInput* in = CreateControllerInput(*k.c, heap);
    EXPECT_EQ(in->m_Speed, 1.0f);
    EXPECT_EQ(in->m_LayerCount, 3u);
    EXPECT_EQ(in->m_GotoStateInfos[2].m_StateID, 0);
    DestroyControllerInput(in, heap);
    AnimationSetBindings* b = CreateAnimationSetBindings(4, 32, heap);
    EXPECT_EQ(b->m_ClipCount, 4u);
    EXPECT_EQ(b->m_FirstIndex, -1);
    EXPECT_EQ(b->m_SecondIndex, -1);
    // Four clips of 32 bytes make 128 bytes, so index 127 is the last one and shows that the block
    // is zeroed to its end.
    EXPECT_EQ(static_cast<uint8_t*>(b->m_Clips)[127], 0);
    DestroyAnimationSetBindings(b, heap);
    DestroyAnimationSetBindings(nullptr, heap);
}
// Stands in for the state-machine evaluation: each state machine has a
// table of leaf counts per (state, synchronized layer); the records it makes
// remember the leaf count they were sized for, and every record made must be
// released.
struct LeafTable final : StateMachineRecords
{
    struct Record
    {
        // Largest leaf count the creator asked for, read back by the tests through LeavesOf.
        uint32_t leaves;
        // Tells outputs from workspaces, so that a record handed to the wrong destroy method is
        // caught on release.
        bool output;
    };
    // state machine's default state (its identity here) -> per state, per layer
    std::map<uint32_t, std::vector<std::vector<uint32_t>>> leaves;
    // Mutable because the create and destroy overrides are const. It rises with each record made
    // and falls with each one released, so zero means that nothing leaked.
    mutable int live = 0;

    const std::vector<std::vector<uint32_t>>* Find(const StateMachineConstant& sm) const
    {
        auto it = leaves.find(sm.m_DefaultState);
        return it != leaves.end() ? &it->second : nullptr;
    }
    uint32_t StateCount(const StateMachineConstant& sm) const override
    {
        // A machine without a table entry reports zero states. LeafCount relies on this, as it
        // uses the result of Find without a null check and must not be called for such a machine.
        const auto* t = Find(sm);
        return t != nullptr ? static_cast<uint32_t>(t->size()) : 0;
    }
    uint32_t LeafCount(const StateMachineConstant& sm, uint32_t state, uint32_t layer) const override
    {
        const auto& row = Find(sm)->at(state);
        // Rows may be shorter than the layer count; the missing layers count as zero leaves. The
        // row {7} of a machine with three layers reads as 7, 0, 0.
        return layer < row.size() ? row[layer] : 0;
    }
    Record* Make(uint32_t n, bool output, RuntimeBaseAllocator& alloc) const
    {
        ++live;
        return new (alloc.Allocate(sizeof(Record), 8)) Record{n, output};
    }
    void Release(void* r, bool output, RuntimeBaseAllocator& alloc) const
    {
        // A null record ends the method here, before it is dereferenced. The fatal assertion is
        // allowed because the method returns void.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(static_cast<Record*>(r)->output, output);
        --live;
        alloc.Deallocate(r);
    }
    StateMachineWorkspace* CreateWorkspace(const StateMachineConstant&, uint32_t n, RuntimeBaseAllocator& alloc) const override
    {
        // The workspace type is only a label for the pointer: what lies behind it is a Record, and
        // Release and LeavesOf turn it back into one.
        return reinterpret_cast<StateMachineWorkspace*>(Make(n, false, alloc));
    }
    void DestroyWorkspace(StateMachineWorkspace* w, RuntimeBaseAllocator& alloc) const override { Release(w, false, alloc); }
    StateMachineOutput* CreateOutput(const StateMachineConstant&, uint32_t n, RuntimeBaseAllocator& alloc) const override
    {
        return reinterpret_cast<StateMachineOutput*>(Make(n, true, alloc));
    }
    void DestroyOutput(StateMachineOutput* o, RuntimeBaseAllocator& alloc) const override { Release(o, true, alloc); }
};

uint32_t LeavesOf(const void* record)
{
    return static_cast<const LeafTable::Record*>(record)->leaves;
}

TEST(ControllerWorkspace, SizedFromTheWidestStateAndLayer)
{
    // Machine 0 (default state 0): one layer; machine 1 (default 1): three
    // layers, the widest blend tree on the third layer of its second state;
    // machine 2 (default 2): no states.
    Constant k({1.0f}, {{0, 1}, {1, 3}, {2, 0}}, {kFloatType, kTriggerType, kIntType, kBoolType, kTriggerType});
    LeafTable table;
    table.leaves[0] = {{4}, {2}};
    // The maximum runs over states and layers together: 1, 5, 2, then 3, 0, 9, then 7 give 9.
    // Looking only at the first state would give 5, and only at the first layer 7.
    table.leaves[1] = {{1, 5, 2}, {3, 0, 9}, {7}};
    memory::HeapAllocator heap(kMemAnimation);
    ControllerWorkspace* w = CreateControllerWorkspace(*k.c, table, heap);
    ASSERT_EQ(w->m_StateMachineCount, 3u);
    EXPECT_EQ(LeavesOf(w->m_StateMachineWorkspace[0]), 4u);
    EXPECT_EQ(LeavesOf(w->m_StateMachineOutput[0]), 4u);
    EXPECT_EQ(LeavesOf(w->m_StateMachineWorkspace[1]), 9u);
    EXPECT_EQ(LeavesOf(w->m_StateMachineOutput[1]), 9u);
    EXPECT_EQ(LeavesOf(w->m_StateMachineWorkspace[2]), 0u);
    // Three machines with one workspace and one output each, including the machine that has no
    // states.
    EXPECT_EQ(table.live, 6);
    // The scratch array is shared by the machines and follows the largest layer count: 1, 3 and 0
    // give 3, not the sum 4.
    ASSERT_EQ(w->m_SynchronizedLayerScratchCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(w->m_SynchronizedLayerScratch[i], 0);
    ASSERT_EQ(w->m_ConsumedTriggerCount, 3u);  // two triggers and a bool
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(w->m_ConsumedTriggers[i], 0);
    DestroyControllerWorkspace(w, table, heap);
    EXPECT_EQ(table.live, 0);
    DestroyControllerWorkspace(nullptr, table, heap);
}

TEST(ControllerWorkspace, EmptyControllerAndNoTriggersGiveNullArrays)
{
    LeafTable table;
    memory::HeapAllocator heap(kMemAnimation);
    Constant empty({}, {}, {});
    ControllerWorkspace* e = CreateControllerWorkspace(*empty.c, table, heap);
    EXPECT_EQ(e->m_StateMachineCount, 0u);
    EXPECT_EQ(e->m_StateMachineOutput, nullptr);
    EXPECT_EQ(e->m_StateMachineWorkspace, nullptr);
    EXPECT_EQ(e->m_SynchronizedLayerScratch, nullptr);
    EXPECT_EQ(e->m_ConsumedTriggers, nullptr);
    DestroyControllerWorkspace(e, table, heap);

    Constant floats({0.5f}, {{0, 0}}, {kFloatType, kIntType, kPositionType});
    // The state has three leaves, but the machine has zero synchronized layers, so this entry must
    // not reach the record size.
    table.leaves[0] = {{3}};
    ControllerWorkspace* f = CreateControllerWorkspace(*floats.c, table, heap);
    EXPECT_EQ(f->m_ConsumedTriggers, nullptr);
    EXPECT_EQ(f->m_SynchronizedLayerScratch, nullptr);
    // No synchronized layer: no blend tree is counted.
    EXPECT_EQ(LeavesOf(f->m_StateMachineOutput[0]), 0u);
    DestroyControllerWorkspace(f, table, heap);
    EXPECT_EQ(table.live, 0);
}
}  // namespace
