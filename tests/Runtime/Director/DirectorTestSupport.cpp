/*
 * Adds recording nodes to a playable graph, gives the director manager a constant time step and
 * collects log messages for the tests. The time source and the log callback reach their data
 * through file-level variables, so UseFixedDelta has to run before Frame, and two log captures
 * must not overlap: the second takes over the pointer and clears it when it goes.
 */
#include "tests/Runtime/Director/DirectorTestSupport.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace directortest
{
namespace
{
float g_Delta = 0.1f;
DirectorLogCapture* g_Capture = nullptr;

bool CaptureDirectorLog(const LogEntry& entry)
{
    if (g_Capture != nullptr)
        g_Capture->lines.push_back(entry.message);
    return false;
}
}  // namespace

RecordingPlayable* AddPlayable(PlayableGraph& graph)
{
    RecordingPlayable* p = ZERUZ_NEW(RecordingPlayable, kMemDirector);
    graph.AddPlayable(p);
    return p;
}

RecordingOutput* AddOutput(PlayableGraph& graph, Playable* source)
{
    RecordingOutput* o = ZERUZ_NEW(RecordingOutput, kMemDirector, &graph);
    graph.AddOutput(o);
    o->SetSourcePlayable(source);
    return o;
}

void DestroyNow(PlayableGraph* graph)
{
    DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
}

void UseFixedDelta(float delta)
{
    g_Delta = delta;
    DirectorManager::TimeSource source;
    source.timeScale = [] { return 1.0f; };
    source.delta = [] { return g_Delta; };
    source.unscaledDelta = [] { return g_Delta; };
    source.fixedDelta = [] { return g_Delta; };
    source.shouldRender = [] { return true; };
    GetDirectorManager().SetTimeSource(source);
}

void Frame()
{
    DirectorManager& m = GetDirectorManager();
    m.SampleTime();
    // Phase 2 is the one RecordingOutput registers its Process callback for, so a frame appends a
    // 2 to processedPhases.
    m.RunPhase(2);
}

DirectorLogCapture::DirectorLogCapture()
{
    g_Capture = this;
    SetLogEntryCallback(&CaptureDirectorLog);
}

DirectorLogCapture::~DirectorLogCapture()
{
    // Unhook before clearing the pointer.
    SetLogEntryCallback(nullptr);
    g_Capture = nullptr;
}

size_t DirectorLogCapture::Count(const std::string& message) const
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), message));
}
}  // namespace directortest
