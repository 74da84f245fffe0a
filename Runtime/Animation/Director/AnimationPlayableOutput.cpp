/*
 * Keeps an animation output registered with its animator while its source, port or target changes,
 * and finds the animation playable that feeds it. The setters take the output off the current
 * target, change the value and then go through RebindOutput, which resolves the source again
 * before it adds the output back. The two process functions are shared by all outputs, and the
 * target's update mode picks the director phases in which they run.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include <cstring>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Director/Core/HPlayableGraph.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
// Null until SetProcessFunctions is called. GetProcessCallbacks passes on whatever the pair holds
// at that moment, null included.
PlayableOutputProcessFunction s_AnimatorBeginUpdate = nullptr;
PlayableOutputProcessFunction s_AnimatorEndUpdate = nullptr;
}  // namespace

void AnimationPlayableOutput::SetProcessFunctions(PlayableOutputProcessFunction begin, PlayableOutputProcessFunction end)
{
    s_AnimatorBeginUpdate = begin;
    s_AnimatorEndUpdate = end;
}

AnimationPlayableOutput::AnimationPlayableOutput(PlayableGraph* graph, uint32_t nameHash) : PlayableOutput(graph, nameHash) {}

AnimationPlayableOutput::~AnimationPlayableOutput() = default;

// AddPlayableOutput gave the target a raw pointer to this output, so the target has to drop it
// before the output goes away.
void AnimationPlayableOutput::OnBeforeDestroy()
{
    if (m_Target != nullptr)
        m_Target->RemovePlayableOutput(this);
}

ScriptingClassPtr AnimationPlayableOutput::GetPlayableOutputType() const
{
    // Scripts see the output through the animation module's own value class;
    // a domain without the module has only the core one.
    if (ScriptingClassPtr klass = GetScriptingClass("ZeruzEngine.AnimationModule.dll", "ZeruzEngine.Animations", "AnimationPlayableOutput"))
        return klass;
    return PlayableOutput::GetPlayableOutputType();
}

bool AnimationPlayableOutput::IsPlayableOutputType(ScriptingClassPtr klass) const
{
    return klass == GetPlayableOutputType() || PlayableOutput::IsPlayableOutputType(klass);
}

void AnimationPlayableOutput::GetProcessCallbacks(std::vector<PlayableOutputProcessCallback>& out)
{
    // Mode 1 puts begin in phase 0 and end in phase 1, on either side of the physics step. Modes 0
    // and 2, and an output without a target, use phases 3 and 4.
    const bool physics = m_Target != nullptr && m_Target->GetOutputUpdateMode() == 1;
    out.push_back({s_AnimatorBeginUpdate, physics ? kAnimationPhaseFixedUpdate : kAnimationPhaseBegin});
    out.push_back({s_AnimatorEndUpdate, physics ? kAnimationPhaseFixedUpdatePostPhysics : kAnimationPhaseEnd});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    // The target orders its list by source, so the output leaves under the old source and is
    // placed anew under the new one.
    if (m_Target != nullptr)
        m_Target->RemovePlayableOutput(this);
    const bool accepted = PlayableOutput::SetSourcePlayable(playable);
    // Runs even when the base refused the playable, because the output was already removed above
    // and would otherwise stay off the target's list.
    RebindOutput();
    return accepted;
}

void AnimationPlayableOutput::OnObjectDestroyed(Object* object)
{
    // Clearing the target still calls RemovePlayableOutput on it, so this notice has to come while
    // the target can be called.
    if (m_Target != nullptr && object != nullptr && m_Target->GetOutputTargetObject() == object)
        SetOutputTarget(nullptr);
}

void AnimationPlayableOutput::SetSourceOutputPort(int port)
{
    if (m_Target != nullptr)
        m_Target->RemovePlayableOutput(this);
    PlayableOutput::SetSourceOutputPort(port);
    RebindOutput();
}

void AnimationPlayableOutput::ApplyChanges()
{
    // Connections further up the graph can change without a setter of this class being called, so
    // the source is looked up again before the target acts.
    ResolveOutputSource();
    if (m_Target != nullptr)
        m_Target->ApplyOutputChanges(*this, GetSourceOutputPort());
}

void AnimationPlayableOutput::SetOutputTarget(AnimationPlayableOutputTarget* target)
{
    if (m_Target != nullptr)
        m_Target->RemovePlayableOutput(this);
    m_Target = target;
    RebindOutput();
}

void AnimationPlayableOutput::RebindOutput()
{
    // Resolved before the add, so that a target asking for GetResolvedSource inside
    // AddPlayableOutput does not get the playable of the former source or port.
    ResolveOutputSource();
    if (m_Target != nullptr)
        m_Target->AddPlayableOutput(this);
}

// Follows a single path upstream, where the output port of one playable picks the input to look
// at. With source port 1 on a playable of another kind, its input 1 is read; if that input comes
// from output port 2 of the next such playable, input 2 is read there. Negative ports count as 0,
// and every failure leaves the resolved source null.
AnimationPlayable* AnimationPlayableOutput::ResolveOutputSource()
{
    m_ResolvedSource = nullptr;
    Playable* p = GetSourcePlayable();
    if (p == nullptr)
        return nullptr;
    if (p->GetKind() == kAnimationPlayableKind)
    {
        m_ResolvedSource = static_cast<AnimationPlayable*>(p);
        return m_ResolvedSource;
    }
    int port = GetSourceOutputPort() < 0 ? 0 : GetSourceOutputPort();
    // A cycle of non-animation playables would not end: at most one step per
    // playable of the graph.
    uint32_t steps = GetGraph() != nullptr ? GetGraph()->GetPlayableCount() + 1 : 1024u;
    while (steps-- > 0)
    {
        if (port >= p->GetInputCount())
            return nullptr;
        const PlayableInputPort& input = p->GetInput(port);
        Playable* q = input.source;
        if (q == nullptr)
            return nullptr;
        if (q->GetKind() == kAnimationPlayableKind)
        {
            m_ResolvedSource = static_cast<AnimationPlayable*>(q);
            return m_ResolvedSource;
        }
        p = q;
        port = input.sourceOutputPort < 0 ? 0 : input.sourceOutputPort;
    }
    return nullptr;
}

AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name)
{
    // A null name gives hash 0. The terminator is not part of the CRC.
    const uint32_t hash = name != nullptr ? Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name))) : 0u;
    AnimationPlayableOutput* output = ZERUZ_NEW(AnimationPlayableOutput, kMemDirector, &graph, hash);
    graph.AddOutput(output);
    return output;
}
