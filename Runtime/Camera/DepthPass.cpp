/*
 * Draws a camera's depth by rendering the shadow caster passes of queued nodes, and also draws
 * nodes with all passes of a replacement shader. Both routes take either every prepared node of a
 * queue or a list of objects, offer their material slots one by one, and keep those that qualify
 * as small items holding indices into the queue. The items are then sorted and fed to a
 * BatchRenderer, which sets up passes and joins neighbours where it can. The offering step does
 * the null and range checks, and the drawing step indexes without repeating them, so the queue
 * must not change between the two.
 */
#include "Runtime/Camera/DepthPass.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/DepthTextureRules.h"
#include "Runtime/Camera/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowKeywords.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// One material slot of one node to draw.
struct DepthPassItem
{
    // Built by DepthPassSortKey and compared first; the slot breaks ties.
    uint64_t key = 0;
    uint32_t node = 0;
    int32_t subShader = 0;
    // The shader that is drawn with, either the material's own or the replacement, and subShader
    // indexes into this one.
    Shader* shader = nullptr;
    int32_t slot = 0;
};

// Copies the bits rather than converting the value, and memcpy does so without breaking the
// aliasing rules.
uint32_t DepthPassFloatBits(float f)
{
    uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(f), "float bits");
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Packs the sort order into 64 bits, the most significant field first: subshader (56-63), static
// batch mesh (42-55), coarse depth (32-41), material (24-31), first submesh (16-23) and mesh
// (0-15). Fields are cut to their width, so different meshes or materials may share a value; that
// only affects the order, since the drawing loop compares the real material and shader.
uint64_t DepthPassSortKey(const RenderNode& node, const SharedMaterialData& material, int subShader, float depth)
{
    const uint64_t mesh = static_cast<uint32_t>(node.meshID);
    uint64_t key = mesh & 0xFFFFu;
    key |= static_cast<uint64_t>(node.staticBatchFirstSubMesh & 0xFFu) << 16;
    key |= static_cast<uint64_t>((static_cast<uint32_t>(material.ownerMaterial) >> 1) & 0xFFu) << 24;
    // The top ten bits of a float are its sign, its exponent and one mantissa bit, so depth is
    // sorted in coarse steps and near neighbours can still group by material. Depths 1.0 and 1.25
    // both give 254, 1.5 gives 255 and 2.0 gives 256. Negative depths have the top bit set and
    // sort after positive ones, by growing magnitude: -1.0 gives 766 and -2.0 gives 768.
    key |= static_cast<uint64_t>(DepthPassFloatBits(depth) >> 22) << 32;
    // Nodes outside a static batch all get the largest value, so within a subshader they follow
    // the static batches and are ordered by depth next.
    key |= (node.IsStaticallyBatched() ? (mesh & 0x3FFFu) : 0x3FFFu) << 42;
    key |= static_cast<uint64_t>(static_cast<uint32_t>(subShader) & 0xFFu) << 56;
    return key;
}

