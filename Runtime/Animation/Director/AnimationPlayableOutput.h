// The output that connects a playable graph to an animator: its source is
// the playable whose animation the animator applies.  It keeps the target's
// output list current, tells the director in which phases the target's
// batched update runs, and resolves the animation playable feeding it
// through playables of other kinds.
#pragma once
#include <cstdint>

#include "Runtime/Director/Core/HPlayableOutput.h"

class AnimationPlayable;
class AnimationPlayableOutput;
class Object;

// What the output needs of its animator.
class AnimationPlayableOutputTarget
{
public:
    // Kept once; an output whose source is the target's own controller
    // playable goes first.
    virtual void AddPlayableOutput(AnimationPlayableOutput* output) = 0;
    virtual void RemovePlayableOutput(AnimationPlayableOutput* output) = 0;
    // 0 normal, 1 physics, 2 unscaled time.
    virtual int GetOutputUpdateMode() const = 0;
    virtual void ApplyOutputChanges(AnimationPlayableOutput& output, int sourcePort) = 0;
    virtual Object* GetOutputTargetObject() = 0;

protected:
    ~AnimationPlayableOutputTarget() = default;
};

// The director phases of the animator's update.
enum AnimationOutputPhase : int
{
    kAnimationPhaseFixedUpdate = 0,
    kAnimationPhaseFixedUpdatePostPhysics = 1,
    kAnimationPhaseBegin = 3,
    kAnimationPhaseEnd = 4,
};

class AnimationPlayableOutput : public PlayableOutput
{
public:
    AnimationPlayableOutput(PlayableGraph* graph, uint32_t nameHash);
    ~AnimationPlayableOutput() override;

    void OnBeforeDestroy() override;
    ScriptingClassPtr GetPlayableOutputType() const override;
    bool IsPlayableOutputType(ScriptingClassPtr klass) const override;
    int GetKind() const override { return 0; }
    void GetProcessCallbacks(std::vector<PlayableOutputProcessCallback>& out) override;
    bool SetSourcePlayable(Playable* playable) override;
    void OnObjectDestroyed(Object* object) override;
    void SetSourceOutputPort(int port) override;
    void ApplyChanges() override;

    void SetOutputTarget(AnimationPlayableOutputTarget* target);
    AnimationPlayableOutputTarget* GetOutputTarget() const { return m_Target; }
    void RebindOutput();
    AnimationPlayable* ResolveOutputSource();
    AnimationPlayable* GetResolvedSource() const { return m_ResolvedSource; }

    // The animator's begin (evaluation) and end (write-back) functions.
    static void SetProcessFunctions(PlayableOutputProcessFunction begin, PlayableOutputProcessFunction end);

private:
    AnimationPlayableOutputTarget* m_Target = nullptr;
    AnimationPlayable* m_ResolvedSource = nullptr;
};

// Through the graph's output creation; the animator's own uses "AnimatorOuput".
AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name);
