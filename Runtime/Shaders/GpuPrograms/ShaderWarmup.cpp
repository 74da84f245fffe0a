/*
 * Queues one item per variant of the loaded shaders' passes and works through the queue with draws
 * of a zeroed triangle. Run is the centre: it opens a WarmupScope for the frame, matrices and
 * geometry, has Collect fill the queue on the first step, then hands items from m_Next onward to
 * WarmupShaderPass. Queue, position and counters live in the run object between steps, until Clear
 * resets them. Queued passes are retained, so whatever drops items must release them too.
 */
#include "Runtime/Shaders/GpuPrograms/ShaderWarmup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Shaders/InstancedDrawing.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Every channel, so that whatever a vertex program reads has a source.
constexpr uint32_t kWarmupChannels = 63;
// Bytes per vertex of the layout that kWarmupChannels yields. The two must change together, or the
// vertex declaration would read past the chunk's 3 * 60 = 180 bytes.
constexpr uint32_t kWarmupStride = 60;
constexpr uint32_t kWarmupVertices = 3;
constexpr ShaderKeyword kInstancingOnKeyword = 25;
constexpr uint32_t kInstanceStep = 32;
constexpr int kWarmupTriangles = 0;

StaticVertexFormat s_WarmupVertexFormat(kWarmupChannels);

MeshVertexFormat* WarmupVertexFormat()
{
    // The declaration must describe the same 60-byte vertex whichever way the format is obtained,
    // since the chunk is written without asking which one was used.
    if (MeshVertexFormat* format = s_WarmupVertexFormat.GetVertexFormat())
        return format;
    // Before the device resolved the static formats: the same layout.
    VertexChannelsInfo channels;
    BuildChannelsForMask(channels.channels, kDefaultChannelFormats, kWarmupChannels, 0);
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

// channelMask is the value ApplyPass returned, so the declaration is chosen for the channels the
// applied pass reports. The chunk must have been filled and released by PrepareWarmupGeometry
// before.
void DrawWarmupChunk(GfxDevice& device, DynamicVBO& buffer, int channelMask)
{
    buffer.DrawChunk(WarmupVertexFormat()->GetVertexDeclaration(device, static_cast<uint32_t>(channelMask)));
}

// Of the vertex and fragment programs, the one with fewer variants drives
// the loop, so the draws number the smaller variant count.
const ParsedProgram* DrivingProgram(const ParsedPass& pass)
{
    const ParsedProgram* vertex = pass.state.GetProgram(1);
    const ParsedProgram* fragment = pass.state.GetProgram(2);
    // With 12 vertex and 4 fragment variants the fragment program drives and 4 items result. On a
    // tie the vertex program drives. If only one of the two exists it drives alone, and with
    // neither the result is null.
    if (vertex != nullptr && fragment != nullptr && fragment->GetVariantCount() < vertex->GetVariantCount())
        return fragment;
    return vertex != nullptr ? vertex : fragment;
}
}  // namespace

DynamicVBO* PrepareWarmupGeometry(GfxDevice& device)
{
    if (device.GetRenderer() == 4)
        return nullptr;
    DynamicVBO& buffer = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!buffer.GetChunk(kWarmupStride, kWarmupVertices, 2, 0, kWarmupTriangles, &vertices, &indices) || vertices == nullptr)
        return nullptr;
    // All three corners coincide at zero, so the triangle has no area, and the other channels read
    // as zero instead of stale buffer contents.
    std::memset(vertices, 0, size_t(kWarmupStride) * kWarmupVertices);
    // The chunk has to be released before it can be drawn. It reports all 3 vertices and no
    // indices, and the buffer then serves each DrawChunk of the step without being refilled.
    buffer.ReleaseChunk(kWarmupVertices, 0);
    return &buffer;
}

