// Native playables and an output that record what the graph does to them,
// a log capture, and frames driven through the director manager with a
// fixed time step.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"

namespace directortest
{
class RecordingPlayable : public Playable
{
public:
    RecordingPlayable() : Playable(nullptr, nullptr, 0) {}
    void OnPlayStateChanged(int state) override
    {
        states.push_back(state);
        if (onState)
            onState(state);
    }
    void PrepareFrame(const PlayableVisit& visit) override
    {
        ++prepared;
        if (onPrepare)
            onPrepare(visit);
    }
    void OnPause(bool paused) override { pauses.push_back(paused); }
    std::vector<int> states;
    std::vector<bool> pauses;
    int prepared = 0;
    std::function<void(int)> onState;
    std::function<void(const PlayableVisit&)> onPrepare;
};

class RecordingOutput : public PlayableOutput
{
public:
    explicit RecordingOutput(PlayableGraph* graph) : PlayableOutput(graph, 0) {}
    int GetKind() const override { return 0; }
    void GetProcessCallbacks(std::vector<PlayableOutputProcessCallback>& out) override { out.push_back({&Process, 2}); }
    void ApplyChanges() override { ++applied; }
    static void Process(const dynamic_array<PlayableOutput*>& outputs, int phase)
    {
        for (PlayableOutput* o : outputs)
            static_cast<RecordingOutput*>(o)->processedPhases.push_back(phase);
    }
    int applied = 0;
    std::vector<int> processedPhases;
};

RecordingPlayable* AddPlayable(PlayableGraph& graph);
RecordingOutput* AddOutput(PlayableGraph& graph, Playable* source);
// Destroys the graph and runs the commands, so the manager is left empty.
void DestroyNow(PlayableGraph* graph);
// One normal frame: sample time, then the Update phase.
void Frame();
// A fixed frame delta for the manager's time source.
void UseFixedDelta(float delta);

struct DirectorLogCapture
{
    DirectorLogCapture();
    ~DirectorLogCapture();
    size_t Count(const std::string& message) const;
    std::vector<std::string> lines;
};
}  // namespace directortest
