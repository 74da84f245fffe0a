/*
 * Compiles a described animator controller into the constant records the animation runtime reads,
 * together with the list of clip names and the table from name hashes back to names. Layers are
 * first mapped to the state machines they run, then each machine is flattened and compiled with
 * the layers that share it, and layers and parameters follow. One compiler object carries the
 * allocator, the collected names and clips and a failure flag through all of this. A name that
 * cannot be resolved only sets the flag, which is checked at the end, so the caller gets either a
 * complete result or an empty one.
 */
#include "tools/databuilder/ControllerAssets.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/kinema/valuearray.h"
#include "Runtime/Misc/Crc32.h"

namespace databuilder
{
namespace
{
// Builds the record in place in the allocator's memory, aligned for its type. Nothing here frees a
// record, so the memory belongs to the allocator, even when the compile fails.
template<class T>
T* NewControllerRecord(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(T), alignof(T))) T();
}

// Makes an array of n pointers and a default record behind each, so callers can fill items[i] at
// once. With n equal to 0 the loop does not run.
template<class T>
void NewControllerRecords(uint32_t& count, OffsetPtr<OffsetPtr<T>>& items, size_t n, RuntimeBaseAllocator& alloc)
{
    kinema::AllocateBlobArray(count, items, static_cast<uint32_t>(n), alloc);
    for (uint32_t i = 0; i < count; ++i)
        items[i] = NewControllerRecord<T>(alloc);
}

// State shared by the whole compile. Use one instance per controller: clip IDs are positions in
// out.clips, and they mean something only next to that list.
struct ControllerCompiler
{
    RuntimeBaseAllocator& alloc;
    CompiledController out;
    // Set once and never cleared. Methods carry on after a failure, so the records may hold
    // kNoDestination or unfilled blend trees until CompileController discards the result.
    bool failed = false;

    // An empty name means "none" and becomes 0 without a table entry. Other names are recorded
    // under their hash, and emplace keeps the first entry when the same ID comes again.
    uint32_t Name(const std::string& name)
    {
        if (name.empty())
            return 0;
        const uint32_t id = ControllerNameID(name);
        out.tos.emplace(id, name);
        return id;
    }

    // Returns the position of the clip, adding it on first use: "walk", "run", "walk" give 0, 1,
    // 0. The IDs depend on the order of the calls, so changing the order in which states are
    // compiled renumbers the clips.
    uint32_t Clip(const std::string& name)
    {
        for (size_t i = 0; i < out.clips.size(); ++i)
            if (out.clips[i] == name)
                return static_cast<uint32_t>(i);
        out.clips.push_back(name);
        return static_cast<uint32_t>(out.clips.size() - 1);
    }

    // Looks among states first, so a state hides a selector of the same name. A state gives its
    // plain index, a selector its index plus kSelectorStateEncoding, which lets one number address
    // both. The machine passed in must be the flattened one, where nested states carry their
    // prefix.
    uint32_t Destination(const ControllerStateMachine& sm, const std::string& name)
    {
        for (size_t i = 0; i < sm.states.size(); ++i)
            if (sm.states[i].name == name)
                return static_cast<uint32_t>(i);
        for (size_t i = 0; i < sm.selectors.size(); ++i)
            if (sm.selectors[i].name == name)
                return kinema::kSelectorStateEncoding + static_cast<uint32_t>(i);
        failed = true;
        return kinema::kNoDestination;
    }

    void Conditions(uint32_t& count, OffsetPtr<OffsetPtr<kinema::ConditionConstant>>& items, const std::vector<ControllerCondition>& conditions)
    {
        NewControllerRecords(count, items, conditions.size(), alloc);
        for (uint32_t i = 0; i < count; ++i)
        {
            kinema::ConditionConstant& c = *items[i];
            c.m_ConditionMode = conditions[i].mode;
            // The parameter is referred to by name hash alone; nothing checks here that the
            // controller declares it.
            c.m_EventID = Name(conditions[i].parameter);
            c.m_EventThreshold = conditions[i].threshold;
        }
    }

