/*
 * Groups render nodes that share a pass, draw functions and compatible properties into batches and
 * sends each batch to the device as one instanced draw, one call to the node's batch function, or
 * single draws. SetupPass applies the pass and settles whether instancing is on; CanJoinBatch then
 * answers whether a node fits the open batch, Add queues or draws it, and Flush draws what is
 * queued. Built-in values such as the LOD fade change between nodes, so their writers either close
 * the open batch first or leave the new value to be copied into the instance stream. DrawSingle
 * applies a pass and draws one node without queueing.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DynamicPropertySheetApply.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LODFade.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
ShaderKeyword BatchInstancingKeyword()
{
    static const ShaderKeyword k = CreateShaderKeyword("INSTANCING_ON");
    return k;
}
ShaderKeyword BatchProceduralKeyword()
{
    static const ShaderKeyword k = CreateShaderKeyword("PROCEDURAL_INSTANCING_ON");
    return k;
}

// Mode 1 turns on plain instancing, 2 procedural, anything else neither. Both keywords are written
// each time because the context keeps them after the call, and one left from an earlier pass would
// select the wrong variant.
void SetInstancingKeywords(PassApplyContext& context, int mode)
{
    if (mode == 1)
        context.keywords.Enable(BatchInstancingKeyword());
    else
        context.keywords.Disable(BatchInstancingKeyword());
    if (mode == 2)
        context.keywords.Enable(BatchProceduralKeyword());
    else
        context.keywords.Disable(BatchProceduralKeyword());
}

// The result stays within 0 to 3, so it fits the two bits ApplyPassCommon gives it in m_PassFlags;
// a missing or unparsed shader counts as 0.
int ShaderBatchingMode(const Shader* shader)
{
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? (parsed->batchingMode & 3) : 0;
}
}

// Instancing needs the setting to be exactly 1 and is ruled out for motion vectors. The queue is
// used through m_Queue for each draw, so its nodes must stay in place while records are pending.
BatchRenderer::BatchRenderer(const RenderNodeQueue& queue, bool dynamicBatching, int instancing, bool motionVectors)
    : m_Queue(queue), m_Device(GetGfxDevice()), m_DynamicBatchingAllowed(dynamicBatching),
      m_InstancingAllowed(instancing == 1 && !motionVectors && IsInstancingAvailable()), m_MotionVectors(motionVectors)
{
    m_Pending.reserve(128);
}

// Pending records are not drawn here; the last batch needs a Flush before the renderer goes away.
BatchRenderer::~BatchRenderer() = default;

void BatchRenderer::ApplyPassCommon(PassApplyContext& context, SharedMaterialData& material, Shader* shader, int subShaderIndex,
                                    ParsedPass& pass)
{
    // The material's keywords join the context's for this application only.
    ParsedSubProgram* chosen[kPassProgramSlots] = {};
    // -1 means the pass could not be applied, and the drawing methods then do nothing. Any other
    // value is handed to the draw functions as their channel mask.
    m_PassState = ApplyMaterialPassWithKeywords(material.stateKey, &material.properties, material.keywords, context, pass, shader,
                                                subShaderIndex, nullptr, chosen, nullptr);
    const uint8_t batchingMode = static_cast<uint8_t>(ShaderBatchingMode(shader));
    // Bit 0 copies bit 0 of the pass state, bits 2 and 3 hold the batching mode. State 5 with mode
    // 2 gives 1 | (2 << 2) = 9. The assignment also clears bit 1, which SetupPass sets afterwards
    // for multi-pass objects.
    m_PassFlags = static_cast<uint8_t>((m_PassState != -1 && (m_PassState & 1) != 0 ? 1u : 0u) | (batchingMode << 2));
    const void* programs[kPassProgramSlots] = {};
    const GpuProgramParameterTable* tables[kPassProgramSlots] = {};
    for (int i = 0; i < kPassProgramSlots; ++i)
    {
        programs[i] = chosen[i];
        tables[i] = chosen[i] != nullptr ? &chosen[i]->parameters : nullptr;
    }
    SetupInstancing(context, material, programs, tables);
    m_InstancedLayoutTag = 0;
}

void BatchRenderer::SetupInstancing(PassApplyContext& context, SharedMaterialData& material, const void* const programs[kPassProgramSlots],
                                    const GpuProgramParameterTable* const tables[kPassProgramSlots])
{
    // Only the plain instancing keyword counts: a procedural pass (mode 2) leaves m_Instancing
    // false and takes the ordinary draw paths.
    m_Instancing = m_PassState != -1 && context.keywords.IsEnabled(BatchInstancingKeyword());
    if (!m_Instancing)
    {
        // Forgetting the programs together with the layout forces a rebuild at the next instanced
        // pass, even if it uses the same programs as before.
        if (m_LayoutBuilt)
            m_Layout.Reset();
        m_LayoutBuilt = false;
        std::fill(std::begin(m_LastPrograms), std::end(m_LastPrograms), nullptr);
        return;
    }
    // The layout is rebuilt only when the pass's programs change.
    if (!m_LayoutBuilt || !std::equal(std::begin(m_LastPrograms), std::end(m_LastPrograms), programs))
    {
        m_Layout.Build(tables);
        std::copy(programs, programs + kPassProgramSlots, m_LastPrograms);
        m_LayoutBuilt = true;
    }
    // Set even when the layout is kept, since two materials can share the same programs.
    m_Layout.sharedMaterial = &material;
}

namespace
{
int BuiltinVectorSlot(const char* name)
{
    int slot = -1;
    return FindBuiltinVector(name, &slot) ? slot : -1;
}
// The per-instance built-ins in the order the instance stream carries them.
const int* InstanceStreamSlots()
{
    // Looked up once; a name the device does not know stays -1. The positions matter: 0 to 6 are
    // SH, 7 is occlusion, 8 and 9 are the lightmaps, and AppendInstance, CarriesPerInstance and
    // LightmapsNeedOwnBatch index by them.
    static const int slots[10] = {
        BuiltinVectorSlot("zeruz_SHAr"), BuiltinVectorSlot("zeruz_SHAg"), BuiltinVectorSlot("zeruz_SHAb"),
        BuiltinVectorSlot("zeruz_SHBr"), BuiltinVectorSlot("zeruz_SHBg"), BuiltinVectorSlot("zeruz_SHBb"),
        BuiltinVectorSlot("zeruz_SHC"), BuiltinVectorSlot("zeruz_ProbesOcclusion"), BuiltinVectorSlot("zeruz_LightmapST"),
        BuiltinVectorSlot("zeruz_DynamicLightmapST")};
    return slots;
}
// The instancing layout's flags for the per-instance SH, probe occlusion
// and lightmap scale and offset.
constexpr uint32_t kLayoutInstancedSH = 0x7F0u;
// The masks are as wide as their groups in InstanceStreamSlots: seven bits for SH, one for
// occlusion, two for the lightmaps. Any set bit makes the group count as carried.
constexpr uint32_t kLayoutInstancedOcclusion = 0x800u;
constexpr uint32_t kLayoutInstancedLightmaps = 0x3000u;
} // namespace

// Reads the instancing state and layout, so it has to run after ApplyPassCommon has set them for
// the new pass.
void BatchRenderer::MarkProbeOcclusion(bool probeOcclusion)
{
    // Bit 3: the probe occlusion was asked for while each instance carries
    // its SH but not its occlusion.
    const uint32_t mask = m_Instancing && m_LayoutBuilt ? m_Layout.builtinMask : 0u;
    if (probeOcclusion && (mask & kLayoutInstancedSH) != 0 && (mask & kLayoutInstancedOcclusion) == 0)
        m_BatchFlags |= 8u;
    else
        m_BatchFlags &= static_cast<uint8_t>(~8u);
}

bool BatchRenderer::CarriesPerInstance(int slot) const
{
    // A negative slot must be refused here, or it would match a built-in whose lookup failed and
    // is stored as -1.
    if (!m_Instancing || !m_LayoutBuilt || slot < 0)
        return false;
    const int* slots = InstanceStreamSlots();
    uint32_t rows = 0;
    for (int i = 0; i < 7; ++i)
        if (slots[i] == slot)
            rows = kLayoutInstancedSH;
    if (slots[7] == slot)
        rows = kLayoutInstancedOcclusion;
    if (slots[8] == slot || slots[9] == slot)
        rows = kLayoutInstancedLightmaps;
    // A slot outside the stream leaves rows at 0, which makes this false.
    return (m_Layout.builtinMask & rows) != 0;
}

bool BatchRenderer::LightmapsNeedOwnBatch(int slot) const
{
    // A realtime-lightmapped node may draw with vertex streams of its own,
    // so its lightmap values open a batch of their own.
    const int* slots = InstanceStreamSlots();
    if (slot != slots[8] && slot != slots[9])
        return false;
    // Looks at the newest pending record, so the batch must not be empty; WriteBuiltinVector
    // checks that first. Indices 0xFFFE and above do not count as a realtime lightmap.
    return m_Queue.nodes[m_Pending.back().nodeIndex].lightmapIndexDynamic < 0xFFFE;
}

// Replaces the pass state that pending records would be drawn with and does not flush them, so an
// open batch has to be flushed before the call. Returns the pass state, -1 on failure.
int BatchRenderer::SetupPass(PassApplyContext& context, SharedMaterialData& material, Shader* shader, int subShaderIndex, ParsedPass& pass,
                             int passIndex, uint32_t nodeBatchFlags, bool multiPass, bool probeOcclusion, const void* grabState)
{
    (void)passIndex;
    (void)grabState;
    bool candidate = false, procedural = false;
    if (m_InstancingAllowed)
    {
        candidate = (material.flags & kSharedMaterialInstancing) != 0 && pass.hasInstancingVariant;
        procedural = pass.hasProceduralInstancingVariant;
    }
    // Bits 0 and 1 tell which instancing variants the pass can use, bits 4 and 5 keep the node's
    // two instancing flags for CanJoinBatch, and bits 3 and 6 start cleared. Node flags 6 with
    // only plain instancing available give 1 | (3 << 4) = 0x31.
    m_BatchFlags = static_cast<uint8_t>((candidate ? 1u : 0u) | (procedural ? 2u : 0u) | (((nodeBatchFlags >> 1) & 3u) << 4));
    // Plain instancing wins when a node qualifies for both kinds.
    const int mode = (nodeBatchFlags & kRenderNodeBatchInstancing) != 0 && candidate            ? 1
                     : (nodeBatchFlags & kRenderNodeBatchProceduralInstancing) != 0 && procedural ? 2
                                                                                                   : 0;
    SetInstancingKeywords(context, mode);
    ApplyPassCommon(context, material, shader, subShaderIndex, pass);
    // Must follow ApplyPassCommon, which overwrites m_PassFlags. The bit later stops DrawBatch
    // from allowing dynamic batching.
    if (multiPass)
        m_PassFlags |= 2;
    MarkProbeOcclusion(probeOcclusion);
    return m_PassState;
}

BatchRenderer::NodeProperties BatchRenderer::NodeData(const RenderNode& node, uint32_t subMesh)
{
    NodeProperties p;
    if (const RenderNodePropertyEntry* entries = node.GetPropertyArray())
    {
        // Without materials there is no entry to pick, and materialCount - 1 below would wrap to a
        // huge index.
        if (node.materialCount <= 0)
            return p;
        // Entries count from the node's first submesh in its static batch: first 4 and submesh 6
        // give entry 2. With only two materials the clamp then takes entry 1.
        const uint32_t index = subMesh >= node.staticBatchFirstSubMesh ? subMesh - node.staticBatchFirstSubMesh : 0;
        const RenderNodePropertyEntry& e = entries[std::min<uint32_t>(index, static_cast<uint32_t>(node.materialCount - 1))];
        p.sheet = e.sheet;
        // The lowest bit is not part of the key: words 10 and 11 both give key 5.
        p.key = e.hashWord >> 1;
        p.layout = e.layoutHash;
        return p;
    }
    p.sheet = node.GetSingleProperties();
    p.key = node.propertyHashWord >> 1;
    p.layout = node.propertyLayoutHash;
    return p;
}

bool BatchRenderer::ApplyBatchProperties()
{
    if (m_PassState == -1)
    {
        // Values gathered for a pass that failed are dropped, so they cannot reach a later one.
        m_BatchSheet.ClearAll();
        return false;
    }
    // An empty sheet is never sent.
    ApplyDynamicPropertySheet(m_Device, m_BatchSheet);
    return true;
}

// Does not compare the node's property block with the open batch. CanJoinBatch gives that answer,
// and on a break the batch must be flushed before adding.
void BatchRenderer::Add(uint32_t nodeIndex, uint32_t subMesh)
{
    if (!ApplyBatchProperties())
        return;
    const RenderNode& node = m_Queue.nodes[nodeIndex];
    const NodeProperties data = NodeData(node, subMesh);
    const uint32_t key = data.key;
    // DrawBatch takes the functions from the first record and uses them for the whole batch, so a
    // node that differs in any of these must start a new one.
    if (node.draw != m_CurrentDraw || node.drawBatch != m_CurrentBatchDraw || node.batchFlags != m_CurrentBatchFlags ||
        node.batchGroup != m_CurrentBatchGroup)
    {
        Flush(0);
        m_CurrentDraw = node.draw;
        m_CurrentBatchDraw = node.drawBatch;
        m_CurrentBatchFlags = node.batchFlags;
        m_CurrentBatchGroup = node.batchGroup;
    }
    const int batchingMode = (m_PassFlags >> 2) & 3;
    // Without instancing, a node queues only if the pass state has bit 0, the node allows dynamic
    // batching and the shader permits it: mode 0 does, mode 2 does while the LOD fade is 0, modes
    // 1 and 3 do not.
    const bool alone = m_MotionVectors ||
                       (!m_Instancing && ((m_PassFlags & 1) == 0 || (node.batchFlags & kRenderNodeBatchDynamic) == 0 ||
                                          (batchingMode != 0 && (batchingMode != 2 || node.lodFade != 0.0f))));
    if (alone)
    {
        // Earlier records go out first to keep the draw order.
        Flush(0);
        const RenderNodeDrawEntry record{nodeIndex, subMesh};
        DrawBatch(&record, 1);
        m_CurrentPropertyKey = key;
        return;
    }
    if (m_Pending.empty())
    {
        m_CurrentPropertyKey = key;
        if (m_Instancing)
        {
            m_InstancedLayoutTag = data.layout;
            // Bit 6: the first block fits the batch's layout (it is the layout).
            m_BatchFlags |= 0x40;
            // A block the layout cannot hold is applied to the device directly. With bit 6 clear,
            // only nodes with the same property key can still join.
            if (data.sheet != nullptr && !m_Layout.IsSheetCompatible(*data.sheet))
            {
                m_BatchFlags &= static_cast<uint8_t>(~0x40u);
                m_Device.ApplyShaderPropertiesCopied(*data.sheet);
            }
        }
    }
    m_Pending.push_back(RenderNodeDrawEntry{nodeIndex, subMesh});
    if (m_Instancing)
        AppendInstance(nodeIndex, subMesh);
}

// Updates the layout tag and bit 6 as it decides, so it is not a pure query; Add sets both again
// when it opens the next instanced batch.
int BatchRenderer::CanJoinBatch(const RenderNode& node, uint32_t subMesh)
{
    const uint32_t nodeBatchFlags = node.batchFlags;
    const int32_t nodeBatchGroup = node.batchGroup;
    const NodeProperties data = NodeData(node, subMesh);
    // The flags matter only if the pass has an instancing variant to choose.
    if ((m_BatchFlags & 3u) != 0 && ((m_BatchFlags >> 4) & 3u) != ((nodeBatchFlags >> 1) & 3u))
        return kBatchBreakInstancingFlags;
    if (nodeBatchGroup != m_CurrentBatchGroup)
        return kBatchBreakBatchGroup;
    if (data.key == m_CurrentPropertyKey)
        return kBatchJoins;
    if (!m_Instancing)
        return kBatchBreakPropertyBlock;
    // Instanced blocks join when they hold the same properties at the same
    // places as the batch's first block.
    const uint32_t tag = data.layout;
    if (tag != m_InstancedLayoutTag)
    {
        const bool previous = (m_BatchFlags & 0x40) != 0;
        const bool fits = tag == 0 || data.sheet == nullptr || m_Layout.IsSheetCompatible(*data.sheet);
        m_InstancedLayoutTag = tag;
        if (fits)
            m_BatchFlags |= 0x40;
        else
            m_BatchFlags &= static_cast<uint8_t>(~0x40u);
        // Both sides must fit. If the batch fits and a new layout fits too, the node joins and its
        // layout becomes the one compared next; if either does not, the batch breaks.
        return previous && fits ? kBatchJoins : kBatchBreakInstancedProperties;
    }
    return (m_BatchFlags & 0x40) != 0 ? kBatchJoins : kBatchBreakInstancedProperties;
}

// Has to run while the device's block still holds this node's values, which is why Add calls it at
// once instead of at Flush.
void BatchRenderer::AppendInstance(uint32_t nodeIndex, uint32_t subMesh)
{
    const InstanceRecordSlots slots = GetInstanceRecordSlots(m_Layout.builtinMask);
    const size_t at = m_InstanceStream.size();
    // Rows start zeroed, so a built-in the device does not know is sent as zeros.
    m_InstanceStream.resize(at + slots.slotsPerInstance, InstanceRecord{0, 0, {0, 0}});
    m_InstanceStream[at].nodeIndex = nodeIndex;
    m_InstanceStream[at].subMesh = subMesh;
    // The built-in values the layout carries per instance follow the record,
    // as the trackers left them in the device's block for this node.
    const int* builtins = InstanceStreamSlots();
    auto copy = [&](uint32_t offset, int first, int n) {
        for (int i = 0; i < n; ++i)
            if (builtins[first + i] >= 0)
                std::memcpy(&m_InstanceStream[at + offset + i], &m_Device.GetBuiltinValues().GetVector(builtins[first + i]), 16);
    };
    // Offset 0 is the record itself, so it can stand for a group that is not carried.
    if (slots.shOffset != 0)
        copy(slots.shOffset, 0, 7);
    if (slots.occlusionOffset != 0)
        copy(slots.occlusionOffset, 7, 1);
    if (slots.lightmapOffset != 0)
        copy(slots.lightmapOffset, 8, 2);
}

void BatchRenderer::Flush(int reason)
{
    (void)reason;
    if (m_Pending.empty())
        return;
    DrawBatch(m_Pending.data(), static_cast<int>(m_Pending.size()));
    m_Pending.clear();
    // DrawInstancedBatch empties the stream only when it draws; the other paths leave it, and
    // stale rows would otherwise mix with the next batch.
    m_InstanceStream.clear();
}

namespace
{
void CollectFillJob(void* userData, const JobWaitHandle& job)
{
    static_cast<std::vector<JobWaitHandle>*>(userData)->push_back(job);
}
} // namespace

// Returns false, having drawn nothing, when the layout or the node cannot draw instanced;
// DrawBatch then goes on to its other paths.
bool BatchRenderer::DrawInstancedBatch(const RenderNodeDrawEntry* records, int count, uint32_t channelMask)
{
    const RenderNode& node = m_Queue.nodes[records[0].nodeIndex];
    if (!m_LayoutBuilt || m_Layout.maxInstanceCount == 0 || m_Layout.maxInstanceCount == 0xFFFFFFFFu ||
        node.prepareInstancedGeometry == nullptr)
        return false;
    const InstanceRecordSlots slots = GetInstanceRecordSlots(m_Layout.builtinMask);
    // A single draw handed over by DrawSingle has no stream yet.
    if (m_InstanceStream.size() != static_cast<size_t>(count) * slots.slotsPerInstance)
    {
        m_InstanceStream.clear();
        for (int i = 0; i < count; ++i)
            AppendInstance(records[i].nodeIndex, records[i].subMesh);
    }
    std::vector<JobWaitHandle> jobs;
    InstancedNodeDrawArgs args;
    args.prepareGeometry = node.prepareInstancedGeometry;
    // The pointer carries the mask itself, not an address, so it must be converted back and not
    // dereferenced.
    args.geometryUserData = reinterpret_cast<void*>(static_cast<uintptr_t>(channelMask));
    args.addFillJob = &CollectFillJob;
    args.fillJobUserData = &jobs;
    DrawInstancedNodes(m_Device, m_Layout, m_Queue.nodes.data(), m_InstanceStream.data(), static_cast<uint32_t>(m_InstanceStream.size()),
                       args);
    // The fill jobs read the instance stream, which the next batch reuses.
    if (!jobs.empty())
        WaitForJobs(jobs.data(), static_cast<unsigned>(jobs.size()));
    m_InstanceStream.clear();
    return true;
}

void BatchRenderer::DrawBatch(const RenderNodeDrawEntry* records, int count)
{
    if (count <= 0 || m_PassState == -1)
        return;
    const uint32_t channelMask = static_cast<uint32_t>(m_PassState);
    const RenderNode& node = m_Queue.nodes[records[0].nodeIndex];
    // Counts batches handed over: ten records drawn one by one in the loop below still add 1.
    ++m_DrawCalls;
    if (m_Instancing && DrawInstancedBatch(records, count, channelMask))
        return;
    // A single record left over from a failed instanced draw skips this branch and goes to the
    // batch function or the loop.
    if (count == 1 && !m_Instancing)
    {
        SetupObjectMatrix(m_Device, node);
        // A node keeping last frame's vertices binds them for the motion pass.
        const RenderNodeDrawFunction draw =
            m_MotionVectors && (node.flags & kRendererLastPositionsBit) != 0 && node.secondDraw != nullptr ? node.secondDraw : node.draw;
        if (draw != nullptr)
            draw(m_Queue, records[0].nodeIndex, channelMask, static_cast<int>(records[0].subMesh));
        return;
    }
    if (node.drawBatch != nullptr)
    {
        // Objects drawn in several passes are not combined.
        node.drawBatch(m_Queue, records, count, channelMask, m_DynamicBatchingAllowed && (m_PassFlags & 2) == 0);
        return;
    }
    // A node type without a batch function draws its records one by one.
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& n = m_Queue.nodes[records[i].nodeIndex];
        SetupObjectMatrix(m_Device, n);
        if (n.draw != nullptr)
            n.draw(m_Queue, records[i].nodeIndex, channelMask, static_cast<int>(records[i].subMesh));
    }
}

// Like SetupPass it replaces the pass state without flushing, so no records may be pending.
void BatchRenderer::DrawSingle(PassApplyContext& context, SharedMaterialData& material, Shader* shader, int subShaderIndex, ParsedPass& pass,
                               int passIndex, uint32_t nodeIndex, uint32_t subMesh, const void* grabState, bool probeOcclusion)
{
    (void)passIndex;
    (void)grabState;
    const RenderNode& node = m_Queue.nodes[nodeIndex];
    int mode = 0;
    // Instancing a lone node takes a flag of its own besides the usual conditions; otherwise both
    // keywords are switched off.
    if (m_InstancingAllowed && (node.batchFlags & kRenderNodeBatchSingleInstancing) != 0)
    {
        if ((material.flags & kSharedMaterialInstancing) != 0 && pass.hasInstancingVariant && (node.batchFlags & kRenderNodeBatchInstancing) != 0)
            mode = 1;
        else if (pass.hasProceduralInstancingVariant && (node.batchFlags & kRenderNodeBatchProceduralInstancing) != 0)
            mode = 2;
    }
    SetInstancingKeywords(context, mode);
    ApplyPassCommon(context, material, shader, subShaderIndex, pass);
    MarkProbeOcclusion(probeOcclusion);
    if (ApplyBatchProperties())
    {
        const RenderNodeDrawEntry record{nodeIndex, subMesh};
        DrawBatch(&record, 1);
    }
}

namespace
{
int LODFadeSlot()
{
    static const int slot = [] {
        int s = -1;
        return FindBuiltinVector("zeruz_LODFade", &s) ? s : -1;
    }();
    return slot;
}
} // namespace

// Sets the block and the remembered fade to the same zero, so SetLODFade can skip nodes without a
// fade. It writes past the batch without flushing.
void BatchRenderer::BeginLODFade()
{
    m_LastLODFade = 0.0f;
    if (LODFadeSlot() < 0)
        return;
    m_Device.GetBuiltinValues().GetVector(LODFadeSlot()) = ShaderVector4f{0, 0, 0, 0};
    m_Device.GetBuiltinValues().changed = 1;
}

void BatchRenderer::SetLODFade(float fade)
{
    const int slot = LODFadeSlot();
    if (slot < 0 || LODFadeEquivalent(fade, m_LastLODFade))
        return;
    m_LastLODFade = fade;
    float v[4];
    LODFadeVector(fade, v);
    // An instanced batch stays open across a fade change; only the device's block is updated.
    if (m_Instancing)
    {
        std::memcpy(&m_Device.GetBuiltinValues().GetVector(slot), v, sizeof(v));
        m_Device.GetBuiltinValues().changed = 1;
        return;
    }
    WriteBuiltinVector(slot, v, kBatchBreakInstancingFlags);
}

void BatchRenderer::WriteBuiltinVector(int slot, const float value[4], int reason, bool keepInstancedBatch)
{
    ShaderVector4f& current = m_Device.GetBuiltinValues().GetVector(slot);
    // Compares bits, not numbers: 0.0 and -0.0 count as different and close the batch.
    if (std::memcmp(&current, value, sizeof(float) * 4) == 0)
        return;
    // An open instanced batch that carries the value per instance stays
    // open: the next record takes the value from the block.
    if (keepInstancedBatch && !m_Pending.empty() && CarriesPerInstance(slot) && !LightmapsNeedOwnBatch(slot))
    {
        std::memcpy(&current, value, sizeof(float) * 4);
        m_Device.GetBuiltinValues().changed = 1;
        return;
    }
    // Must come before the write, so that pending records are still drawn with the old value.
    Flush(reason);
    std::memcpy(&current, value, sizeof(float) * 4);
    m_Device.GetBuiltinValues().changed = 1;
    FastPropertyName name;
    name.index = static_cast<int32_t>(FastPropertyName::kBuiltinVectorBits | static_cast<uint32_t>(slot));
    ShaderVector4f v;
    std::memcpy(&v, value, sizeof(float) * 4);
    // The sheet carries the value to the device at the next ApplyBatchProperties, before the next
    // record is drawn.
    m_BatchSheet.SetVector(name, v, 2);
}
