/*
 * Turns keyed lines of text, one per call, into a controller description and recompiles the whole
 * controller from it after every accepted line but a name. The description passed in carries the
 * state between calls, so order counts: a line about states goes to the machine of the last layer
 * that owns one, and a state must be declared before a line that starts from it. The small parsers
 * fill a local value that joins the description once its line has parsed. Rebuilding works on a
 * copy of the description, compiles it into the controller's own allocator, then refreshes names,
 * behaviours and clips to match the new constant.
 */
#include "tools/databuilder/ControllerFields.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinema/controllerconstant.h"

namespace
{
// Succeeds only when strtof consumes the whole text, so "1.5" passes and "1.5x" does not. Empty
// text needs its own test, as strtof then stops at the terminator and would look complete. The
// output is written on failure too, so callers must go by the result.
bool ParseControllerFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

// Base 0 lets the prefix choose the radix: "0x1F" gives 31, "010" gives 8. A leading minus is
// refused because strtoull accepts it and wraps the value round. The parse is done in 64 bits so
// that a number above 32 bits is seen and rejected; the truncated output counts only when the
// result is true.
bool ParseControllerWord(const std::string& text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    out = static_cast<uint32_t>(v);
    return !text.empty() && text[0] != '-' && end != nullptr && *end == '\0' && v <= 0xFFFFFFFFull;
}

// A layer not synchronized with another owns a state machine of its own,
// in layer order; the lines after it fill that machine.
uint32_t CurrentControllerMachine(const databuilder::ControllerDescription& d)
{
    uint32_t owned = 0;
    for (const databuilder::ControllerLayer& l : d.layers)
        owned += l.syncedLayer < 0 ? 1 : 0;
    // With layers own, synced, own the count is 2 and the current machine is 1. With no layers yet
    // it is 0, the machine that the first owning layer will get, so states may come before any
    // layer line.
    return owned == 0 ? 0 : owned - 1;
}

// "SUB.STATE" names a state of the nested machine SUB; the sub machine is
// returned (made when asked) and the name split.
databuilder::ControllerSubMachine* FindControllerSubMachine(databuilder::ControllerStateMachine& sm, const std::string& name,
                                                            std::string& local, bool make)
{
    // The split is at the first dot: "A.B.C" gives sub machine "A" and local name "B.C". A name
    // with no dot, or whose first dot is its first or last character, is no nested name; null
    // comes back and the local name stays as it was.
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return nullptr;
    local = name.substr(dot + 1);
    const std::string sub = name.substr(0, dot);
    for (databuilder::ControllerSubMachine& m : sm.subMachines)
        if (m.name == sub)
            return &m;
    if (!make)
        return nullptr;
    // Growing the vector can move the other sub machines, so a pointer obtained earlier from this
    // function must not be kept across a call that may make one.
    sm.subMachines.push_back({});
    sm.subMachines.back().name = sub;
    return &sm.subMachines.back();
}

// Looks among the machine's own states first, then in the nested machine the name points to,
// without creating it. The pointer goes into a vector and holds only until a state or sub machine
// is added.
databuilder::ControllerState* FindControllerState(databuilder::ControllerStateMachine& sm, const std::string& name)
{
    for (databuilder::ControllerState& s : sm.states)
        if (s.name == name)
            return &s;
    std::string local;
    if (databuilder::ControllerSubMachine* sub = FindControllerSubMachine(sm, name, local, false))
        for (databuilder::ControllerState& s : sub->states)
            if (s.name == local)
                return &s;
    return nullptr;
}

// Reads "when PARAMETER MODE THRESHOLD" starting at index i and leaves i on the last word read, so
// that the caller's own increment reaches the next option: from i = 3 it ends at 6 and the loop
// goes on at 7. On failure neither i nor the list has changed.
bool ParseControllerConditions(const std::vector<std::string>& v, size_t& i, std::vector<databuilder::ControllerCondition>& out)
{
    if (v[i] != "when" || i + 3 >= v.size())
        return false;
    databuilder::ControllerCondition c;
    if (!ParseControllerWord(v[i + 2], c.mode) || !ParseControllerFloat(v[i + 3], c.threshold))
        return false;
    c.parameter = v[i + 1];
    out.push_back(c);
    i += 3;
    return true;
}

// The caller guarantees a name and a weight. An option that lacks its arguments, or whose
// arguments do not parse, falls through the chain to the final else and fails the line just as an
// unknown word does.
bool ParseControllerLayer(const std::vector<std::string>& v, const databuilder::ControllerDescription& d, databuilder::ControllerLayer& l)
{
    l.name = v[0];
    if (!ParseControllerFloat(v[1], l.weight))
        return false;
    for (size_t i = 2; i < v.size(); ++i)
    {
        // The layer being parsed is not in the description yet, so the bound on this index lets it
        // follow only an earlier layer, never itself.
        uint32_t synced = 0;
        if (v[i] == "additive")
            l.blendingMode = kinema::kLayerBlendingAdditive;
        else if (v[i] == "synced" && i + 1 < v.size() && ParseControllerWord(v[i + 1], synced) && synced < d.layers.size())
            l.syncedLayer = static_cast<int32_t>(synced), ++i;
        else if (v[i] == "timing")
            l.syncedLayerAffectsTiming = true;
        else if (v[i] == "noik")
            l.ikPass = false;
        else if (v[i] == "body" && i + 3 < v.size() && ParseControllerWord(v[i + 1], l.bodyMask[0]) &&
                 ParseControllerWord(v[i + 2], l.bodyMask[1]) && ParseControllerWord(v[i + 3], l.bodyMask[2]))
            i += 3;
        else if (v[i] == "bone" && i + 2 < v.size())
        {
            kinema::SkeletonMaskElement e;
            // The bone's path is kept as its name id, not as text.
            e.m_PathHash = databuilder::ControllerNameID(v[i + 1]);
            if (!ParseControllerFloat(v[i + 2], e.m_Weight))
                return false;
            l.skeletonMask.push_back(e);
            i += 2;
        }
        else
            return false;
    }
    return true;
}

bool ParseControllerState(const std::vector<std::string>& v, databuilder::ControllerState& s)
{
    s.name = v[0];
    // A dash stands for no clip, which a state needs if a blend line is to give it a tree later.
    s.clip = v[1] == "-" ? std::string() : v[1];
    for (size_t i = 2; i < v.size(); ++i)
    {
        const bool more = i + 1 < v.size();
        if (v[i] == "loop")
            s.loop = true;
        else if (v[i] == "mirror")
            s.mirror = true;
        else if (v[i] == "nowrite")
            s.writeDefaults = false;
        else if (v[i] == "speed" && more && ParseControllerFloat(v[i + 1], s.speed))
            ++i;
        else if (v[i] == "cycle" && more && ParseControllerFloat(v[i + 1], s.cycleOffset))
            ++i;
        else if (more && (v[i] == "tag" || v[i] == "speedparam" || v[i] == "mirrorparam" || v[i] == "cycleparam" || v[i] == "timeparam"))
        {
            // The outer condition admits just five words, so the last branch can only be
            // "timeparam". The reference is bound before the index moves on to the value.
            std::string& field = v[i] == "tag"           ? s.tag
                                 : v[i] == "speedparam"  ? s.speedParameter
                                 : v[i] == "mirrorparam" ? s.mirrorParameter
                                 : v[i] == "cycleparam"  ? s.cycleOffsetParameter
                                                         : s.timeParameter;
            field = v[++i];
        }
        else
            return false;
    }
    return true;
}

// The behaviours in line order, and per state and owning layer the run of
// them it holds, the runs sorted by state id then layer as the dispatch
// looks them up.
void WriteControllerBehaviours(AnimatorController& controller, const databuilder::ControllerDescription& full)
{
    dynamic_array<StateMachineBehaviourRef>& refs = controller.GetStateMachineBehavioursForWrite();
    StateMachineBehaviourVectorDescription& map = controller.GetStateMachineBehaviourVectorDescriptionForWrite();
    refs.clear();
    map.m_StateMachineBehaviourRanges.clear();
    map.m_StateMachineBehaviourIndices.clear();
    for (const databuilder::ControllerStateBehaviours& b : full.behaviours)
    {
        // Synchronized layers are passed over, so a machine's behaviours are filed under the layer
        // that owns it, even when others run the same machine.
        int32_t layer = -1;
        for (size_t i = 0; i < full.layers.size() && layer < 0; ++i)
            if (full.layers[i].syncedLayer < 0 && full.layers[i].stateMachine == b.stateMachine)
                layer = static_cast<int32_t>(i);
        if (layer < 0 || b.stateMachine >= full.stateMachines.size())
            continue;
        StateBehaviourRange range;
        // The id is that of the full path, such as "Base Layer.Run" or "Base Layer.Sub.Run". It
        // relies on the machine already carrying its layer's name, which RebuildController sees to
        // before calling here.
        range.first.m_StateID = databuilder::ControllerNameID(full.stateMachines[b.stateMachine].name + "." + b.state);
        range.first.m_LayerIndex = layer;
        // The start counts entries of the index list, not of the ranges: a state with two
        // behaviours followed by one with a single behaviour gives the runs (0, 2) and (2, 1).
        // Sorting the ranges afterwards therefore leaves each run valid.
        range.second.m_StartIndex = static_cast<uint32_t>(map.m_StateMachineBehaviourIndices.size());
        range.second.m_Count = static_cast<uint32_t>(b.behaviours.size());
        for (int32_t id : b.behaviours)
        {
            map.m_StateMachineBehaviourIndices.push_back(static_cast<uint32_t>(refs.size()));
            StateMachineBehaviourRef ref;
            ref.m_InstanceID = id;
            refs.push_back(ref);
        }
        map.m_StateMachineBehaviourRanges.push_back(range);
    }
    std::sort(map.m_StateMachineBehaviourRanges.begin(), map.m_StateMachineBehaviourRanges.end(),
              [](const StateBehaviourRange& a, const StateBehaviourRange& b) {
                  return a.first.m_StateID < b.first.m_StateID || (a.first.m_StateID == b.first.m_StateID && a.first.m_LayerIndex < b.first.m_LayerIndex);
              });
}

bool RebuildController(AnimatorController& controller, const databuilder::ControllerDescription& d,
                       const std::function<int32_t(const std::string&)>& resolveClip, std::string& error)
{
    // The defaults filled in below stay in this copy. Were the implied base layer added to the
    // caller's description, the first real layer line would count as the second owner and get
    // machine 1, away from the states already put in machine 0.
    databuilder::ControllerDescription full = d;
    if (full.layers.empty())
    {
        databuilder::ControllerLayer base;
        base.name = "Base Layer";
        base.weight = 1.0f;
        full.layers.push_back(base);
    }
    if (full.stateMachines.empty())
        full.stateMachines.resize(1);
    // Each machine carries the name of the layer that owns it.
    for (const databuilder::ControllerLayer& l : full.layers)
        if (l.syncedLayer < 0 && l.stateMachine < full.stateMachines.size())
            full.stateMachines[l.stateMachine].name = l.name;
    kinema::memory::ChainedAllocator& alloc = controller.GetAllocator();
    // The constant lives in this allocator, so the controller must let go of it before the reset,
    // and the reset must come before the compile that allocates the new one.
    controller.SetController(nullptr, 0);
    alloc.Reset();
    databuilder::CompiledController compiled = databuilder::CompileController(full, alloc);
    // The comma makes this two steps: the message is assigned, then false is returned. The
    // controller keeps the null constant set above.
    if (compiled.constant == nullptr)
        return error = "the controller names a state or layer it does not have", false;
    // The chunks' size is what a reader reserves to hold the whole constant.
    uint64_t used = 0;
    for (const kinema::memory::ChainedAllocator::Chunk* c = alloc.FirstChunk(); c != nullptr; c = c->next)
        used += c->size;
    controller.SetController(compiled.constant, static_cast<uint32_t>(used));
    controller.GetTOS().clear();
    for (const auto& entry : compiled.tos)
        controller.GetTOS()[entry.first] = core::string(entry.second.c_str());
    WriteControllerBehaviours(controller, full);
    // The constant refers to clips by their position in the compiled list, so the references must
    // be pushed in that same order with no gaps. An id of 0 from the resolver therefore ends the
    // rebuild instead of being skipped.
    dynamic_array<PPtr<AnimationClip>>& clips = controller.GetAnimationClipsForWrite();
    clips.clear();
    for (const std::string& name : compiled.clips)
    {
        PPtr<AnimationClip> ref;
        ref.m_InstanceID = resolveClip(name);
        if (ref.m_InstanceID == 0)
            return error = "'" + name + "' is no AnimationClip", false;
        clips.push_back(ref);
    }
    return true;
}

// Word 0 is the source, which the caller handles; 1 is the destination, 2 the duration, and
// options follow. In "Idle Run 0.25 exit 0.8 when Speed 3 0.1" the loop meets "exit" at 3, which
// takes word 4, then "when" at 5, which takes words up to 8. The destination is not looked up here
// but left to the compile.
bool ParseControllerTransition(const std::vector<std::string>& v, databuilder::ControllerTransition& t)
{
    if (v.size() < 3 || !ParseControllerFloat(v[2], t.duration))
        return false;
    t.destination = v[1];
    for (size_t i = 3; i < v.size(); ++i)
    {
        // Parsed into a local first, so that the transition receives the value only after the
        // range check.
        uint32_t source = 0;
        if (v[i] == "fixed")
            t.fixedDuration = true;
        else if (v[i] == "unordered")
            t.orderedInterruption = false;
        else if (v[i] == "self")
            t.canTransitionToSelf = true;
        else if (v[i] == "exit" && i + 1 < v.size() && ParseControllerFloat(v[i + 1], t.exitTime))
            t.hasExitTime = true, ++i;
        else if (v[i] == "offset" && i + 1 < v.size() && ParseControllerFloat(v[i + 1], t.offset))
            ++i;
        else if (v[i] == "interrupt" && i + 1 < v.size() && ParseControllerWord(v[i + 1], source) &&
                 source <= kinema::kInterruptionSourceDestinationThenSource)
            t.interruptionSource = static_cast<int32_t>(source), ++i;
        else if (!ParseControllerConditions(v, i, t.conditions))
            return false;
    }
    return true;
}
}  // namespace