    void Transition(kinema::TransitionConstant& t, const ControllerStateMachine& sm, const std::string& source, const ControllerTransition& d)
    {
        Conditions(t.m_ConditionConstantCount, t.m_ConditionConstantArray, d.conditions);
        t.m_DestinationState = Destination(sm, d.destination);
        // The path names both ends, for example "Base.Idle -> Base.Walk" in machine "Base", and
        // its hash serves as both IDs. Two transitions between the same states therefore share an
        // ID.
        t.m_FullPathID = Name(sm.name + "." + source + " -> " + sm.name + "." + d.destination);
        t.m_ID = t.m_FullPathID;
        t.m_TransitionDuration = d.duration;
        t.m_TransitionOffset = d.offset;
        t.m_ExitTime = d.exitTime;
        t.m_HasExitTime = d.hasExitTime;
        t.m_HasFixedDuration = d.fixedDuration;
        t.m_InterruptionSource = static_cast<kinema::TransitionInterruptionSource>(d.interruptionSource);
        t.m_OrderedInterruption = d.orderedInterruption;
        t.m_CanTransitionToSelf = d.canTransitionToSelf;
    }

    // Node 0 is the root and child i is node i + 1, so the tree is at most two levels deep. A
    // state with a clip of its own becomes a single node, and any blend children it lists are
    // ignored.
    void BlendTree(kinema::BlendTreeConstant& tree, const ControllerState& s)
    {
        const bool blend = s.clip.empty();
        const size_t children = blend ? s.blendChildren.size() : 0;
        NewControllerRecords(tree.m_NodeCount, tree.m_NodeArray, 1 + children, alloc);
        kinema::BlendTreeNodeConstant& root = *tree.m_NodeArray[0];
        // Every node gets all three data records, whatever its kind, so their pointers are set
        // even on a node that plays a clip.
        root.m_Blend1dData = NewControllerRecord<kinema::Blend1dDataConstant>(alloc);
        root.m_Blend2dData = NewControllerRecord<kinema::Blend2dDataConstant>(alloc);
        root.m_BlendDirectData = NewControllerRecord<kinema::BlendDirectDataConstant>(alloc);
        if (!blend)
        {
            root.m_ClipID = Clip(s.clip);
            return;
        }
        // Freeform trees need positions analysed into pairs and neighbours,
        // which descriptions do not give.
        if (s.blendType != kinema::kBlendSimple1D && s.blendType != kinema::kBlendSimpleDirectional2D && s.blendType != kinema::kBlendDirect)
        {
            failed = true;
            return;
        }
        root.m_BlendType = s.blendType;
        // A direct tree has no parameter of its own, since each child is weighted by its own
        // parameter, and only the directional kind reads a second one.
        if (s.blendType != kinema::kBlendDirect)
            root.m_BlendEventID = Name(s.blendParameter);
        if (s.blendType == kinema::kBlendSimpleDirectional2D)
            root.m_BlendEventYID = Name(s.blendParameterY);
        const uint32_t n = static_cast<uint32_t>(children);
        kinema::AllocateBlobArray(root.m_ChildCount, root.m_ChildIndices, n, alloc);
        // Only the kind's own data is filled; the others stay empty.
        kinema::Blend1dDataConstant& d = *root.m_Blend1dData;
        kinema::Blend2dDataConstant& d2 = *root.m_Blend2dData;
        kinema::BlendDirectDataConstant& direct = *root.m_BlendDirectData;
        if (s.blendType == kinema::kBlendSimple1D)
            kinema::AllocateBlobArray(d.m_ChildThresholdCount, d.m_ChildThresholdArray, n, alloc);
        else if (s.blendType == kinema::kBlendSimpleDirectional2D)
            kinema::AllocateBlobArray(d2.m_ChildPositionCount, d2.m_ChildPositionArray, n, alloc);
        else
        {
            kinema::AllocateBlobArray(direct.m_ChildBlendEventIDCount, direct.m_ChildBlendEventIDArray, n, alloc);
            direct.m_NormalizedBlendValues = s.normalizedBlendValues;
        }
        for (uint32_t i = 0; i < children; ++i)
        {
            const ControllerBlendChild& child = s.blendChildren[i];
            // Child indices count nodes of the tree, where 0 is the root: three children get 1, 2
            // and 3.
            root.m_ChildIndices[i] = i + 1;
            if (s.blendType == kinema::kBlendSimple1D)
                d.m_ChildThresholdArray[i] = child.threshold;
            else if (s.blendType == kinema::kBlendSimpleDirectional2D)
                d2.m_ChildPositionArray[i] = kinema::BlendVector{child.x, child.y};
            else
                direct.m_ChildBlendEventIDArray[i] = child.parameter.empty() ? kinema::kBlendTreeNoIndex : Name(child.parameter);
            kinema::BlendTreeNodeConstant& leaf = *tree.m_NodeArray[i + 1];
            // Clip IDs are shared across the controller, so a clip used by several leaves is
            // listed once. A time scale of 2 gives a duration factor of 0.5, and a scale of 0 is
            // stored as 0 instead of dividing by it.
            leaf.m_ClipID = Clip(child.clip);
            // The evaluation plays a leaf at one over its duration factor.
            leaf.m_Duration = child.timeScale != 0.0f ? 1.0f / child.timeScale : 0.0f;
            leaf.m_Blend1dData = NewControllerRecord<kinema::Blend1dDataConstant>(alloc);
            leaf.m_Blend2dData = NewControllerRecord<kinema::Blend2dDataConstant>(alloc);
            leaf.m_BlendDirectData = NewControllerRecord<kinema::BlendDirectDataConstant>(alloc);
        }
    }

