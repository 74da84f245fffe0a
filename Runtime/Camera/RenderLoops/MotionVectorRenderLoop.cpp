/*
 * Fills a camera's motion-vector target in two layers: a full-screen quad for the motion the
 * camera causes, then selected opaque objects on top. RenderMotionVectors drives it all on the
 * calling thread: it checks support, computes the matrices, binds the target, draws the quad and
 * gathers draw items into a counted loop object. The items are sorted, as a job when a job queue
 * exists, and split into chunks that RenderMotionChunk draws behind a fence on that sort. Lastly
 * this frame's view-projection is stored on the camera, which must happen after the previous one
 * has been read. The built-in material is kept between frames by instance id only.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderSettingsShaderState.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/BuiltinShaderMaterial.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr MemLabelId kMotionLoopLabel{2};
constexpr int kMotionVectorSetting = 5;
constexpr int kMotionVectorLightMode = 12;
constexpr int kMotionVectorGraphicsFormat = 46;  // two 16-bit float channels
constexpr uint32_t kRenderUsage = 3;
constexpr uint32_t kMinItemsPerChunk = 128;
// Bits 10 and 11 of the node flags hold the motion mode, 0 to 3. Flags of 0x800, for instance,
// give (0x800 & 0xC00) >> 10 = 2.
constexpr uint32_t kMotionModeMask = 3u << 10;
constexpr float kMovedEpsilon = 1e-5f;

struct MotionNames
{
    FastPropertyName hasLastPositionData{"_HasLastPositionData"};
    FastPropertyName forceNoMotion{"_ForceNoMotion"};
    FastPropertyName previousM{"_PreviousM"};
    FastPropertyName previousVP{"_PreviousVP"};
    FastPropertyName nonJitteredVP{"_NonJitteredVP"};
    FastPropertyName stereoPreviousVP{"_StereoPreviousVP"};
    FastPropertyName stereoNonJitteredVP{"_StereoNonJitteredVP"};
    FastPropertyName depthBias{"_MotionVectorDepthBias"};
};
// Built on first use, so no shader property name is looked up during static initialization.
const MotionNames& Names()
{
    static const MotionNames n;
    return n;
}

// An instance id and not a pointer: each use resolves it again and casts the result, so a stale
// address is not kept here. Zero means no material.
int32_t s_MaterialID = 0;
void ForgetMotionMaterial(void*)
{
    s_MaterialID = 0;
}

// The index is written only on success, so callers set their own default first. A null shader, an
// unparsed one and an active index outside the list all give null.
const ParsedSubShader* ActiveSubShader(const Shader* shader, int* index = nullptr)
{
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->activeSubShader < 0 || static_cast<size_t>(parsed->activeSubShader) >= parsed->subShaders.size())
        return nullptr;
    if (index != nullptr)
        *index = parsed->activeSubShader;
    return parsed->subShaders[static_cast<size_t>(parsed->activeSubShader)];
}

// The first pass of light mode 12 of the subshader, and its index (-1 none).
ParsedPass* FindMotionPass(const ParsedSubShader* sub, int& passIndex)
{
    // Set before the null check, so both failing paths leave -1.
    passIndex = -1;
    if (sub == nullptr)
        return nullptr;
    for (size_t p = 0; p < sub->passes.size(); ++p)
        if (sub->passes[p] != nullptr && sub->passes[p]->lightMode == kMotionVectorLightMode)
        {
            passIndex = static_cast<int>(p);
            return sub->passes[p];
        }
    return nullptr;
}

const BuiltinShaderSettings* MotionSetting()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr ? &settings->GetBuiltinShaderSettings(kMotionVectorSetting) : nullptr;
}

// Null covers every reason not to use the shader: mode 0, no shader id, an id that resolves to
// nothing or to another type, and a shader that is not supported. MotionVectorsSupported and
// RenderMotionVectors both rely on that one test.
Shader* MotionShader(const BuiltinShaderSettings& setting)
{
    if (setting.m_Mode == 0 || setting.m_Shader.m_InstanceID == 0)
        return nullptr;
    Shader* shader = dynamic_cast<Shader*>(Object::IDToPointer(setting.m_Shader.m_InstanceID));
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// Hands the material of the last call, or null, to the setup and then records whatever pointer
// comes back. The id is rewritten even when that is null, so a failed setup leaves zero and the
// next call starts from nothing.
Material* MotionMaterial(const BuiltinShaderSettings& setting)
{
    Material* material = s_MaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_MaterialID)) : nullptr;
    SetupBuiltinShaderMaterial(setting, material, 3);
    s_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The loop over one camera's opaque objects; counted by itself and its
// chunks.
struct MotionVectorRenderLoop
{
    RenderLoopContext* context = nullptr;
    // A copy of the context's opaque list. The items refer to it by index, so it must not be
    // reordered or resized once they are built; sorting moves the items alone.
    std::vector<RenderObjectData> objects;
    std::vector<MotionVectorDrawItem> items;
    SharedMaterialData* builtinMaterial = nullptr;
    // Starts at one for the creator, which gives that reference back with Release.
    std::atomic<int32_t> refCount{1};

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        // fetch_sub returns the count before the subtraction, so 1 marks the last holder. The
        // acquire-release order makes writes by earlier holders visible to the thread that
        // deletes.
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // This is the one material reference the loop owns, handed over by RenderMotionVectors.
        // Materials of objects with their own pass are plain pointers taken from the nodes and are
        // not released here.
        if (builtinMaterial != nullptr)
            builtinMaterial->Release();
        if (context != nullptr)
            context->Release();
        ZERUZ_DELETE(this, kMotionLoopLabel);
    }
};

struct MotionVectorRenderLoopScratch : public GfxDeviceAsyncCommand
{
    ~MotionVectorRenderLoopScratch() override = default;
    void OnComplete() override
    {
        // Gives back the reference taken when the chunk was made. Clearing the pointer afterwards
        // means a second call releases nothing.
        if (context != nullptr)
            context->Release();
        context = nullptr;
    }
    PassApplyContext passContext;
    RenderLoopContext* context = nullptr;
    uint32_t firstItem = 0, endItem = 0;
    int32_t startQueue = 0, endQueue = 2501;
};

struct MotionSortContext
{
    const MotionVectorRenderLoop* loop = nullptr;
};

// Orders by sorting layer, queue, coarse distance, instancing key, exact distance and priority, in
// that order. Coarse distance stands before the instancing key, so equal keys group only among
// objects at a similar distance.
bool MotionVectorLess(const MotionSortContext& c, const MotionVectorDrawItem& a, const MotionVectorDrawItem& b)
{
    const RenderObjectData& ea = c.loop->objects[static_cast<size_t>(a.renderObjectIndex)];
    const RenderObjectData& eb = c.loop->objects[static_cast<size_t>(b.renderObjectIndex)];
    if (ea.sortingLayerValue != eb.sortingLayerValue)
        return ea.sortingLayerValue < eb.sortingLayerValue;
    if (ea.queue != eb.queue)
        return ea.queue < eb.queue;
    // The top byte of a float is its sign and the upper seven exponent bits, a cheap distance
    // bucket. Perspective distances are negated squares, so a smaller byte means nearer: -1 has
    // 0xBF, -4 and -6 both have 0xC0, and -9 has 0xC1. The copy reads the bits without breaking
    // aliasing rules.
    uint32_t da, db;
    std::memcpy(&da, &ea.sortDistance, 4);
    std::memcpy(&db, &eb.sortDistance, 4);
    if ((da >> 24) != (db >> 24))
        return (da >> 24) < (db >> 24);
    // Larger keys come first, which puts objects without instancing, whose key is 0, at the end of
    // their bucket.
    if (ea.instancingKey != eb.instancingKey)
        return ea.instancingKey > eb.instancingKey;
    // Within a bucket the greater value goes first, so -4 precedes -6 and the nearer object is
    // drawn earlier. A NaN on either side skips this step, and the later keys decide.
    if (ea.sortDistance != eb.sortDistance && !std::isnan(ea.sortDistance) && !std::isnan(eb.sortDistance))
        return ea.sortDistance > eb.sortDistance;
    if (ea.sortOrderValue != eb.sortOrderValue)
        return ea.sortOrderValue > eb.sortOrderValue;
    // Each object yields at most one item, so indices differ and ties end here. The order is then
    // the same however the sort moves equal elements.
    return a.renderObjectIndex < b.renderObjectIndex;
}

// Sorts the items in place. Chunks address items by position, so none may read the list before
// this has finished; the fence in ExecuteMotionVectorLoop holds them back.
void MotionSortJob(void* userData)
{
    MotionVectorRenderLoop* loop = static_cast<MotionVectorRenderLoop*>(userData);
    MotionSortContext sort{loop};
    RenderLoopSort(loop->items.data(), loop->items.size(),
                   RenderLoopContextLess<MotionSortContext, MotionVectorDrawItem, &MotionVectorLess>{&sort});
}

// Draws the items from firstItem up to but not including endItem. Matrices and switches travel
// through the global property sheet, so they are written anew for each object just before its
// draw.
void RenderMotionChunk(GfxDevice* device, GfxDeviceAsyncCommand* command, void* userData)
{
    MotionVectorRenderLoop& loop = *static_cast<MotionVectorRenderLoop*>(userData);
    MotionVectorRenderLoopScratch& scratch = *static_cast<MotionVectorRenderLoopScratch*>(command);
    if (loop.context->nodes == nullptr)
        return;
    const RenderNodeQueue& queue = *loop.context->nodes;
    const MotionNames& n = Names();
    static const ShaderKeyword lodFade = CreateShaderKeyword("LOD_FADE_CROSSFADE");
    // -2 stands for not looked up yet and -1 for a name that was not found; the write below is
    // skipped for a negative slot.
    static int worldTransformSlot = -2;
    if (worldTransformSlot == -2 && !FindBuiltinVector("zeruz_WorldTransformParams", &worldTransformSlot))
        worldTransformSlot = -1;
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings dynamic batching counts as off and the bias is zero.
    const float bias = build != nullptr && build->enableDynamicBatching ? -0.001f : 0.0f;
    const bool stereo = device->GetSinglePassStereo() != 0;
    ShaderPropertySheet& globals = GetGlobalShaderProperties();
    BatchRenderer batch(queue, false, 0, true);
    batch.BeginLODFade();
    for (uint32_t k = scratch.firstItem; k < scratch.endItem; ++k)
    {
        const MotionVectorDrawItem& item = loop.items[k];
        const RenderObjectData& e = loop.objects[static_cast<size_t>(item.renderObjectIndex)];
        const RenderNode& node = queue.nodes[e.nodeIndex];
        // An object with its own pass can arrive without a material, when its slot is outside the
        // node's list or empty. It is dropped here, not while gathering.
        if (item.material == nullptr || item.pass == nullptr)
            continue;
        // Must come before the keyword and the globals change, so that draws still held by the
        // batch go out with the values they were queued under.
        batch.Flush(0);
        if (node.lodFade > 0.0f)
            scratch.passContext.keywords.Enable(lodFade);
        else
            scratch.passContext.keywords.Disable(lodFade);
        // The last component is -1 when the node's transformType has the bit of value 4, else 1. A
        // change is reported to the batch as a negative-scale break.
        const float wtp[4] = {0, 0, 0, (node.transformType & 4) != 0 ? -1.0f : 1.0f};
        if (worldTransformSlot >= 0)
            batch.WriteBuiltinVector(worldTransformSlot, wtp, kBatchBreakNegativeScale);
        batch.SetLODFade(node.lodFade);
        const int mode = static_cast<int>((node.flags & kMotionModeMask) >> 10);
        globals.SetFloat(n.hasLastPositionData, 0, (node.flags & kRendererLastPositionsBit) != 0 ? 1.0f : 0.0f);
        // Only mode 2 raises the switch. The value is written for the other modes too, since a 1
        // left by the previous object would otherwise carry over.
        globals.SetFloat(n.forceNoMotion, 0, mode == 2 ? 1.0f : 0.0f);
        globals.SetFloat(n.depthBias, 0, bias);
        if (stereo)
        {
            // Both eyes are sent as arrays of two; ComputeMotionVectorMatrices fills them with the
            // mono matrices.
            globals.SetArray(n.stereoNonJitteredVP, kShaderPropMatrix, item.stereoNonJitteredViewProjection, 2);
            globals.SetArray(n.stereoPreviousVP, kShaderPropMatrix, item.stereoPreviousViewProjection, 2);
        }
        else
        {
            globals.SetMatrix(n.nonJitteredVP, item.nonJitteredViewProjection, 0);
            globals.SetMatrix(n.previousVP, item.previousViewProjection, 0);
        }
        globals.SetMatrix(n.previousM, item.previousWorld, 0);
        int subShader = 0;
        // The pass index was found in the shader's active subshader, so the same subshader must be
        // named to the draw. Zero stays in place if there is none.
        ActiveSubShader(item.shader, &subShader);
        batch.DrawSingle(scratch.passContext, *item.material, item.shader, subShader, *item.pass, item.passIndex, e.nodeIndex, e.subMeshIndex,
                         nullptr, false);
    }
    batch.End();
    // Reset after the batch has ended, so the facing used by the last draws does not reach
    // whatever is drawn next.
    device->SetFrontFaceFlip(false);
}

// Needs a loop with a context, which is referenced here without a null check. The sort handle may
// be an unscheduled one when the sort has already run inline.
void ExecuteMotionVectorLoop(MotionVectorRenderLoop& loop, JobWaitHandle sortJob)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t itemCount = static_cast<uint32_t>(loop.items.size());
    const uint32_t workers = std::max(1u, JobQueueExists() ? GetJobQueueThreadCount() : 1u);
    // The +1 rounds up, so there are no more chunks than workers unless the minimum applies. With
    // 1000 items and 4 workers a chunk takes 251, giving 251, 251, 251 and 247. With 300 items and
    // 8 workers the 38 is raised to 128, giving 128, 128 and 44.
    const uint32_t perChunk = std::max(kMinItemsPerChunk, itemCount / workers + 1);
    std::vector<MotionVectorRenderLoopScratch*> chunks;
    uint32_t first = 0;
    // The body runs once even for no items, so the device always receives at least one command;
    // its range is then empty and draws nothing.
    do
    {
        MotionVectorRenderLoopScratch* scratch = ZERUZ_NEW(MotionVectorRenderLoopScratch, kMotionLoopLabel);
        scratch->passContext = GetDefaultPassContext();
        // Every chunk holds its own context reference, matched by the release in OnComplete.
        loop.context->AddRef();
        scratch->context = loop.context;
        scratch->firstItem = first;
        scratch->endItem = std::min(itemCount, first + perChunk);
        first = scratch->endItem;
        chunks.push_back(scratch);
    } while (first < itemCount);
    std::vector<GfxDeviceAsyncCommand*> commands(chunks.begin(), chunks.end());
    // The fence is what orders the chunks after the sort job.
    device.ExecuteAsync(MakeGfxJobFence(sortJob), static_cast<int>(commands.size()), commands.data(), &RenderMotionChunk, &loop);
    for (MotionVectorRenderLoopScratch* scratch : chunks)
    {
        scratch->OnComplete();
        ZERUZ_DELETE(scratch, kMotionLoopLabel);
    }
}

// The camera rays of the rectangle's corners at the given distance, in
// camera space.
void CornerRays(const Camera& camera, const float rect[4], float depth, float out[4][3])
{
    float far[4][3];
    ComputeScreenSpaceShadowRays(camera.GetProjectionMatrix(), camera.GetFar(), far);
    // The full view's corners, bilinear across it.
    const float corners[4][2] = {{rect[0], rect[1]}, {rect[0], rect[1] + rect[3]}, {rect[0] + rect[2], rect[1] + rect[3]}, {rect[0] + rect[2], rect[1]}};
    // The rays reach the far plane, so this ratio brings them to the wanted distance: with far at
    // 1000 and a depth of 0.5 the scale is 0.0005. A far distance of zero gives zero rays and
    // avoids the division.
    const float scale = camera.GetFar() != 0.0f ? depth / camera.GetFar() : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // The two corner orders differ: the output goes bottom left, top left, top right, bottom
        // right. For the full rectangle, corner 1 is u = 0, v = 1 and so picks far[3], not far[1].
        const float u = corners[i][0], v = corners[i][1];
        for (int c = 0; c < 3; ++c)
        {
            // far[] runs (0,0), (1,0), (1,1), (0,1).
            const float bottom = far[0][c] + (far[1][c] - far[0][c]) * u;
            const float top = far[3][c] + (far[2][c] - far[3][c]) * u;
            out[i][c] = (bottom + (top - bottom) * v) * scale;
        }
        // Camera space looks down -z.
        out[i][2] = -out[i][2];
    }
}
} // namespace

// Ties ForgetMotionMaterial to the static initializer record. That function only drops the id;
// destroying the material is left to CleanupMotionVectorRenderLoop.
ZERUZ_STATIC_INITIALIZER(s_MotionMaterialRecord, nullptr, ForgetMotionMaterial, 0, nullptr);

// The corners are in viewport units from 0 to 1, so the caller must have loaded the full-screen
// orthographic matrices and set a pass first.
void DrawFullScreenQuadWithRays(GfxDevice& device, const Camera& camera, uint32_t channels, const float rect[4], float depth)
{
    (void)channels;
    float rays[4][3];
    CornerRays(camera, rect, depth, rays);
    // Same corner order as in CornerRays, which is what pairs ray i with corner i. Change both
    // together.
    const float corners[4][2] = {{rect[0], rect[1]}, {rect[0], rect[1] + rect[3]}, {rect[0] + rect[2], rect[1] + rect[3]}, {rect[0] + rect[2], rect[1]}};
    device.ImmediateBegin(kImmediateQuads);
    for (int i = 0; i < 4; ++i)
    {
        // The normal is set before its vertex because in immediate mode a vertex takes the
        // attributes current when it is issued.
        device.ImmediateNormal(rays[i][0], rays[i][1], rays[i][2]);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
}

Matrix4x4f ComputeNonJitteredViewProjection(const Camera& camera, int eye)
{
    (void)eye;  // no stereo device is installed: every eye is the mono view
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    // Converts the projection in place to the device's conventions. The result depends on the
    // device's invert setting at the time of the call.
    device.CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLTextureCoords, device.GetInvertProjectionMatrix());
    Matrix4x4f result = projection;
    result *= camera.GetWorldToCameraMatrix();
    return result;
}

// Fills the view-projections only; the previous world matrix and the material, shader and pass
// fields are left for the caller.
void ComputeMotionVectorMatrices(const Camera& camera, MotionVectorDrawItem& item)
{
    item.previousViewProjection = camera.GetPreviousViewProjection();
    item.nonJitteredViewProjection = ComputeNonJitteredViewProjection(camera, 2);
    for (int eye = 0; eye < 2; ++eye)
    {
        item.stereoPreviousViewProjection[eye] = item.previousViewProjection;
        item.stereoNonJitteredViewProjection[eye] = item.nonJitteredViewProjection;
    }
}

// Call it only once the old previous matrix has been read. Stored earlier, it would make previous
// and current equal, and the camera's motion would vanish.
void StoreMotionVectorMatrices(Camera& camera, const MotionVectorDrawItem& item)
{
    // The frame step copies the camera's view-projection into the previous
    // one before the next frame: both hold this frame's.
    camera.SetPreviousViewProjection(item.nonJitteredViewProjection);
    camera.SetViewProjection(item.nonJitteredViewProjection);
}

bool MotionVectorsSupported()
{
    const BuiltinShaderSettings* setting = MotionSetting();
    if (setting == nullptr || MotionShader(*setting) == nullptr)
        return false;
    return GetGraphicsCaps().IsFormatSupported(kMotionVectorGraphicsFormat, kRenderUsage);
}

// Mode 0 wins over everything, even over last-frame positions. The mode 2 exception lets a still
// object draw, because the no-motion switch reaches the shader only through an object's own draw.
bool MotionVectorObjectDraws(const RenderNode& node, int32_t currentFrame, bool ownPass)
{
    const int mode = static_cast<int>((node.flags & kMotionModeMask) >> 10);
    if (mode == 0)
        return false;
    bool moved = false;
    // The stored matrix counts only if it was saved in this very update: with 41 stored and 42
    // current, the node is taken as still whatever the elements say. The loop stops at the first
    // element over the limit.
    if (node.prevMatrixFrame == currentFrame)
        for (int i = 0; i < 16 && !moved; ++i)
            moved = std::fabs(node.worldMatrix.m_Data[i] - node.prevWorldMatrix.m_Data[i]) > kMovedEpsilon;
    if ((node.flags & kRendererLastPositionsBit) == 0 && !moved)
        return ownPass || mode == 2;
    return true;
}

// Every early return before the target is bound leaves the device's target and the camera's stored
// matrices as they were.
void RenderMotionVectors(RenderLoopContext& context)
{
    Camera* camera = context.camera;
    if (camera == nullptr || (camera->GetDepthTextureMode() & 5) != 5 || !MotionVectorsSupported())
        return;
    // The dereference holds because MotionVectorsSupported has just checked that the setting
    // exists.
    const BuiltinShaderSettings& setting = *MotionSetting();
    Shader* shader = MotionShader(setting);
    const ParsedSubShader* builtinSub = ActiveSubShader(shader);
    // The full-screen draw below uses pass 1 or 2, so three passes must exist.
    if (builtinSub == nullptr || builtinSub->passes.size() < 3)
        return;
    Material* material = MotionMaterial(setting);
    if (material == nullptr)
        return;
    MotionVectorDrawItem templ;
    ComputeMotionVectorMatrices(*camera, templ);
    int builtinPassIndex = -1;
    ParsedPass* builtinPass = FindMotionPass(builtinSub, builtinPassIndex);
    if (builtinPass == nullptr)
        return;
    // The camera's matrices go on the material before its data is taken:
    // objects drawn with its own pass read the same.
    const MotionNames& n = Names();
    material->SetMatrix(n.previousVP, templ.previousViewProjection);
    material->SetMatrix(n.nonJitteredVP, templ.nonJitteredViewProjection);
    // Takes a reference that must end in one of two places: the release when binding fails, or the
    // loop object. A new return between them has to release it as well.
    templ.material = material->AcquireSharedMaterialData();
    templ.shader = shader;
    templ.pass = builtinPass;
    templ.passIndex = builtinPassIndex;

    GfxDevice& device = GetGfxDevice();
    bool ownDepth = true;
    if (!BindCameraMotionVectorsTarget(*camera, ownDepth))
    {
        templ.material->Release();
        return;
    }

    // The camera's own motion over the whole view.
    {
        // Saves the device matrices and restores them when this block ends, before the objects are
        // drawn.
        DeviceViewProjMatricesState saved(device);
        LoadFullScreenOrthoMatrices(device);
        int subShader = 0;
        ActiveSubShader(shader, &subShader);
        PassApplyContext passContext = GetDefaultPassContext();
        // The pass depends on whether the motion target got its own depth buffer or shares the
        // camera's. A result of -1 means no quad is drawn, but the objects still follow.
        const int channels = material->SetPass(ownDepth ? 2 : 1, passContext, subShader);
        if (channels != -1)
        {
            const float all[4] = {0, 0, 1, 1};
            DrawFullScreenQuadWithRays(device, *camera, static_cast<uint32_t>(channels), all, camera->GetNear());
        }
    }
    device.SetViewMatrix(context.worldToCamera);

    // The objects that move, deform or ask for it.
    MotionVectorRenderLoop* loop = ZERUZ_NEW(MotionVectorRenderLoop, kMotionLoopLabel);
    context.AddRef();
    loop->context = &context;
    loop->objects = context.opaque;
    // Ownership of the reference moves to the loop here. After this, templ is read only for its
    // matrices and must not release the material.
    loop->builtinMaterial = templ.material;
    loop->items.reserve(loop->objects.size());
    if (context.nodes != nullptr)
        for (size_t k = 0; k < loop->objects.size(); ++k)
        {
            const RenderObjectData& e = loop->objects[k];
            const RenderNode& node = context.nodes->nodes[e.nodeIndex];
            int ownIndex = -1;
            // The object's own shader is searched first; the built-in pass is the fallback for
            // shaders that have none.
            ParsedPass* own = FindMotionPass(ActiveSubShader(e.shader), ownIndex);
            if (!MotionVectorObjectDraws(node, context.rendererUpdateCounter, own != nullptr))
                continue;
            // The copy brings the camera matrices and the built-in material, shader and pass; the
            // last three are replaced below if the object has its own pass.
            MotionVectorDrawItem item = templ;
            item.renderObjectIndex = static_cast<int32_t>(k);
            item.previousWorld = node.prevWorldMatrix;
            if (own != nullptr)
            {
                const uint32_t slot = e.MaterialIndex();
                item.material = node.materials != nullptr && static_cast<int32_t>(slot) < node.materialCount ? node.materials[slot].sharedMaterial : nullptr;
                item.shader = e.shader;
                item.pass = own;
                item.passIndex = ownIndex;
            }
            loop->items.push_back(item);
        }
    JobWaitHandle sortJob;
    // With no job queue the sort runs here and now, and the handle stays as constructed.
    if (JobQueueExists())
        ScheduleJob(sortJob, &MotionSortJob, loop);
    else
        MotionSortJob(loop);
    ExecuteMotionVectorLoop(*loop, sortJob);
    loop->Release();

    FinishCameraMotionVectorsTarget(*camera);
    // Comes last, as templ held the old previous matrix for all the draws above.
    StoreMotionVectorMatrices(*camera, templ);
}

// DoRenderLoop calls the step after the sky and before the halos, and only with a camera and no
// replacement shader.
void InstallMotionVectorRenderLoop()
{
    // The texture goes back to the pool with the camera's depth textures.
    SetRenderLoopMotionVectors(&RenderMotionVectors);
}

void CleanupMotionVectorRenderLoop()
{
    // Resolved through the id again, since the object may already be gone; destroying is then
    // skipped.
    Material* material = s_MaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_MaterialID)) : nullptr;
    if (material != nullptr)
        DestroySingleObject(material);
    s_MaterialID = 0;
}
