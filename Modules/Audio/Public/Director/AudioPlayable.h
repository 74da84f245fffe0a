// Audio nodes of a playable graph and the output that ties a graph to the
// audio system.  What is here is the audio system's duty towards them: when
// the kit's system closes, every registered output's playables give up their
// channel groups and the output is marked for rebuilding.
#pragma once
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Director/Core/HPlayableOutput.h"

// The playable kind of audio nodes in the graph.
const int kAudioPlayableKind = 1;

class AudioPlayable : public Playable
{
public:
    AudioPlayable() : Playable(nullptr, nullptr, kAudioPlayableKind) {}

    // Kit resources besides the channel group (a clip's sound and channel);
    // the system is the one being closed, or null.
    virtual void ReleaseResources(FMOD::System* system) { (void)system; }

    FMOD::ChannelGroup* GetChannelGroup() const { return m_ChannelGroup; }
    // Owned groups are released by the playable; others only forgotten.
    void SetChannelGroup(FMOD::ChannelGroup* group, bool owned)
    {
        m_ChannelGroup = group;
        m_OwnsChannelGroup = owned;
    }
    bool OwnsChannelGroup() const { return m_OwnsChannelGroup; }
    bool IsGroupConnected() const { return m_GroupConnected; }
    void SetGroupConnected(bool on) { m_GroupConnected = on; }
    // The post-visit step of the release walk; kinds with channel objects
    // of their own below the group release them first.
    virtual void ReleaseChannelGroup();

private:
    FMOD::ChannelGroup* m_ChannelGroup = nullptr;
    bool m_OwnsChannelGroup = false;
    bool m_GroupConnected = false;
};

class AudioPlayableOutput : public PlayableOutput, public AudioRegisteredObject
{
public:
    // Registered with the audio manager, when there is one, for its life.
    AudioPlayableOutput(PlayableGraph* graph, uint32_t nameHash);
    ~AudioPlayableOutput() override;

    int GetKind() const override { return kAudioPlayableKind; }
    void GetProcessCallbacks(std::vector<PlayableOutputProcessCallback>&) override {}
    void ApplyChanges() override {}
    void ReleaseAudioObjects() override { ReleaseAudioResources(); }

    void ReleaseAudioResources();
    bool NeedsRebuild() const { return m_NeedsRebuild; }
    void SetNeedsRebuild(bool on) { m_NeedsRebuild = on; }

private:
    bool m_NeedsRebuild = false;
};