    // The layers that run a machine, by their synchronized layer index.
    void State(kinema::StateConstant& s, const ControllerStateMachine& sm, const ControllerState& d,
               const std::vector<const ControllerLayer*>& synchronized)
    {
        // The synchronized list has one entry per layer running this machine, null for a layer
        // without clips of its own. Its order must match the indices given out in
        // CompileController, because the runtime slot of a layer is its position here.
        NewControllerRecords(s.m_TransitionConstantCount, s.m_TransitionConstantArray, d.transitions.size(), alloc);
        for (uint32_t i = 0; i < s.m_TransitionConstantCount; ++i)
            Transition(*s.m_TransitionConstantArray[i], sm, d.name, d.transitions[i]);
        // The state's own motion first, then the clips synchronized layers
        // play in its place; a layer without one plays the state's own.
        const bool hasMotion = !d.clip.empty() || !d.blendChildren.empty();
        // Positions in this list become positions in the blend tree array, so the index array and
        // the trees below must be filled from the same order.
        std::vector<ControllerState> motions;
        if (hasMotion)
            motions.push_back(d);
        const uint32_t layers = static_cast<uint32_t>(synchronized.size());
        kinema::AllocateBlobArray(s.m_BlendTreeConstantIndexCount, s.m_BlendTreeConstantIndexArray, layers, alloc);
        for (uint32_t i = 0; i < layers; ++i)
        {
            const std::string* own = nullptr;
            if (synchronized[i] != nullptr)
            {
                const auto it = synchronized[i]->stateClips.find(d.name);
                own = it != synchronized[i]->stateClips.end() ? &it->second : nullptr;
            }
            // A layer that does not mention the state falls back to tree 0, the state's own
            // motion, or to -1 if there is none. An entry with an empty clip name gives -1 even if
            // the state has a motion, so that layer plays nothing there.
            if (own == nullptr || own->empty())
            {
                s.m_BlendTreeConstantIndexArray[i] = own == nullptr && hasMotion ? 0 : -1;
                continue;
            }
            // A temporary state that carries only the clip, which is all BlendTree reads for a
            // single clip. With the state's clip "walk" and two layers, the second replacing it by
            // "limp", the indices are 0 and 1 and there are two trees.
            ControllerState clip;
            clip.clip = *own;
            s.m_BlendTreeConstantIndexArray[i] = static_cast<int32_t>(motions.size());
            motions.push_back(clip);
        }
        NewControllerRecords(s.m_BlendTreeCount, s.m_BlendTreeConstantArray, motions.size(), alloc);
        for (uint32_t i = 0; i < s.m_BlendTreeCount; ++i)
            BlendTree(*s.m_BlendTreeConstantArray[i], motions[i]);
        s.m_NameID = Name(d.name);
        // The path starts with the machine's name, as in "Base.Idle", and is used as the full path
        // too. For a nested state d.name already has its prefix, giving "Base.Jump.Rise".
        s.m_PathID = Name(sm.name + "." + d.name);
        s.m_FullPathID = s.m_PathID;
        s.m_TagID = Name(d.tag);
        s.m_SpeedParamID = Name(d.speedParameter);
        s.m_MirrorParamID = Name(d.mirrorParameter);
        s.m_CycleOffsetParamID = Name(d.cycleOffsetParameter);
        s.m_TimeParamID = Name(d.timeParameter);
        s.m_Speed = d.speed;
        s.m_CycleOffset = d.cycleOffset;
        s.m_Loop = d.loop;
        s.m_Mirror = d.mirror;
        s.m_WriteDefaultValues = d.writeDefaults;
    }

