#include "tools/databuilder/ControllerFields.h"

#include <cstdlib>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/kinema/controllerconstant.h"

namespace
{
bool ParseControllerFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

bool RebuildController(AnimatorController& controller, const databuilder::ControllerDescription& d,
                       const std::function<int32_t(const std::string&)>& resolveClip, std::string& error)
{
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
    full.stateMachines[0].name = full.layers[0].name;
    kinema::memory::ChainedAllocator& alloc = controller.GetAllocator();
    controller.SetController(nullptr, 0);
    alloc.Reset();
    databuilder::CompiledController compiled = databuilder::CompileController(full, alloc);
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

bool ParseTransition(const std::vector<std::string>& v, databuilder::ControllerTransition& t)
{
    if (v.size() < 3 || !ParseControllerFloat(v[2], t.duration))
        return false;
    t.destination = v[1];
    for (size_t i = 3; i < v.size(); ++i)
    {
        if (v[i] == "fixed")
            t.fixedDuration = true;
        else if (v[i] == "exit" && i + 1 < v.size() && ParseControllerFloat(v[i + 1], t.exitTime))
            t.hasExitTime = true, ++i;
        else if (v[i] == "offset" && i + 1 < v.size() && ParseControllerFloat(v[i + 1], t.offset))
            ++i;
        else if (v[i] == "when" && i + 3 < v.size())
        {
            databuilder::ControllerCondition c;
            float mode = 0;
            if (!ParseControllerFloat(v[i + 2], mode) || !ParseControllerFloat(v[i + 3], c.threshold))
                return false;
            c.parameter = v[i + 1];
            c.mode = static_cast<uint32_t>(mode);
            t.conditions.push_back(c);
            i += 3;
        }
        else
            return false;
    }
    return true;
}
}  // namespace

bool ApplyAnimatorControllerField(AnimatorController& controller, databuilder::ControllerDescription& d, const std::string& key,
                                  const std::vector<std::string>& values, const std::function<int32_t(const std::string&)>& resolveClip,
                                  std::string& error)
{
    if (d.stateMachines.empty())
        d.stateMachines.resize(1);
    databuilder::ControllerStateMachine& sm = d.stateMachines[0];
    if (key == "name" && !values.empty())
    {
        std::string name = values[0];
        for (size_t i = 1; i < values.size(); ++i)
            name += " " + values[i];
        controller.SetName(name.c_str());
        return true;
    }
    if (key == "parameter" && (values.size() == 2 || values.size() == 3))
    {
        databuilder::ControllerParameter p;
        p.name = values[0];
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
    else if (key == "layer" && values.size() >= 2)
    {
        databuilder::ControllerLayer l;
        l.name = values[0];
        if (!ParseControllerFloat(values[1], l.weight))
            return false;
        for (size_t i = 2; i < values.size(); ++i)
        {
            float synced = 0;
            if (values[i] == "additive")
                l.blendingMode = kinema::kLayerBlendingAdditive;
            else if (values[i] == "synced" && i + 1 < values.size() && ParseControllerFloat(values[i + 1], synced))
                l.syncedLayer = static_cast<int32_t>(synced), ++i;
            else
                return false;
        }
        d.layers.push_back(l);
    }
    else if (key == "state" && values.size() >= 2)
    {
        databuilder::ControllerState s;
        s.name = values[0];
        s.clip = values[1];
        for (size_t i = 2; i < values.size(); ++i)
        {
            if (values[i] == "loop")
                s.loop = true;
            else if (values[i] == "speed" && i + 1 < values.size() && ParseControllerFloat(values[i + 1], s.speed))
                ++i;
            else
                return false;
        }
        if (sm.states.empty())
            sm.defaultState = s.name;
        sm.states.push_back(s);
    }
    else if (key == "transition" && values.size() >= 3)
    {
        databuilder::ControllerTransition t;
        if (!ParseTransition(values, t))
            return false;
        if (values[0] == "any")
            sm.anyStateTransitions.push_back(t);
        else
        {
            databuilder::ControllerState* from = nullptr;
            for (databuilder::ControllerState& s : sm.states)
                if (s.name == values[0])
                    from = &s;
            if (from == nullptr)
                return error = "no state '" + values[0] + "' in the controller", false;
            from->transitions.push_back(t);
        }
    }
    else
        return false;
    return RebuildController(controller, d, resolveClip, error);
}