// Draws one contiguous run of the sorted items. Every item must have come through
// OfferDepthPassSlot, which ensures a material, a subshader in range and a shadow caster pass. The
// batcher and the remembered state are local, so no batch spans two chunks.
void DrawDepthPassChunk(RenderNodeQueue& nodes, const std::vector<DepthPassItem>& items, int first, int count, bool dynamicBatching,
                        int shadowProjection, PassApplyContext& context)
{
    GfxDevice& device = GetGfxDevice();
    int biasSlot = -1, worldSlot = -1;
    if (FindBuiltinVector("zeruz_LightShadowBias", &biasSlot) && biasSlot >= 0)
    {
        ShaderVector4f& bias = device.GetBuiltinValues().GetVector(biasSlot);
        // No depth or normal bias, and no flattening onto a light's near
        // plane: that is a directional light's map's, and the value left
        // from the last map would bend the depth of every triangle that
        // reaches behind the camera.
        bias.x = 0.0f;
        bias.y = 0.0f;
        bias.z = 0.0f;
        device.GetBuiltinValues().changed = 1;
    }
    FindBuiltinVector("zeruz_WorldTransformParams", &worldSlot);
    SetLightShadowKeywords(context.keywords, 1, 1, shadowProjection, false, true);
    static const ShaderKeyword lodFade = CreateShaderKeyword("LOD_FADE_CROSSFADE");
    BatchRenderer batch(nodes, dynamicBatching, 1, false);
    const SharedMaterialData* lastMaterial = nullptr;
    const Shader* lastShader = nullptr;
    int lastPass = -1;
    // Item flags use bits 0-16 only, so this value matches none of them, and the first item always
    // sets up its pass.
    uint32_t lastFlags = 0xFFFFFFFFu;
    for (int i = first; i < first + count; ++i)
    {
        const DepthPassItem& item = items[static_cast<size_t>(i)];
        const RenderNode& node = nodes.nodes[item.node];
        SharedMaterialData& material = *node.materials[item.slot].sharedMaterial;
        ParsedSubShader& sub = *item.shader->GetParsedShader()->subShaders[static_cast<size_t>(item.subShader)];
        const int passIndex = sub.shadowCasterPass;
        const bool negative = (node.transformType & 4) != 0;
        // The state besides material and pass that forces a new setup: subshader in bits 0-14,
        // negative scale in bit 15, LOD fading in bit 16. Subshader 2 on a mirrored, fading node
        // gives 0x18002.
        const uint32_t flags = static_cast<uint32_t>(item.subShader & 0x7FFF) | (negative ? 1u << 15 : 0u) | (node.lodFade > 0.0f ? 1u << 16 : 0u);
        uint32_t subMesh = static_cast<uint32_t>(item.slot);
        // A slot beyond the node's last submesh draws the last one again. With 2 submeshes
        // starting at 5, slot 3 is clamped to 1 and becomes submesh 6 of the combined mesh.
        if (node.IsStaticallyBatched() && node.staticBatchSubMeshCount > 0)
            subMesh = std::min<uint32_t>(subMesh, node.staticBatchSubMeshCount - 1u);
        subMesh += node.staticBatchFirstSubMesh;
        const bool same = &material == lastMaterial && item.shader == lastShader && passIndex == lastPass && flags == lastFlags;
        // The pass is set up again both when the state differs and when the state is the same but
        // the batcher cannot take this node.
        if (!same || batch.CanJoinBatch(node, subMesh) != kBatchJoins)
        {
            // Flush before touching keywords, builtin vectors or the front face, so nodes already
            // added are drawn with the state they were added under.
            batch.Flush(same ? kBatchBreakInstancingFlags : kBatchBreakPass);
            lastMaterial = &material;
            lastShader = item.shader;
            lastPass = passIndex;
            lastFlags = flags;
            if ((flags & (1u << 16)) != 0)
                context.keywords.Enable(lodFade);
            else
                context.keywords.Disable(lodFade);
            if (worldSlot >= 0)
            {
                const float params[4] = {0, 0, 0, negative ? -1.0f : 1.0f};
                batch.WriteBuiltinVector(worldSlot, params, kBatchBreakNegativeScale);
            }
            // A render texture's flipped projection turns the winding round,
            // as a negative scale does.
            device.SetFrontFaceFlip(negative != device.GetInvertProjectionMatrix());
            if (batch.SetupPass(context, material, item.shader, item.subShader, *sub.passes[static_cast<size_t>(passIndex)], passIndex, node.batchFlags,
                                false, false, nullptr) < 0)
            {
                // Forgetting the material makes the next item set up its pass again. Otherwise a
                // following item with the same state could be added to a batch whose pass was
                // never set.
                lastMaterial = nullptr;
                continue;
            }
        }
        batch.Add(item.node, subMesh);
    }
    // The last batch has no later item to flush it.
    batch.End();
    context.keywords.Disable(CreateShaderKeyword("INSTANCING_ON"));
    context.keywords.Disable(CreateShaderKeyword("PROCEDURAL_INSTANCING_ON"));
}
} // namespace

