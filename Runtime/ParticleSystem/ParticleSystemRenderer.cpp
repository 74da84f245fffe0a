#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/2D/Common/SpriteRenderNode.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererPrepareContext.h"
#include "Runtime/Camera/RenderUtilities/TriangleStrips.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/UVModuleSpriteTiles.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleMeshWriter.h"
#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/Utilities/open_hash_map.h"

namespace
{
// Renderers in the renderer scene, for the per-frame bounds refresh.
std::vector<ParticleSystemRenderer*> s_SceneRenderers;

// What the preparation of a view reads of one renderer's settings.
struct ParticleViewSettings
{
    uint16_t renderMode;
    uint16_t sortMode;
    float minSize, maxSize;
    ParticleBillboardParams params;
    // Custom streams: the active list, its record size and the interned
    // layout the draw declares.
    bool customStreams;
    uint8_t activeStreams[kParticleMaxVertexStreams + 1];
    uint16_t customStreamStride;
    MeshVertexFormat* vertexFormat;
    // Mesh mode: the cached meshes and the writer's settings (its pointers
    // are the job's own).
    int32_t meshIDs[4];
    // Strip meshes: the renderer's triangle lists (copied into the job).
    const std::vector<uint32_t>* meshTriangles[4];
    int32_t meshCount;
    uint16_t vertexStride;
    uint8_t allowRoll;
    int32_t alignment;
    ParticleMeshParams mesh;
    // Trails, drawn with the second material.
    bool trails;
};

// What a node carries from culling to its draw: where the view's
// preparation put the renderer's geometry, and the layout it draws with.
struct ParticleNodeData
{
    ParticlePreparedDraw prepared;
    uint16_t renderMode;
    bool customStreams;
    bool trailLighting;
    MeshVertexFormat* vertexFormat;
    // The texture sheet's sprite texture (0: the material's own) and the
    // sprite-mask interaction (0 none, 1 inside, 2 outside).
    uint32_t spriteTexture;
    int32_t maskInteraction;
};

// Size limits as fractions of the view width: constant in an orthographic
// view, growing with the distance (the clip w) in a perspective one.  A
// non-finite result means no limit.
void SetViewSizeLimits(ParticleBillboardParams& p, const Matrix4x4f& viewProjection, const Matrix4x4f& cameraToWorld, float minSize,
                       float maxSize)
{
    float p00 = 0.0f;
    for (int k = 0; k < 4; ++k)
        p00 += viewProjection.Get(0, k) * cameraToWorld.Get(k, 0);
    const bool orthographic =
        std::fabs(viewProjection.Get(3, 0)) + std::fabs(viewProjection.Get(3, 1)) + std::fabs(viewProjection.Get(3, 2)) < 1e-6f;
    const float widthPerDepth = 2.0f / std::fabs(p00);
    float lo = minSize * widthPerDepth, hi = maxSize * widthPerDepth;
    if (!std::isfinite(lo))
        lo = 0.0f;
    if (!std::isfinite(hi))
        hi = -1.0f;
    p.viewDepthRow = Vector3f(viewProjection.Get(3, 0), viewProjection.Get(3, 1), viewProjection.Get(3, 2));
    p.viewDepthOffset = viewProjection.Get(3, 3);
    p.sizeLimitPerspective[0] = orthographic ? 0.0f : lo;
    p.sizeLimitPerspective[1] = orthographic ? 0.0f : hi;
    p.sizeLimitOrthographic[0] = orthographic ? lo : 0.0f;
    p.sizeLimitOrthographic[1] = orthographic ? hi : (hi < 0.0f ? -1.0f : 0.0f);
}

// The view a preparation writes geometry for, as the device holds it when
// the view draws: world to view, its affine inverse, the projection, and
// their product (whose first and last rows every device kind shares).
struct ParticleView
{
    Matrix4x4f worldToView;
    Matrix4x4f cameraToWorld;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    // The view's turn about its forward axis, which View and Facing
    // particles cancel when their renderer forbids roll.
    float cameraRoll = 0.0f;
    // The camera's world velocity, which stretched quads take off the
    // particles' own (the job turns it into view space).
    Vector3f velocity{0, 0, 0};
    bool shadowPass = false;
};

ParticleView MakeParticleView(const RendererPrepareContext& context)
{
    ParticleView v;
    v.worldToView = context.viewMatrix;
    if (!Matrix4x4f::Invert3DAffine(v.worldToView, v.cameraToWorld))
        v.cameraToWorld.SetIdentity();
    v.projection = context.projection;
    v.viewProjection = context.projection;
    v.viewProjection *= v.worldToView;
    v.shadowPass = context.isLight != 0;
    v.velocity = Vector3f(context.velocity[0], context.velocity[1], context.velocity[2]);
    // The view's rotation: its right and up, and its forward (view space
    // looks down -z).
    Matrix3x3f frame;
    for (int r = 0; r < 3; ++r)
    {
        frame.Get(r, 0) = v.cameraToWorld.Get(r, 0);
        frame.Get(r, 1) = v.cameraToWorld.Get(r, 1);
        frame.Get(r, 2) = -v.cameraToWorld.Get(r, 2);
    }
    Quaternionf rotation;
    MatrixToQuaternion(frame, rotation);
    v.cameraRoll = ComputeCameraRoll(Normalize(rotation), Vector3f(v.cameraToWorld.Get(0, 2), v.cameraToWorld.Get(1, 2), v.cameraToWorld.Get(2, 2)));
    return v;
}

// One quad job: its own reference on the particle store, the colours
// and order taken on the main thread.
struct ParticleJobBlock
{
    ParticleSystemShared* shared;
    ParticleBillboardParams params;
    ColorRGBA32* colors;
    uint32_t count;
    // Sorting, done by the job: the mode, the view and room for the entries
    // and the order they give (count rounded up to four each).
    int sortMode;
    ParticleSortView sortView;
    ParticleSortEntry* sortEntries;
    uint32_t* order;
    uint8_t activeStreams[kParticleMaxVertexStreams + 1];
};

// The job's drawing order: null for store order, else the sorted indices.
const uint32_t* SortForJob(int sortMode, const ParticleSortView& view, const ParticleSystemParticles& ps, uint32_t count, ParticleSortEntry* entries,
                           uint32_t* order)
{
    if (sortMode == kParticleSortNone)
        return nullptr;
    const size_t padded = SortParticles(view, ps, count, sortMode, entries);
    for (size_t i = 0; i < padded; ++i)
        order[i] = entries[i].index;
    return order;
}

void RunQuadJob(ParticleJobBlock& b, const DynamicVBOGeometryJobData& out)
{
    if (out.vertexData == nullptr)
        return;
    const ParticleSystemParticles& ps = GetSharedParticles(b.shared);
    const uint32_t* order = SortForJob(b.sortMode, b.sortView, ps, b.count, b.sortEntries, b.order);
    WriteBillboardQuads(out.vertexData, b.params, ps, b.colors, order, b.count);
}

// The scheduling callbacks run on each thread: a device that runs its
// commands on the calling thread has scheduled the jobs when its call
// returns, or never will.
thread_local uint32_t t_ParticleJobsScheduledHere = 0;

// The fence guards the store until the next simulation step.  An empty one
// comes from a render thread whose device scheduled nothing: its completion
// releases the jobs, and the drain has nothing to wait for.
void ParticleGeometryJobScheduled(void*, const JobWaitHandle& fence)
{
    ++t_ParticleJobsScheduledHere;
    if (fence.IsNull())
        ParticleSystemManager::RenderJobHandleDropped();
    else
        ParticleSystemManager::RenderJobHandleScheduled(fence);
}

VertexDeclaration* BillboardDeclaration(GfxDevice& device)
{
    VertexChannelsInfo channels;
    channels.channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    channels.channels[kVertexChannelColor] = ChannelInfo{0, 24, kVertexFormatUNorm8Color, 4};
    channels.channels[kVertexChannelTexCoord0] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
    return device.FindVertexDeclaration(channels, 0);
}

Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

// One draw of a whole triangle list from the start of its chunks.
DrawBuffersRange WholeTriangleList(uint32_t indices, uint32_t vertices)
{
    DrawBuffersRange range;
    range.topology = 0;
    range.firstIndexByte = 0;
    range.indexCount = indices;
    range.baseVertex = 0;
    range.firstVertex = 0;
    range.vertexCount = vertices;
    range.instanceCount = 1;
    return range;
}

// One mesh-particle job: references on the store and on each mesh's data,
// the colours and sheet frames taken on the main thread, and the sizes the
// buffers were reserved for.
struct ParticleMeshJobBlock
{
    ParticleSystemShared* shared;
    uint8_t activeStreams[kParticleMaxVertexStreams + 1];
    SharedMeshData* meshData[4];
    ParticleMeshSource sources[4];
    ParticleMeshParams params;
    ColorRGBA32* colors;
    uint32_t count;
    uint32_t reservedVertices;
    uint32_t reservedIndices;
    int sortMode;
    ParticleSortView sortView;
    ParticleSortEntry* sortEntries;
    uint32_t* order;
};

void RunMeshJob(ParticleMeshJobBlock& b, const DynamicVBOGeometryJobData& out)
{
    if (out.vertexData == nullptr || out.indexData == nullptr)
        return;
    const ParticleSystemParticles& ps = GetSharedParticles(b.shared);
    const uint32_t* order = SortForJob(b.sortMode, b.sortView, ps, b.count, b.sortEntries, b.order);
    // Sorted, several meshes may fit differently than the store order the
    // buffers were sized by: what does not fit the reservation is left out,
    // and unused indices stay degenerate.
    ParticleMeshParams params = b.params;
    const ParticleMeshTotals totals = CountMeshParticles(params, ps, order, b.count);
    size_t count = totals.particles;
    if (totals.vertices > b.reservedVertices || totals.indices > b.reservedIndices)
    {
        uint64_t vertices = 0, indices = 0;
        for (count = 0; count < totals.particles; ++count)
        {
            const size_t i = order != nullptr ? order[count] : count;
            const ParticleMeshSource& m = params.meshes[params.meshCount > 1 ? ChooseParticleMesh(params.meshCount, ps.randomSeed[i]) : 0];
            if (vertices + m.vertexCount > b.reservedVertices || indices + m.indexCount > b.reservedIndices)
                break;
            vertices += m.vertexCount;
            indices += m.indexCount;
        }
    }
    WriteMeshParticles(params, ps, b.colors, order, count, out.vertexData, out.indexData);
    const ParticleMeshTotals written = CountMeshParticles(params, ps, order, count);
    const size_t indexSize = params.outputIndices32 ? 4 : 2;
    std::memset(static_cast<uint8_t*>(out.indexData) + written.indices * indexSize, 0, (b.reservedIndices - written.indices) * indexSize);
}

void ReleaseMeshJob(ParticleMeshJobBlock* b)
{
    if (b->shared != nullptr)
        ReleaseParticleSystemShared(b->shared);
    for (SharedMeshData* m : b->meshData)
        if (m != nullptr)
            m->Release();
    ZERUZ_FREE(kMemTempJobAlloc, b);
}

// One trail job: its own copy of the trail settings, a reference on the
// store, the colours taken on the main thread and the vertex count the
// buffers were reserved for.
struct ParticleTrailJobBlock
{
    explicit ParticleTrailJobBlock(const TrailModule& module) : trails(module) {}
    TrailModule trails;
    ParticleSystemShared* shared = nullptr;
    ParticleTrailParams params;
    ColorRGBA32* colors = nullptr;
    uint32_t count = 0;
    uint32_t vertexCount = 0;
};

void RunTrailJob(ParticleTrailJobBlock& b, const DynamicVBOGeometryJobData& out)
{
    if (out.vertexData == nullptr)
        return;
    const ParticleSystemParticles& ps = GetSharedParticles(b.shared);
    WriteTrailGeometry(b.trails, b.params, ps, b.colors, b.count, out.vertexData, b.vertexCount);
}

void ReleaseTrailJob(ParticleTrailJobBlock* b)
{
    if (b->shared != nullptr)
        ReleaseParticleSystemShared(b->shared);
    b->~ParticleTrailJobBlock();
    ZERUZ_FREE(kMemTempJobAlloc, b);
}

VertexDeclaration* TrailDeclaration(GfxDevice& device, bool lightingData)
{
    VertexChannelsInfo channels;
    channels.channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    if (lightingData)
    {
        channels.channels[kVertexChannelNormal] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
        channels.channels[kVertexChannelTangent] = ChannelInfo{0, 24, kVertexFormatFloat, 4};
    }
    const uint8_t colorAt = lightingData ? 40 : 12;
    channels.channels[kVertexChannelColor] = ChannelInfo{0, colorAt, kVertexFormatUNorm8Color, 4};
    channels.channels[kVertexChannelTexCoord0] = ChannelInfo{0, uint8_t(colorAt + 4), kVertexFormatFloat, 2};
    return device.FindVertexDeclaration(channels, 0);
}

// The jobs of one view's preparation, scheduled as one group into one
// vertex and one index chunk.
enum ParticleJobKind : uint8_t
{
    kParticleJobQuads,
    kParticleJobMesh,
    kParticleJobTrail,
    kParticleJobPattern,
};

struct ParticleViewJob
{
    ParticleJobKind kind;
    void* block;
    uint32_t vertexStride;
    uint32_t indexSize;
    uint64_t vertexBytes;
    uint64_t indexBytes;
    // The renderer's record the layout fills in and the system the job
    // reads (null for the pattern).
    ParticlePreparedDraw* draw;
    ParticleSystem* system;
    uint64_t vertexOffset;
    uint64_t indexOffset;
};

struct ParticleViewBlock
{
    int count;
    uint32_t patternQuads;
    ParticleViewJob* jobs;
    DynamicVBOGeometryJobData* data;
};

void ParticleViewGeometryJob(void* userData, unsigned index)
{
    const ParticleViewBlock& v = *static_cast<const ParticleViewBlock*>(userData);
    const ParticleViewJob& job = v.jobs[index];
    const DynamicVBOGeometryJobData& out = v.data[index];
    switch (job.kind)
    {
        case kParticleJobQuads:
            RunQuadJob(*static_cast<ParticleJobBlock*>(job.block), out);
            break;
        case kParticleJobMesh:
            RunMeshJob(*static_cast<ParticleMeshJobBlock*>(job.block), out);
            break;
        case kParticleJobTrail:
            RunTrailJob(*static_cast<ParticleTrailJobBlock*>(job.block), out);
            break;
        case kParticleJobPattern:
            if (out.indexData != nullptr)
                WriteQuadIndexPattern(static_cast<uint16_t*>(out.indexData), v.patternQuads);
            break;
    }
}

void ReleaseViewJob(const ParticleViewJob& job)
{
    switch (job.kind)
    {
        case kParticleJobQuads:
        {
            ParticleJobBlock* b = static_cast<ParticleJobBlock*>(job.block);
            if (b->shared != nullptr)
                ReleaseParticleSystemShared(b->shared);
            ZERUZ_FREE(kMemTempJobAlloc, b);
            break;
        }
        case kParticleJobMesh:
            ReleaseMeshJob(static_cast<ParticleMeshJobBlock*>(job.block));
            break;
        case kParticleJobTrail:
            ReleaseTrailJob(static_cast<ParticleTrailJobBlock*>(job.block));
            break;
        case kParticleJobPattern:
            break;
    }
}

void ParticleViewGeometryDone(void* userData)
{
    ParticleViewBlock* v = static_cast<ParticleViewBlock*>(userData);
    for (int i = 0; i < v->count; ++i)
        ReleaseViewJob(v->jobs[i]);
    ZERUZ_FREE(kMemTempJobAlloc, v);
}

// The view's jobs released and their draws emptied: nothing was or will be
// written for them.
void DropViewJobs(ParticleViewBlock* block, const std::vector<ParticleViewJob>& jobs)
{
    for (const ParticleViewJob& j : jobs)
    {
        ReleaseViewJob(j);
        if (j.draw != nullptr)
        {
            const uint32_t serial = j.draw->serial;
            *j.draw = ParticlePreparedDraw();
            j.draw->serial = serial;
        }
    }
    ZERUZ_FREE(kMemTempJobAlloc, block);
}

// Mesh mode: the meshes' data referenced for the job, the buffers sized by
// the same walk the writer makes.  Null when nothing is drawn.
ParticleMeshJobBlock* PlanMeshJob(const ParticleViewSettings& data, ParticleSystem& system, const ParticleView& view)
{
    if (data.meshCount == 0 || data.vertexFormat == nullptr)
        return nullptr;
    const size_t count = system.GetParticleCount();
    if (count == 0)
        return nullptr;
    const size_t padded = (count + 3) / 4 * 4;
    UVModule& sheet = system.GetModules().m_UVModule;
    bool sheetFrames = sheet.enabled && (sheet.uvChannelMask != 0 || data.customStreams);
    if (sheetFrames && sheet.mode == UVModule::kModeSprites)
        BuildUVModuleSpriteTiles(sheet);
    sheetFrames = sheetFrames && sheet.GetFrameCount() > 0 && (system.GetParticles().GetParticleCount() + 3) / 4 * 4 <= padded;
    const size_t spriteCount = sheetFrames && sheet.mode == UVModule::kModeSprites ? size_t(sheet.GetFrameCount()) : 0;
    const bool sorted = data.sortMode != kParticleSortNone;
    const size_t sortBytes = sorted ? padded * (sizeof(ParticleSortEntry) + sizeof(uint32_t)) : 0;
    size_t triangleIndices = 0;
    for (int k = 0; k < data.meshCount; ++k)
        triangleIndices += data.meshTriangles[k]->size();
    const size_t blockBytes = sizeof(ParticleMeshJobBlock) + padded * sizeof(ColorRGBA32) + (sheetFrames ? padded * sizeof(float) : 0) +
                              spriteCount * sizeof(UVModuleSpriteTile) + sortBytes + triangleIndices * sizeof(uint32_t);
    ParticleMeshJobBlock* block = static_cast<ParticleMeshJobBlock*>(ZERUZ_MALLOC(kMemTempJobAlloc, blockBytes));
    new (block) ParticleMeshJobBlock();
    auto fail = [&]() -> ParticleMeshJobBlock* {
        ReleaseMeshJob(block);
        return nullptr;
    };
    block->params = data.mesh;
    // The strips' triangle lists go behind everything else of the block:
    // the job never reads the renderer.
    uint32_t* triangles = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(block) + blockBytes) - triangleIndices;
    int meshes = 0;
    for (int k = 0; k < data.meshCount; ++k)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(data.meshIDs[k]));
        if (mesh == nullptr)
            break;
        SharedMeshData* shared = mesh->AcquireSharedMeshData();
        block->meshData[meshes] = shared;
        const std::vector<uint32_t>& list = *data.meshTriangles[k];
        if (!list.empty())
            std::memcpy(triangles, list.data(), list.size() * sizeof(uint32_t));
        if (!MakeParticleMeshSource(*shared, block->sources[meshes], list.empty() ? nullptr : triangles, uint32_t(list.size())))
            break;
        triangles += list.size();
        ++meshes;
    }
    if (meshes == 0)
        return fail();
    block->params.meshes = block->sources;
    block->params.meshCount = meshes;
    if (data.customStreams)
    {
        std::memcpy(block->activeStreams, data.activeStreams, sizeof(block->activeStreams));
        block->params.customStreams = block->activeStreams;
        block->params.customStreamStride = data.customStreamStride;
    }
    block->colors = reinterpret_cast<ColorRGBA32*>(block + 1);
    block->count = uint32_t(system.GetRenderColors(block->colors, count, false));
    if (block->count == 0)
        return fail();
    const ParticleSystemParticles& store = system.GetParticles();
    if (sheetFrames)
    {
        float* positions = reinterpret_cast<float*>(block->colors + padded);
        sheet.Update(store, positions);
        ParticleMeshParams& p = block->params;
        p.sheetFrames = positions;
        p.sheetFrameCount = sheet.GetFrameCount();
        p.sheetTilesX = sheet.tilesX;
        p.sheetTilesY = sheet.tilesY;
        p.sheetUVChannelMask = uint32_t(sheet.uvChannelMask);
        if (spriteCount != 0)
        {
            UVModuleSpriteTile* tiles = reinterpret_cast<UVModuleSpriteTile*>(positions + padded);
            std::copy(sheet.spriteTiles.begin(), sheet.spriteTiles.end(), tiles);
            p.sheetSprites = tiles;
        }
    }
    block->sortMode = data.sortMode;
    if (sorted)
    {
        char* end = reinterpret_cast<char*>(block) + blockBytes - sortBytes;
        block->sortEntries = reinterpret_cast<ParticleSortEntry*>(end);
        block->order = reinterpret_cast<uint32_t*>(block->sortEntries + padded);
        block->sortView.cameraMatrix = view.worldToView;
        block->sortView.particleToWorld = data.mesh.particleToWorld;
        const Matrix4x4f& projection = view.projection;
        block->sortView.orthographic = std::fabs(projection.Get(3, 2)) < 1e-6f;
        block->sortView.nearClip = projection.Get(2, 2) != 0.0f ? (projection.Get(2, 3) + 1.0f) / projection.Get(2, 2) : 0.0f;
    }
    ParticleMeshParams& p = block->params;
    p.cameraToWorld = view.cameraToWorld;
    // The writer applies it under View and Facing alignment only.
    p.roll = data.allowRoll ? 0.0f : view.cameraRoll;
    // 32-bit output when a mesh has 32-bit indices or the copies pass the
    // 16-bit range on a device that can draw 32-bit ones.
    const bool has32 = GetGraphicsCaps().has32BitIndices;
    p.vertexLimit = has32 ? 0xFFFFFFFFu : 0xFFFFu;
    p.outputIndices32 = false;
    for (int k = 0; k < meshes; ++k)
        p.outputIndices32 = p.outputIndices32 || block->sources[k].indices32 || (has32 && uint64_t(block->sources[k].vertexCount) * block->count > 0xFFFFu);
    if (p.outputIndices32 && !has32)
    {
        WarningStringMsg("Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.");
        return fail();
    }
    const ParticleMeshTotals totals = CountMeshParticles(p, store, nullptr, block->count);
    if (totals.particles < block->count && totals.particles > 0)
        WarningStringMsg("Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)",
                         size_t(std::max<uint64_t>(uint64_t(p.vertexLimit) + 1, uint64_t(block->count) * block->sources[0].vertexCount)), int(p.vertexLimit));
    // The writer's vertex must be the one the layout declares (a custom
    // list without a position has none the writer can fill).
    const uint32_t stride = ParticleMeshVertexStride(p);
    if (stride != data.vertexStride)
        return fail();
    const uint32_t indexSize = p.outputIndices32 ? 4 : 2;
    // Both sizes in 64 bits against what one draw can address.
    if (totals.indices == 0 || totals.vertices * stride > 0x7FFFFFFFu || totals.indices * indexSize > 0x7FFFFFFFu)
        return fail();
    block->reservedVertices = uint32_t(totals.vertices);
    block->reservedIndices = uint32_t(totals.indices);
    return block;
}

