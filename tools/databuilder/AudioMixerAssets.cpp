/*
 * Turns a mixer description, built up field by field, into the index-based constant and linked
 * objects of an audio mixer. ApplyMixerField changes the description and then calls
 * WriteMixerObjects, which rebuilds the constant through BuildMixerConstant and gives the group
 * and snapshot objects their names, keys and links. Everything shares one numbering of float
 * parameters: two slots per group first, then each effect's slots in order. An exposed effect
 * parameter is stored as the slot it has at that moment, and each further group moves the effect
 * slots up by two, so groups have to be declared first.
 */
#include "tools/databuilder/AudioMixerAssets.h"

#include <cstdlib>
#include <cstring>

#include "Modules/Audio/Public/mixer/AudioMixer.h"

// Skips the two slots of each group and the slots of the earlier effects; an effect's wet level,
// if it has one, comes before its parameters. With 2 groups and a first effect with a wet level
// and 3 parameters, that wet level is slot 4, the parameters are 5 to 7 and the next effect starts
// at 8. Gives kNone for an effect without a wet level. The effect number is not checked.
uint32_t MixerDescription::Wet(int effect) const
{
    uint32_t at = static_cast<uint32_t>(groups.size()) * 2u;
    for (int e = 0; e < effect; ++e)
        at += (effects[e].hasWet ? 1u : 0u) + static_cast<uint32_t>(effects[e].parameters.size());
    return effects[effect].hasWet ? at : EffectConstant::kNone;
}

// Follows the same layout as Wet, and the two have to change together. k is not checked;
// ParameterCount relies on this by passing one past the last parameter.
uint32_t MixerDescription::EffectParameter(int effect, int k) const
{
    uint32_t at = static_cast<uint32_t>(groups.size()) * 2u;
    for (int e = 0; e < effect; ++e)
        at += (effects[e].hasWet ? 1u : 0u) + static_cast<uint32_t>(effects[e].parameters.size());
    return at + (effects[effect].hasWet ? 1u : 0u) + static_cast<uint32_t>(k);
}

uint32_t MixerDescription::ParameterCount() const
{
    // The slot just after the last effect's last parameter is the total. With 2 groups and one
    // effect of a wet level and 3 parameters that is 4 + 1 + 3 = 8; without effects it is two per
    // group.
    return effects.empty() ? static_cast<uint32_t>(groups.size()) * 2u : EffectParameter(static_cast<int>(effects.size()) - 1, static_cast<int>(effects.back().parameters.size()));
}