int WarmupShaderPass(const Shader& shader, ParsedPass& pass, PassApplyContext& context, DynamicVBO& buffer)
{
    const ParsedShader* parsed = shader.GetParsedShader();
    // ApplyPass fills this with the subprogram picked per slot. Slots may stay null, which the
    // instancing branch passes on as null parameter tables.
    ParsedSubProgram* chosen[kPassProgramSlots] = {};
    const int channels = pass.ApplyPass(0, parsed != nullptr ? parsed->defaults : nullptr, context, &shader, 0, nullptr, chosen, nullptr);
    // -1 means the pass did not apply. Any other value is the channel mask for the draw, so 0 is
    // still a success.
    if (channels == -1)
        return 0;
    GfxDevice& device = GetGfxDevice();
    // Both conditions are needed: the keyword can be on for a pass that has no instancing variant,
    // and that pass takes the plain draw below.
    if (context.keywords.IsEnabled(kInstancingOnKeyword) && pass.hasInstancingVariant)
    {
        const GpuProgramParameterTable* tables[kPassProgramSlots] = {};
        for (int i = 0; i < kPassProgramSlots; ++i)
            tables[i] = chosen[i] != nullptr ? &chosen[i]->parameters : nullptr;
        InstancingLayout layout;
        layout.Build(tables);
        // When the defaults cannot be filled, nothing is drawn, yet the pass counts as applied and
        // the function still returns 1.
        if (FillInstancingDefaults(device, layout))
        {
            // Every buffer size the device will bind gets made now: one
            // draw per 32-instance step up to the layout's maximum.
            if (HasInstancingModes12())
            {
                // The sum is made in 64 bits so that adding a step to a large maximum cannot wrap.
                // A maximum of 100 gives limit 132 and draws for 32, 64, 96 and min(100, 128) =
                // 100 instances; a maximum of 64 gives just 32 and 64.
                const uint64_t limit = uint64_t(layout.maxInstanceCount) + kInstanceStep;
                for (uint64_t n = kInstanceStep; n < limit; n += kInstanceStep)
                {
                    device.BindConstantBuffers(nullptr, nullptr, 0, static_cast<int>(std::min<uint64_t>(layout.maxInstanceCount, n)));
                    DrawWarmupChunk(device, buffer, channels);
                }
            }
            else
            {
                device.BindConstantBuffers(nullptr, nullptr, 0, static_cast<int>(kInstanceStep));
                DrawWarmupChunk(device, buffer, channels);
            }
        }
        // Puts the instance count back to 0 whether or not a draw happened, so that the next plain
        // warm-up draw does not inherit it.
        device.BindConstantBuffers(nullptr, nullptr, 0, 0);
        return 1;
    }
    DrawWarmupChunk(device, buffer, channels);
    return 1;
}

WarmupScope::WarmupScope(GfxDevice& device) : m_Device(device)
{
    if (!m_Device.IsInsideFrame())
    {
        // m_BegunHere is set before the state check, so the destructor ends the frame even when
        // the constructor leaves early. A frame that was already open is left for its owner to
        // end.
        m_Device.BeginFrame();
        m_BegunHere = true;
        if (!m_Device.IsValidState())
        {
            m_Valid = false;
            return;
        }
    }
    m_Geometry = PrepareWarmupGeometry(m_Device);
    if (m_Geometry == nullptr)
        return;
    // The current matrices must be saved before the projection below overwrites them. Without
    // geometry nothing is saved, and the optional stays empty.
    m_Matrices.emplace(m_Device);
    LoadFullScreenOrthoMatrix(m_Device, -1.0f, 100.0f);
}

WarmupScope::~WarmupScope()
{
    // Reset by hand because members are destroyed only after this body: the matrices would
    // otherwise be restored after EndFrame.
    m_Matrices.reset();
    if (m_BegunHere)
        m_Device.EndFrame();
}

// One step with an unreachable limit empties the whole queue in a single call, and the local run
// is discarded with it.
void WarmupAllShaders()
{
    ShaderWarmupRun run;
    run.Step(std::numeric_limits<size_t>::max());
}

// A run dropped halfway still holds a reference for each queued item, and Clear gives those back.
ShaderWarmupRun::~ShaderWarmupRun()
{
    Clear();
}

// Releases one reference per item, including items already drawn, since Run only advances m_Next
// and never removes anything. Resetting m_Collected makes the next step gather the shaders anew.
void ShaderWarmupRun::Clear()
{
    for (Item& item : m_Items)
        item.pass->Release();
    m_Items.clear();
    m_Next = 0;
    m_Collected = false;
    m_Shaders = 0;
    m_Combinations = 0;
    m_Seconds = 0.0;
}