// Trails of the second material: every trail and ribbon of the system in
// one triangle strip, joined by repeated vertices.  Null when nothing is
// drawn.
ParticleTrailJobBlock* PlanTrailJob(const ParticleViewSettings& data, ParticleSystem& system, const ParticleView& view)
{
    const TrailModule& trails = system.GetModules().m_TrailModule;
    const size_t count = system.GetParticleCount();
    if (!trails.enabled || count == 0)
        return nullptr;
    const ParticleSystemParticles& store = system.GetParticles();
    const uint64_t vertices = CountTrailVertices(trails, store, count);
    const uint32_t stride = TrailVertexStride(trails.generateLightingData);
    if (vertices < 3 || vertices * stride > 0x7FFFFFFFu)
        return nullptr;
    const size_t padded = (count + 3) / 4 * 4;
    void* memory = ZERUZ_MALLOC(kMemTempJobAlloc, sizeof(ParticleTrailJobBlock) + padded * sizeof(ColorRGBA32) + 16);
    ParticleTrailJobBlock* block = new (memory) ParticleTrailJobBlock(trails);
    block->colors = reinterpret_cast<ColorRGBA32*>(reinterpret_cast<char*>(memory) + (sizeof(ParticleTrailJobBlock) + 15) / 16 * 16);
    block->count = uint32_t(system.GetRenderColors(block->colors, count, false));
    if (block->count != count)
    {
        ReleaseTrailJob(block);
        return nullptr;
    }
    block->vertexCount = uint32_t(vertices);
    ParticleTrailParams& p = block->params;
    const bool worldSimulation = system.GetReadOnlyState().moveWithTransform == 1;
    p.historyInWorld = trails.mode == 0 && trails.worldSpace && !worldSimulation;
    // Both affine: the view times the particle space, bottom row 0, 0, 0, 1.
    if (p.historyInWorld)
        p.lineMatrix = view.worldToView;
    else
        MultiplyMatrices3x4(view.worldToView, data.params.particleToWorld, p.lineMatrix);
    p.lineMatrixInverse = view.cameraToWorld;
    // History points kept in the world are drawn from the particles'
    // space; world-simulated ribbons attach to the emitter's position
    // rather than to the world origin.
    p.localToWorld = system.GetParticleSpaceToWorld();
    if (worldSimulation && system.GetGameObjectPtr() != nullptr)
        if (Transform* t = system.GetGameObject().QueryComponent<Transform>())
            p.attachPoint = t->GetLocalToWorldMatrix().GetPosition();
    p.scale = data.params.scale;
    p.meshMode = data.renderMode == kParticleRenderMesh;
    p.startSizeWidthScale = trails.sizeAffectsWidth ? std::fabs(system.GetModules().m_InitialModule.startSize.GetScalar()) : 1.0f;
    // Line space is view space, which looks along -z: a caster's points
    // move away from the light.
    p.shadowBias = data.params.shadowPass ? -trails.shadowBias : 0.0f;
    return block;
}

