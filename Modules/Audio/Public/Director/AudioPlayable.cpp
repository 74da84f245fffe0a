/*
 * Ties the audio nodes of a playable graph to the life of the FMOD system. An output registers
 * with the audio manager when made; ReleaseAudioResources later walks the playables behind it,
 * freeing node resources in the pre-visit step and channel groups in the post-visit step, and
 * marks the output for rebuilding.
 */
#include "Modules/Audio/Public/Director/AudioPlayable.h"

#include "Modules/Audio/Public/AudioErrors.h"

void AudioPlayable::ReleaseChannelGroup()
{
    // Only an owned group is released, and only while a manager exists. The pointer is forgotten
    // in any case, so a second call releases nothing.
    AudioPlayable* curr = this;
    if (curr->m_OwnsChannelGroup && curr->m_ChannelGroup != nullptr && GetAudioManagerPtr() != nullptr)
        LogFMODResult(curr->m_ChannelGroup->release(), "Modules/Audio/Public/Director/AudioPlayable", 313, "curr->m_ChannelGroup->release()");
    // Cleared even when the release failed: the group belongs to a system
    // that is going away.
    curr->m_ChannelGroup = nullptr;
    curr->m_OwnsChannelGroup = false;
    curr->m_GroupConnected = false;
}

AudioPlayableOutput::AudioPlayableOutput(PlayableGraph* graph, uint32_t nameHash) : PlayableOutput(graph, nameHash)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddPlayableOutput(this);
}

AudioPlayableOutput::~AudioPlayableOutput()
{
    m_AudioNode.RemoveFromList();
}

namespace
{
void AudioPlayableReleasePre(Playable& playable, Playable*, float, int, void* userData)
{
    if (playable.GetKind() == kAudioPlayableKind)
        static_cast<AudioPlayable&>(playable).ReleaseResources(static_cast<FMOD::System*>(userData));
}

void AudioPlayableReleasePost(Playable& playable, Playable*, float, int, void*)
{
    if (playable.GetKind() == kAudioPlayableKind)
        static_cast<AudioPlayable&>(playable).ReleaseChannelGroup();
}
}  // namespace

void AudioPlayableOutput::ReleaseAudioResources()
{
    Playable* source = GetSourcePlayable();
    if (source == nullptr)
        return;
    // The walk runs even without a manager or system; ReleaseResources then gets null.
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    source->SetFlag(kPlayablePassThrough, false);
    TraversePlayables(*source, &AudioPlayableReleasePre, &AudioPlayableReleasePost, system);
    m_NeedsRebuild = true;
}
