/*
 * Chooses one variant per stage for a pass and keeps the pass's rejected keyword sets, so that
 * variants the device cannot run are dropped. SelectPassPrograms asks each stage program in turn;
 * a failure rejects sets on every stage and starts over, after which the sets are merged into the
 * pass, the matching variants purged and the choice repeated. When that does not succeed, the
 * error shader's variants fill the output and the shader is recorded and queued for a deferred
 * change. The pass's lock guards its rejected list, and one mutex guards the two id registries.
 */
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Counts failures over one whole selection, rounds after a purge included, so a pass whose
// variants keep failing still comes to an end.
const int kMaxSelectionRetries = 10;

// Atomic because a selecting thread may load it while another installs it.
std::atomic<ErrorShaderPassQuery> s_ErrorShaderPassQuery{nullptr};

// Selection may run on several threads.
std::mutex s_VariantRegistryMutex;
std::set<int> s_ShadersUsingErrorShader;
std::set<int> s_ShadersWithFailedVariants;

void ClearPassOutputs(ParsedSubProgram* out[kPassProgramSlots])
{
    std::fill(out, out + kPassProgramSlots, nullptr);
}

// The status passed in is the kind of fall-back wanted. Without an error pass it becomes
// kSelectFailed, since out then holds nothing but nulls.
int FallBackToErrorShader(const Shader* shader, int status, ParsedSubProgram* out[kPassProgramSlots])
{
    ClearPassOutputs(out);
    const ErrorShaderPassQuery query = s_ErrorShaderPassQuery.load();
    const PassRenderState* errorPass = query != nullptr ? query() : nullptr;
    if (errorPass == nullptr)
        status = kSelectFailed;
    for (int stage = 0; errorPass != nullptr && stage < kPassProgramSlots; ++stage)
    {
        const ParsedProgram* program = errorPass->GetProgram(stage);
        if (program == nullptr || program->GetVariantCount() == 0)
            continue;
        // Keywords play no part here: the first variant stands in for the stage. No reference is
        // taken for it.
        out[stage] = program->GetVariant(0);
        out[stage]->EnsureGpuProgram();
    }
    if (shader != nullptr)
    {
        // The next deferred-change pass drops what cannot run (failed
        // variants) or gives the whole shader the error shader's form.
        Shader* owner = const_cast<Shader*>(shader);
        if (status == kSelectErrorShader)
        {
            RecordShaderUsingErrorShader(shader->GetInstanceID());
            Shader::QueueReplaceWithDefault(owner);
        }
        else
        {
            RecordShaderWithFailedVariants(shader->GetInstanceID());
            Shader::QueueRecheckSubShaders(owner);
        }
    }
    return status;
}
}  // namespace

PassRenderState::~PassRenderState()
{
    for (ParsedProgram* program : m_Programs)
        if (program != nullptr)
            program->Release();
}

void PassRenderState::AddProgram(int stage, ParsedProgram* program)
{
    if (program == nullptr || stage < 0 || stage >= kPassProgramSlots)
        return;
    // A refused program leaves the slot as it was, so one placed there earlier stays.
    if (!program->IsUsable())
    {
        broken = true;
        return;
    }
    AppendRejected(program->GetRejectedSets());
    // Retaining before releasing keeps the program alive when the same one is placed in its slot
    // again.
    program->Retain();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
}

void PassRenderState::AppendRejected(const std::vector<ShaderKeywordSet>& sets)
{
    // Skipping sets already listed lets MergeRejectedSets run again and again without growing the
    // list.
    m_Lock.WriteLock();
    for (const ShaderKeywordSet& set : sets)
        if (std::find(m_Rejected.begin(), m_Rejected.end(), set) == m_Rejected.end())
            m_Rejected.push_back(set);
    m_Lock.WriteUnlock();
}

void PassRenderState::MergeRejectedSets()
{
    for (ParsedProgram* program : m_Programs)
        if (program != nullptr)
            AppendRejected(program->GetRejectedSets());
}

bool PassRenderState::HasRejectedVariants() const
{
    m_Lock.ReadLock();
    bool any = false;
    if (!m_Rejected.empty())
        for (const ParsedProgram* program : m_Programs)
            any = any || (program != nullptr && program->HasVariantIn(m_Rejected));
    m_Lock.ReadUnlock();
    return any;
}

void PassRenderState::PurgeRejected()
{
    if (!HasRejectedVariants())
        return;
    // Working from a copy means the pass's lock is not held while the stage programs destroy
    // variants.
    const std::vector<ShaderKeywordSet> list = GetRejectedSets();
    for (ParsedProgram* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->PurgeRejected(list);
        if (!program->IsUsable())
            broken = true;
    }
}