// Billboard modes: the view's axes, the colours, sheet frames and sort
// room.  Null when nothing is drawn.
ParticleJobBlock* PlanQuadJob(const ParticleViewSettings& data, ParticleSystem& system, const ParticleView& view, uint32_t stride)
{
    const size_t count = system.GetParticleCount();
    if (count == 0 || ParticleQuadVertexBytes(count, stride) > 0x7FFFFFFFu)
        return nullptr;
    // The colour steps and the sheet positions work on whole groups of four.
    const size_t paddedColors = (count + 3) / 4 * 4;
    // The texture sheet's frames of the first UV channel, taken on the main
    // thread like the colours; the job reads its own copy.
    UVModule& sheet = system.GetModules().m_UVModule;
    // Custom streams read the frames for the second texture coordinate and
    // the sheet streams too.
    bool sheetFrames = sheet.enabled && ((sheet.uvChannelMask & 1) != 0 || data.customStreams);
    if (sheetFrames && sheet.mode == UVModule::kModeSprites)
        BuildUVModuleSpriteTiles(sheet);
    sheetFrames = sheetFrames && sheet.GetFrameCount() > 0;
    const size_t frameCount = sheetFrames ? size_t(sheet.GetFrameCount()) : 0;
    const size_t spriteCount = sheetFrames && sheet.mode == UVModule::kModeSprites ? frameCount : 0;
    const bool sorted = data.sortMode != kParticleSortNone;
    const size_t sortBytes = sorted ? paddedColors * (sizeof(ParticleSortEntry) + sizeof(uint32_t)) : 0;
    const size_t blockBytes = sizeof(ParticleJobBlock) + paddedColors * sizeof(ColorRGBA32) + (sheetFrames ? paddedColors * sizeof(float) : 0) +
                              spriteCount * sizeof(UVModuleSpriteTile) + sortBytes;
    ParticleJobBlock* block = static_cast<ParticleJobBlock*>(ZERUZ_MALLOC(kMemTempJobAlloc, blockBytes));
    block->shared = nullptr;
    block->colors = reinterpret_cast<ColorRGBA32*>(block + 1);
    block->count = uint32_t(system.GetRenderColors(block->colors, count, false));
    if (block->count == 0)
    {
        ZERUZ_FREE(kMemTempJobAlloc, block);
        return nullptr;
    }
    block->params = data.params;
    block->sortMode = data.sortMode;
    block->sortEntries = nullptr;
    block->order = nullptr;
    if (sorted)
    {
        // After the colours, the frames and the sprites: 16-byte multiples.
        char* end = reinterpret_cast<char*>(block) + blockBytes - sortBytes;
        block->sortEntries = reinterpret_cast<ParticleSortEntry*>(end);
        block->order = reinterpret_cast<uint32_t*>(block->sortEntries + paddedColors);
        block->sortView.cameraMatrix = view.worldToView;
        block->sortView.particleToWorld = data.params.particleToWorld;
    }
    if (data.customStreams)
    {
        std::memcpy(block->activeStreams, data.activeStreams, sizeof(block->activeStreams));
        block->params.customStreams = block->activeStreams;
        block->params.customStreamStride = data.customStreamStride;
    }
    // The module writes the store's whole count, rounded up to four.
    const ParticleSystemParticles& store = system.GetParticles();
    if (sheetFrames && (store.GetParticleCount() + 3) / 4 * 4 <= paddedColors)
    {
        float* positions = reinterpret_cast<float*>(block->colors + paddedColors);
        sheet.Update(store, positions);
        block->params.sheetPositions = positions;
        block->params.sheetFrameCount = int32_t(frameCount);
        block->params.sheetTilesX = sheet.tilesX;
        block->params.sheetTilesY = sheet.tilesY;
        block->params.sheetUVChannelMask = sheet.uvChannelMask;
        if (spriteCount != 0)
        {
            UVModuleSpriteTile* tiles = reinterpret_cast<UVModuleSpriteTile*>(positions + paddedColors);
            std::copy(sheet.spriteTiles.begin(), sheet.spriteTiles.end(), tiles);
            block->params.sheetSprites = tiles;
        }
    }
    // The view's right and up axes.
    const Matrix4x4f& cameraToWorld = view.cameraToWorld;
    if (data.params.axisRight.x == 0 && data.params.axisRight.y == 0 && data.params.axisRight.z == 0)
    {
        block->params.axisRight = Column(cameraToWorld, 0);
        block->params.axisUp = Column(cameraToWorld, 1);
        block->params.axisForward = Column(cameraToWorld, 2);
    }
    // Only camera-facing billboards cancel the view's roll; stretched,
    // horizontal and vertical quads never take it.
    const bool cancelRoll = data.allowRoll == 0 && data.renderMode == kParticleRenderBillboard &&
                            (data.alignment == kParticleAlignFacing || data.alignment < kParticleAlignWorld || data.alignment > kParticleAlignVelocity);
    block->params.roll = cancelRoll ? view.cameraRoll : 0.0f;
    block->params.cameraPosition = Column(cameraToWorld, 3);
    block->params.cameraUp = Column(cameraToWorld, 1);
    // The view looks along its -z: a caster moves away from the light.
    block->params.cameraForward = -Column(cameraToWorld, 2);
    block->params.cameraMatrix = view.worldToView;
    block->params.cameraToWorld = cameraToWorld;
    block->params.cameraVelocity = view.velocity;
    SetViewSizeLimits(block->params, view.viewProjection, cameraToWorld, data.minSize, data.maxSize);
    if (sorted)
    {
        // An orthographic projection's near plane from its depth row.
        const Matrix4x4f& projection = view.projection;
        block->sortView.orthographic = block->params.sizeLimitPerspective[0] == 0.0f && block->params.sizeLimitPerspective[1] == 0.0f &&
                                       std::fabs(projection.Get(3, 2)) < 1e-6f;
        block->sortView.nearClip = projection.Get(2, 2) != 0.0f ? (projection.Get(2, 3) + 1.0f) / projection.Get(2, 2) : 0.0f;
    }
    return block;
}