// Applies one line. A name that does not resolve fills the error text; an unknown key returns
// false and leaves the text as it was.
bool ApplyAnimatorControllerField(AnimatorController& controller, databuilder::ControllerDescription& d, const std::string& key,
                                  const std::vector<std::string>& values, const std::function<int32_t(const std::string&)>& resolveClip,
                                  const std::function<int32_t(const std::string&)>& resolveBehaviour, std::string& error)
{
    if (key == "name" && !values.empty())
    {
        // The values arrive split into words, so a name with spaces is joined again, with one
        // space between words. Nothing compiled depends on it here, hence no rebuild.
        std::string name = values[0];
        for (size_t i = 1; i < values.size(); ++i)
            name += " " + values[i];
        controller.SetName(name.c_str());
        return true;
    }
    // Handled ahead of the other keys because it changes which machine is current.
    if (key == "layer" && values.size() >= 2)
    {
        databuilder::ControllerLayer l;
        if (!ParseControllerLayer(values, d, l))
            return false;
        // Must be added before the machine is worked out, as the count of owning layers has to
        // include it: the first owner counts 1 and gets machine 0, the second gets machine 1.
        d.layers.push_back(l);
        // A synchronized layer runs the machine of the layer it follows.
        d.layers.back().stateMachine = l.syncedLayer >= 0 ? d.layers[size_t(l.syncedLayer)].stateMachine : CurrentControllerMachine(d);
        // Only ever grows the list, so states given to machine 0 before its layer line are kept.
        if (d.stateMachines.size() <= d.layers.back().stateMachine)
            d.stateMachines.resize(d.layers.back().stateMachine + 1);
        return RebuildController(controller, d, resolveClip, error);
    }
    const uint32_t machine = CurrentControllerMachine(d);
    // The machine must exist before the reference below is taken. Nothing after that resizes this
    // list, so the reference holds to the end of the call.
    if (d.stateMachines.size() <= machine)
        d.stateMachines.resize(machine + 1);
    databuilder::ControllerStateMachine& sm = d.stateMachines[machine];
    if (key == "parameter" && (values.size() == 2 || values.size() == 3))
    {
        databuilder::ControllerParameter p;
        p.name = values[0];
        // One number serves all types: an int drops the fraction, so 2.7 becomes 2, and for a bool
        // or trigger anything but 0 is true. Without a third word the default is 0 or false.
        float value = 0;
        if (values.size() == 3 && !ParseControllerFloat(values[2], value))
            return false;
        if (values[1] == "float")
            p.type = databuilder::kControllerFloat, p.defaultFloat = value;
        else if (values[1] == "int")
            p.type = databuilder::kControllerInt, p.defaultInt = static_cast<int32_t>(value);
        else if (values[1] == "bool" || values[1] == "trigger")
            p.type = values[1] == "bool" ? databuilder::kControllerBool : databuilder::kControllerTrigger, p.defaultBool = value != 0;
        else
            return false;
        d.parameters.push_back(p);
    }
    else if (key == "state" && values.size() >= 2)
    {
        databuilder::ControllerState s;
        // The lookup uses the full name, so "Run" and "Sub.Run" can exist side by side, but
        // neither can be declared twice in one machine.
        if (!ParseControllerState(values, s) || FindControllerState(sm, s.name) != nullptr)
            return error = "state '" + values[0] + "' is malformed or named twice", false;
        std::string local;
        // The first state named "SUB.STATE" brings the nested machine into being. The state is
        // stored without the prefix, since lookups compare the local name there.
        if (databuilder::ControllerSubMachine* sub = FindControllerSubMachine(sm, s.name, local, true))
        {
            s.name = local;
            // The first state of a machine is its default until a default line says otherwise; the
            // emptiness test must come before the push.
            if (sub->states.empty())
                sub->defaultState = local;
            sub->states.push_back(s);
        }
        else
        {
            if (sm.states.empty())
                sm.defaultState = s.name;
            sm.states.push_back(s);
        }
    }
    else if ((key == "blend" || key == "blend2d" || key == "direct") && values.size() >= 3)
    {
        // The state has to be declared already, with a dash for its clip.
        databuilder::ControllerState* s = FindControllerState(sm, values[0]);
        if (s == nullptr || !s->clip.empty())
            return error = "no state '" + values[0] + "' without a clip for the blend tree", false;
        // The parameters the kind takes, then a fixed run of fields per child.
        const size_t parameters = key == "blend" ? 1 : key == "blend2d" ? 2 : 0;
        const size_t perChild = key == "blend2d" ? 3 : 2;
        size_t end = values.size();
        // A trailing "normalized" is a flag, not part of a child, so it is cut off before the
        // children are counted.
        s->normalizedBlendValues = key == "direct" && values.back() == "normalized";
        end -= s->normalizedBlendValues ? 1 : 0;
        // Requires at least one child and no leftover words. "Move Speed Walk 0 Run 1" has 6
        // words; less the state and one parameter that leaves 4, two children of 2. The first test
        // also keeps the unsigned subtraction in the second from going below zero.
        if (end < 1 + parameters + perChild || (end - 1 - parameters) % perChild != 0)
            return false;
        s->blendType = key == "blend" ? kinema::kBlendSimple1D : key == "blend2d" ? kinema::kBlendSimpleDirectional2D : kinema::kBlendDirect;
        s->blendParameter = parameters > 0 ? values[1] : std::string();
        s->blendParameterY = parameters > 1 ? values[2] : std::string();
        // A later blend line for the same state replaces its tree rather than adding to it.
        s->blendChildren.clear();
        for (size_t i = 1 + parameters; i < end; i += perChild)
        {
            databuilder::ControllerBlendChild child;
            child.clip = values[i];
            // A dash leaves the child without a weighing parameter. The other kinds read numbers
            // instead: one threshold for "blend", an x and y position for "blend2d".
            if (key == "direct")
                child.parameter = values[i + 1] == "-" ? std::string() : values[i + 1];
            else if (key == "blend" ? !ParseControllerFloat(values[i + 1], child.threshold)
                                    : !ParseControllerFloat(values[i + 1], child.x) || !ParseControllerFloat(values[i + 2], child.y))
                return false;
            s->blendChildren.push_back(child);
        }
    }
    else if (key == "default" && values.size() == 1)
    {
        std::string local;
        if (FindControllerState(sm, values[0]) == nullptr)
            return error = "no state '" + values[0] + "' in the controller", false;
        // The state is known to exist by now, so a nested name sets the default of its own sub
        // machine and leaves the outer machine's default alone.
        if (databuilder::ControllerSubMachine* sub = FindControllerSubMachine(sm, values[0], local, false))
            sub->defaultState = local;
        else
            sm.defaultState = values[0];
    }
    else if (key == "transition" && values.size() >= 3)
    {
        databuilder::ControllerTransition t;
        if (!ParseControllerTransition(values, t))
            return false;
        // "any" is a reserved source: it is tested before the states are searched.
        if (values[0] == "any")
            sm.anyStateTransitions.push_back(t);
        else
        {
            databuilder::ControllerState* from = FindControllerState(sm, values[0]);
            if (from == nullptr)
                return error = "no state '" + values[0] + "' in the controller", false;
            from->transitions.push_back(t);
        }
    }
    else if (key == "motion" && values.size() == 2)
    {
        databuilder::ControllerLayer* layer = d.layers.empty() ? nullptr : &d.layers.back();
        // The motion belongs to the last layer, which must be synchronized; the state is sought in
        // the machine that layer shares, not through the current one.
        if (layer == nullptr || layer->syncedLayer < 0 || FindControllerState(d.stateMachines[layer->stateMachine], values[0]) == nullptr)
            return error = "no synchronized layer before the motion of '" + values[0] + "', or no such state", false;
        // A dash stores an empty clip, so the state plays nothing on this layer; a state with no
        // entry at all keeps its own motion. Repeating the line for a state replaces the entry.
        layer->stateClips[values[0]] = values[1] == "-" ? std::string() : values[1];
    }
    else if (key == "behaviour" && values.size() >= 2)
    {
        if (FindControllerState(sm, values[0]) == nullptr)
            return error = "no state '" + values[0] + "' for the behaviour", false;
        // Further lines for the same state append to its existing entry, so that it ends up with
        // one run of behaviours in the order given.
        databuilder::ControllerStateBehaviours* own = nullptr;
        for (databuilder::ControllerStateBehaviours& b : d.behaviours)
            if (b.stateMachine == machine && b.state == values[0])
                own = &b;
        if (own == nullptr)
        {
            d.behaviours.push_back({machine, values[0], {}});
            own = &d.behaviours.back();
        }
        for (size_t i = 1; i < values.size(); ++i)
        {
            // The resolver answers 0 for a name that is no script object.
            const int32_t id = resolveBehaviour(values[i]);
            if (id == 0)
                return error = "'" + values[i] + "' is no script object for the state '" + values[0] + "'", false;
            own->behaviours.push_back(id);
        }
    }
    else if (key == "exit" && values.size() >= 2)
    {
        // A nested machine comes into being only through its states, so one of them must be
        // declared before its exit line.
        databuilder::ControllerSubMachine* sub = nullptr;
        for (databuilder::ControllerSubMachine& m : sm.subMachines)
            if (m.name == values[0])
                sub = &m;
        if (sub == nullptr)
            return error = "no nested state machine '" + values[0] + "' in the controller", false;
        databuilder::ControllerSelector::Transition t;
        t.destination = values[1];
        // Only conditions may follow the destination. Each pass takes four words, three inside the
        // parser and one by the loop; without conditions the transition has an empty list.
        for (size_t i = 2; i < values.size(); ++i)
            if (!ParseControllerConditions(values, i, t.conditions))
                return false;
        sub->exitTransitions.push_back(t);
    }
    else
        return false;
    // Reached by every accepted key except "name" and "layer", which return earlier. The result is
    // that of the compile, so a line that parses can still fail here, for instance on a
    // destination that does not resolve.
    return RebuildController(controller, d, resolveClip, error);
}
