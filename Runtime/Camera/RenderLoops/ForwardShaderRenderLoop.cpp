/*
 * Draws one list of render objects through the forward path, for either the opaque or the
 * transparent queues. DoForwardShaderRenderLoop prepares a loop object holding a light block per
 * object and a draw item per eligible pass, sorts the items (in a job when a job queue exists) and
 * renders them. The two Less functions decide the draw order, and RenderChunk walks the sorted
 * items, setting up a pass when the draw state changes and otherwise joining draws into a batch.
 * Lighting, shadows and reflection probes come in through hook tables whose members may be null,
 * so they are tested before use. The order is fixed: shadows are begun before preparation, the
 * sort ends before the chunk runs, and Cleanup comes last because it may free the loop.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardReflectionProbeHooks.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// The loop, its sort data and its scratch are allocated and freed under this one label; a new
// allocation here must be deleted with the label it was made with.
constexpr MemLabelId kForwardLoopLabel{2};
constexpr int kForwardPathVertexLit = 0;
constexpr int kForwardMinItemsPerChunk = 128;
// About one light block with a few lights per object.
constexpr size_t kForwardBlockBytesPerObject = 192;
// The value of sortingGroupWord >> 12 for an object in no sorting group: the upper 20 bits all
// set.
constexpr uint32_t kNoSortingGroupBits = 0xFFFFFu;

// The keywords the chunk switches itself. The lighting hooks receive the same keyword set and may
// change others in it.
struct ForwardKeywords
{
    ShaderKeyword instancing = CreateShaderKeyword("INSTANCING_ON");
    ShaderKeyword procedural = CreateShaderKeyword("PROCEDURAL_INSTANCING_ON");
    ShaderKeyword lodFade = CreateShaderKeyword("LOD_FADE_CROSSFADE");
    // What the chunk leaves set when it ends.
    ShaderKeyword shadowKeywords[4] = {CreateShaderKeyword("SHADOWS_DEPTH"), CreateShaderKeyword("SHADOWS_CUBE"),
                                       CreateShaderKeyword("SHADOWS_SCREEN"), CreateShaderKeyword("SHADOWS_SOFT")};
    // On for base pass draws whose light block answers a non-zero probe mode, off for the other
    // passes.
    ShaderKeyword lightProbeSH = CreateShaderKeyword("LIGHTPROBE_SH");
};
// Built on the first call rather than at program start, so the keywords are not created during
// static initialisation. Later calls get the same object.
const ForwardKeywords& GetForwardKeywords()
{
    static const ForwardKeywords k;
    return k;
}

// Indices of built-in vectors in the device's value table, looked up by name once. They start at
// -1, and the code that writes through them skips negative slots.
struct ForwardBuiltinSlots
{
    int worldTransformParams = -1, lightmapST = -1, dynamicLightmapST = -1, lodFade = -1;
    int sh[7] = {-1, -1, -1, -1, -1, -1, -1};
    ForwardBuiltinSlots()
    {
        FindBuiltinVector("zeruz_WorldTransformParams", &worldTransformParams);
        FindBuiltinVector("zeruz_LightmapST", &lightmapST);
        FindBuiltinVector("zeruz_DynamicLightmapST", &dynamicLightmapST);
        FindBuiltinVector("zeruz_LODFade", &lodFade);
        const char* names[7] = {"zeruz_SHAr", "zeruz_SHAg", "zeruz_SHAb", "zeruz_SHBr", "zeruz_SHBg", "zeruz_SHBb", "zeruz_SHC"};
        for (int i = 0; i < 7; ++i)
            FindBuiltinVector(names[i], &sh[i]);
    }
};
const ForwardBuiltinSlots& GetForwardBuiltinSlots()
{
    static const ForwardBuiltinSlots s;
    return s;
}

// Needs a context with nodes. The sort functions can rely on that, because preparation makes no
// items when the context has none.
const RenderNode& ForwardNodeOf(const ForwardShaderRenderLoop& loop, const RenderObjectData& o)
{
    return loop.context->nodes->nodes[o.nodeIndex];
}

// Null when the node has no material array or the object's index is not below the count.
// Preparation and drawing both skip such an object.
SharedMaterialData* ForwardMaterialOf(const RenderNode& node, const RenderObjectData& o)
{
    const uint32_t index = o.MaterialIndex();
    return node.materials != nullptr && static_cast<int32_t>(index) < node.materialCount ? node.materials[index].sharedMaterial : nullptr;
}

// Packs both lightmap indices into one word, so a single compare tells whether two nodes share
// their lightmaps. Baked index 3 with dynamic index 2 gives 0x00020003; sorting by the word
// therefore groups by the dynamic index first.
uint32_t ForwardLightmapWord(const RenderNode& n)
{
    return static_cast<uint32_t>(n.lightmapIndex) | static_cast<uint32_t>(n.lightmapIndexDynamic) << 16;
}

// The sort uses the instance ID and not the pointer, so the order does not depend on where shaders
// lie in memory. An object without a shader counts as 0.
int32_t ForwardShaderID(const RenderObjectData& o)
{
    return o.shader != nullptr ? o.shader->GetInstanceID() : 0;
}

// Statically batched nodes first; between two of them the batch order
// decides.  Answers -1 (a first), 1 (b first), 2 (both static and equal) or
// 0 (neither static).
int ForwardStaticRule(const RenderObjectData& ea, const RenderObjectData& eb, const RenderNode& na, const RenderNode& nb)
{
    // A node is statically batched when it has a non-zero sub-mesh count in its static batch.
    const bool sa = na.staticBatchSubMeshCount != 0, sb = nb.staticBatchSubMeshCount != 0;
    if (sa != sb)
        return sa ? -1 : 1;
    if (!sa)
        return 0;
    // The sort key comes before the batch's own order, so neighbours in one static batch stay
    // together only while their keys match.
    if (ea.sortKey != eb.sortKey)
        return ea.sortKey < eb.sortKey ? -1 : 1;
    if (na.staticBatchId != nb.staticBatchId)
        return na.staticBatchId < nb.staticBatchId ? -1 : 1;
    if (na.staticBatchFirstSubMesh != nb.staticBatchFirstSubMesh)
        return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh ? -1 : 1;
    // The callers test for -1 and so answer false whichever way round the items are given: the two
    // count as equal, and the tie-breaks further down are not reached.
    return 2;
}

// Handed over to ForwardSortJob, which deletes it. The scheduling side must not touch it after the
// hand-over.
struct ForwardSortJobData
{
    ForwardShaderRenderLoop* loop;
    bool opaque;
    bool frontToBack;
};

// Sorts the loop's items in place. Nothing may read the items' order until the job is done; their
// number does not change, so Execute can take the count while the sort is still running.
void ForwardSortJob(void* userData)
{
    ForwardSortJobData* data = static_cast<ForwardSortJobData*>(userData);
    ForwardSortContext context{data->loop, data->frontToBack};
    std::vector<ForwardDrawItem>& items = data->loop->items;
    if (data->opaque)
        RenderLoopSort(items.data(), items.size(), RenderLoopContextLess<ForwardSortContext, ForwardDrawItem, &ForwardOpaqueLess>{&context});
    else
        RenderLoopSort(items.data(), items.size(), RenderLoopContextLess<ForwardSortContext, ForwardDrawItem, &ForwardTransparentLess>{&context});
    ZERUZ_DELETE(data, kForwardLoopLabel);
}

// The state a draw item sets up; equal states share one pass set-up.
struct ForwardDrawState
{
    // Compared by address: two materials with equal contents still count as different states.
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const ParsedPass* pass = nullptr;
    uint32_t stateFlags = 0;
    uint32_t lightmaps = 0;
    // Points into the loop's block buffer. That buffer grows only during preparation, so the
    // address holds for the whole chunk.
    const uint8_t* block = nullptr;
};

// Answers 0 when the two states can share a set-up, else a number for the first difference found.
// RenderChunk looks only at zero or not zero.
int CompareForwardDrawState(const ForwardDrawState& a, const ForwardDrawState& b)
{
    if (a.material != b.material)
        return 3;
    if (a.pass != b.pass)
        return 4;
    if (a.stateFlags != b.stateFlags)
    {
        // The XOR leaves the bits that differ, and bit 15 is reported ahead of bit 17. Flags
        // 0x20001 against 0x00001 leave 0x20000, which is bit 17, so the answer is 6; a different
        // sub-shader index or LOD fade bit alone gives 1.
        const uint32_t diff = a.stateFlags ^ b.stateFlags;
        return (diff & (1u << 15)) != 0 ? 5 : (diff & (1u << 17)) != 0 ? 6 : 1;
    }
    if (a.lightmaps != b.lightmaps)
        return 14;
    // Two objects without a block match; one with a block never matches one without.
    if (a.block == nullptr || b.block == nullptr)
        return a.block == b.block ? 0 : 7;
    const ForwardLightingHooks& hooks = GetForwardLightingHooks();
    // Distinct blocks can still hold equal lights, which is what the hook decides. Without the
    // hook they are taken as equal.
    if (a.block == b.block || hooks.equalBlocks == nullptr)
        return 0;
    return hooks.equalBlocks(a.block, b.block) ? 0 : 7;
}

// Writes straight into the device's values, past the batch renderer, so pending draws must be
// flushed first. An unchanged value is left alone and does not raise the changed mark.
void SetBuiltinVectorDirect(GfxDevice& device, int slot, float x, float y, float z, float w)
{
    if (slot < 0)
        return;
    ShaderVector4f& v = device.GetBuiltinValues().GetVector(slot);
    if (v.x == x && v.y == y && v.z == z && v.w == w)
        return;
    v = ShaderVector4f{x, y, z, w};
    device.GetBuiltinValues().changed = 1;
}

// Runs the callback nodes from index i whose queue is below the limit: a
// node of queue q runs after every item of q and before the first above it.
void RunForwardCallbackNodes(const RenderNodeQueue& queue, uint32_t& i, int32_t limit, PassApplyContext& context)
{
    // The index i belongs to the caller and keeps its place between calls, so a node that has been
    // passed is not run again by a later call with a higher limit.
    const uint32_t end = static_cast<uint32_t>(queue.nodes.size());
    const ForwardKeywords& k = GetForwardKeywords();
    for (; i < end; ++i)
    {
        const RenderNode& node = queue.nodes[i];
        // The atomic read gives a whole value even if another thread stores to the field, but the
        // relaxed order promises nothing about the node's other fields. The cast is there because
        // atomic_ref is given a non-const object.
        const int32_t q = std::atomic_ref<int32_t>(const_cast<int32_t&>(node.callbackQueue)).load(std::memory_order_relaxed);
        // Stopping at the first node that is not yet due relies on the callback nodes lying in
        // ascending queue order.
        if (q >= limit)
            break;
        if (node.loopKind == kRenderNodeLoopCallback && node.callback != nullptr)
        {
            // An earlier batch may have left these on, and the callback's own draws would then
            // pick instanced shader variants.
            context.keywords.Disable(k.instancing);
            context.keywords.Disable(k.procedural);
            node.callback(q, i, context, node.callbackData);
        }
    }
}
}

// One table for the whole program, with its members null until something fills them. Callers test
// a member before calling it.
ForwardLightingHooks& GetForwardLightingHooks()
{
    static ForwardLightingHooks hooks;
    return hooks;
}

ForwardReflectionProbeHooks& GetForwardReflectionProbeHooks()
{
    static ForwardReflectionProbeHooks hooks;
    return hooks;
}

ForwardLoopSettings& GetForwardLoopSettings()
{
    static ForwardLoopSettings settings;
    return settings;
}

// Decides whether a pass gives a draw item. Preparation asks this several times for a pass, so the
// answer must depend on the arguments alone.
bool IsForwardPassEligible(bool softVegetation, uint32_t passRequirementFlags, int lightMode, bool lightmapped, bool vertexLitPath,
                           bool hasPixelLights, const SharedMaterialData* material)
{
    // Bit 0 of the requirement flags marks a pass that is drawn only while soft vegetation is on.
    if ((passRequirementFlags & 1u) != 0 && !softVegetation)
        return false;
    bool eligible;
    // On the vertex-lit path a lightmapped object takes modes 0 and 2, one without a lightmap 0
    // and 1. Otherwise modes 0 and 4 are taken, and the additive mode 5 only when the object has a
    // per-pixel light, as it would draw nothing without one.
    if (vertexLitPath)
        eligible = lightMode == 0 || (lightMode == 1 && !lightmapped) || (lightMode == 2 && lightmapped);
    else
        eligible = lightMode == 0 || lightMode == 4 || (lightMode == 5 && hasPixelLights);
    if (!eligible)
        return false;
    const SharedMaterialData* shared = material;
    // The range check guards the tag table, since a light mode may lie outside it; such a pass
    // cannot be switched off through the material.
    if (shared != nullptr && lightMode >= 0 && lightMode < kPassTypeCount)
    {
        const ShaderTagID tag = PassTypeTagIDs[lightMode];
        if (std::find(shared->disabledPasses.begin(), shared->disabledPasses.end(), tag) != shared->disabledPasses.end())
            return false;
    }
    return true;
}

// Order of opaque items: layer, queue, first passes, static batches, a coarse distance when asked,
// then state (lightmaps, shader, key, pass), and the exact distance near the end. Items that share
// state thus end up next to each other, where the chunk can batch them.
bool ForwardOpaqueLess(const ForwardSortContext& context, const ForwardDrawItem& a, const ForwardDrawItem& b)
{
    const ForwardShaderRenderLoop& loop = *context.loop;
    const RenderObjectData& ea = loop.objects[static_cast<size_t>(a.object)];
    const RenderObjectData& eb = loop.objects[static_cast<size_t>(b.object)];
    const RenderNode& na = ForwardNodeOf(loop, ea);
    const RenderNode& nb = ForwardNodeOf(loop, eb);
    if (ea.sortingLayerValue != eb.sortingLayerValue)
        return ea.sortingLayerValue < eb.sortingLayerValue;
    if (ea.queue != eb.queue)
        return ea.queue < eb.queue;
    // Inside one layer and queue, the first passes of all objects are drawn before any object's
    // later pass, so additive light passes follow the base passes they add to.
    const bool fa = (a.flags & kForwardItemFirstPass) != 0, fb = (b.flags & kForwardItemFirstPass) != 0;
    if (fa != fb)
        return fa;
    const int rule = ForwardStaticRule(ea, eb, na, nb);
    if (rule != 0)
        return rule == -1;
    if (context.frontToBack)
    {
        // The distance's top byte holds the sign and the upper seven exponent bits, so one bucket
        // spans a factor of four and state still sorts inside it. Distances -2.5 and -7 both give
        // 0xC0 and tie here; -9 gives 0xC1 and comes later. The copy through memcpy reads the
        // float's bits without breaking the aliasing rules.
        uint32_t da, db;
        std::memcpy(&da, &ea.sortDistance, 4);
        std::memcpy(&db, &eb.sortDistance, 4);
        if ((da >> 24) != (db >> 24))
            return (da >> 24) < (db >> 24);
    }
    const uint32_t la = ForwardLightmapWord(na), lb = ForwardLightmapWord(nb);
    if (la != lb)
        return la < lb;
    // The pointer test comes first, so the IDs are fetched only for differing shaders.
    if (ea.shader != eb.shader && ForwardShaderID(ea) != ForwardShaderID(eb))
        return ForwardShaderID(ea) < ForwardShaderID(eb);
    if (ea.sortKey != eb.sortKey)
        return ea.sortKey < eb.sortKey;
    if (a.PassIndex() != b.PassIndex())
        return a.PassIndex() < b.PassIndex();
    // The higher instancing key goes first, which puts objects with equal keys side by side.
    if (ea.instancingKey != eb.instancingKey)
        return ea.instancingKey > eb.instancingKey;
    if (std::isnan(ea.sortDistance) || std::isnan(eb.sortDistance))
        return false;
    // The larger value goes first, the reverse of the transparent order.
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance > eb.sortDistance;
    // The object's place in the list settles what is left, so the result does not hang on the sort
    // being stable.
    return a.object < b.object;
}

// Blending depends on draw order, so here distance comes right after layer and queue, and the
// state that saves set-ups decides only between objects at equal distance.
bool ForwardTransparentLess(const ForwardSortContext& context, const ForwardDrawItem& a, const ForwardDrawItem& b)
{
    const ForwardShaderRenderLoop& loop = *context.loop;
    const RenderObjectData& ea = loop.objects[static_cast<size_t>(a.object)];
    const RenderObjectData& eb = loop.objects[static_cast<size_t>(b.object)];
    const RenderNode& na = ForwardNodeOf(loop, ea);
    const RenderNode& nb = ForwardNodeOf(loop, eb);
    if (ea.sortingLayerValue != eb.sortingLayerValue)
        return ea.sortingLayerValue < eb.sortingLayerValue;
    if (ea.queue != eb.queue)
        return ea.queue < eb.queue;
    if (std::isnan(ea.sortDistance) || std::isnan(eb.sortDistance))
        return false;
    if (ea.sortDistance != eb.sortDistance)
        return ea.sortDistance < eb.sortDistance;
    // The group word is skipped only when neither object is in a group. If one word is 0xFFFFF000
    // and the other 0x00001002, the whole words are compared and the grouped object goes first.
    const uint32_t ga = ea.sortingGroupWord >> 12, gb = eb.sortingGroupWord >> 12;
    if (!(ga == kNoSortingGroupBits && gb == kNoSortingGroupBits) && ea.sortingGroupWord != eb.sortingGroupWord)
        return ea.sortingGroupWord < eb.sortingGroupWord;
    // Two materials on one node at the same distance are drawn in the order of the node's material
    // list, not in sort key order.
    if (ea.nodeIndex == eb.nodeIndex && ea.sortKey != eb.sortKey && ea.MaterialIndex() != eb.MaterialIndex())
        return ea.MaterialIndex() < eb.MaterialIndex();
    // Unlike the opaque order this comes after distance, so a far object's later passes are drawn
    // before a nearer object's first pass.
    const bool fa = (a.flags & kForwardItemFirstPass) != 0, fb = (b.flags & kForwardItemFirstPass) != 0;
    if (fa != fb)
        return fa;
    const int rule = ForwardStaticRule(ea, eb, na, nb);
    if (rule != 0)
        return rule == -1;
    const uint32_t la = ForwardLightmapWord(na), lb = ForwardLightmapWord(nb);
    if (la != lb)
        return la < lb;
    if (ea.shader != eb.shader && ForwardShaderID(ea) != ForwardShaderID(eb))
        return ForwardShaderID(ea) < ForwardShaderID(eb);
    if (ea.sortKey != eb.sortKey)
        return ea.sortKey < eb.sortKey;
    if (a.PassIndex() != b.PassIndex())
        return a.PassIndex() < b.PassIndex();
    return a.object < b.object;
}

// fetch_sub answers the count before the subtraction, so 1 means this was the last reference. The
// acquire-release order makes other threads' earlier writes visible before the delete. The caller
// must not use the loop afterwards.
void ForwardShaderRenderLoop::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, kForwardLoopLabel);
}

// Gives back the context reference that Execute took. Clearing the pointer makes a second call do
// nothing.
void ForwardShaderRenderLoopScratch::OnComplete()
{
    if (context != nullptr)
        context->Release();
    context = nullptr;
}

// Builds the loop from a copy of the list: sub-shader choice, light block, shadow receiver mark
// and draw items. Items come out in object and pass order and are sorted later. The caller gets a
// loop it must release, even when it holds no items.
ForwardShaderRenderLoop* PrepareForwardShaderRenderLoop(RenderLoopContext& context, const std::vector<RenderObjectData>& list,
                                                        int renderingPath, void* shadows)
{
    ForwardShaderRenderLoop* loop = ZERUZ_NEW(ForwardShaderRenderLoop, kForwardLoopLabel);
    loop->context = &context;
    loop->objects = list;
    loop->shadows = shadows;
    // Block offsets and receiver marks run parallel to the objects. A skipped object keeps its
    // slot with -1 and 0, so an item's object index fits all three arrays.
    loop->blockOffsets.resize(list.size(), -1);
    loop->shadowReceivers.resize(list.size(), 0);
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    // An estimate that saves regrowing: 10 objects reserve 1920 bytes. The buffer may still grow
    // and move, which is why blocks are remembered by offset and not by address.
    loop->blocks.reserve(lighting.computeBlock != nullptr ? list.size() * kForwardBlockBytesPerObject : 0);
    const bool softVegetation = GetForwardLoopSettings().softVegetation;
    const bool vertexLit = renderingPath == kForwardPathVertexLit;
    if (context.nodes == nullptr)
        return loop;
    for (size_t n = 0; n < loop->objects.size(); ++n)
    {
        RenderObjectData& e = loop->objects[n];
        const RenderNode& node = ForwardNodeOf(*loop, e);
        const ParsedShader* parsed = e.shader != nullptr ? e.shader->GetParsedShader() : nullptr;
        const SharedMaterialData* material = ForwardMaterialOf(node, e);
        // No items are made for an object without a parsed shader or a material, so it is not
        // drawn by this loop.
        if (parsed == nullptr || material == nullptr)
            continue;
        // Index values 0xFFFE and 0xFFFF both stand for no baked lightmap.
        const bool lightmapped = node.lightmapIndex < 0xFFFE;
        bool useVertexLit = false;
        // -1 means no sub-shader has been chosen yet; an index set earlier is kept.
        if (e.subShaderIndex == -1)
        {
            // Entry 2 is the forward sub-shader. On the vertex-lit path, or when the shader has no
            // forward one, entry 1 (lightmapped) or entry 0 is taken instead, and the object is
            // then lit as vertex-lit even if the camera is not.
            int chosen = parsed->pathSubShaders[2];
            if (vertexLit || chosen == -1)
            {
                chosen = parsed->pathSubShaders[lightmapped ? 1 : 0];
                useVertexLit = true;
            }
            if (chosen < 0 || static_cast<size_t>(chosen) >= parsed->subShaders.size())
                continue;
            e.subShaderIndex = static_cast<int16_t>(chosen);
        }
        // Later users of the same list see the choice.
        if (n < list.size())
            const_cast<RenderObjectData&>(list[n]).subShaderIndex = e.subShaderIndex;
        // Checked again because the index may have come in with the list. The cast turns a
        // negative index into a huge number, so that is turned away as well.
        if (static_cast<size_t>(e.subShaderIndex) >= parsed->subShaders.size())
            continue;
        const ParsedSubShader& sub = *parsed->subShaders[static_cast<size_t>(e.subShaderIndex)];
        const bool vertexPath = vertexLit || useVertexLit;
        int32_t pixelLights = 0;
        if (lighting.computeBlock != nullptr)
        {
            ForwardBlockRequest request;
            request.nodeIndex = e.nodeIndex;
            request.vertexLit = vertexPath;
            request.vertexLitPath = vertexLit;
            request.hasAddPass = sub.hasForwardAdd;
            request.baseDirectionalOnly = sub.forwardBaseDirectionalOnly;
            // The hook appends to the buffer, so an address taken from it earlier may no longer
            // hold. The light count below adds the offset to the buffer's current start for that
            // reason.
            const int32_t offset = lighting.computeBlock(loop->blocks, context, request);
            loop->blockOffsets[n] = offset;
            if (offset >= 0 && lighting.pixelLightCount != nullptr)
                pixelLights = lighting.pixelLightCount(loop->blocks.data() + offset);
        }
        auto eligible = [&](const ParsedPass& pass) {
            return IsForwardPassEligible(softVegetation, pass.passFlags, pass.lightMode, lightmapped, vertexPath, pixelLights > 0, material);
        };
        // The node's bounds widen the maps of the lights it receives.  Only
        // its forward base and forward add passes take their shadows.
        const int32_t offset = loop->blockOffsets[n];
        if (offset >= 0 && shadows != nullptr && lighting.addShadowReceivers != nullptr && !vertexLit)
        {
            // Reads is true only if a base or add pass will really be drawn, so an add pass that
            // falls away for lack of per-pixel lights does not count.
            const bool reads = std::any_of(sub.passes.begin(), sub.passes.end(),
                                           [&](const ParsedPass* pass) { return (pass->lightMode == 4 || pass->lightMode == 5) && eligible(*pass); });
            loop->shadowReceivers[n] =
                lighting.addShadowReceivers(shadows, loop->blocks.data() + offset, node, sub.forwardAddShadows, reads) ? 1 : 0;
        }
        // Only one or more than one matters, so counting stops at two.
        int count = 0;
        for (const ParsedPass* pass : sub.passes)
            if (eligible(*pass) && ++count == 2)
                break;
        // Marks the first eligible pass, which need not be pass 0 of the sub-shader.
        bool first = true;
        for (size_t j = 0; j < sub.passes.size(); ++j)
        {
            ParsedPass* pass = sub.passes[j];
            if (!eligible(*pass))
                continue;
            ForwardDrawItem item;
            item.pass = pass;
            item.object = static_cast<int32_t>(n);
            // The low bits hold the pass's index in the sub-shader, the light mode sits above
            // them, and the flags are added. With passes of modes 3, 4 and 5 and one per-pixel
            // light, pass 0 is dropped, pass 1 is marked first and multi-pass, and pass 2
            // multi-pass only.
            item.flags = static_cast<uint32_t>(j) | static_cast<uint32_t>(pass->lightMode) << kForwardItemLightModeShift |
                         (first ? kForwardItemFirstPass : 0u) | (count > 1 ? kForwardItemMultiPass : 0u);
            first = false;
            loop->items.push_back(item);
        }
    }
    return loop;
}

// Runs one loop from start to end. The objects' sub-shader choices are written back into the
// caller's list, and the loop itself is gone when this returns.
void DoForwardShaderRenderLoop(RenderLoopContext& context, std::vector<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool noDynamicBatching, bool clearFirst, int flags)
{
    // Nothing to draw and no callback node to run: only the clear and the
    // view are left, without the loop's allocations and its device job.
    if (objects.empty() && (context.nodes == nullptr || context.nodes->nodes.empty()))
    {
        // The view and the clear must still happen here, because whatever draws next into the
        // target counts on them.
        GfxDevice& device = GetGfxDevice();
        device.SetViewMatrix(context.worldToCamera);
        if (clearFirst && context.camera != nullptr)
            context.camera->Clear(false);
        return;
    }
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    // Begun before preparation, since preparation reports each receiver to the object made here.
    void* shadows = lighting.beginShadows != nullptr ? lighting.beginShadows(context, results, opaque) : nullptr;
    ForwardShaderRenderLoop* loop = PrepareForwardShaderRenderLoop(context, objects, results.renderingPath, shadows);
    // The maps' jobs run beside the sort.
    if (shadows != nullptr && lighting.prepareShadows != nullptr)
        lighting.prepareShadows(shadows);
    // Front to back unless the camera says otherwise or the device removes
    // hidden surfaces itself.
    loop->frontToBack = context.opaqueSortMode != 0 ? context.opaqueSortMode == 1 : !GetForwardLoopSettings().hiddenSurfaceRemoval;
    // Allocated on its own because the job deletes it; it must not be read after the job is
    // scheduled.
    ForwardSortJobData* data = ZERUZ_NEW(ForwardSortJobData, kForwardLoopLabel);
    *data = ForwardSortJobData{loop, opaque, loop->frontToBack};
    JobWaitHandle sortJob;
    // Without a job queue the sort runs right here, and the handle stays empty, so there is
    // nothing to wait for later.
    if (JobQueueExists())
        ScheduleJob(sortJob, &ForwardSortJob, data);
    else
        ForwardSortJob(data);
    loop->PerformRendering(sortJob, noDynamicBatching, clearFirst, opaque, flags);
}

// Draws the shadow maps, sets the view, clears, draws the items and then cleans up. The loop must
// not be used after this returns.
void ForwardShaderRenderLoop::PerformRendering(JobWaitHandle sortJob, bool noDynamicBatching, bool clearFirst, bool opaque, int loopFlags)
{
    (void)loopFlags;  // no VR device is installed: its pre-opaque hook never runs
    GfxDevice& device = GetGfxDevice();
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    // The shadow bits are worked out anew for the loop. The hook's answer is masked to those two
    // bits, so it cannot switch batching or instancing.
    flags = static_cast<uint8_t>(flags & ~(kForwardLoopShadows | kForwardLoopSoftShadows));
    if (shadows != nullptr && lighting.renderShadowMaps != nullptr)
        flags |= lighting.renderShadowMaps(shadows, GetDefaultPassContext().keywords) & (kForwardLoopShadows | kForwardLoopSoftShadows);
    // Set after the shadow maps are drawn, so it replaces any view they left, and before the
    // clear.
    device.SetViewMatrix(context->worldToCamera);
    if (clearFirst && context->camera != nullptr)
        context->camera->Clear(false);
    if (GetForwardLightingHooks().beforeRendering != nullptr)
        GetForwardLightingHooks().beforeRendering();
    flags = static_cast<uint8_t>(flags & ~(kForwardLoopDynamicBatching | kForwardLoopInstancing));
    if (GetForwardLoopSettings().dynamicBatching && !noDynamicBatching)
        flags |= kForwardLoopDynamicBatching;
    // Cameras of type 4 draw without instancing.
    if (context->cameraType != 4)
        flags |= kForwardLoopInstancing;
    Execute(sortJob, opaque, true, GetDefaultPassContext());
    // Callback nodes and hooks may have changed the view, so the camera's is put back for what
    // follows.
    device.SetViewMatrix(context->worldToCamera);
    // Must stay the last statement: it drops the loop's reference and may delete this object.
    Cleanup();
}

// Packs the loop into a single command and hands it to the device behind a fence on the sort.
void ForwardShaderRenderLoop::Execute(JobWaitHandle sortJob, bool opaque, bool shadowmask, const PassApplyContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // These limits steer the callback nodes and do not filter the items. The end is exclusive: a
    // callback of queue 2500 belongs to the opaque loop, one of queue 2501 to the transparent
    // loop.
    const int32_t startQueue = opaque ? 0 : 2501;
    const int32_t endQueue = opaque ? 2501 : 5000;
    // The GLES device records on one thread: one chunk holds every item.
    const uint32_t itemCount = static_cast<uint32_t>(items.size());
    const uint32_t perChunk = std::max<uint32_t>(kForwardMinItemsPerChunk, itemCount + 1);
    (void)perChunk;
    ForwardShaderRenderLoopScratch* scratch = ZERUZ_NEW(ForwardShaderRenderLoopScratch, kForwardLoopLabel);
    scratch->passContext = passContext;
    // Keeps the context alive for as long as the command needs it; OnComplete is the matching
    // release.
    context->AddRef();
    scratch->context = context;
    scratch->firstItem = 0;
    scratch->endItem = itemCount;
    // The search for callback nodes starts behind the prepared nodes.
    scratch->firstCallbackNode = context->nodes != nullptr ? static_cast<uint32_t>(context->nodes->GetPreparedCount()) : 0;
    scratch->currentQueue = scratch->startQueue = startQueue;
    scratch->endQueue = endQueue;
    // The target's size is taken once here and handed to the additive lights' set-up, which may
    // need it for their scissor rectangles.
    scratch->targetWidth = device.GetCurrentTargetWidth();
    scratch->targetHeight = device.GetCurrentTargetHeight();
    scratch->lastChunk = true;
    scratch->shadowmask = shadowmask;
    GfxDeviceAsyncCommand* command = scratch;
    // The device waits for the sort before the chunk runs.
    device.ExecuteAsync(MakeGfxJobFence(sortJob), 1, &command, &ForwardShaderRenderLoop::RenderChunk, this);
    // Relies on the device being done with the command once ExecuteAsync has returned.
    ZERUZ_DELETE(scratch, kForwardLoopLabel);
}

// Draws the scratch's range of sorted items. Pending draws sit in the batch renderer, so state is
// changed only after a flush. Callback nodes are run between queues, and the caller's scissor
// state is put back at the end.
void ForwardShaderRenderLoop::RenderChunk(GfxDevice* device, GfxDeviceAsyncCommand* command, void* userData)
{
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(userData);
    ForwardShaderRenderLoopScratch& scratch = *static_cast<ForwardShaderRenderLoopScratch*>(command);
    if (loop.context->nodes == nullptr)
        return;
    const RenderNodeQueue& queue = *loop.context->nodes;
    const ForwardKeywords& keywords = GetForwardKeywords();
    const ForwardBuiltinSlots& slots = GetForwardBuiltinSlots();
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    PassApplyContext& passContext = scratch.passContext;

    // Additive lights may set their own scissor, so the state found here is kept for restoring.
    const bool scissor = device->IsScissorEnabled();
    const RectInt scissorRect = device->GetScissorRect();
    BatchRenderer batch(queue, (loop.flags & kForwardLoopDynamicBatching) != 0, (loop.flags & kForwardLoopInstancing) != 0 ? 1 : 0, false);
    batch.BeginLODFade();

    // The state of the last set-up. It counts only while haveLast is true, which is dropped
    // whenever something else has drawn in between.
    ForwardDrawState last;
    bool haveLast = false;
    int previousMode = -1;
    uint32_t callback = scratch.firstCallbackNode;
    int32_t currentQueue = scratch.currentQueue;
    const uint32_t nodeEnd = static_cast<uint32_t>(queue.nodes.size());
    // Passes over callbacks that belong to an earlier loop: the transparent loop starts at 2501
    // and so skips those up to 2500.
    while (callback < nodeEnd && queue.nodes[callback].callbackQueue < currentQueue)
        ++callback;
    // True while the zero SH is what was last written, so a run of passes other than the base pass
    // writes it once. The flag below does the same for the identity lightmap transform.
    bool shWritten = false;
    bool lightmapWritten = false;
    const ForwardReflectionProbeHooks& probeHooks = GetForwardReflectionProbeHooks();
    const bool probesBound = probeHooks.choose != nullptr && probeHooks.write != nullptr;
    ReflectionProbePair lastProbes;
    ReflectionProbePair nodeProbes;
    bool probesWritten = false;

    for (uint32_t k = scratch.firstItem; k < scratch.endItem; ++k)
    {
        const ForwardDrawItem& item = loop.items[k];
        const RenderObjectData& e = loop.objects[static_cast<size_t>(item.object)];
        const RenderNode& node = queue.nodes[e.nodeIndex];
        SharedMaterialData* material = ForwardMaterialOf(node, e);
        if (material == nullptr || item.pass == nullptr)
            continue;
        const int32_t offset = loop.blockOffsets[static_cast<size_t>(item.object)];
        const uint8_t* block = offset >= 0 ? loop.blocks.data() + offset : nullptr;
        // First item of a higher queue. The flush puts the lower queue's draws on the device
        // before the callbacks run; going from queue 2000 to 2450 runs the callbacks of 2000 to
        // 2449. They may change device state, so the next draw sets up its pass and probes again.
        if (e.queue > currentQueue)
        {
            batch.Flush(0);
            RunForwardCallbackNodes(queue, callback, e.queue, passContext);
            haveLast = false;
            probesWritten = false;
            currentQueue = e.queue;
        }
        ForwardDrawState state;
        state.material = material;
        state.shader = e.shader;
        state.pass = item.pass;
        // Bit 17: some light casts shadows in the loop and the node is a
        // receiver inside the camera's shadow volume.
        const bool receivesShadows = (loop.flags & kForwardLoopShadows) != 0 && loop.shadowReceivers[static_cast<size_t>(item.object)] != 0;
        // Bits 0 to 14 hold the sub-shader index, bit 15 the transform bit, bit 16 the LOD fade
        // and bit 17 the shadows. Sub-shader 1 of a fading node that receives shadows gives
        // 0x30001.
        state.stateFlags = (static_cast<uint32_t>(e.subShaderIndex) & 0x7FFFu) | ((node.transformType & 4) != 0 ? 1u << 15 : 0u) |
                           (receivesShadows ? 1u << 17 : 0u) |
                           (node.lodFade > 0.0f ? 1u << 16 : 0u);
        state.lightmaps = ForwardLightmapWord(node);
        state.block = block;
        const int mode = item.LightMode();
        bool setup = true;
        // The set-up is skipped only if the state matches the last one and the batch can take the
        // sub-mesh. Additive draws always set up, and so does the item after one.
        if (mode != 5 && previousMode != 5 && haveLast && CompareForwardDrawState(state, last) == 0)
        {
            setup = batch.CanJoinBatch(node, e.subMeshIndex) != kBatchJoins;
        }
        // A different probe pair binds other cube textures: a new draw set-up.
        bool probesChanged = false;
        if (probesBound)
        {
            probeHooks.choose(*loop.context, e.nodeIndex, nodeProbes);
            probesChanged = !probesWritten || std::memcmp(&nodeProbes, &lastProbes, sizeof(nodeProbes)) != 0;
            setup = setup || probesChanged;
        }
        previousMode = mode;
        if (setup)
        {
            // The draws gathered so far must go out under the old keywords and values before those
            // change below.
            batch.Flush(0);
            if (probesChanged)
            {
                probeHooks.write(*device, nodeProbes);
                lastProbes = nodeProbes;
                probesWritten = true;
            }
            last = state;
            haveLast = true;
            if ((state.stateFlags & (1u << 16)) != 0)
                passContext.keywords.Enable(keywords.lodFade);
            else
                passContext.keywords.Disable(keywords.lodFade);
            SetBuiltinVectorDirect(*device, slots.worldTransformParams, 0, 0, 0, (state.stateFlags & (1u << 15)) != 0 ? -1.0f : 1.0f);
            if (lighting.setupObjectLightmaps != nullptr)
                lighting.setupObjectLightmaps(*device, node, passContext.keywords);
        }
        // Per-draw built-in values: the LOD fade, lightmap scale and offset,
        // then the light probe SH of the light block.
        batch.SetLODFade(node.lodFade);
        // A realtime-lightmapped node needs its own realtime scale and
        // offset even without a baked lightmap.
        const bool nodeLightmap = (node.lightmapIndex < 0xFFFE || node.lightmapIndexDynamic < 0xFFFE) && node.staticBatchSubMeshCount == 0;
        // A node with its own lightmap transform writes it each time. Other nodes, statically
        // batched ones included, need the identity once, until a lightmapped node overwrites it.
        if (nodeLightmap || !lightmapWritten)
        {
            // Scale 1 and offset 0.
            const float identity[4] = {1, 1, 0, 0};
            const bool realtimeFree = node.lightmapIndexDynamic >= 0xFFFE;
            if (slots.lightmapST >= 0)
                batch.WriteBuiltinVector(slots.lightmapST, nodeLightmap ? node.lightmapST : identity, kBatchBreakLightmap, realtimeFree);
            if (slots.dynamicLightmapST >= 0)
                batch.WriteBuiltinVector(slots.dynamicLightmapST, nodeLightmap ? node.lightmapSTDynamic : identity, kBatchBreakLightmap, realtimeFree);
            lightmapWritten = !nodeLightmap;
        }
        // The base pass takes the block's SH; every other pass zero.
        if (mode == 4 && block != nullptr && lighting.blockSH != nullptr)
        {
            float sh[7][4];
            const int32_t probeMode = lighting.blockSH(block, sh);
            for (int i = 0; i < 7; ++i)
                if (slots.sh[i] >= 0)
                    batch.WriteBuiltinVector(slots.sh[i], sh[i], kBatchBreakSH);
            if (probeMode != 0)
                passContext.keywords.Enable(keywords.lightProbeSH);
            else
                passContext.keywords.Disable(keywords.lightProbeSH);
            // The block's SH has replaced the zeros, so the next pass of another mode must write
            // them again.
            shWritten = false;
        }
        else if (!shWritten)
        {
            const float zero[4] = {0, 0, 0, 0};
            for (int s : slots.sh)
                if (s >= 0)
                    batch.WriteBuiltinVector(s, zero, kBatchBreakSH);
            passContext.keywords.Disable(keywords.lightProbeSH);
            shWritten = true;
        }
        if (mode == 5)
        {
            // One additive draw per per-pixel light of the block.
            const int32_t pixelLights = block != nullptr && lighting.pixelLightCount != nullptr ? lighting.pixelLightCount(block) : 0;
            // Nothing was drawn, yet previousMode is already 5, so the next item still does a full
            // set-up.
            if (pixelLights == 0 || lighting.setupAddLight == nullptr)
                continue;
            // These draws go past the batch, so what is pending must be sent first to keep the
            // sorted order.
            batch.Flush(0);
            for (int32_t j = 0; j < pixelLights; ++j)
            {
                const bool scissored = lighting.setupAddLight(*device, block, j, passContext.keywords, *loop.context, scratch.targetWidth,
                                                              scratch.targetHeight, loop.shadows, receivesShadows);
                batch.DrawSingle(passContext, *material, e.shader, e.subShaderIndex, *item.pass, item.PassIndex(), e.nodeIndex, e.subMeshIndex,
                                 nullptr, false);
                // Restored after each light, or one light's rectangle would also clip the next
                // light's draw.
                if (scissored)
                {
                    if (scissor)
                        device->SetScissorRect(scissorRect);
                    else
                        device->DisableScissor();
                }
            }
            // The lights' own set-ups have replaced the pass state, so nothing after them may join
            // on the old one.
            haveLast = false;
            continue;
        }
        // Comes before SetupPass because it changes keywords, and the pass is set up with the
        // keywords as they stand then.
        if (setup && block != nullptr && lighting.setupPassLights != nullptr && (mode == 1 || mode == 2 || mode == 4))
            lighting.setupPassLights(*device, block, mode, passContext.keywords, loop.shadows, receivesShadows);
        if (setup)
            batch.SetupPass(passContext, *material, e.shader, e.subShaderIndex, *item.pass, item.PassIndex(), node.batchFlags,
                            (item.flags & kForwardItemMultiPass) != 0, false, nullptr);
        batch.Add(e.nodeIndex, e.subMeshIndex);
    }
    // Sends the draws still pending. The keywords are cleared after this, since those draws need
    // them.
    batch.End();
    passContext.keywords.Disable(keywords.instancing);
    passContext.keywords.Disable(keywords.procedural);
    for (ShaderKeyword k : keywords.shadowKeywords)
        passContext.keywords.Disable(k);
    device->SetFrontFaceFlip(false);
    // Leaves the scissor as it was when the chunk began.
    if (scissor)
        device->SetScissorRect(scissorRect);
    else
        device->DisableScissor();
    if (scratch.lastChunk)
    {
        // Callbacks below the current queue have had their turn when the queues changed, so only
        // those from the last drawn queue on are left. In an opaque loop whose last item is in
        // queue 2000, a callback of queue 2450 runs here.
        while (callback < nodeEnd && queue.nodes[callback].callbackQueue < currentQueue)
            ++callback;
        RunForwardCallbackNodes(queue, callback, scratch.endQueue, passContext);
    }
}

// Releases the shadow data before the loop's reference, because the loop holds the pointer to it.
// Clearing the pointer keeps it from being released twice.
void ForwardShaderRenderLoop::Cleanup()
{
    const ForwardLightingHooks& lighting = GetForwardLightingHooks();
    if (shadows != nullptr && lighting.releaseShadows != nullptr)
        lighting.releaseShadows(shadows);
    shadows = nullptr;
    Release();
}