uint64_t RoundUpBytes(uint64_t value, uint64_t step)
{
    return step == 0 ? value : (value + step - 1) / step * step;
}

// Lays the jobs out in one chunk of the frame's buffer of that kind: each
// job's bytes at a multiple of its own stride, absolute in the buffer, so
// that a draw addresses them in whole elements.  The device lays groups out
// contiguously: each job is handed its bytes and the padding up to the
// next one.  False when the chunk cannot be had.
bool LayOutViewChunk(std::vector<ParticleViewJob>& jobs, DynamicVBOGeometryJobData* data, bool vertices, GfxGeometryChunk& chunk)
{
    auto bytesOf = [&](const ParticleViewJob& j) { return vertices ? j.vertexBytes : j.indexBytes; };
    auto strideOf = [&](const ParticleViewJob& j) { return uint64_t(vertices ? j.vertexStride : j.indexSize); };
    uint64_t bound = 0;
    uint64_t firstStride = 0;
    for (const ParticleViewJob& j : jobs)
        if (bytesOf(j) != 0)
        {
            bound += bytesOf(j) + strideOf(j) - 1;
            firstStride = firstStride != 0 ? firstStride : strideOf(j);
        }
    if (bound == 0)
    {
        chunk = GfxGeometryChunk();
        return true;
    }
    if (bound > 0x7FFFFFFFu)
        return false;
    chunk = GetGfxDevice().GetSharedGeometryBuffers().Reserve(vertices ? 1 : 2, uint32_t((bound + firstStride - 1) / firstStride), uint32_t(firstStride));
    if (chunk.buffer == nullptr)
        return false;
    std::vector<uint64_t> starts(jobs.size());
    uint64_t at = chunk.offset;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        if (bytesOf(jobs[i]) != 0)
            at = RoundUpBytes(at, strideOf(jobs[i]));
        starts[i] = at;
        (vertices ? jobs[i].vertexOffset : jobs[i].indexOffset) = at;
        at += bytesOf(jobs[i]);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const uint64_t next = i + 1 < jobs.size() ? starts[i + 1] : at;
        (vertices ? data[i].vertexCount : data[i].indexCount) = int32_t(next - starts[i]);
        (vertices ? data[i].vertexStride : data[i].indexStride) = 1;
    }
    return true;
}

uint32_t s_PrepareSerial = 0;

// One view's geometry for all its particle renderers: every renderer's jobs
// are planned on the main thread, laid out in one vertex and one index
// chunk, and scheduled as one group under one fence; each renderer keeps
// where its parts went for its render nodes.
void PrepareParticleViewGeometry(ParticleSystemRenderer* const* renderers, ParticleSystem* const* systems, int count,
                                 const ParticleViewSettings* settings, const ParticleView& view)
{
    std::vector<ParticleViewJob> jobs;
    uint32_t patternQuads = 0;
    uint64_t vertexBytes = 0, indexBytes = 0;
    // Past what one group can address a renderer is left out.
    auto fits = [&](uint64_t v, uint64_t i) { return vertexBytes + v + 64 <= 0x7FFFFFFFu && indexBytes + i + 64 <= 0x7FFFFFFFu; };
    ParticleSystem* system = nullptr;
    ParticlePreparedDraw* draw = nullptr;
    auto add = [&](ParticleJobKind kind, void* block, uint32_t stride, uint64_t v, uint32_t indexSize, uint64_t i) {
        jobs.push_back(ParticleViewJob{kind, block, stride, indexSize, v, i, draw, system, 0, 0});
        vertexBytes += v + stride;
        indexBytes += i + indexSize;
    };
    for (int r = 0; r < count; ++r)
    {
        system = systems[r];
        if (system == nullptr)
            continue;
        const ParticleViewSettings& data = settings[r];
        draw = &renderers[r]->GetPreparedDraw();
        draw->particleCount = uint32_t(system->GetParticleCount());
        if (data.renderMode == kParticleRenderMesh)
        {
            if (ParticleMeshJobBlock* b = PlanMeshJob(data, *system, view))
            {
                const uint32_t stride = data.vertexStride;
                const uint32_t indexSize = b->params.outputIndices32 ? 4 : 2;
                const uint64_t v = uint64_t(b->reservedVertices) * stride, i = uint64_t(b->reservedIndices) * indexSize;
                if (!fits(v, i))
                    ReleaseMeshJob(b);
                else
                {
                    draw->stride = stride;
                    draw->vertexCount = b->reservedVertices;
                    draw->indexCount = b->reservedIndices;
                    draw->indices32 = b->params.outputIndices32 ? 1 : 0;
                    add(kParticleJobMesh, b, stride, v, indexSize, i);
                }
            }
        }
        else if (data.renderMode != kParticleRenderNone)
        {
            const uint32_t stride = data.customStreams ? ParticleCustomVertexStride(data.activeStreams, data.customStreamStride) : kParticleBillboardStride;
            if (ParticleJobBlock* b = PlanQuadJob(data, *system, view, stride))
            {
                const uint64_t v = ParticleQuadVertexBytes(b->count, stride);
                if (!fits(v, 0))
                    ReleaseViewJob(ParticleViewJob{kParticleJobQuads, b, 0, 0, 0, 0, nullptr, nullptr, 0, 0});
                else
                {
                    draw->stride = stride;
                    draw->quads = b->count;
                    patternQuads = std::max(patternQuads, std::min(b->count, kParticleQuadsPerChunk));
                    add(kParticleJobQuads, b, stride, v, 2, 0);
                }
            }
        }
        if (data.trails)
        {
            if (ParticleTrailJobBlock* b = PlanTrailJob(data, *system, view))
            {
                const uint32_t stride = TrailVertexStride(b->trails.generateLightingData);
                const uint64_t v = uint64_t(b->vertexCount) * stride;
                if (!fits(v, 0))
                    ReleaseTrailJob(b);
                else
                {
                    draw->trailStride = stride;
                    draw->trailVertexCount = b->vertexCount;
                    add(kParticleJobTrail, b, stride, v, 2, 0);
                }
            }
        }
    }
    if (jobs.empty())
        return;
    // One quad pattern for every billboard renderer of the view.
    if (patternQuads != 0)
    {
        system = nullptr;
        draw = nullptr;
        add(kParticleJobPattern, nullptr, 1, 0, 2, uint64_t(patternQuads) * 12);
    }
    const size_t n = jobs.size();
    ParticleViewBlock* block = static_cast<ParticleViewBlock*>(
        ZERUZ_MALLOC(kMemTempJobAlloc, sizeof(ParticleViewBlock) + n * (sizeof(ParticleViewJob) + sizeof(DynamicVBOGeometryJobData))));
    block->count = int(n);
    block->patternQuads = patternQuads;
    block->jobs = reinterpret_cast<ParticleViewJob*>(block + 1);
    block->data = reinterpret_cast<DynamicVBOGeometryJobData*>(block->jobs + n);
    for (size_t i = 0; i < n; ++i)
        new (&block->data[i]) DynamicVBOGeometryJobData();
    GfxGeometryChunk vertexChunk, indexChunk;
    if (!LayOutViewChunk(jobs, block->data, true, vertexChunk) || !LayOutViewChunk(jobs, block->data, false, indexChunk))
    {
        DropViewJobs(block, jobs);
        return;
    }
    std::copy(jobs.begin(), jobs.end(), block->jobs);
    // Each job holds its own reference on its store.
    for (const ParticleViewJob& j : jobs)
    {
        if (j.kind == kParticleJobPattern)
            continue;
        ParticleSystemShared* shared = j.system->AcquireShared();
        if (j.kind == kParticleJobQuads)
            static_cast<ParticleJobBlock*>(j.block)->shared = shared;
        else if (j.kind == kParticleJobMesh)
            static_cast<ParticleMeshJobBlock*>(j.block)->shared = shared;
        else
            static_cast<ParticleTrailJobBlock*>(j.block)->shared = shared;
    }
    GfxDevice& device = GetGfxDevice();
    const uint32_t fence = GetGeometryJobTasks().CreateFence(true);
    uint64_t patternOffset = 0;
    for (const ParticleViewJob& j : jobs)
        if (j.kind == kParticleJobPattern)
            patternOffset = j.indexOffset;
    for (const ParticleViewJob& j : jobs)
    {
        if (j.draw == nullptr)
            continue;
        ParticlePreparedDraw& d = *j.draw;
        d.fence = fence;
        d.vertexBuffer = vertexChunk.buffer;
        d.indexBuffer = indexChunk.buffer;
        if (j.kind == kParticleJobTrail)
            d.trailVertexOffset = j.vertexOffset;
        else
        {
            d.vertexOffset = j.vertexOffset;
            d.indexOffset = j.kind == kParticleJobQuads ? patternOffset : j.indexOffset;
        }
    }
    // The done callback frees the block, possibly before the draws are
    // recorded: nothing of it is read after the group is scheduled.
    ParticleSystemManager::ExpectRenderJobHandle();
    const uint32_t scheduledBefore = t_ParticleJobsScheduledHere;
    device.ScheduleDynamicVBOGeometryJobs(fence, &ParticleViewGeometryJob, &ParticleViewGeometryDone, &ParticleGeometryJobScheduled, block,
                                          block->data, int(n), vertexChunk, indexChunk);
    // The device itself (not a client queueing for a render thread) that
    // did not call back scheduled nothing, its done callback included: the
    // drain must not wait for the jobs, and their references go here.
    if (&device == PeekRealGfxDevice() && t_ParticleJobsScheduledHere == scheduledBefore)
    {
        ParticleSystemManager::RenderJobHandleDropped();
        DropViewJobs(block, jobs);
    }
}

// A chunk handle for a draw: the view's buffer from the given byte offset.
GfxGeometryChunk DrawChunk(GfxBuffer* buffer, uint64_t offset)
{
    GfxGeometryChunk chunk;
    chunk.buffer = buffer;
    chunk.offset = offset;
    return chunk;
}