    // Expects a flattened machine, because destinations are resolved against its states and
    // selectors alone.
    void StateMachine(kinema::StateMachineConstant& sm, const ControllerStateMachine& d, const std::vector<const ControllerLayer*>& synchronized)
    {
        sm.m_SynchronizedLayerCount = static_cast<uint32_t>(synchronized.size());
        NewControllerRecords(sm.m_StateConstantCount, sm.m_StateConstantArray, d.states.size(), alloc);
        for (uint32_t i = 0; i < sm.m_StateConstantCount; ++i)
            State(*sm.m_StateConstantArray[i], d, d.states[i], synchronized);
        // These transitions have no source state, so "AnyState" stands in for the name when their
        // IDs are made.
        NewControllerRecords(sm.m_AnyStateTransitionConstantCount, sm.m_AnyStateTransitionConstantArray, d.anyStateTransitions.size(), alloc);
        for (uint32_t i = 0; i < sm.m_AnyStateTransitionConstantCount; ++i)
            Transition(*sm.m_AnyStateTransitionConstantArray[i], d, "AnyState", d.anyStateTransitions[i]);
        NewControllerRecords(sm.m_SelectorStateConstantCount, sm.m_SelectorStateConstantArray, d.selectors.size(), alloc);
        for (uint32_t i = 0; i < sm.m_SelectorStateConstantCount; ++i)
        {
            const ControllerSelector& sd = d.selectors[i];
            kinema::SelectorStateConstant& s = *sm.m_SelectorStateConstantArray[i];
            s.m_FullPathID = Name(d.name + "." + sd.name);
            s.m_IsEntry = sd.isEntry;
            NewControllerRecords(s.m_TransitionConstantCount, s.m_TransitionConstantArray, sd.transitions.size(), alloc);
            for (uint32_t k = 0; k < s.m_TransitionConstantCount; ++k)
            {
                kinema::SelectorTransitionConstant& t = *s.m_TransitionConstantArray[k];
                // Selector transitions carry only a destination and conditions, without timing;
                // the destination may be another selector.
                t.m_Destination = Destination(d, sd.transitions[k].destination);
                Conditions(t.m_ConditionConstantCount, t.m_ConditionConstantArray, sd.transitions[k].conditions);
            }
        }
        // An empty name leaves the record's own default in place.
        if (!d.defaultState.empty())
            sm.m_DefaultState = Destination(d, d.defaultState);
        // The default must be an index below the state count, so it has to name a state and not a
        // selector. A machine without states is exempt from this test.
        if (sm.m_DefaultState >= sm.m_StateConstantCount && sm.m_StateConstantCount != 0)
            failed = true;
    }

