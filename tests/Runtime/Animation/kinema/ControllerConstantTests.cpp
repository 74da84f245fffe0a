/*
 * Checks that a compiled animation controller survives storage, that damaged data is refused, and
 * that older records are converted. The usual path is to compile a sample description, write it to
 * bytes, build a type tree, read it back through the streamed and the tree-driven reader, and
 * compare field by field. A refusal log counts the errors raised on the way. Small structs that
 * write earlier record layouts feed the conversion and rename tests. The fixture keeps an
 * allocator scope open for the whole test, and the constants live in that allocator.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Animation/kinema/controllerconstant.h"
#include "Runtime/Animation/kinema/fieldrenames.h"
#include "Runtime/Animation/kinema/transferallocator.h"
#include "Runtime/Animation/kinema/valuearray.h"
#include "tests/Runtime/Animation/kinema/ControllerTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"
#include "tools/serialize/SerializedFileWriter.h"

namespace
{
using namespace kinema;
using namespace controllertest;

class ControllerConstantTest : public ::testing::Test
{
protected:
    memory::ChainedAllocator alloc{4096, kMemAnimation};
    // Declared after the allocator, so it is destroyed first and does not outlive what it refers
    // to.
    ScopedTransferAllocator scope{alloc};

    // Compiles the sample controller into the fixture's allocator and returns its constant. A
    // caller that also needs the clip list or the name table passes compiled to receive them.
    ControllerConstant* Sample(databuilder::CompiledController* compiled = nullptr)
    {
        databuilder::CompiledController c = databuilder::CompileController(SampleController(), alloc);
        if (compiled != nullptr)
            *compiled = c;
        return c.constant;
    }
};

// Checks every part of the sample that the readers have to restore. A failing ASSERT leaves this
// helper alone, and the calling test goes on; reader names the failing source in the output.
void ExpectSampleController(const ControllerConstant& c, const char* reader)
{
    SCOPED_TRACE(reader);
    ASSERT_EQ(c.m_LayerCount, 2u);
    // Two layers share one state machine: the upper one is synchronized and selects its own slot,
    // 1, within it.
    ASSERT_EQ(c.m_StateMachineCount, 1u);
    const LayerConstant& upper = *c.m_LayerArray[1];
    EXPECT_EQ(upper.m_StateMachineSynchronizedLayerIndex, 1u);
    EXPECT_EQ(upper.m_BodyMask.word0, 0xF0F0F0F0u);
    EXPECT_EQ(upper.m_BodyMask.word2, 7u);
    EXPECT_EQ(upper.m_LayerBlendingMode, kLayerBlendingAdditive);
    EXPECT_EQ(upper.m_DefaultWeight, 0.5f);
    EXPECT_FALSE(upper.m_IKPass);
    EXPECT_TRUE(upper.m_SyncedLayerAffectsTiming);
    EXPECT_EQ(upper.m_Binding, databuilder::ControllerNameID("Upper"));
    const SkeletonMask& mask = *c.m_LayerArray[0]->m_SkeletonMask;
    ASSERT_EQ(mask.m_Count, 2u);
    EXPECT_EQ(mask.m_Data[1].m_PathHash, 12u);
    EXPECT_EQ(mask.m_Data[1].m_Weight, 0.5f);
    // An empty mask must come back as an object with no elements, not as a null pointer.
    ASSERT_NE(upper.m_SkeletonMask.Get(), nullptr);
    EXPECT_EQ(upper.m_SkeletonMask->m_Count, 0u);

    const StateMachineConstant& sm = *c.m_StateMachineArray[0];
    EXPECT_EQ(sm.m_SynchronizedLayerCount, 2u);
    ASSERT_EQ(sm.m_StateConstantCount, 3u);
    const StateConstant& move = *sm.m_StateConstantArray[1];
    EXPECT_EQ(move.m_TagID, databuilder::ControllerNameID("Locomotion"));
    EXPECT_EQ(move.m_SpeedParamID, databuilder::ControllerNameID("Speed"));
    EXPECT_EQ(move.m_CycleOffset, 0.5f);
    // One slot per synchronized layer. Slot 1 holds 0, so the second layer plays the same tree as
    // the first.
    ASSERT_EQ(move.m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(move.m_BlendTreeConstantIndexArray[1], 0);
    const BlendTreeConstant& tree = *move.m_BlendTreeConstantArray[0];
    ASSERT_EQ(tree.m_NodeCount, 3u);
    EXPECT_EQ(tree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    EXPECT_EQ(tree.m_NodeArray[2]->m_ClipID, 2u);
    // Played twice as fast: half the duration factor.
    EXPECT_EQ(tree.m_NodeArray[1]->m_Duration, 1.0f);
    EXPECT_EQ(tree.m_NodeArray[2]->m_Duration, 0.5f);
    const TransitionConstant& toIdle = *move.m_TransitionConstantArray[0];
    EXPECT_EQ(toIdle.m_DestinationState, 0u);
    EXPECT_TRUE(toIdle.m_HasExitTime);
    EXPECT_TRUE(toIdle.m_HasFixedDuration);
    EXPECT_EQ(toIdle.m_ExitTime, 0.75f);
    EXPECT_TRUE(toIdle.m_CanTransitionToSelf);
    const TransitionConstant& toMove = *sm.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    EXPECT_EQ(toMove.m_InterruptionSource, kInterruptionSourceSourceThenDestination);
    EXPECT_FALSE(toMove.m_OrderedInterruption);
    ASSERT_EQ(toMove.m_ConditionConstantCount, 2u);
    EXPECT_EQ(toMove.m_ConditionConstantArray[1]->m_ConditionMode, 6u);
    EXPECT_EQ(toMove.m_ConditionConstantArray[1]->m_EventThreshold, 3.0f);
    // Destinations from this constant upwards mean selectors instead of states: the constant plus
    // 0 is selector 0, the entry node checked below.
    EXPECT_EQ(sm.m_AnyStateTransitionConstantArray[0]->m_DestinationState, kSelectorStateEncoding);
    ASSERT_EQ(sm.m_SelectorStateConstantCount, 2u);
    const SelectorStateConstant& entry = *sm.m_SelectorStateConstantArray[0];
    EXPECT_TRUE(entry.m_IsEntry);
    ASSERT_EQ(entry.m_TransitionConstantCount, 2u);
    // Selector destinations are numbered like state destinations, so 2 is the third state.
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 2u);
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_ConditionConstantCount, 1u);
    EXPECT_FALSE(sm.m_SelectorStateConstantArray[1]->m_IsEntry);

    const ValueArrayConstant& values = *c.m_Values;
    ASSERT_EQ(values.m_Count, 4u);
    EXPECT_EQ(values.m_ValueArray[3].m_Type, uint32_t(kTriggerType));
    // The trigger's slot among the bools: it has no array of its own, and this is the second of
    // the two bool defaults counted below.
    EXPECT_EQ(values.m_ValueArray[3].m_Index, 1u);
    const ValueArray& defaults = *c.m_DefaultValues;
    EXPECT_EQ(defaults.m_FloatValues[0], 0.5f);
    EXPECT_EQ(defaults.m_IntValues[0], 3);
    ASSERT_EQ(defaults.m_BoolCount, 2u);
    EXPECT_EQ(defaults.m_BoolValues[0], 1);
    EXPECT_EQ(defaults.m_BoolValues[1], 0);
}

// The constant is checked as built, then after each reader. The same expectations apply
// throughout, so a difference points at the writing or the reading.
TEST_F(ControllerConstantTest, RoundTripsThroughEveryReader)
{
    databuilder::CompiledController compiled;
    ControllerConstant* c = Sample(&compiled);
    ASSERT_NE(c, nullptr);
    // Clip ids in the tree nodes are positions in this list: the node with m_ClipID 2 plays "run".
    EXPECT_EQ(compiled.clips, (std::vector<std::string>{"idle", "walk", "run", "jump"}));
    EXPECT_EQ(compiled.tos.at(databuilder::ControllerNameID("Base.Move")), "Base.Move");
    ExpectSampleController(*c, "built");
    // The second argument is the number of clips. Four allow the ids 0 to 3; with three, the id 3
    // of "jump" is out of range and a fault is reported.
    EXPECT_EQ(FindControllerConstantFault(*c, 4), nullptr);
    EXPECT_NE(FindControllerConstantFault(*c, 3), nullptr);

    const std::vector<uint8_t> bytes = Write(*c);
    const TypeTree tree = Tree(*c);
    // The cast is part of the stored field name, so the path has to spell it out.
    EXPECT_STREQ(tree.Root().FindChildByPath("m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode").TypeName(), "int");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_LayerArray.Array.data.data.m_SkeletonMask.data.m_Data.Array.data").TypeName(),
                 "SkeletonMaskElement");
    EXPECT_EQ(tree.Root().FindChildByPath("m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data").GetNode()->m_Version, 3);
    // Positions are stored with three components, although they are held as float4 in memory.
    EXPECT_STREQ(tree.Root().FindChildByPath("m_DefaultValues.data.m_PositionValues.Array.data").TypeName(), "float3");
    // Every stored vector element, of value arrays and blend trees alike, is
    // named by its kind and flagged as a vector node.
    const char* const vectorNodes[][2] = {
        {"m_DefaultValues.data.m_QuaternionValues.Array.data", "float4"},
        {"m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data.data."
         "m_NodeArray.Array.data.data.m_Blend2dData.data.m_ChildPositionArray.Array.data",
         "Vector2f"},
        {"m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data.data."
         "m_NodeArray.Array.data.data.m_Blend2dData.data.m_ChildPairVectorArray.Array.data",
         "Vector2f"},
    };
    for (const auto& node : vectorNodes)
    {
        const auto found = tree.Root().FindChildByPath(node[0]);
        ASSERT_FALSE(found.IsNull()) << node[0];
        EXPECT_STREQ(found.TypeName(), node[1]) << node[0];
        EXPECT_EQ(found.GetNode()->m_MetaFlag & 0x200000u, 0x200000u) << node[0];
    }
    EXPECT_STREQ(tree.Root()
                     .FindChildByPath("m_StateMachineArray.Array.data.data.m_AnyStateTransitionConstantArray.Array.data.data.m_InterruptionSource")
                     .TypeName(),
                 "int");
    // Round 0 is the streamed reader, which gets the bytes without a tree; round 1 is the
    // tree-driven one; round 2 gives that reader byte-swapped data along with the flag saying so.
    for (int kind = 0; kind < 3; ++kind)
    {
        RefusalLog log;
        ControllerConstant r;
        const uint32_t flags = kind == 2 ? uint32_t(kSwapEndianess) : 0u;
        const bool ok = kind == 0 ? StreamedRead(r, bytes) : SafeRead(r, tree, kind == 1 ? bytes : SwapObjectBytes(tree, bytes), flags);
        ASSERT_TRUE(ok) << kind;
        // A read can succeed and still log a refused part, so the log is checked as well as the
        // result.
        EXPECT_EQ(log.count, 0) << kind;
        ExpectSampleController(r, kind == 0 ? "streamed" : kind == 1 ? "safe" : "safe, other byte order");
    }
}

// Directional and direct trees and a synchronized layer's own clip come back
// from every reader as written.
TEST_F(ControllerConstantTest, OtherTreeKindsRoundTripThroughEveryReader)
{
    const databuilder::CompiledController compiled = databuilder::CompileController(SampleControllerWithOtherTrees(), alloc);
    ASSERT_NE(compiled.constant, nullptr);
    ControllerConstant& c = *compiled.constant;
    EXPECT_EQ(FindControllerConstantFault(c, static_cast<uint32_t>(compiled.clips.size())), nullptr);
    const StateMachineConstant& sm = *c.m_StateMachineArray[0];
    ASSERT_EQ(sm.m_StateConstantCount, 5u);
    // The idle state: its own clip for the base layer, "run" for the other.
    const StateConstant& idle = *sm.m_StateConstantArray[0];
    // The synchronized layer has its own clip here, so the state holds two trees and slot 1 leads
    // to tree 1. In the plain sample both slots lead to tree 0.
    ASSERT_EQ(idle.m_BlendTreeCount, 2u);
    EXPECT_EQ(idle.m_BlendTreeConstantIndexArray[1], 1);
    const uint32_t clip = idle.m_BlendTreeConstantArray[1]->m_NodeArray[0]->m_ClipID;
    // Guards the lookup in the next line.
    ASSERT_LT(clip, compiled.clips.size());
    EXPECT_EQ(compiled.clips[clip], "run");

    const std::vector<uint8_t> bytes = Write(c);
    const TypeTree tree = Tree(c);
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        RefusalLog log;
        ControllerConstant r;
        const uint32_t flags = kind == 2 ? uint32_t(kSwapEndianess) : 0u;
        ASSERT_TRUE(kind == 0 ? StreamedRead(r, bytes) : SafeRead(r, tree, kind == 1 ? bytes : SwapObjectBytes(tree, bytes), flags));
        EXPECT_EQ(log.count, 0);
        // Writing the result again must give the same bytes, which covers every stored field,
        // including those not checked by name below.
        EXPECT_EQ(Write(r), bytes);
        const BlendTreeNodeConstant& aim = *r.m_StateMachineArray[0]->m_StateConstantArray[3]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(aim.m_BlendType, uint32_t(kBlendSimpleDirectional2D));
        ASSERT_EQ(aim.m_Blend2dData->m_ChildPositionCount, 3u);
        EXPECT_EQ(aim.m_Blend2dData->m_ChildPositionArray[2].y, 1.0f);
        const BlendTreeNodeConstant& mix = *r.m_StateMachineArray[0]->m_StateConstantArray[4]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
        EXPECT_EQ(mix.m_BlendType, uint32_t(kBlendDirect));
        ASSERT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDCount, 2u);
        EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[0], databuilder::ControllerNameID("Speed"));
        // The second child has no parameter, and that is stored as the no-index value rather than
        // as an id.
        EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[1], kBlendTreeNoIndex);
        EXPECT_TRUE(mix.m_BlendDirectData->m_NormalizedBlendValues);
    }
}

// A nested machine becomes states and entry and exit nodes of its parent.
TEST_F(ControllerConstantTest, NestedMachinesAreFlattenedToSelectors)
{
    using namespace databuilder;
    ControllerDescription d = SampleController();
    ControllerSubMachine air;
    air.name = "Air";
    ControllerState rise;
    rise.name = "Rise";
    rise.clip = "rise";
    ControllerTransition toFall;
    // Destinations are given by name. "Fall" is a state of the same machine, "Exit" leads out
    // through the machine's exit node, and "Air" below names the nested machine itself.
    toFall.destination = "Fall";
    rise.transitions = {toFall};
    ControllerState fall;
    fall.name = "Fall";
    fall.clip = "fall";
    ControllerTransition out;
    out.destination = "Exit";
    fall.transitions = {out};
    air.states = {rise, fall};
    // Two ways out, tried from the exit node: to Idle under a condition, and to Move with none.
    air.exitTransitions = {{"Idle", {{2, "Grounded", 0.0f}}}, {"Move", {}}};
    d.stateMachines[0].subMachines = {air};
    // Sends the Jump state into the nested machine instead of to a state.
    d.stateMachines[0].states[2].transitions[0].destination = "Air";
    CompiledController compiled = CompileController(d, alloc);
    ASSERT_NE(compiled.constant, nullptr);
    const StateMachineConstant& sm = *compiled.constant->m_StateMachineArray[0];
    // The three states of the parent come first, then the nested ones: Rise is 3 and Fall is 4.
    ASSERT_EQ(sm.m_StateConstantCount, 5u);
    EXPECT_EQ(compiled.tos.at(sm.m_StateConstantArray[3]->m_NameID), "Air.Rise");
    EXPECT_EQ(sm.m_StateConstantArray[3]->m_TransitionConstantArray[0]->m_DestinationState, 4u);
    // An entry and an exit node per machine: 0 and 1 belong to the parent, 2 and 3 to the nested
    // machine.
    ASSERT_EQ(sm.m_SelectorStateConstantCount, 4u);
    // Jump leads into the nested machine's entry node, which leads to Rise.
    EXPECT_EQ(sm.m_StateConstantArray[2]->m_TransitionConstantArray[0]->m_DestinationState, kSelectorStateEncoding + 2);
    const SelectorStateConstant& entry = *sm.m_SelectorStateConstantArray[2];
    EXPECT_TRUE(entry.m_IsEntry);
    EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 3u);
    // Fall leaves through the exit node, whose transitions lead into the parent.
    EXPECT_EQ(sm.m_StateConstantArray[4]->m_TransitionConstantArray[0]->m_DestinationState, kSelectorStateEncoding + 3);
    const SelectorStateConstant& exit = *sm.m_SelectorStateConstantArray[3];
    EXPECT_FALSE(exit.m_IsEntry);
    ASSERT_EQ(exit.m_TransitionConstantCount, 2u);
    // Idle and Move are states 0 and 1 of the parent, in the order the exit transitions were
    // given.
    EXPECT_EQ(exit.m_TransitionConstantArray[0]->m_Destination, 0u);
    EXPECT_EQ(exit.m_TransitionConstantArray[1]->m_Destination, 1u);
    EXPECT_EQ(FindControllerConstantFault(*compiled.constant, static_cast<uint32_t>(compiled.clips.size())), nullptr);
}

// The stored sizes fixed by the encoding, counted from an aligned start.
TEST_F(ControllerConstantTest, StoredSizes)
{
    ControllerConstant empty;
    ControllerConstant read;
    std::vector<uint8_t> bytes = Write(empty);
    // 36 zero bytes: the layer count, the state machine count, the count of the value layout, and
    // six counts for the arrays of the default values.
    EXPECT_EQ(bytes, std::vector<uint8_t>(4 + 4 + 4 + 24, 0));
    ASSERT_TRUE(StreamedRead(read, bytes));
    EXPECT_TRUE(read.m_LayerArray.IsNull());
    EXPECT_TRUE(read.m_StateMachineArray.IsNull());
    // The value parts come back as empty objects rather than null, so they can be used without a
    // check.
    ASSERT_NE(read.m_Values.Get(), nullptr);
    EXPECT_EQ(read.m_Values->m_Count, 0u);
    ASSERT_NE(read.m_DefaultValues.Get(), nullptr);
    EXPECT_EQ(read.m_DefaultValues->m_BoolCount + read.m_DefaultValues->m_PositionCount, 0u);

    StateMachineConstant sm;
    // Five fields of 4 bytes: the default state, the layer count and the counts of three empty
    // arrays.
    EXPECT_EQ(Write(sm).size(), 20u);

    // A transition without conditions: 4 + 16 + 12 + 2 (+2) + 4 + 2 (+2).
    TransitionConstant t;
    EXPECT_EQ(Write(t).size(), 44u);

    // Without a layout the arrays start empty, and the test then allocates just the three it
    // needs.
    ValueArray* values = CreateValueArray(nullptr, alloc);
    AllocateBlobArray(values->m_PositionCount, values->m_PositionValues, 1, alloc);
    AllocateBlobArray(values->m_QuaternionCount, values->m_QuaternionValues, 1, alloc);
    AllocateBlobArray(values->m_BoolCount, values->m_BoolValues, 3, alloc);
    // The fourth component, 9, is not stored, and the read below must give 0 for it.
    values->m_PositionValues[0] = float4{1, 2, 3, 9};
    values->m_QuaternionValues[0] = float4{0, 0, 0.6f, 0.8f};
    values->m_BoolValues[1] = 1;
    bytes = Write(*values);
    // 56 bytes: a count and 12 for the position, a count and 16 for the quaternion, three empty
    // counts, then a count, 3 bools and 1 byte of padding.
    EXPECT_EQ(bytes.size(), 4u + 12 + 4 + 16 + 4 + 4 + 4 + 4 + 3 + 1);
    ValueArray back{};
    ASSERT_TRUE(StreamedRead(back, bytes));
    ASSERT_EQ(back.m_PositionCount, 1u);
    EXPECT_EQ(back.m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(back.m_PositionValues[0].w, 0.0f);
    EXPECT_EQ(back.m_QuaternionValues[0].w, 0.8f);
    ASSERT_EQ(back.m_BoolCount, 3u);
    // The weights 1, 2 and 4 give each combination its own sum, so 2 means that the second bool
    // alone is set.
    EXPECT_EQ(back.m_BoolValues[0] + 2 * back.m_BoolValues[1] + 4 * back.m_BoolValues[2], 2);
}

// A whole constant copied into one block and moved by a byte copy still
// reads through its offsets.
TEST_F(ControllerConstantTest, BlobMovedByAByteCopyStaysValid)
{
    ControllerConstant* c = Sample();
    // A separate heap, because the fixture's allocator is reset before the moved block is read.
    memory::HeapAllocator heap(kMemAnimation);
    size_t size = 0;
    ControllerConstant* blob = BlobCopy::Copy(*c, heap, size);
    void* moved = heap.Allocate(size, 16);
    std::memcpy(moved, blob, size);
    // Destroys the first copy before it is freed, and the reset below drops the source. A link
    // still leading to either would then read wrong data, so the check passes only if every link
    // stays inside the moved block.
    std::memset(static_cast<void*>(blob), 0xA5, size);
    heap.Deallocate(blob);
    alloc.Reset();
    ExpectSampleController(*static_cast<ControllerConstant*>(moved), "moved");
    heap.Deallocate(moved);
}

// Constants whose indices or counts point past their arrays: each is
// refused with one error and read as the empty constant.
TEST_F(ControllerConstantTest, FaultyConstantsAreRefused)
{
    // One way to damage a valid sample, with the part expected to refuse it.
    struct Case
    {
        const char* what;
        // Changes a freshly built constant in place, before it is written.
        std::function<void(ControllerConstant&)> spoil;
        // The blend tree refuses itself; the state keeps an empty tree.
        bool treeRefuses = false;
    };
    // Most cases use the first number past the end: machine 1 of one, layer 2 of two, state 3 of
    // three, selector 2 of two. The "missing slot" case shortens the slot list to one while two
    // synchronized layers need one each.
    const Case cases[] = {
        {"layer state machine", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineIndex = 1; }},
        {"synchronized layer", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineSynchronizedLayerIndex = 2; }},
        {"default state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 3; }},
        {"transition state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 3; }},
        {"transition selector",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_AnyStateTransitionConstantArray[0]->m_DestinationState = kSelectorStateEncoding + 2; }},
        {"selector destination",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_SelectorStateConstantArray[1]->m_TransitionConstantArray[0]->m_Destination = 7; }},
        {"blend tree slot", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[2]->m_BlendTreeConstantIndexArray[1] = 1; }},
        {"missing slot", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[2]->m_BlendTreeConstantIndexCount = 1; }},
        {"blend tree child", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 5; }, true},
        {"interruption source", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_InterruptionSource = static_cast<TransitionInterruptionSource>(5); }},
        {"value index", [](ControllerConstant& c) { c.m_Values->m_ValueArray[3].m_Index = 2; }},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Built anew for each case, so the damage does not add up.
        ControllerConstant* c = Sample();
        k.spoil(*c);
        // Writing stores the damaged numbers as they are; the refusal is expected on reading.
        const std::vector<uint8_t> bytes = Write(*c);
        const TypeTree tree = Tree(*c);
        for (int kind = 0; kind < 2; ++kind)
        {
            RefusalLog log;
            ControllerConstant r;
            if (kind == 0)
                StreamedRead(r, bytes);
            else
                SafeRead(r, tree, bytes);
            // Refusing the whole constant logs one error. A tree that refuses itself logs none
            // here, and the rest of the controller is kept.
            EXPECT_EQ(log.count, k.treeRefuses ? 0 : 1) << kind;
            if (k.treeRefuses)
            {
                // The tree object stays in its slot but has no nodes.
                EXPECT_EQ(r.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeCount, 0u) << kind;
                continue;
            }
            EXPECT_EQ(r.m_LayerCount + r.m_StateMachineCount, 0u) << kind;
            ASSERT_NE(r.m_Values.Get(), nullptr);
            EXPECT_EQ(r.m_Values->m_Count, 0u);
            // The empty constant left after a refusal must itself pass the fault check, so later
            // code can treat it like any other.
            EXPECT_EQ(FindControllerConstantFault(r), nullptr) << kind;
        }
    }
}

// Stored data cut short or with a count beyond the bytes left reserves
// nothing for it and is refused.
TEST_F(ControllerConstantTest, TruncatedOrOvercountedDataIsRefused)
{
    ControllerConstant* c = Sample();
    std::vector<uint8_t> bytes = Write(*c);
    // Half the bytes: the read runs out partway, and what was read up to then must not remain in
    // the result.
    bytes.resize(bytes.size() / 2);
    RefusalLog log;
    ControllerConstant r;
    EXPECT_FALSE(StreamedRead(r, bytes));
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(r.m_LayerCount, 0u);

    std::vector<uint8_t> huge(64, 0);
    // Over two billion layers claimed by a block of 64 bytes. The first four bytes are the layer
    // count, so the reader meets this number at once and has to compare it with the bytes left
    // before allocating.
    const int32_t count = 0x7FFFFFF0;
    std::memcpy(huge.data(), &count, 4);
    ControllerConstant h;
    EXPECT_FALSE(StreamedRead(h, huge));
    EXPECT_EQ(log.count, 2);
    EXPECT_EQ(h.m_LayerCount, 0u);
}

// Writes a state record with just the fields its conversion test needs. It reports the type name
// of the current record, which lets the reader match the two.
struct OldStateV1
{
    float m_Speed = 2.0f;
    float m_CycleOffset = 0.5f;
    // A member and not a constant, so the test can write the same fields under two version numbers
    // and see which of them triggers the conversion.
    int version = 1;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
    }
};

// A blend tree node that keeps its thresholds on itself, where the current record has them in a
// separate 1D block.
struct OldBlendNodeV1
{
    uint32_t m_BlendType = 0;
    std::vector<uint32_t> m_ChildIndices{1, 2, 3};
    std::vector<float> m_ChildThresholdArray{0.0f, 0.5f, 1.0f};
    uint32_t m_ClipID = 4;
    int version = 1;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(m_BlendType, "m_BlendType");
        t.Transfer(m_ChildIndices, "m_ChildIndices");
        t.Transfer(m_ChildThresholdArray, "m_ChildThresholdArray");
        t.Transfer(m_ClipID, "m_ClipID");
    }
};

// Writes a tree the way the current pointer type is stored: a node named OffsetPtr with one child
// called data. It refers to the tree without owning it.
struct OldTreeSlot
{
    BlendTreeConstant* tree = nullptr;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template<class T>
    void Transfer(T& t)
    {
        // The type tree's prototype element has no tree of its own.
        BlendTreeConstant prototype;
        t.Transfer(tree != nullptr ? *tree : prototype, "data");
    }
};

// Gives a run of clip ids their indices: the id at place i of the list means index m_IndexOffset +
// i.
struct OldLeafInfo
{
    std::vector<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_IDArray, "m_IDArray");
        t.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// A state whose blend tree named its clips by id, with the lists that give
// the ids their indices.
struct OldStateV2
{
    std::vector<OldTreeSlot> m_BlendTreeConstantArray;
    std::vector<OldLeafInfo> m_LeafInfoArray;
    int version = 2;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        t.Transfer(m_LeafInfoArray, "m_LeafInfoArray");
    }
};

TEST_F(ControllerConstantTest, OldClipIDsBecomeIndices)
{
    using namespace serializetest;
    ControllerConstant* c = Sample();
    BlendTreeConstant* tree = c->m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0].Get();
    // The ids replace the sample's indices, so the conversion has something to look up. The root
    // node is left as it is.
    tree->m_NodeArray[1]->m_ClipID = 100;
    tree->m_NodeArray[2]->m_ClipID = 200;
    // Version 2 data must be converted. Version 3 carries the same fields, yet its numbers already
    // count as indices and must stay 100 and 200.
    for (int version : {2, 3})
    {
        OldStateV2 old;
        old.version = version;
        old.m_BlendTreeConstantArray = {OldTreeSlot{tree}};
        // The first list maps 100 to 0 and 200 to 1, the second 5 to 10 and 100 to 11. The id 100
        // is in both, which decides between 0 and 11.
        old.m_LeafInfoArray = {OldLeafInfo{{100, 200}, 0}, OldLeafInfo{{5, 100}, 10}};
        TypeTree stored;
        GenerateStructTree(old, stored, "StateConstant");
        StateConstant s;
        ASSERT_TRUE(SafeReadStruct(s, stored, WriteStruct(old), "StateConstant"));
        ASSERT_EQ(s.m_BlendTreeCount, 1u);
        const BlendTreeConstant& t = *s.m_BlendTreeConstantArray[0];
        ASSERT_EQ(t.m_NodeCount, 3u);
        SCOPED_TRACE(version);
        // The later list that holds an id decides; an inner node matches none.
        EXPECT_EQ(t.m_NodeArray[1]->m_ClipID, version == 2 ? 11u : 100u);
        EXPECT_EQ(t.m_NodeArray[2]->m_ClipID, version == 2 ? 1u : 200u);
        EXPECT_EQ(t.m_NodeArray[0]->m_ClipID, kBlendTreeNoIndex);
    }
}

struct OldStateMachine
{
    uint32_t m_DefaultState = 2;
    // An earlier field name whose value must arrive in m_SynchronizedLayerCount.
    uint32_t m_MotionSetCount = 3;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_DefaultState, "m_DefaultState");
        t.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

// A state record with one field under its earlier name.
struct OldStateID
{
    uint32_t m_ID = 77;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class T>
    void Transfer(T& t)
    {
        // The current version number, so no version conversion applies and the rename alone has to
        // carry the value over.
        t.SetVersion(3);
        t.Transfer(m_ID, "m_ID");
    }
};

TEST_F(ControllerConstantTest, OldFieldNamesReadIntoTheNewFields)
{
    using namespace serializetest;
    // Has to run before the reads, which look up old names in the global table passed to them.
    RegisterAnimationFieldRenames();
    OldStateMachine old;
    TypeTree tree;
    GenerateStructTree(old, tree, "StateMachineConstant");
    StateMachineConstant sm;
    // The default state keeps its name and is matched directly; the other field is found through
    // the rename table.
    ASSERT_TRUE(SafeReadStruct(sm, tree, WriteStruct(old), "StateMachineConstant", 0, &GetGlobalSerializedFieldRenameTable()));
    EXPECT_EQ(sm.m_DefaultState, 2u);
    EXPECT_EQ(sm.m_SynchronizedLayerCount, 3u);
    OldStateID oldState;
    TypeTree stateTree;
    GenerateStructTree(oldState, stateTree, "StateConstant");
    StateConstant s;
    ASSERT_TRUE(SafeReadStruct(s, stateTree, WriteStruct(oldState), "StateConstant", 0, &GetGlobalSerializedFieldRenameTable()));
    EXPECT_EQ(s.m_PathID, 77u);
}

// Each record is read as version 1 and as version 2. The stored fields are the same, so a
// different result comes from the version alone.
TEST_F(ControllerConstantTest, OldRecordsAreConverted)
{
    using namespace serializetest;
    for (int version : {1, 2})
    {
        OldStateV1 old;
        old.version = version;
        TypeTree tree;
        GenerateStructTree(old, tree, "StateConstant");
        StateConstant s;
        ASSERT_TRUE(SafeReadStruct(s, tree, WriteStruct(old), "StateConstant"));
        EXPECT_EQ(s.m_Speed, 2.0f);
        // A cycle offset in first-version data is dropped and reads as 0, while version 2 keeps
        // the stored 0.5.
        EXPECT_EQ(s.m_CycleOffset, version == 1 ? 0.0f : 0.5f) << version;
    }
    for (int version : {1, 2})
    {
        OldBlendNodeV1 old;
        old.version = version;
        TypeTree tree;
        GenerateStructTree(old, tree, "BlendTreeNodeConstant");
        BlendTreeNodeConstant n;
        ASSERT_TRUE(SafeReadStruct(n, tree, WriteStruct(old), "BlendTreeNodeConstant"));
        // The child count comes from the three stored child indices, in both versions.
        EXPECT_EQ(n.m_ChildCount, 3u);
        EXPECT_EQ(n.m_ClipID, 4u);
        if (version == 2)
        {
            // Only first-version data kept the thresholds on the node.
            EXPECT_TRUE(n.m_Blend1dData.IsNull());
            continue;
        }
        // For version 1 the reader has to create the 1D block itself and move the node's
        // thresholds 0, 0.5 and 1 into it.
        ASSERT_NE(n.m_Blend1dData.Get(), nullptr);
        ASSERT_EQ(n.m_Blend1dData->m_ChildThresholdCount, 3u);
        EXPECT_EQ(n.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
        EXPECT_EQ(n.m_Blend1dData->m_ChildThresholdArray[2], 1.0f);
    }
}
}  // namespace