// The texture sheet's sprites all lie on one texture, which takes the
// material's main texture for the particles.
void ApplySpriteTexture(GfxDevice& device, uint32_t texture)
{
    if (texture == 0)
        return;
    static const FastPropertyName mainTex("_MainTex");
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(3);
    sheet.SetTextureIds(mainTex, int32_t(texture), kTexDim2D, 1);
    device.ApplyShaderProperties(sheet);
}

// The ranges of one draw call: nodes join the first node's call while they
// share its buffers, stride, index size, fence and declaration (the nodes
// of one view all do).
struct ParticleDrawCall
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t stride = 0;
    int indexFormat = kIndexFormat16;
    uint32_t fence = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t texture = 0;
    std::vector<DrawBuffersRange> ranges;

    void Flush(GfxDevice& device)
    {
        if (!ranges.empty())
            device.DrawBatchedDynamicGeometry(DrawChunk(vertexBuffer, 0), stride, DrawChunk(indexBuffer, 0), indexFormat, fence, ranges.data(),
                                              int(ranges.size()), declaration);
        ranges.clear();
    }
    // The node's sprite texture is bound for the call it joins, after the
    // ranges of a call it cannot join are drawn.
    void Use(GfxDevice& device, GfxBuffer* vertices, GfxBuffer* indices, uint32_t vertexStride, int format, uint32_t nodeFence,
             VertexDeclaration* decl, uint32_t spriteTexture)
    {
        if (!ranges.empty() && (vertices != vertexBuffer || indices != indexBuffer || vertexStride != stride || format != indexFormat ||
                                nodeFence != fence || decl != declaration || spriteTexture != texture))
            Flush(device);
        texture = spriteTexture;
        ApplySpriteTexture(device, spriteTexture);
        vertexBuffer = vertices;
        indexBuffer = indices;
        stride = vertexStride;
        indexFormat = format;
        fence = nodeFence;
        declaration = decl;
    }
};

// Vertices start at whole vertices of their stride.
uint32_t FirstVertexOf(uint64_t byteOffset, uint32_t stride)
{
    return stride != 0 ? uint32_t((byteOffset + stride - 1) / stride) : 0u;
}

// Draws a run of particle nodes of one family (billboard or mesh) and mask
// interaction: one call for all their trails and one for all their
// particles.
template<int MaskInteraction, bool MeshFamily>
void DrawParticleNodes(const RenderNodeQueue& queue, const RenderNodeDrawEntry* entries, int count, uint32_t, bool)
{
    if (count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Masked particles test the sprite mask's stencil before any draw.
    if (MaskInteraction != 0)
        ApplySpriteMaskStencilState(device, GetSpriteMaskStencilState(device, MaskInteraction));
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
    ApplyRendererCustomProperties(device, queue.nodes[entries[0].nodeIndex], int(entries[0].subMesh));

    ParticleDrawCall call;
    call.ranges.reserve(size_t(count) * 2);
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].subMesh != 1)
            continue;
        const ParticleNodeData* data = static_cast<const ParticleNodeData*>(queue.nodes[entries[i].nodeIndex].drawData);
        // A node without particles has no trails, whatever an earlier
        // frame left.
        if (data == nullptr || data->prepared.vertexBuffer == nullptr || data->prepared.particleCount == 0 || data->prepared.trailVertexCount == 0)
            continue;
        const ParticlePreparedDraw& d = data->prepared;
        // Each node's trails are one strip of its own vertices, drawn
        // without indices.
        call.Use(device, d.vertexBuffer, nullptr, d.trailStride, kIndexFormat16, d.fence, TrailDeclaration(device, data->trailLighting), 0);
        DrawBuffersRange range = WholeTriangleList(0, d.trailVertexCount);
        range.topology = kPrimitiveTriangleStrip;
        range.firstVertex = FirstVertexOf(d.trailVertexOffset, d.trailStride);
        call.ranges.push_back(range);
    }
    call.Flush(device);

    std::vector<DrawBuffersRange> quads;
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].subMesh == 1)
            continue;
        const ParticleNodeData* data = static_cast<const ParticleNodeData*>(queue.nodes[entries[i].nodeIndex].drawData);
        if (data == nullptr || data->prepared.vertexBuffer == nullptr || data->renderMode == kParticleRenderNone)
            continue;
        const ParticlePreparedDraw& d = data->prepared;
        if (MeshFamily)
        {
            if (d.indexCount == 0 || data->vertexFormat == nullptr)
                continue;
            call.Use(device, d.vertexBuffer, d.indexBuffer, d.stride, d.indices32 ? kIndexFormat32 : kIndexFormat16, d.fence,
                     data->vertexFormat->GetVertexDeclaration(device, data->vertexFormat->GetAvailableChannels()), data->spriteTexture);
            DrawBuffersRange range = WholeTriangleList(d.indexCount, d.vertexCount);
            range.firstIndexByte = uint32_t(d.indexOffset);
            range.baseVertex = FirstVertexOf(d.vertexOffset, d.stride);
            call.ranges.push_back(range);
            continue;
        }
        if (d.quads == 0)
            continue;
        call.Use(device, d.vertexBuffer, d.indexBuffer, d.stride, kIndexFormat16, d.fence,
                 data->customStreams && data->vertexFormat != nullptr
                     ? data->vertexFormat->GetVertexDeclaration(device, data->vertexFormat->GetAvailableChannels())
                     : BillboardDeclaration(device),
                 data->spriteTexture);
        // Every chunk of the node reuses the view's one quad pattern.
        quads.clear();
        BuildParticleQuadRanges(d.quads, quads);
        const uint32_t first = FirstVertexOf(d.vertexOffset, d.stride);
        for (DrawBuffersRange& range : quads)
        {
            range.firstIndexByte += uint32_t(d.indexOffset);
            range.baseVertex += first;
            call.ranges.push_back(range);
        }
    }
    call.Flush(device);
}

template<int MaskInteraction, bool MeshFamily>
void DrawParticleNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channels, int materialIndex)
{
    if (nodeIndex >= queue.nodes.size())
        return;
    const RenderNodeDrawEntry entry{nodeIndex, uint32_t(materialIndex)};
    DrawParticleNodes<MaskInteraction, MeshFamily>(queue, &entry, 1, channels, false);
}

// The callbacks by mask interaction (0 none, 1 inside, 2 outside) and
// family.
template<bool MeshFamily>
void ChooseParticleDraw(int maskInteraction, RenderNodeDrawFunction& draw, RenderNodeBatchDrawFunction& drawBatch)
{
    if (maskInteraction == 1)
    {
        draw = &DrawParticleNode<1, MeshFamily>;
        drawBatch = &DrawParticleNodes<1, MeshFamily>;
    }
    else if (maskInteraction == 2)
    {
        draw = &DrawParticleNode<2, MeshFamily>;
        drawBatch = &DrawParticleNodes<2, MeshFamily>;
    }
    else
    {
        draw = &DrawParticleNode<0, MeshFamily>;
        drawBatch = &DrawParticleNodes<0, MeshFamily>;
    }
}

void ReleaseParticleNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    if (node.drawData != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, node.drawData);
    node.drawData = nullptr;
}

void ColorOverLifetimeStep(const ParticleSystemModules& modules, const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count)
{
    modules.m_ColorModule.Update(ps, colors, count);
}

void ColorBySpeedStep(const ParticleSystemModules& modules, const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count)
{
    modules.m_ColorBySpeedModule.ApplyToColors(ps, colors, count);
}

bool ParticleSystemIsVisible(ParticleSystem& system)
{
    ParticleSystemRenderer* r = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponent<ParticleSystemRenderer>() : nullptr;
    // A system without a renderer is never culled for being unseen.
    if (r == nullptr)
        return true;
    return r->IsVisibleFlagSet();
}

void ParticleSystemSceneRendering(ParticleSystem& system, bool allowed)
{
    ParticleSystemRenderer* r = system.GetGameObjectPtr() != nullptr ? system.GetGameObject().QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (r != nullptr)
        r->SetSceneRenderingAllowed(allowed);
}
}

void BuildParticleQuadRanges(uint32_t particles, std::vector<DrawBuffersRange>& ranges)
{
    // Every chunk reuses the one pattern from index 0; the base vertex moves
    // on by the chunk's vertices.
    for (uint32_t first = 0; first < particles; first += kParticleQuadsPerChunk)
    {
        const uint32_t k = std::min(particles - first, kParticleQuadsPerChunk);
        DrawBuffersRange r;
        r.topology = 0;
        r.firstIndexByte = 0;
        r.indexCount = 6 * k;
        r.baseVertex = first * 4;
        r.firstVertex = 0;
        r.vertexCount = 4 * k;
        r.instanceCount = 1;
        ranges.push_back(r);
    }
}