    // Parameters are stored in one list with a type and an index into the default array of that
    // type. The first pass gives out the indices and counts each type, because the default arrays
    // can be sized only once the counts are known.
    void Values(kinema::ControllerConstant& c, const std::vector<ControllerParameter>& parameters)
    {
        kinema::ValueArrayConstant* values = NewControllerRecord<kinema::ValueArrayConstant>(alloc);
        kinema::AllocateBlobArray(values->m_Count, values->m_ValueArray, static_cast<uint32_t>(parameters.size()), alloc);
        uint32_t floats = 0, ints = 0, bools = 0;
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const ControllerParameter& p = parameters[i];
            const uint32_t type = p.type;
            // A reference to the counter of the parameter's type, so kind++ numbers within that
            // type: float, bool, float get 0, 0, 1, with two floats and one bool counted. Types
            // other than float and int share the bool array.
            uint32_t& kind = type == kinema::kFloatType ? floats : type == kinema::kIntType ? ints : bools;
            values->m_ValueArray[i] = kinema::ValueConstant{Name(p.name), type, kind++};
        }
        c.m_Values = values;
        kinema::ValueArray* defaults = NewControllerRecord<kinema::ValueArray>(alloc);
        kinema::AllocateBlobArray(defaults->m_FloatCount, defaults->m_FloatValues, floats, alloc);
        kinema::AllocateBlobArray(defaults->m_IntCount, defaults->m_IntValues, ints, alloc);
        kinema::AllocateBlobArray(defaults->m_BoolCount, defaults->m_BoolValues, bools, alloc);
        // The second pass writes each default at the index given out above.
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const ControllerParameter& p = parameters[i];
            const kinema::ValueConstant& v = values->m_ValueArray[i];
            if (v.m_Type == kinema::kFloatType)
                defaults->m_FloatValues[v.m_Index] = p.defaultFloat;
            else if (v.m_Type == kinema::kIntType)
                defaults->m_IntValues[v.m_Index] = p.defaultInt;
            else
                defaults->m_BoolValues[v.m_Index] = p.defaultBool ? 1 : 0;
        }
        c.m_DefaultValues = defaults;
    }
};
// Nested machines become states and selectors of their parent.
ControllerStateMachine FlattenStateMachine(const ControllerStateMachine& d)
{
    // Works on a copy, so the description stays as given. The parent's states and selectors keep
    // their indices, as those of nested machines are appended behind them.
    ControllerStateMachine flat = d;
    flat.subMachines.clear();
    for (const ControllerSubMachine& sub : d.subMachines)
    {
        const std::string prefix = sub.name + ".";
        // Translates a destination as written inside the nested machine. In "Jump", "Exit" becomes
        // "Jump.Exit" and its own state "Land" becomes "Jump.Land", while any other name is left
        // alone and is looked up in the parent. A nested state therefore hides a parent state of
        // the same name.
        const auto local = [&](const std::string& name) {
            if (name == "Exit")
                return prefix + "Exit";
            for (const ControllerState& s : sub.states)
                if (s.name == name)
                    return prefix + name;
            return name;
        };
        // Taken by value because the name and the destinations are rewritten. local compares with
        // the unprefixed names in sub.states, so those must stay unchanged.
        for (ControllerState s : sub.states)
        {
            s.name = prefix + s.name;
            for (ControllerTransition& t : s.transitions)
                t.destination = local(t.destination);
            flat.states.push_back(s);
        }
        // The entry selector bears the nested machine's name, so a parent transition to "Jump"
        // arrives here.
        ControllerSelector entry;
        entry.name = sub.name;
        entry.isEntry = true;
        // One transition without conditions leads to the default state, or to the first state if
        // no default is named. If there are no states either, the destination is just "Jump.",
        // which Destination does not find, and the compile fails.
        entry.transitions.push_back({prefix + (sub.defaultState.empty() && !sub.states.empty() ? sub.states[0].name : sub.defaultState), {}});
        flat.selectors.push_back(entry);
        ControllerSelector exit;
        exit.name = prefix + "Exit";
        exit.isEntry = false;
        // Exit transitions are copied without local, so their destinations are names of the parent
        // machine.
        exit.transitions = sub.exitTransitions;
        flat.selectors.push_back(exit);
    }
    return flat;
}
}  // namespace

// A hash of the name's bytes as they are, so case matters. Unlike Name in the compiler, it has no
// special case for an empty name.
uint32_t ControllerNameID(const std::string& name)
{
    uint32_t state = Crc32Begin();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name.data());
    Crc32Update(&state, bytes, bytes + name.size());
    return Crc32End(state);
}