namespace
{
// The third row of the matrix applied to the centre of the world box. It gives one depth per node,
// shared by all its slots, and is used for sorting only, so its sign follows the matrix.
float ViewDepthOf(const RenderNode& node, const Matrix4x4f& worldToCamera)
{
    const Vector3f& c = node.worldAABB.center;
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z + worldToCamera.Get(2, 3);
}

// One material slot offered to the depth pass: an item when the slot is
// opaque and the subshader it draws with has a shadow caster.  That is its
// shader's active subshader, or with a replacement shader the replacement's
// subshader whose tag value matches the material's.
void OfferDepthPassSlot(std::vector<DepthPassItem>& items, const RenderNode& node, uint32_t n, int j, float depth, uint32_t castMode,
                        Shader* replacement = nullptr, ShaderTagID replacementTag = 0)
{
    // An empty slot, a material without a shader or a shader that is not parsed yields no item.
    // Past this check the material is known to be non-null.
    const SharedMaterialData* material = node.materials[j].sharedMaterial;
    Shader* shader = material != nullptr ? material->shader : nullptr;
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return;
    Shader* drawn = shader;
    const ParsedShader* drawnParsed = parsed;
    int sub = static_cast<int>(shader->GetActiveSubShaderIndex());
    if (replacement != nullptr)
    {
        drawn = replacement;
        drawnParsed = replacement->GetParsedShader();
        // The material's own tag overrides take part in the match, so two materials with one
        // shader may get different replacement subshaders.
        sub = GetReplacementSubShaderIndex(*parsed, drawnParsed, replacementTag, &material->overrideTags);
    }
    // Checked before the subshader is indexed below; a negative or too large index is handed on as
    // -1, with no caster pass.
    const bool inRange = sub >= 0 && static_cast<size_t>(sub) < drawnParsed->subShaders.size();
    const int custom = node.materials[j].customRenderQueue;
    // A custom queue of 0 or more wins over the shader's queue, and a negative one means none is
    // set: -1 with a shader queue of 2000 gives 2000.
    const int queue = custom >= 0 ? custom : parsed->queue;
    if (!IsDepthPassItem(castMode, queue, inRange ? sub : -1, inRange && drawnParsed->subShaders[static_cast<size_t>(sub)]->shadowCasterPass >= 0))
        return;
    DepthPassItem item;
    item.key = DepthPassSortKey(node, *material, sub, depth);
    item.node = n;
    item.subShader = sub;
    item.shader = drawn;
    item.slot = j;
    items.push_back(item);
}

void DrawDepthPassItems(RenderNodeQueue& nodes, std::vector<DepthPassItem>& items, int shadowProjection, bool dynamicBatching)
{
    if (items.empty())
        return;
    // Sorting comes before the split, so each chunk is a run of neighbours in key order and equal
    // state stays together.
    std::sort(items.begin(), items.end(), [](const DepthPassItem& a, const DepthPassItem& b) {
        return a.key != b.key ? a.key < b.key : a.slot < b.slot;
    });
    // Every device of this system records on the calling thread: one job.
    constexpr int kMaxDepthPassChunks = 249;
    int starts[kMaxDepthPassChunks], counts[kMaxDepthPassChunks];
    const int chunks = SplitDepthPassChunks(static_cast<int>(items.size()), 1, starts, counts, kMaxDepthPassChunks);
    for (int i = 0; i < chunks; ++i)
    {
        // Each chunk starts from the default context, which is where SetCameraSoftParticlesKeyword
        // leaves its keyword.
        PassApplyContext context = GetDefaultPassContext();
        DrawDepthPassChunk(nodes, items, starts[i], counts[i], dynamicBatching, shadowProjection, context);
    }
}

// Items are filled by position in OfferReplacementSlot, so the order of these fields must match
// the braces there; swapping two integers of the same type would still compile.
struct ReplacementItem
{
    uint64_t key;
    // The node's own sort key, compared before key, so the queue's order outranks depth and
    // material.
    uint32_t globalKey;
    uint32_t node;
    int32_t subShader;
    int32_t slot;
};

// Unlike the depth pass, this looks at neither the render queue nor a shadow caster pass: a slot
// is drawn whenever the replacement has a subshader matching its tag, and left out when it has
// none.
void OfferReplacementSlot(std::vector<ReplacementItem>& items, const ParsedShader& replacement, ShaderTagID tag, const RenderNode& node,
                          uint32_t n, int j, float depth)
{
    const SharedMaterialData* material = node.materials[j].sharedMaterial;
    const Shader* shader = material != nullptr ? material->shader : nullptr;
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return;
    const int sub = GetReplacementSubShaderIndex(*parsed, &replacement, tag, &material->overrideTags);
    if (sub < 0 || static_cast<size_t>(sub) >= replacement.subShaders.size())
        return;
    items.push_back({DepthPassSortKey(node, *material, sub, depth), node.sortKey, n, sub, j});
}

// Draws each item with every pass of its subshader in index order before going on to the next
// item, so a subshader with three passes draws the item three times in a row.
void DrawReplacementItems(RenderNodeQueue& nodes, std::vector<ReplacementItem>& items, Shader* replacement)
{
    const ParsedShader* replacementParsed = replacement->GetParsedShader();
    // There is no tie-break on the slot here; the stable sort keeps equal items in the order they
    // were offered.
    std::stable_sort(items.begin(), items.end(), [](const ReplacementItem& a, const ReplacementItem& b) {
        return a.globalKey != b.globalKey ? a.globalKey < b.globalKey : a.key < b.key;
    });
    int worldSlot = -1;
    FindBuiltinVector("zeruz_WorldTransformParams", &worldSlot);
    GfxDevice& device = GetGfxDevice();
    PassApplyContext context = GetDefaultPassContext();
    BatchRenderer batch(nodes, true, 1, false);
    for (const ReplacementItem& item : items)
    {
        const RenderNode& node = nodes.nodes[item.node];
        SharedMaterialData& material = *node.materials[item.slot].sharedMaterial;
        const bool negative = (node.transformType & 4) != 0;
        if (worldSlot >= 0)
        {
            const float params[4] = {0, 0, 0, negative ? -1.0f : 1.0f};
            batch.WriteBuiltinVector(worldSlot, params, kBatchBreakNegativeScale);
        }
        device.SetFrontFaceFlip(negative != device.GetInvertProjectionMatrix());
        // The same mapping from slot to submesh as in DrawDepthPassChunk; keep the two alike, or
        // the replacement draws other geometry than the depth pass.
        uint32_t subMesh = static_cast<uint32_t>(item.slot);
        if (node.IsStaticallyBatched() && node.staticBatchSubMeshCount > 0)
            subMesh = std::min<uint32_t>(subMesh, node.staticBatchSubMeshCount - 1u);
        subMesh += node.staticBatchFirstSubMesh;
        ParsedSubShader& sub = *replacementParsed->subShaders[static_cast<size_t>(item.subShader)];
        for (size_t p = 0; p < sub.passes.size(); ++p)
            batch.DrawSingle(context, material, replacement, item.subShader, *sub.passes[p], static_cast<int>(p), item.node, subMesh, nullptr, false);
    }
    batch.End();
    // The flip is set per item above, so it is cleared once the batcher has ended, and later draws
    // do not inherit the last item's winding.
    device.SetFrontFaceFlip(false);
}

// Gives null for ID 0, for an object that is not a Shader and for a shader without parsed data, so
// callers need one test only.
Shader* ReplacementShaderOf(int32_t replacementShaderID)
{
    Shader* replacement = replacementShaderID != 0 ? dynamic_cast<Shader*>(Object::IDToPointer(replacementShaderID)) : nullptr;
    return replacement != nullptr && replacement->GetParsedShader() != nullptr ? replacement : nullptr;
}
} // namespace