void BuildParticleVertexLayout(ParticleRendererData& d, const ParticleLayoutMesh& mesh, bool instancing)
{
    d.vertexStride = 0;
    d.customStreamStride = 0;
    d.texCoordCount = 0;
    uint8_t* active = d.activeStreams;
    std::memset(active, 0, sizeof(d.activeStreams));
    int n = 0;
    if (d.m_UseCustomVertexStreams)
    {
        n = d.CustomStreamCount();
        std::memcpy(active, d.customStreams, size_t(n));
    }
    else if (d.m_RenderMode != kParticleRenderMesh)
    {
        for (uint8_t id : {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0})
            active[n++] = id;
    }
    else if (mesh.present && !instancing)
    {
        active[n++] = kParticleStreamPosition;
        if (mesh.normals)
            active[n++] = kParticleStreamNormal;
        if (mesh.tangents)
            active[n++] = kParticleStreamTangent;
        active[n++] = kParticleStreamColor;
        for (int t = 0; t < mesh.texCoords; ++t)
            active[n++] = uint8_t(kParticleStreamTexCoord0 + t);
        if (mesh.texCoords >= 2)
            d.vertexStride += 8;
    }
    else if (mesh.present)
    {
        for (uint8_t id : {kParticleStreamPosition, kParticleStreamColor, kParticleStreamSheetFrame})
            active[n++] = id;
        d.texCoordCount = uint16_t(mesh.texCoords);
    }
    active[n] = kParticleVertexStreamEnd;

    d.noiseSumStreamUsed = 0;
    d.noiseImpulseStreamUsed = 0;
    const bool custom = d.m_UseCustomVertexStreams != 0;
    ChannelInfo channels[kVertexChannelCount] = {};
    bool present[kVertexChannelCount] = {};
    int texCoordChannels = 0;
    uint32_t pending = 0;
    // Pending components fill 4-float texture coordinate channels in list
    // order; past the eighth, the last one is reused.
    auto declarePending = [&](uint32_t dimension) {
        const int channel = kVertexChannelTexCoord0 + std::min(texCoordChannels, 7);
        present[channel] = true;
        channels[channel] = ChannelInfo{0, 0, kVertexFormatFloat, uint8_t(dimension)};
        ++texCoordChannels;
    };
    auto flushPending = [&] {
        while (pending >= 4)
        {
            const uint32_t dimension = custom ? 4 : (texCoordChannels == 1 ? 4 : 2);
            declarePending(dimension);
            pending -= 4;
        }
    };
    for (int i = 0; i < kParticleMaxVertexStreams && active[i] != kParticleVertexStreamEnd; ++i)
    {
        const uint8_t id = active[i];
        if (id >= kParticleStreamIdCount)
        {
            ErrorStringMsg("Unexpected Particle System vertex stream (%d)", int(id));
            continue;
        }
        if (id >= kParticleStreamNoiseSum1 && id < kParticleStreamNoiseImpulse1)
            d.noiseSumStreamUsed = 1;
        if (id >= kParticleStreamNoiseImpulse1)
            d.noiseImpulseStreamUsed = 1;
        // Position, normal, tangent and colour have channels of their own,
        // numbered as the streams.
        static_assert(int(kVertexChannelColor) == int(kParticleStreamColor) && int(kVertexChannelTangent) == int(kParticleStreamTangent),
                      "stream ids 0 to 3 are channels");
        if (id <= kParticleStreamColor)
        {
            static const ChannelInfo kOwnChannels[4] = {
                {0, 0, kVertexFormatFloat, 3}, {0, 0, kVertexFormatFloat, 3}, {0, 0, kVertexFormatFloat, 4}, {0, 0, kVertexFormatUNorm8Color, 4}};
            d.vertexStride += uint16_t(ParticleStreamVertexBytes(id));
            present[id] = true;
            channels[id] = kOwnChannels[id];
            continue;
        }
        if (id <= kParticleStreamTexCoord3)
        {
            d.customStreamStride += 8;
            pending += custom ? 2 : 4;
            ++d.texCoordCount;
            flushPending();
            continue;
        }
        // Per-particle values travel in the instance record when instanced.
        if (instancing)
            continue;
        const uint32_t components = uint32_t(ParticleStreamComponents(id));
        d.customStreamStride += uint16_t(ParticleStreamVertexBytes(id));
        if (custom && components == 4)
        {
            declarePending(4);
            continue;
        }
        pending += custom ? components : 4;
        flushPending();
    }
    if (pending != 0)
        declarePending(pending);
    d.vertexStride += d.customStreamStride;

    // Every present channel in stream 0, at the running offset in channel
    // order.
    uint32_t offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!present[c])
        {
            d.vertexChannels.channels[c] = ChannelInfo{};
            continue;
        }
        channels[c].offset = uint8_t(offset);
        d.vertexChannels.channels[c] = channels[c];
        offset += ChannelByteSize(channels[c]);
    }
    d.streamListHash = ComputeStringHash32(d.activeStreams, sizeof(d.activeStreams));
}

uint32_t GetParticleInstanceStride(const uint8_t* streams, uint32_t* customPart)
{
    uint32_t stride = 0, custom = 0;
    for (int i = 0; i < kParticleMaxVertexStreams && streams[i] != kParticleVertexStreamEnd; ++i)
    {
        const uint8_t id = streams[i];
        if (id >= kParticleStreamIdCount)
        {
            ErrorStringMsg("Unexpected Particle System vertex stream (%d)", int(id));
            continue;
        }
        const uint32_t bytes = ParticleStreamInstanceBytes(id);
        stride += bytes;
        if (id != kParticleStreamPosition && id != kParticleStreamColor)
            custom += bytes;
    }
    if (customPart != nullptr)
        *customPart = custom;
    return stride;
}

int ParticleRendererData::CustomStreamCount() const
{
    int n = 0;
    while (n < kParticleMaxVertexStreams && customStreams[n] != kParticleVertexStreamEnd)
        ++n;
    return n;
}

bool ParticleRendererData::SetCustomStreams(const uint8_t* ids, size_t count)
{
    const size_t kept = std::min<size_t>(count, kParticleMaxVertexStreams);
    std::memcpy(customStreams, ids, kept);
    customStreams[kept] = kParticleVertexStreamEnd;
    streamListHash = 0;
    return kept == count;
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label) : Renderer(kRendererParticleSystem, label)
{
}

float ParticleSystemRenderer::NormalBendFor(float normalDirection, uint16_t renderMode)
{
    return std::cos(normalDirection * 90.0f * 0.017453292f) * (renderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
}

void ParticleSystemRenderer::Reset()
{
    Renderer::Reset();
    m_Data = ParticleRendererData();
    for (RendererMeshPPtr& m : m_Mesh)
        m.m_InstanceID = 0;
    m_MaskInteraction = 0;
}

void ParticleSystemRenderer::SetDefaultMaterialCount()
{
    Renderer::SetDefaultMaterialCount();
    m_Data = ParticleRendererData();
}

void ParticleSystemRenderer::AwakeFromLoad(int awakeMode)
{
    Renderer::AwakeFromLoad(awakeMode);
    // Slot 0 draws particles, slot 1 trails.
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    UpdateCachedMeshes();
    ApplyMaskInteraction();
    SetTransformInfoDirty();
}

void ParticleSystemRenderer::SetMaskInteraction(int32_t interaction)
{
    m_MaskInteraction = interaction;
    ApplyMaskInteraction();
}

// The shaders take the mask path only while the renderer interacts with
// masks.
void ParticleSystemRenderer::ApplyMaskInteraction()
{
    static const FastPropertyName maskEnabled("_MaskInteractionEnabled");
    ShaderPropertySheet* sheet = GetOrCreateCustomProperties();
    sheet->SetFloat(maskEnabled, 0, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    sheet->ComputeHash();
}

void ParticleSystemRenderer::SetMesh(int slot, int32_t meshInstanceID)
{
    // The mesh may not be filled yet: the cache is rebuilt when it is next
    // needed.
    m_Mesh[slot & 3].m_InstanceID = meshInstanceID;
    m_CachedMeshesValid = false;
    m_Data.streamListHash = 0;
}

int ParticleSystemRenderer::GetCachedMeshCount() const
{
    int n = 0;
    while (n < 4 && m_CachedMeshes[n] != 0)
        ++n;
    return n;
}

Vector3f ParticleSystemRenderer::GetMeshBoundsSize() const
{
    return GetCachedMeshCount() == 0 ? Vector3f(0, 0, 0) : m_MeshBoundsMax - m_MeshBoundsMin;
}

void ParticleSystemRenderer::UpdateCachedMeshes()
{
    const float inf = std::numeric_limits<float>::infinity();
    m_MeshBoundsMin = Vector3f(inf, inf, inf);
    m_MeshBoundsMax = Vector3f(-inf, -inf, -inf);
    int packed = 0;
    m_CachedMeshesValid = true;
    for (int32_t& cached : m_CachedMeshes)
        cached = 0;
    for (std::vector<uint32_t>& triangles : m_MeshTriangleCaches)
        triangles.clear();
    for (RendererMeshPPtr& reference : m_Mesh)
    {
        Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(reference.m_InstanceID));
        if (mesh == nullptr)
            continue;
        const SharedMeshData& shared = mesh->GetSharedData();
        if (shared.vertexData.GetDataPtr() == nullptr && shared.indexBuffer.empty())
        {
            WarningStringMsg("No mesh data available for mesh %s on particle system %s. Make sure Read/Write Enabled is set in the importer to work on the "
                             "particle system renderer",
                             mesh->GetName(), GetName());
            reference.m_InstanceID = 0;
            continue;
        }
        if (mesh->GetSubMeshCount() != 1)
        {
            DebugStringToFile("Particle system meshes will only work with exactly one (1) sub mesh", 0, __FILE__, __LINE__, kError, GetInstanceID());
            continue;
        }
        // A strip is drawn as the triangle list it makes, converted once.
        const SubMesh& sub = shared.subMeshes[0];
        const uint32_t indexSize = shared.GetIndexSize();
        if (sub.topology == kPrimitiveTriangleStrip && uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * indexSize <= shared.indexBuffer.size())
        {
            const uint8_t* indices = shared.indexBuffer.data() + sub.firstByte;
            if (indexSize == 4)
                AppendStripAsTriangles(reinterpret_cast<const uint32_t*>(indices), int(sub.indexCount), m_MeshTriangleCaches[packed]);
            else
                AppendStripAsTriangles(reinterpret_cast<const uint16_t*>(indices), int(sub.indexCount), m_MeshTriangleCaches[packed]);
        }
        m_CachedMeshes[packed++] = mesh->GetInstanceID();
        const AABB& b = mesh->GetBounds();
        const Vector3f lo = b.GetMin(), hi = b.GetMax();
        m_MeshBoundsMin = Vector3f(std::min(m_MeshBoundsMin.x, lo.x), std::min(m_MeshBoundsMin.y, lo.y), std::min(m_MeshBoundsMin.z, lo.z));
        m_MeshBoundsMax = Vector3f(std::max(m_MeshBoundsMax.x, hi.x), std::max(m_MeshBoundsMax.y, hi.y), std::max(m_MeshBoundsMax.z, hi.z));
    }
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    m_Data.CheckConsistency();
}

void ParticleRendererData::CheckConsistency()
{
    // A NaN minimum becomes 0; the maximum is never below the minimum.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    m_MaxParticleSize = std::max(m_MinParticleSize, m_MaxParticleSize);
    auto clamp01 = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; };
    m_NormalDirection = clamp01(m_NormalDirection);
    m_Flip = Vector3f(clamp01(m_Flip.x), clamp01(m_Flip.y), clamp01(m_Flip.z));
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    Renderer::CleanupBeforeDestroy();
}

void ParticleSystemRenderer::SetMaterialIDAt(uint32_t index, int32_t materialID)
{
    Renderer::SetMaterialIDAt(index, materialID);
    if (index == 0)
        m_Data.streamListHash = 0;
}

void ParticleSystemRenderer::OnAddedToScene()
{
    Renderer::OnAddedToScene();
    m_SceneListIndex = int32_t(s_SceneRenderers.size());
    s_SceneRenderers.push_back(this);
    UpdateBounds();
}

