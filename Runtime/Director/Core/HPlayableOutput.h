// Playable outputs: each names one source playable of its graph; its kind's
// process functions do the frame's work after the prepare pass.
#pragma once
#include <vector>

#include "Runtime/Director/Core/HPlayable.h"

struct FrameInfo;

typedef void (*PlayableOutputProcessFunction)(const dynamic_array<PlayableOutput*>& outputs, int phase);
struct PlayableOutputProcessCallback
{
    PlayableOutputProcessFunction function;
    int phase;
};

class PlayableOutput : public PlayableListLink
{
public:
    PlayableOutput(PlayableGraph* graph, uint32_t nameHash);
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;
    virtual ~PlayableOutput();

    // DestroyContents calls this before it releases the handle and unlinks the output, so an
    // override still finds the output registered with its graph.
    virtual void OnBeforeDestroy() {}
    virtual ScriptingClassPtr GetPlayableOutputType() const;
    // The base test is an exact class match; a base class of the output's type answers false.
    virtual bool IsPlayableOutputType(ScriptingClassPtr klass) const { return klass == GetPlayableOutputType(); }
    virtual int GetKind() const = 0;
    virtual void GetProcessCallbacks(std::vector<PlayableOutputProcessCallback>& out) = 0;
    virtual bool SetSourcePlayable(Playable* playable);
    virtual void OnObjectDestroyed(Object*) {}
    virtual void SetSourceOutputPort(int port) { m_SourceOutputPort = port; }
    virtual void ApplyChanges() = 0;
    // Called on each prepare pass before the source is checked, so an override must cope with an
    // output that has no source.
    virtual void OnPrepareFrame(const FrameInfo&) {}

    HPlayableOutput GetHandle();
    void ReleaseHandle();
    PlayableGraph* GetGraph() const { return m_Graph; }
    // Null when the source is gone or being destroyed; the second form
    // ignores the being-destroyed flag.
    Playable* GetSourcePlayable() const;
    Playable* GetSourcePlayableEvenIfDestroyed() const { return m_Source.Resolve(); }
    void ValidateSource();
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    uint32_t GetNameHash() const { return m_NameHash; }
    int GetSourceOutputPort() const { return m_SourceOutputPort; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool dirty) { m_Dirty = dirty; }

private:
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    // Held as a handle, not a pointer, so the source is looked up again on each use.
    HPlayable m_Source;
    float m_Weight = 1.0f;
    uint32_t m_NameHash;
    int32_t m_SourceOutputPort = 0;
    // Raised by the prepare pass when its walk from this output met a playable whose connections
    // had changed; the walk itself does not lower it.
    bool m_Dirty = false;
};