void RenderDepthPassForNodes(RenderNodeQueue& nodes, const Matrix4x4f& worldToCamera, int shadowProjection, bool dynamicBatching,
                             const Shader* replacementShader, int32_t replacementTag)
{
    // An unparsed replacement counts as none, and the nodes are then drawn with their own shaders.
    // The replacement passes below draw nothing in that case.
    Shader* replacement = replacementShader != nullptr && replacementShader->GetParsedShader() != nullptr ? const_cast<Shader*>(replacementShader) : nullptr;
    std::vector<DepthPassItem> items;
    // A negative prepared count is treated as 0, and the loop also stops at the end of the node
    // array.
    const uint32_t count = static_cast<uint32_t>(std::max(nodes.GetPreparedCount(), 0));
    items.reserve(count);
    for (uint32_t n = 0; n < count && n < nodes.nodes.size(); ++n)
    {
        const RenderNode& node = nodes.nodes[n];
        if (node.materials == nullptr)
            continue;
        const float depth = ViewDepthOf(node, worldToCamera);
        // The cast mode is the two-bit value in bits 6-7 of the node's flags, and IsDepthPassItem
        // decides by it.
        for (int j = 0; j < node.materialCount; ++j)
            OfferDepthPassSlot(items, node, n, j, depth, (node.flags >> 6) & 3u, replacement, replacementTag);
    }
    DrawDepthPassItems(nodes, items, shadowProjection, dynamicBatching);
}