void ParticleSystemRenderer::OnRemovedFromScene()
{
    if (m_SceneListIndex >= 0 && size_t(m_SceneListIndex) < s_SceneRenderers.size())
    {
        ParticleSystemRenderer* last = s_SceneRenderers.back();
        s_SceneRenderers[size_t(m_SceneListIndex)] = last;
        last->m_SceneListIndex = m_SceneListIndex;
        s_SceneRenderers.pop_back();
    }
    m_SceneListIndex = -1;
    Renderer::OnRemovedFromScene();
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->RendererBecameVisible();
}

int ParticleSystemRenderer::GetMeshCount() const
{
    int n = 0;
    for (const RendererMeshPPtr& m : m_Mesh)
        if (m.m_InstanceID != 0 && Object::IDToPointer(m.m_InstanceID) != nullptr)
            ++n;
    return n;
}

void ParticleSystemRenderer::RebuildVertexLayout(bool force)
{
    if (m_Data.streamListHash != 0 && !force)
        return;
    ParticleLayoutMesh mesh;
    if (Mesh* first = dynamic_cast<Mesh*>(Object::IDToPointer(m_CachedMeshes[0])))
    {
        const uint32_t channels = first->GetChannelMask();
        mesh.present = true;
        mesh.normals = (channels >> kVertexChannelNormal) & 1u;
        mesh.tangents = (channels >> kVertexChannelTangent) & 1u;
        for (int t = 0; t < 4; ++t)
            if ((channels >> (kVertexChannelTexCoord0 + t)) & 1u)
                mesh.texCoords = t + 1;
    }
    // Instanced mesh particles need compute buffers, which the devices here
    // do not offer: the layout is the non-instanced one.
    BuildParticleVertexLayout(m_Data, mesh, false);
    m_Data.vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(m_Data.vertexChannels);
}

ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::UpdateBounds()
{
    RendererTransformInfo& info = m_TransformInfo;
    info.worldMatrix.SetIdentity();
    info.transformType = 0;
    ParticleSystem* system = GetParticleSystem();
    if (system == nullptr)
    {
        info.localAABB = info.worldAABB = AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    }
    else
    {
        Vector3f lo, hi;
        system->GetBounds(lo, hi);
        const float margin = std::fabs(system->GetModules().m_InitialModule.startSize.GetScalar());
        const AABB local{Vector3f((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f),
                         Vector3f((hi.x - lo.x) * 0.5f + margin, (hi.y - lo.y) * 0.5f + margin, (hi.z - lo.z) * 0.5f + margin)};
        const Matrix4x4f particleToWorld = system->GetParticleSpaceToWorld();
        info.localAABB = local;
        info.worldAABB = TransformAABB(local, particleToWorld);
    }
    if (m_SceneHandle >= 0)
        GetRendererScene().GetBounds(m_SceneHandle) = info.worldAABB;
}

// Mesh mode: the cached meshes and the writer's per-renderer settings.
static void FillMeshViewSettings(ParticleSystemRenderer& renderer, ParticleViewSettings& data, ParticleSystem& system)
{
    const ParticleRendererData& d = renderer.GetData();
    data.meshCount = renderer.GetCachedMeshCount();
    data.vertexStride = d.vertexStride;
    for (int k = 0; k < 4; ++k)
    {
        data.meshIDs[k] = renderer.GetCachedMesh(k);
        data.meshTriangles[k] = &renderer.GetMeshTriangleCache(k);
    }
    ParticleMeshParams& m = data.mesh;
    m.particleToWorld = data.params.particleToWorld;
    m.alignment = d.m_RenderAlignment;
    // Particles the shape module aligns to their direction keep the
    // system's frame, their angles turned the other way.
    const ShapeModule& shape = system.GetModules().m_ShapeModule;
    m.negateAngles = shape.enabled && shape.alignToDirection;
    if (m.negateAngles)
        m.alignment = kParticleAlignLocal;
    Transform& transform = *renderer.GetGameObject().QueryComponent<Transform>();
    m.localFrame = transform.GetLocalToWorldMatrixNoScale();
    m.axisScale = data.params.scale;
    m.pivot = d.m_Pivot;
    m.boundsSize = renderer.GetMeshBoundsSize();
    m.flip = d.m_Flip;
    m.roll = 0.0f;
    // The layout the vertex format was built from.
    m.normals = m.tangents = m.colors = false;
    for (int i = 0; i < kParticleMaxVertexStreams && d.activeStreams[i] != kParticleVertexStreamEnd; ++i)
    {
        m.normals = m.normals || d.activeStreams[i] == kParticleStreamNormal;
        m.tangents = m.tangents || d.activeStreams[i] == kParticleStreamTangent;
        m.colors = m.colors || d.activeStreams[i] == kParticleStreamColor;
    }
    m.texCoordCount = d.texCoordCount;
}

void ParticleSystemRenderer::RefreshMeshesAndLayout()
{
    if (!m_CachedMeshesValid)
        UpdateCachedMeshes();
    RebuildVertexLayout(false);
}

// What the view's jobs read of a renderer: its settings in the view's kind
// of pass, in the frame of its system.
static void FillViewSettings(ParticleSystemRenderer& renderer, ParticleSystem& system, bool shadowPass, ParticleViewSettings* data)
{
    const ParticleRendererData& r = renderer.GetData();
    Transform& transform = *renderer.GetGameObject().QueryComponent<Transform>();
    data->renderMode = r.m_RenderMode;
    data->sortMode = r.m_SortMode;
    renderer.RefreshMeshesAndLayout();
    data->customStreams = r.m_UseCustomVertexStreams != 0;
    std::memcpy(data->activeStreams, r.activeStreams, sizeof(data->activeStreams));
    data->customStreamStride = r.customStreamStride;
    data->vertexFormat = r.vertexFormat;
    data->minSize = r.m_MinParticleSize;
    data->allowRoll = r.m_AllowRoll;
    data->alignment = r.m_RenderAlignment;
    data->maxSize = r.m_MaxParticleSize;
    ParticleBillboardParams& p = data->params;
    p.particleToWorld = system.GetParticleSpaceToWorld();
    // View alignment takes the camera's axes at draw time (zero here);
    // Facing and Velocity build theirs per particle.
    p.axisRight = Vector3f(0, 0, 0);
    // A caster pass draws Facing quads as View ones: the light's view has
    // no eye to face.
    const bool facing = r.m_RenderAlignment == kParticleAlignFacing && !shadowPass;
    p.axesMode = facing                                                   ? kParticleQuadAxesFacing
                 : r.m_RenderAlignment == kParticleAlignVelocity ? kParticleQuadAxesVelocity
                                                                      : kParticleQuadAxesFixed;
    if (r.m_RenderMode == kParticleRenderStretched)
        p.axesMode = kParticleQuadStretched;
    else if (r.m_RenderMode == kParticleRenderHorizontalBillboard)
        p.axesMode = kParticleQuadHorizontal;
    else if (r.m_RenderMode == kParticleRenderVerticalBillboard)
        p.axesMode = kParticleQuadVertical;
    p.velocityScale = r.m_VelocityScale;
    p.lengthScale = r.m_LengthScale;
    p.cameraVelocityScale = r.m_CameraVelocityScale;
    const Vector3f scale = transform.GetWorldScaleLossy();
    p.scale = scale;
    if (r.m_RenderAlignment == kParticleAlignWorld)
    {
        p.axisRight = Vector3f(1, 0, 0);
        p.axisUp = Vector3f(0, 1, 0);
        p.axisForward = Vector3f(0, 0, 1);
    }
    else if (r.m_RenderAlignment == kParticleAlignLocal)
    {
        // The system's own axes, without its scale.
        const Matrix4x4f frame = transform.GetLocalToWorldMatrixNoScale();
        p.axisRight = Column(frame, 0);
        p.axisUp = Column(frame, 1);
        p.axisForward = Column(frame, 2);
    }
    p.pivot = r.m_Pivot;
    p.flip[0] = r.m_Flip.x;
    p.flip[1] = r.m_Flip.y;
    p.normalBend = ParticleSystemRenderer::NormalBendFor(r.m_NormalDirection, r.m_RenderMode);
    p.shadowBias = r.m_ShadowBias;
    p.shadowPass = shadowPass;
    if (r.m_RenderMode == kParticleRenderMesh)
    {
        FillMeshViewSettings(renderer, *data, system);
        data->mesh.shadowPass = shadowPass;
    }
    data->trails = system.GetModules().m_TrailModule.enabled && renderer.GetMaterialCount() > 1 && renderer.GetMaterialID(1) != 0;
}

int ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    ParticleSystem* system = GetParticleSystem();
    if (system == nullptr)
        return -1;
    const int index = Renderer::AddAsRenderNode(queue, context);
    RenderNode& node = queue.nodes[size_t(index)];
    ParticleNodeData* data = static_cast<ParticleNodeData*>(ZERUZ_MALLOC(kMemTempJobAlloc, sizeof(ParticleNodeData)));
    new (data) ParticleNodeData();
    // Only the latest preparation's geometry is this view's.
    if (m_PreparedDraw.serial == GetParticlePrepareSerial())
        data->prepared = m_PreparedDraw;
    data->renderMode = m_Data.m_RenderMode;
    data->customStreams = m_Data.m_UseCustomVertexStreams != 0;
    data->trailLighting = data->prepared.trailStride == TrailVertexStride(true);
    data->vertexFormat = m_Data.vertexFormat;
    const UVModule& sheet = system->GetModules().m_UVModule;
    data->spriteTexture = sheet.enabled && sheet.mode == UVModule::kModeSprites ? sheet.spriteTextureID : 0;
    data->maskInteraction = m_MaskInteraction;
    node.drawData = data;
    if (data->renderMode == kParticleRenderMesh)
        ChooseParticleDraw<true>(m_MaskInteraction, node.draw, node.drawBatch);
    else
        ChooseParticleDraw<false>(m_MaskInteraction, node.draw, node.drawBatch);
    // Nodes of equal vertex layout, trail layout and sprite texture share
    // one call; mesh particles with 32-bit indices draw alone.
    const uint32_t trailKey = data->trailLighting ? 1u : 0u;
    node.batchGroup = int32_t(((m_Data.streamListHash * 33u ^ trailKey) * 33u ^ data->spriteTexture) * 33u);
    node.batchFlags = data->renderMode == kParticleRenderMesh && data->prepared.indices32 != 0 ? 0u : uint32_t(kRenderNodeBatchDynamic);
    node.cleanup = &ReleaseParticleNode;
    // One entry per material slot: the draw tells particles (slot 0) from
    // trails (slot 1) by it.
    node.subMeshCount = uint16_t(std::min<uint32_t>(GetMaterialCount(), 0xFFFFu));
    node.kind = 0;
    node.rendererFlags = kRenderNodeNeverBatch;
    return index;
}

