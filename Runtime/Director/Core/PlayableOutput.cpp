/*
 * Implements the graph output that refers to a source playable by versioned handle, not by raw
 * pointer. The output's own handle node is borrowed from the director manager at the first
 * GetHandle and given back by ReleaseHandle, which the destructor also calls.
 */
#include "Runtime/Director/Core/HPlayableOutput.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

PlayableOutput::PlayableOutput(PlayableGraph* graph, uint32_t nameHash) : m_Graph(graph), m_NameHash(nameHash) {}

PlayableOutput::~PlayableOutput()
{
    ReleaseHandle();
}

void PlayableOutput::ReleaseHandle()
{
    // An output whose handle was not requested has no node to return.
    if (m_HandleNode != nullptr)
        GetDirectorManager().ReleaseHandleNode(kOutputHandlePool, m_HandleNode);
    m_HandleNode = nullptr;
}

ScriptingClassPtr PlayableOutput::GetPlayableOutputType() const
{
    return IsCoreScriptingClassesBuilt() ? GetCoreScriptingClasses().PlayableOutput : nullptr;
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = HPlayable();
        return true;
    }
    // Kind 3 fits every output; another kind must equal the output's own, otherwise the old source
    // stays.
    if (playable->GetKind() != 3 && playable->GetKind() != GetKind())
        return false;
    m_Dirty = true;
    m_Source = playable->GetHandle();
    return true;
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* p = m_Source.Resolve();
    // A playable already being destroyed counts as no source, so ValidateSource drops its handle
    // too.
    return p != nullptr && !p->HasFlag(kPlayableBeingDestroyed) ? p : nullptr;
}

void PlayableOutput::ValidateSource()
{
    if (GetSourcePlayable() == nullptr)
        SetSourcePlayable(nullptr);
}

HPlayableOutput PlayableOutput::GetHandle()
{
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = GetDirectorManager().AcquireHandleNode(kOutputHandlePool);
        m_HandleNode->target.store(this, std::memory_order_relaxed);
    }
    return HPlayableOutput{m_HandleNode, m_HandleNode->version.load(std::memory_order_relaxed)};
}