// The match is exact, and of several groups with one name the first wins, so a later duplicate
// cannot be reached by name.
int MixerDescription::FindGroup(const std::string& name) const
{
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int MixerDescription::FindSnapshot(const std::string& name) const
{
    for (size_t i = 0; i < snapshots.size(); ++i)
        if (snapshots[i].name == name)
            return static_cast<int>(i);
    return -1;
}

namespace
{
// Makes a key from names and position and not from chance, so the same description gives the same
// keys at each rebuild. The index separates entries of the same name, and kind separates groups
// (1), effects (2) and snapshots (3). Renaming or reordering entries changes their keys.
GUID MixerKeyFor(const std::string& owner, const std::string& name, uint32_t index, uint32_t kind)
{
    GUID g;
    g.data[0] = MixerNameHash(owner.c_str());
    g.data[1] = MixerNameHash(name.c_str());
    g.data[2] = index;
    g.data[3] = kind;
    return g;
}

// Names lie back to back, each with its terminator, in the order of the entries they belong to:
// "Music" and "SFX" take 10 bytes. A name is found by counting terminators.
void AppendName(std::vector<char>& buffer, const std::string& name)
{
    buffer.insert(buffer.end(), name.begin(), name.end());
    buffer.push_back('\0');
}
}

// Lays the description out as parallel arrays, where a group's, effect's or snapshot's place in
// the description is also its index in the constant. The defaults are collected while groups and
// effects are walked, so snapshots, which copy them, have to come last.
std::unique_ptr<AudioMixerConstant> BuildMixerConstant(const MixerDescription& d)
{
    auto c = std::make_unique<AudioMixerConstant>();
    const uint32_t params = d.ParameterCount();
    std::vector<float> defaults(params, 0.0f);
    for (size_t g = 0; g < d.groups.size(); ++g)
    {
        GroupConstant gc;
        gc.parentConstantIndex = d.groups[g].parent;
        gc.volumeIndex = d.Volume(static_cast<int>(g));
        gc.pitchIndex = d.Pitch(static_cast<int>(g));
        gc.mute = d.groups[g].mute;
        gc.solo = d.groups[g].solo;
        gc.bypassEffects = d.groups[g].bypassEffects;
        c->groups.push_back(gc);
        c->groupGUIDs.push_back(MixerKeyFor("group", d.groups[g].name, static_cast<uint32_t>(g), 1));
        AppendName(c->groupNameBuffer, d.groups[g].name);
        // A group that no snapshot sets keeps pitch 1, while its volume slot stays at 0.
        defaults[gc.pitchIndex] = 1.0f;
    }
    for (size_t e = 0; e < d.effects.size(); ++e)
    {
        const MixerDescription::Effect& fx = d.effects[e];
        EffectConstant ec;
        ec.type = fx.type;
        if (!fx.plugin.empty())
        {
            // Counts the names already in the buffer, so it has to run before this effect's own
            // name is appended. The first plugin effect gets type 1000, the next 1001, and the
            // difference from 1000 is the name's place in the buffer. A plugin used twice is
            // entered twice. The test of at covers an empty buffer, whose data may be null.
            uint32_t number = 0;
            for (const char* at = c->pluginEffectNameBuffer.data(); at && at < c->pluginEffectNameBuffer.data() + c->pluginEffectNameBuffer.size(); at += std::strlen(at) + 1)
                ++number;
            ec.type = 1000 + static_cast<int>(number);
            AppendName(c->pluginEffectNameBuffer, fx.plugin);
        }
        ec.groupConstantIndex = static_cast<uint32_t>(fx.group);
        ec.sendTargetEffectIndex = fx.sendTarget < 0 ? EffectConstant::kNone : static_cast<uint32_t>(fx.sendTarget);
        ec.wetMixLevelIndex = d.Wet(static_cast<int>(e));
        // Walks back to the nearest earlier effect of the same group, which chains each group's
        // effects in the order they were added. With effects in groups 0, 1, 0, the third one's
        // predecessor is effect 0. The first effect of a group keeps the field's initial value.
        for (size_t p = e; p-- > 0;)
            if (d.effects[p].group == fx.group)
            {
                ec.prevEffectIndex = static_cast<uint32_t>(p);
                break;
            }
        ec.bypass = fx.bypass;
        for (size_t k = 0; k < fx.parameters.size(); ++k)
        {
            ec.parameterIndices.push_back(d.EffectParameter(static_cast<int>(e), static_cast<int>(k)));
            defaults[ec.parameterIndices.back()] = fx.parameters[k];
        }
        // Without a wet level the index is kNone, which is no slot of defaults, so the write has
        // to be skipped.
        if (fx.hasWet)
            defaults[ec.wetMixLevelIndex] = fx.wetDecibels;
        // These are the types ApplyMixerField gives to "duck" and "receive"; each such effect adds
        // one side-chain buffer.
        if (ec.type == -5 || ec.type == -4)
            ++c->numSideChainBuffers;
        c->effects.push_back(ec);
        c->effectGUIDs.push_back(MixerKeyFor("effect", std::to_string(e), static_cast<uint32_t>(e), 2));
    }
    for (size_t s = 0; s < d.snapshots.size(); ++s)
    {
        SnapshotConstant sc;
        sc.nameHash = MixerNameHash(d.snapshots[s].name.c_str());
        // Each snapshot holds a full set of values, so one that sets a single slot still carries
        // the defaults for the others.
        sc.values = defaults;
        for (const auto& [index, value] : d.snapshots[s].values)
            if (index < params)
                sc.values[index] = value;
        for (const auto& [index, type] : d.snapshots[s].transitions)
        {
            sc.transitionIndices.push_back(index);
            sc.transitionTypes.push_back(type);
        }
        c->snapshots.push_back(std::move(sc));
        c->snapshotGUIDs.push_back(MixerKeyFor("snapshot", d.snapshots[s].name, static_cast<uint32_t>(s), 3));
        AppendName(c->snapshotNameBuffer, d.snapshots[s].name);
    }
    // Only the hash of an exposed name is kept, paired by position with its slot.
    for (const auto& [name, index] : d.exposed)
    {
        c->exposedParameterNames.push_back(MixerNameHash(name.c_str()));
        c->exposedParameterIndices.push_back(index);
    }
    return c;
}

// Brings the mixer and its objects in line with the description. It can run after each change,
// because it clears the lists it fills before filling them. Groups and snapshots without an object
// are still in the constant and only miss the links made here.
void WriteMixerObjects(const MixerDescription& d, AudioMixer& mixer)
{
    std::unique_ptr<AudioMixerConstant> constant = BuildMixerConstant(d);
    // Cleared first, so that no earlier master stays behind when the first group has no object.
    mixer.m_MasterGroup = {};
    for (size_t g = 0; g < d.groups.size(); ++g)
    {
        AudioMixerGroup* object = d.groups[g].object;
        if (!object)
            continue;
        object->SetName(d.groups[g].name.c_str());
        object->m_AudioMixer.m_InstanceID = mixer.GetInstanceID();
        // The object's key has to equal the one in the constant, so it is copied from there and
        // not made anew. This needs the constant before it is moved into the mixer at the end.
        object->m_GroupID = constant->groupGUIDs[g];
        object->m_Children.clear();
        // Collects direct children only; deeper groups are listed by their own parents.
        for (size_t child = 0; child < d.groups.size(); ++child)
            if (d.groups[child].parent == static_cast<int>(g) && d.groups[child].object)
                object->m_Children.push_back({d.groups[child].object->GetInstanceID()});
        // The first group is the master, as ApplyMixerField accepts a group without a parent only
        // in that place.
        if (g == 0)
            mixer.m_MasterGroup.m_InstanceID = object->GetInstanceID();
    }
    mixer.m_Snapshots.clear();
    for (size_t s = 0; s < d.snapshots.size(); ++s)
        if (AudioMixerSnapshot* object = d.snapshots[s].object)
        {
            object->SetName(d.snapshots[s].name.c_str());
            object->m_AudioMixer.m_InstanceID = mixer.GetInstanceID();
            object->m_SnapshotID = constant->snapshotGUIDs[s];
            mixer.m_Snapshots.push_back({object->GetInstanceID()});
        }
    // The mixer starts in the first snapshot that has an object, or in none.
    mixer.m_StartSnapshot = mixer.m_Snapshots.empty() ? PPtr<AudioMixerSnapshot>() : mixer.m_Snapshots[0];
    // Gives up ownership, so constant cannot be used after this.
    mixer.SetConstant(std::move(constant));
}

// Applies one field and rebuilds the mixer. On false, error is set when the field was recognised
// but wrong, and left alone when the key or its number of values is unknown. error should come in
// empty, because the "value" field tests it to see whether a helper has already reported
// something.
bool ApplyMixerField(MixerDescription& d, AudioMixer& mixer, const std::string& key, const std::vector<std::string>& v, AudioMixerGroup* groupObject,
    AudioMixerSnapshot* snapshotObject, std::string& error)
{
    auto group = [&](const std::string& name) {
        const int g = d.FindGroup(name);
        if (g < 0)
            error = "no mixer group '" + name + "'";
        return g;
    };
    auto parameter = [&](int g, const std::string& which, uint32_t& out) {
        if (which == "volume" || which == "pitch")
            return out = which == "volume" ? d.Volume(g) : d.Pitch(g), true;
        error = "a group parameter is volume or pitch";
        return false;
    };
    char* end = nullptr;
    if (key == "group" && (v.size() == 1 || v.size() == 2))
    {
        MixerDescription::Group g;
        g.name = v[0];
        g.object = groupObject;
        // A group without a named parent hangs below the first group. The parent is looked up
        // before the new group is added, so it has to exist already; a parent's index is therefore
        // lower than its child's, and no cycle can form.
        if (!d.groups.empty())
            if ((g.parent = group(v.size() == 2 ? v[1] : d.groups[0].name)) < 0)
                return false;
        if (d.groups.empty() && v.size() == 2)
            return error = "the master group has no parent", false;
        d.groups.push_back(g);
    }
    else if ((key == "mute" || key == "solo" || key == "bypass") && v.size() == 1)
    {
        const int g = group(v[0]);
        if (g < 0)
            return false;
        (key == "mute" ? d.groups[g].mute : key == "solo" ? d.groups[g].solo : d.groups[g].bypassEffects) = true;
    }
    else if (key == "effect" && v.size() >= 2)
    {
        const int g = group(v[0]);
        if (g < 0)
            return false;
        // Filled in completely before it is added, so an effect with a bad type or option leaves
        // the description unchanged.
        MixerDescription::Effect fx;
        fx.group = g;
        const std::string& type = v[1];
        if (type == "duck")
            fx.type = -5;
        else if (type == "receive")
            fx.type = -4;
        else if (type == "send")
            fx.type = -3;
        else if (type == "fader")
            fx.type = -2;
        else if (type.rfind("plugin:", 0) == 0)
            fx.plugin = type.substr(7), fx.type = 1000;
        else
        {
            // Any other type has to be a whole number, which is taken as it stands.
            fx.type = static_cast<int>(std::strtol(type.c_str(), &end, 10));
            if (*end != '\0')
                return error = "unknown effect type '" + type + "'", false;
        }
        // Reads name and number pairs from the third value on. "param" may repeat, and the order
        // of appearance gives the parameters their numbers. A name left without a number ends the
        // loop and is caught by the check for an odd count after it.
        for (size_t i = 2; i + 1 < v.size(); i += 2)
        {
            const float value = std::strtof(v[i + 1].c_str(), &end);
            if (*end != '\0')
                return error = "malformed number '" + v[i + 1] + "'", false;
            if (v[i] == "wet")
                fx.hasWet = true, fx.wetDecibels = value;
            else if (v[i] == "param")
                fx.parameters.push_back(value);
            else if (v[i] == "target")
                fx.sendTarget = static_cast<int>(value);
            else
                return error = "unknown effect option '" + v[i] + "'", false;
        }
        if (v.size() % 2 != 0)
            return error = "effect options come in pairs", false;
        d.effects.push_back(fx);
    }
    else if (key == "snapshot" && v.size() == 1)
    {
        MixerDescription::Snapshot s;
        s.name = v[0];
        s.object = snapshotObject;
        d.snapshots.push_back(s);
    }
    else if (key == "value" && v.size() == 4)
    {
        // Both lookups run before either is judged. The group and parameter helpers write their
        // own message, so an empty error afterwards means that only the snapshot was missing.
        const int s = d.FindSnapshot(v[0]);
        const int g = group(v[1]);
        uint32_t index = 0;
        if (s < 0 || g < 0 || !parameter(g, v[2], index))
            return error.empty() ? (error = "no snapshot '" + v[0] + "'", false) : false;
        // Stored under the parameter's slot, so a second value for the same snapshot and slot
        // replaces the first.
        d.snapshots[s].values[index] = std::strtof(v[3].c_str(), &end);
        if (*end != '\0')
            return error = "malformed number '" + v[3] + "'", false;
    }
    else if (key == "expose" && v.size() == 4 && v[1] == "effect")
    {
        // An effect's wet level or one of its own parameters, by the
        // effect's place in the mixer (0 first) and the parameter's number.
        const long e = std::strtol(v[2].c_str(), &end, 10);
        if (*end != '\0' || e < 0 || e >= static_cast<long>(d.effects.size()))
            return error = "no mixer effect '" + v[2] + "'", false;
        const MixerDescription::Effect& fx = d.effects[static_cast<size_t>(e)];
        if (v[3] == "wet")
        {
            // Refused here because Wet would give kNone, and the name would then be exposed with
            // no slot behind it.
            if (!fx.hasWet)
                return error = "mixer effect " + v[2] + " has no wet level", false;
            d.exposed.push_back({v[0], d.Wet(static_cast<int>(e))});
        }
        else
        {
            const long k = std::strtol(v[3].c_str(), &end, 10);
            // The upper limit matters because EffectParameter does not check k: a number too high
            // would give a slot of the next effect, or one past the end.
            if (*end != '\0' || k < 0 || k >= static_cast<long>(fx.parameters.size()))
                return error = "mixer effect " + v[2] + " has no parameter '" + v[3] + "'", false;
            d.exposed.push_back({v[0], d.EffectParameter(static_cast<int>(e), static_cast<int>(k))});
        }
    }
    else if (key == "expose" && v.size() == 3)
    {
        // The form with three values names a group, so a group that is itself called "effect" can
        // still be exposed this way.
        const int g = group(v[1]);
        uint32_t index = 0;
        if (g < 0 || !parameter(g, v[2], index))
            return false;
        d.exposed.push_back({v[0], index});
    }
    else if ((key == "suspend" && v.size() == 1 && (v[0] == "0" || v[0] == "1")))
        mixer.m_EnableSuspend = v[0] == "1";
    else if ((key == "threshold" || key == "updatemode") && v.size() == 1)
    {
        const float value = std::strtof(v[0].c_str(), &end);
        if (*end != '\0')
            return error = "malformed number '" + v[0] + "'", false;
        if (key == "threshold")
            mixer.m_SuspendThreshold = value;
        else
            mixer.m_UpdateMode = static_cast<int>(value);
    }
    else
        return false;
    // Each accepted field ends here, so the mixer matches the description after every call. The
    // early returns above skip this and leave the mixer with its last constant.
    WriteMixerObjects(d, mixer);
    return true;
}