void ParticleSystemRenderer::UpdateTransforms(RendererJobData* data, unsigned, const TransformAccess* accesses, const uint64_t* changeMasks,
                                              unsigned count)
{
    RendererUpdatePass& pass = *static_cast<RendererUpdatePass*>(data);
    const uint64_t systemMoved = GetParticleSystemTransformInterestMask();
    // Bounds read the system's particles: the main thread does them.
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        if (t == nullptr || t->GetGameObjectPtr() == nullptr)
            continue;
        ParticleSystemRenderer* r = t->GetGameObject().QueryComponent<ParticleSystemRenderer>();
        if (r == nullptr || !r->IsInScene())
            continue;
        // Each transform comes to one job once per pass.
        if (changeMasks != nullptr && (changeMasks[i] & systemMoved) != 0)
            r->m_SystemTransformMoved = true;
        pass.Defer(r);
    }
}

void ParticleSystemRenderer::FinishUpdatePass(RendererJobData* data, MemLabelId label)
{
    RendererUpdatePass* pass = static_cast<RendererUpdatePass*>(data);
    const uint32_t n = pass->GetDeferredCount();
    for (uint32_t i = 0; i < n; ++i)
        if (pass->deferred[i] != nullptr)
        {
            ParticleSystemRenderer* r = static_cast<ParticleSystemRenderer*>(pass->deferred[i]);
            if (r->m_SystemTransformMoved)
            {
                r->m_SystemTransformMoved = false;
                if (ParticleSystem* system = r->GetParticleSystem())
                    system->UpdateForRender();
            }
            r->UpdateBounds();
        }
    DestroyRendererUpdatePass(pass, label);
}

void ParticleSystemRenderer::UpdateAllBounds(RendererScene&, int32_t)
{
    // Particles move without their transform: every frame.
    for (ParticleSystemRenderer* r : s_SceneRenderers)
        r->UpdateBounds();
}

// The per-view step: every visible system's pending update completes,
// then the view's geometry of all its particle renderers is laid out and
// scheduled; the render nodes made next draw it.
static void PrepareParticleRenderers(BaseRenderer* const* renderers, int count, const RendererPrepareContext* context)
{
    const uint32_t serial = ++s_PrepareSerial != 0 ? s_PrepareSerial : ++s_PrepareSerial;
    const bool shadowPass = context != nullptr && context->isLight != 0;
    std::vector<ParticleSystemRenderer*> prepared(static_cast<size_t>(count));
    std::vector<ParticleSystem*> systems(static_cast<size_t>(count));
    std::vector<ParticleViewSettings> settings(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(renderers[i]);
        prepared[size_t(i)] = renderer;
        renderer->GetPreparedDraw() = ParticlePreparedDraw();
        renderer->GetPreparedDraw().serial = serial;
        renderer->SetPreparedForShadowPass(shadowPass);
        ParticleSystem* system = renderer->GetParticleSystem();
        if (system == nullptr || renderer->GetGameObjectPtr() == nullptr)
            continue;
        system->SyncJobs();
        FillViewSettings(*renderer, *system, shadowPass, &settings[size_t(i)]);
        systems[size_t(i)] = system;
    }
    // Without the view's matrices there is nothing to build the quads from.
    if (context == nullptr || context->hasViewMatrices == 0)
        return;
    PrepareParticleViewGeometry(prepared.data(), systems.data(), count, settings.data(), MakeParticleView(*context));
}

void ParticleSystemRenderer::InitializeClass()
{
    GetEngineCallbackRegistry().rendererTypePrepare[kRendererParticleSystem].Register(&PrepareParticleRenderers);
    GetRendererUpdateManager().RegisterRendererType(kRendererParticleSystem, GetParticleSystemTransformInterestMask(), &UpdateTransforms,
        &CreateRendererUpdatePassForKind, &CreateRendererUpdatePassForOne, &FinishUpdatePass);
    GetRendererUpdateManager().SetPreUpdateCallback(kRendererParticleSystem, &UpdateAllBounds);
    ParticleSystemRendererHooks hooks;
    hooks.isVisible = &ParticleSystemIsVisible;
    hooks.setSceneRenderingAllowed = &ParticleSystemSceneRendering;
    SetParticleSystemRendererHooks(hooks);
    SetParticleRenderColorSteps(&ColorOverLifetimeStep, &ColorBySpeedStep);
}

void ParticleSystemRenderer::SetSystemTransformInterest(uint64_t mask)
{
    if (GetRendererUpdateManager().IsKindRegistered(kRendererParticleSystem))
        GetRendererUpdateManager().SetExtraInterest(kRendererParticleSystem, mask);
}

void ParticleSystemRenderer::CleanupClass()
{
    GetEngineCallbackRegistry().rendererTypePrepare[kRendererParticleSystem].Unregister(&PrepareParticleRenderers);
    SetParticleSystemRendererHooks(ParticleSystemRendererHooks());
    SetParticleRenderColorSteps(nullptr, nullptr);
    GetRendererUpdateManager().UnregisterRendererType(kRendererParticleSystem);
}

uint32_t GetParticlePrepareSerial()
{
    return s_PrepareSerial;
}

int ConvertParticleStreamMask(uint32_t mask, uint8_t* out)
{
    // Each bit of the old mask stands for one or two streams, in bit order.
    static const int8_t kStreams[14][3] = {{0, -1, -1},  {1, -1, -1},  {2, -1, -1},  {3, -1, -1}, {4, 5, -1},   {5, 8, 9},   {10, 11, -1},
                                           {14, 12, -1}, {16, 15, -1}, {19, 31, -1}, {21, 22, -1}, {34, -1, -1}, {38, -1, -1}, {25, 27, -1}};
    int n = 0;
    for (int bit = 0; bit < 14; ++bit)
    {
        if ((mask & (1u << bit)) == 0)
            continue;
        for (int8_t id : kStreams[bit])
            if (id >= 0)
                out[n++] = uint8_t(id);
    }
    return n;
}

template<class TransferFunction>
void ParticleSystemRenderer::ConvertOlderVersion(TransferFunction& transfer)
{
    if (transfer.IsVersionSmallerOrEqual(5))
        m_Data.m_ApplyActiveColorSpace = 0;
    if (transfer.IsVersionSmallerOrEqual(4))
        m_Data.m_EnableGPUInstancing = 0;
    if (transfer.IsVersionSmallerOrEqual(3) && m_Data.m_RenderMode == kParticleRenderMesh)
        m_Data.m_RenderAlignment = kParticleAlignLocal;
    if (transfer.IsVersionSmallerOrEqual(3) && m_Data.m_RenderMode == kParticleRenderStretched)
        m_Data.m_Pivot = Vector3f(m_Data.m_Pivot.x * 0.5f, m_Data.m_Pivot.y * 0.5f, m_Data.m_Pivot.z * 0.5f);
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        uint32_t mask = 27;
        transfer.Transfer(mask, "m_VertexStreamMask");
        uint8_t ids[28];
        m_Data.SetCustomStreams(ids, size_t(ConvertParticleStreamMask(mask, ids)));
        if (transfer.IsVersionSmallerOrEqual(1) && mask != 27)
            m_Data.m_UseCustomVertexStreams = 1;
    }
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(6);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Data.m_RenderMode, "m_RenderMode");
        transfer.Transfer(m_Data.m_SortMode, "m_SortMode");
        transfer.Transfer(m_Data.m_MinParticleSize, "m_MinParticleSize");
        transfer.Transfer(m_Data.m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_Data.m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(m_Data.m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(m_Data.m_LengthScale, "m_LengthScale");
        transfer.Transfer(m_Data.m_SortingFudge, "m_SortingFudge");
        transfer.Transfer(m_Data.m_NormalDirection, "m_NormalDirection");
        transfer.Transfer(m_Data.m_ShadowBias, "m_ShadowBias");
        transfer.Transfer(m_Data.m_RenderAlignment, "m_RenderAlignment", 0x800000);
        transfer.Transfer(m_Data.m_Pivot, "m_Pivot");
        transfer.Transfer(m_Data.m_Flip, "m_Flip");
        bool flags[4] = {m_Data.m_UseCustomVertexStreams != 0, m_Data.m_EnableGPUInstancing != 0, m_Data.m_ApplyActiveColorSpace != 0,
                         m_Data.m_AllowRoll != 0};
        transfer.Transfer(flags[0], "m_UseCustomVertexStreams", 0x800000);
        transfer.Transfer(flags[1], "m_EnableGPUInstancing", 0x800000);
        transfer.Transfer(flags[2], "m_ApplyActiveColorSpace", 0x800000);
        transfer.Transfer(flags[3], "m_AllowRoll", 0x800000);
        m_Data.m_UseCustomVertexStreams = flags[0];
        m_Data.m_EnableGPUInstancing = flags[1];
        m_Data.m_ApplyActiveColorSpace = flags[2];
        m_Data.m_AllowRoll = flags[3];
        transfer.Align();
        std::vector<uint8_t> streams(m_Data.customStreams, m_Data.customStreams + m_Data.CustomStreamCount());
        transfer.Transfer(streams, "m_VertexStreams");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            if (!m_Data.SetCustomStreams(streams.data(), streams.size()))
                ErrorString("Particle system renderer vertex stream list longer than 45 entries; the first 45 are kept");
        }
    }
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
            ConvertOlderVersion(transfer);
        // Any read invalidates the stream layout.
        if constexpr (TransferFunction::IsReading())
            m_Data.streamListHash = 0;
    }
}

RuntimeTypeRecord ParticleSystemRenderer::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(ParticleSystemRenderer)

namespace
{
void ParticleSystemRendererClassInit()
{
    ParticleSystemRenderer::InitializeClass();
}

void ParticleSystemRendererClassCleanup()
{
    ParticleSystemRenderer::CleanupClass();
}
}

void RegisterParticleSystemRendererClass()
{
    RegisterObjectClass(&ParticleSystemRenderer::s_TypeRecord, {"ParticleSystemRenderer", "", 199, TypeOf<Renderer>(), false, false},
                        &ProduceObjectOfClass<ParticleSystemRenderer>, sizeof(ParticleSystemRenderer), "ParticleSystem", nullptr,
                        &ParticleSystemRendererClassInit, &ParticleSystemRendererClassCleanup);
}