std::vector<ShaderKeywordSet> PassRenderState::GetRejectedSets() const
{
    m_Lock.ReadLock();
    std::vector<ShaderKeywordSet> copy = m_Rejected;
    m_Lock.ReadUnlock();
    return copy;
}

int SelectPassPrograms(PassRenderState& state, const Shader* shader, const PassApplyContext& context,
    ParsedSubProgram* out[kPassProgramSlots])
{
    const ShaderKeywordSet& requested = context.keywords;
    ShaderKeywordSet substituted;
    int retries = 0;
    for (;;)
    {
        ClearPassOutputs(out);
        for (int stage = 0; stage < kPassProgramSlots; ++stage)
        {
            ParsedProgram* program = state.GetProgram(stage);
            if (program == nullptr)
                continue;
            int status = kSelectOk;
            out[stage] = program->SelectSubProgram(requested, &substituted, &status);
            if (status != kSelectFailed)
                continue;
            // The failed variant's set and the requested one are refused on
            // every stage, so each stage chooses again without them.
            for (int other = 0; other < kPassProgramSlots; ++other)
            {
                if (ParsedProgram* p = state.GetProgram(other))
                {
                    p->RejectKeywordSet(requested);
                    p->RejectKeywordSet(substituted);
                }
            }
            // Earlier stages may have chosen a variant whose set has just been refused, so their
            // choices are dropped too.
            ClearPassOutputs(out);
            ++retries;
            if (retries >= kMaxSelectionRetries)
                break;
            // The loop's increment makes this 0, so the choice starts again from the first slot.
            stage = -1;
        }
        // Without a failure there is nothing to merge or purge, and the usual path touches no
        // rejected list.
        if (retries == 0)
            break;
        state.MergeRejectedSets();
        if (state.HasRejectedVariants())
        {
            // Purging destroys variants that out may point at, so the stages must be chosen again
            // before returning. The retry count is kept, so the next round checks the list once
            // more and leaves the loop when no stage holds a listed variant.
            state.PurgeRejected();
            if (retries < kMaxSelectionRetries)
                continue;
            return FallBackToErrorShader(shader, kSelectFailed, out);
        }
        if (state.broken || retries >= kMaxSelectionRetries)
            return FallBackToErrorShader(shader, kSelectFailed, out);
        break;
    }

    if (out[1] != nullptr)
        return kSelectOk;
    // A linked program in the fragment slot with no vertex variant beside it calls for the
    // fall-back. With no retries no variant failed, so the whole shader is queued for replacement;
    // after one or more it is only queued for a recheck.
    const GpuProgram* fragment = out[2] != nullptr ? out[2]->GetGpuProgram() : nullptr;
    if (fragment != nullptr && fragment->stage == kGpuProgramStageLinked)
        return FallBackToErrorShader(shader, retries == 0 ? kSelectErrorShader : kSelectFailed, out);
    return kSelectOk;
}

ShaderPropertySheet& GetGlobalShaderProperties()
{
    // Made on the first call and held by pointer, so no destructor runs at exit and the reference
    // stays valid.
    static ShaderPropertySheet* s_Global = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    return *s_Global;
}

PassApplyContext& GetDefaultPassContext()
{
    // The lambda runs once, on the first call; later callers share the same object and see each
    // other's changes.
    static PassApplyContext s_Context = [] {
        PassApplyContext context;
        context.globalProperties = &GetGlobalShaderProperties();
        return context;
    }();
    return s_Context;
}

void SetErrorShaderPassQuery(ErrorShaderPassQuery query)
{
    s_ErrorShaderPassQuery.store(query);
}

void RecordShaderUsingErrorShader(int instanceID)
{
    // Recording an id twice changes nothing, as the registry is a set.
    std::lock_guard<std::mutex> lock(s_VariantRegistryMutex);
    s_ShadersUsingErrorShader.insert(instanceID);
}

void RecordShaderWithFailedVariants(int instanceID)
{
    std::lock_guard<std::mutex> lock(s_VariantRegistryMutex);
    s_ShadersWithFailedVariants.insert(instanceID);
}

bool IsShaderUsingErrorShader(int instanceID)
{
    std::lock_guard<std::mutex> lock(s_VariantRegistryMutex);
    return s_ShadersUsingErrorShader.count(instanceID) != 0;
}

bool HasShaderFailedVariants(int instanceID)
{
    std::lock_guard<std::mutex> lock(s_VariantRegistryMutex);
    return s_ShadersWithFailedVariants.count(instanceID) != 0;
}

void ClearShaderVariantRegistries()
{
    std::lock_guard<std::mutex> lock(s_VariantRegistryMutex);
    s_ShadersUsingErrorShader.clear();
    s_ShadersWithFailedVariants.clear();
}
