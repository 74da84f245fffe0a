// Mixer assets from a description: groups (a volume and a pitch parameter
// each), effects (an optional wet level, then their own parameters),
// snapshots (every parameter at its default unless set) and exposed names,
// written into a mixer, its group and snapshot objects and its constant.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AudioMixer;
class AudioMixerGroup;
class AudioMixerSnapshot;
struct AudioMixerConstant;

struct MixerDescription
{
    struct Group
    {
        std::string name;
        int parent = -1;
        bool mute = false, solo = false, bypassEffects = false;
        AudioMixerGroup* object = nullptr;
    };
    struct Effect
    {
        int type = -1;
        int group = 0;
        bool hasWet = false;
        float wetDecibels = 0.0f;
        std::vector<float> parameters;
        std::string plugin; // type 1000 or more
        int sendTarget = -1;
        bool bypass = false;
    };
    struct Snapshot
    {
        std::string name;
        AudioMixerSnapshot* object = nullptr;
        std::map<uint32_t, float> values;
        std::vector<std::pair<uint32_t, uint32_t>> transitions; // parameter, type
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<Snapshot> snapshots;
    std::vector<std::pair<std::string, uint32_t>> exposed;

    uint32_t Volume(int group) const { return static_cast<uint32_t>(group) * 2u; }
    uint32_t Pitch(int group) const { return static_cast<uint32_t>(group) * 2u + 1u; }
    uint32_t Wet(int effect) const;
    uint32_t EffectParameter(int effect, int k) const;
    uint32_t ParameterCount() const;
    int FindGroup(const std::string& name) const;
    int FindSnapshot(const std::string& name) const;
};

std::unique_ptr<AudioMixerConstant> BuildMixerConstant(const MixerDescription& description);
// Names, links, keys and children of the objects, the start snapshot (the
// first) and the constant; GUIDs follow from the names, so builds repeat.
void WriteMixerObjects(const MixerDescription& description, AudioMixer& mixer);

// A field of a mixer in a data description:
//   group NAME [PARENT]           (the first is the master; REF: an AudioMixerGroup object)
//   mute|solo|bypass GROUP
//   effect GROUP TYPE [wet DB] [param VALUE]...   (TYPE: duck, send, receive, fader, a kit type number, or plugin:NAME)
//   snapshot NAME                 (REF: an AudioMixerSnapshot object)
//   value SNAPSHOT GROUP volume|pitch VALUE
//   expose NAME GROUP volume|pitch
//   expose NAME effect INDEX wet|K  (the INDEX-th effect of the file, 0 first: its wet level or its parameter K)
//   suspend 0/1, threshold DB, updatemode N
// Group and snapshot fields name an object of the same file first.
bool ApplyMixerField(MixerDescription& description, AudioMixer& mixer, const std::string& key, const std::vector<std::string>& values,
    AudioMixerGroup* groupObject, AudioMixerSnapshot* snapshotObject, std::string& error);