// Draws just the slot each object names, sorted by the distance the object already carries, so no
// camera matrix is needed. The cast mode is passed as 0 instead of being read from the node, and
// there is no replacement.
void RenderDepthPassForList(RenderNodeQueue& nodes, const std::vector<RenderObjectData>& objects, int shadowProjection, bool dynamicBatching)
{
    std::vector<DepthPassItem> items;
    items.reserve(objects.size());
    for (const RenderObjectData& o : objects)
    {
        // Objects whose node index or material index is out of range are skipped, since the
        // drawing step uses both unchecked.
        if (o.nodeIndex >= nodes.nodes.size())
            continue;
        const RenderNode& node = nodes.nodes[o.nodeIndex];
        if (node.materials != nullptr && static_cast<int>(o.MaterialIndex()) < node.materialCount)
            OfferDepthPassSlot(items, node, o.nodeIndex, static_cast<int>(o.MaterialIndex()), o.sortDistance, 0);
    }
    DrawDepthPassItems(nodes, items, shadowProjection, dynamicBatching);
}

// Offers every slot of every prepared node; the tag name is turned into an ID once, before the
// loop.
void RenderReplacementPassForNodes(RenderNodeQueue& nodes, int32_t replacementShaderID, const char* tagName, const Matrix4x4f& worldToCamera)
{
    Shader* replacement = ReplacementShaderOf(replacementShaderID);
    if (replacement == nullptr)
        return;
    const ShaderTagID tag = GetShaderTagID(tagName);
    std::vector<ReplacementItem> items;
    const uint32_t count = static_cast<uint32_t>(std::max(nodes.GetPreparedCount(), 0));
    for (uint32_t n = 0; n < count && n < nodes.nodes.size(); ++n)
    {
        const RenderNode& node = nodes.nodes[n];
        if (node.materials == nullptr)
            continue;
        const float depth = ViewDepthOf(node, worldToCamera);
        for (int j = 0; j < node.materialCount; ++j)
            OfferReplacementSlot(items, *replacement->GetParsedShader(), tag, node, n, j, depth);
    }
    DrawReplacementItems(nodes, items, replacement);
}

// The list form: one slot per object, with the object's sort distance in place of a computed view
// depth.
void RenderReplacementPassForList(RenderNodeQueue& nodes, const std::vector<RenderObjectData>& objects, int32_t replacementShaderID,
                                  const char* tagName)
{
    Shader* replacement = ReplacementShaderOf(replacementShaderID);
    if (replacement == nullptr)
        return;
    const ShaderTagID tag = GetShaderTagID(tagName);
    std::vector<ReplacementItem> items;
    for (const RenderObjectData& o : objects)
    {
        if (o.nodeIndex >= nodes.nodes.size())
            continue;
        const RenderNode& node = nodes.nodes[o.nodeIndex];
        if (node.materials != nullptr && static_cast<int>(o.MaterialIndex()) < node.materialCount)
            OfferReplacementSlot(items, *replacement->GetParsedShader(), tag, node, o.nodeIndex, static_cast<int>(o.MaterialIndex()),
                                 o.sortDistance);
    }
    DrawReplacementItems(nodes, items, replacement);
}

// Changes the shared default context, so the setting lasts until the next call and reaches passes
// that start from that context afterwards. Call it before rendering them.
void SetCameraSoftParticlesKeyword(bool on)
{
    static const ShaderKeyword soft = CreateShaderKeyword("SOFTPARTICLES_ON");
    if (on)
        GetDefaultPassContext().keywords.Enable(soft);
    else
        GetDefaultPassContext().keywords.Disable(soft);
}