CompiledController CompileController(const ControllerDescription& d, RuntimeBaseAllocator& alloc)
{
    // Clip numbering and the name table run across all machines and layers, hence the single
    // compiler for the whole controller.
    ControllerCompiler compiler{alloc, {}};
    kinema::ControllerConstant* c = NewControllerRecord<kinema::ControllerConstant>(alloc);
    // A synchronized layer runs its source's state machine as one more
    // synchronized layer of it.
    std::vector<uint32_t> machineOf(d.layers.size(), 0), syncIndex(d.layers.size(), 0);
    std::vector<std::vector<const ControllerLayer*>> synchronized(d.stateMachines.size());
    for (size_t i = 0; i < d.layers.size(); ++i)
    {
        const ControllerLayer& l = d.layers[i];
        // A layer may follow only an earlier one, whose machine is already known, so chains
        // resolve in one pass: if 2 follows 1 and 1 follows 0, all three run the machine of 0. Any
        // other index makes the layer an ordinary one with its own stateMachine.
        const bool synced = l.syncedLayer >= 0 && size_t(l.syncedLayer) < i;
        machineOf[i] = synced ? machineOf[size_t(l.syncedLayer)] : l.stateMachine;
        if (machineOf[i] >= d.stateMachines.size())
            return {};
        // Read before the push below, so it is the slot this layer is about to take. Layer 0 on
        // machine 0, layer 1 on machine 1 and layer 2 following 0 give machines 0, 1, 0 and slots
        // 0, 0, 1. Ordinary layers naming the same machine also get separate slots.
        syncIndex[i] = static_cast<uint32_t>(synchronized[machineOf[i]].size());
        // Only a synchronized layer plays clips of its own.
        synchronized[machineOf[i]].push_back(synced ? &l : nullptr);
    }
    NewControllerRecords(c->m_StateMachineCount, c->m_StateMachineArray, d.stateMachines.size(), alloc);
    for (uint32_t i = 0; i < c->m_StateMachineCount; ++i)
    {
        // A machine no layer runs still has one slot per state.
        if (synchronized[i].empty())
            synchronized[i].push_back(nullptr);
        // Flattened before the layer clips are checked, so an entry for a nested state must use
        // its prefixed name, such as "Jump.Rise".
        const ControllerStateMachine flat = FlattenStateMachine(d.stateMachines[i]);
        // A clip given for a state that does not exist rejects the controller, as it would
        // otherwise be dropped without notice: State looks clips up by its own states only.
        for (const ControllerLayer* l : synchronized[i])
            for (const auto& entry : l != nullptr ? l->stateClips : std::map<std::string, std::string>())
                if (std::none_of(flat.states.begin(), flat.states.end(), [&](const ControllerState& st) { return st.name == entry.first; }))
                    return {};
        compiler.StateMachine(*c->m_StateMachineArray[i], flat, synchronized[i]);
    }
    NewControllerRecords(c->m_LayerCount, c->m_LayerArray, d.layers.size(), alloc);
    for (uint32_t i = 0; i < c->m_LayerCount; ++i)
    {
        const ControllerLayer& ld = d.layers[i];
        kinema::LayerConstant& l = *c->m_LayerArray[i];
        // Both values come from the first loop, so a following layer points to the machine of its
        // source and not to the stateMachine in its own description.
        l.m_StateMachineIndex = machineOf[i];
        l.m_StateMachineSynchronizedLayerIndex = syncIndex[i];
        l.m_BodyMask = kinema::HumanPoseMask{ld.bodyMask[0], ld.bodyMask[1], ld.bodyMask[2]};
        kinema::SkeletonMask* mask = NewControllerRecord<kinema::SkeletonMask>(alloc);
        // The mask is sized by the description; a layer without one gets a record with no entries.
        kinema::AllocateBlobArray(mask->m_Count, mask->m_Data, static_cast<uint32_t>(ld.skeletonMask.size()), alloc);
        for (uint32_t k = 0; k < mask->m_Count; ++k)
            mask->m_Data[k] = ld.skeletonMask[k];
        l.m_SkeletonMask = mask;
        l.m_Binding = compiler.Name(ld.name);
        l.m_LayerBlendingMode = static_cast<kinema::LayerBlendingMode>(ld.blendingMode);
        l.m_DefaultWeight = ld.weight;
        l.m_IKPass = ld.ikPass;
        l.m_SyncedLayerAffectsTiming = ld.syncedLayerAffectsTiming;
    }
    compiler.Values(*c, d.parameters);
    // The one place where failures from the methods above are noticed. The default result is
    // returned in place of compiler.out, so no partial clip list or name table gets out.
    if (compiler.failed)
        return {};
    compiler.out.constant = c;
    return compiler.out;
}
}  // namespace databuilder