void ShaderWarmupRun::Collect()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<Shader>(), objects);
    // Subshaders and shaders share passes and programs: each is warmed once.
    std::set<const ParsedPass*> warmedPasses;
    std::set<const ParsedProgram*> warmedPrograms;
    for (Object* object : objects)
    {
        Shader* shader = static_cast<Shader*>(object);
        // A shader still between its loading steps has no runtime form yet.
        const ParsedShader* parsed = shader->GetParsedShader();
        if (parsed == nullptr)
            continue;
        // Counts every shader that has a runtime form, even if all its passes turn out to be
        // listed already.
        ++m_Shaders;
        for (const ParsedSubShader* sub : parsed->subShaders)
        {
            if (sub == nullptr)
                continue;
            for (ParsedPass* pass : sub->passes)
            {
                // The insert comes last in the condition, so only normal passes enter the set. It
                // reports false for a pass already seen.
                if (pass == nullptr || pass->type != kParsedPassNormal || !warmedPasses.insert(pass).second)
                    continue;
                const ParsedProgram* driving = DrivingProgram(*pass);
                if (driving == nullptr)
                {
                    // A pass with neither program has nothing to draw but still counts as one
                    // combination in the summary.
                    m_Combinations += 1;
                    continue;
                }
                // A pass whose driving program is already listed through another pass adds no
                // items.
                if (!warmedPrograms.insert(driving).second)
                    continue;
                for (size_t i = 0; i < driving->GetVariantCount(); ++i)
                {
                    // One reference per item, not per pass: a program with 4 variants retains its
                    // pass 4 times, matching the release loop in Clear. It keeps the pass alive
                    // between steps even if its shader is destroyed.
                    pass->Retain();
                    // The shader is kept as an instance ID, not a pointer, so that a later step
                    // can notice that it is gone.
                    m_Items.push_back(Item{shader->GetInstanceID(), pass, static_cast<int>(i)});
                }
            }
        }
    }
    m_Collected = true;
}

bool ShaderWarmupRun::Step(size_t programs)
{
    return Run(programs, 0);
}

// The clamp to 1 matters because Run reads 0 as "use the program count": a caller that overruns
// its planned calls gets everything left.
bool ShaderWarmupRun::StepShare(int callsLeft)
{
    return Run(0, std::max(callsLeft, 1));
}

// A positive callsLeft replaces programs with a computed share; otherwise programs is used as
// given. Returns true when the run is over.
bool ShaderWarmupRun::Run(size_t programs, int callsLeft)
{
    if (!IsGfxDeviceCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    const double start = GetTimeSinceStartup();
    WarmupScope scope(device);
    if (!scope.IsValid() || scope.Geometry() == nullptr)
    {
        Clear();
        return true;
    }
    DynamicVBO& buffer = *scope.Geometry();
    if (!m_Collected)
        Collect();
    PassApplyContext context = GetDefaultPassContext();
    int lastShader = 0;
    // A share of what is left: the last call takes all of it.
    if (callsLeft > 0)
        programs = (m_Items.size() - m_Next + static_cast<size_t>(callsLeft) - 1) / static_cast<size_t>(callsLeft);
    size_t warmed = 0;
    // At least one program is allowed per step, so repeated calls always finish, even Step(0).
    // Skipped items do not count towards the limit.
    while (m_Next < m_Items.size() && warmed < std::max<size_t>(programs, 1))
    {
        const Item& item = m_Items[m_Next++];
        Shader* shader = dynamic_cast<Shader*>(InstanceIDToObject(item.shader));
        const ParsedProgram* driving = DrivingProgram(*item.pass);
        // The queue may be many frames old, so the shader, the driving program and the variant
        // index are all checked again before use.
        if (shader == nullptr || driving == nullptr || static_cast<size_t>(item.variant) >= driving->GetVariantCount())
            continue;
        // Each shader's passes start from a fresh context.
        if (item.shader != lastShader)
        {
            context = GetDefaultPassContext();
            lastShader = item.shader;
        }
        // Selects the variant through its keywords. The context is a local copy, so the default
        // context keeps its own.
        context.keywords = driving->GetVariant(static_cast<size_t>(item.variant))->keywords;
        m_Combinations += WarmupShaderPass(*shader, *item.pass, context, buffer);
        ++warmed;
    }
    m_Seconds += GetTimeSinceStartup() - start;
    if (m_Next < m_Items.size())
        return false;
    // The summary has to be printed before Clear, which zeroes the counters it shows.
    PrintConsole("Shader warmup: %i shaders %i combinations %.3fs\n", m_Shaders, m_Combinations, m_Seconds);
    Clear();
    return true;
}
