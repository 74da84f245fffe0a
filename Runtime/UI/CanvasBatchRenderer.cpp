/*
 * Turns one built canvas batch into a renderer that a camera can queue, and that renderer into
 * device draws. CreateCanvasBatchRenderer builds it in pool memory, lists it with its canvas and
 * the camera's intermediate renderers, then copies the batch's draw calls into it. AddAsRenderNode
 * copies those again into a record hung on the render node; DrawCanvasNode reads the canvas data
 * from that record alone and CleanupCanvasNode frees it. Renderer and record each take their own
 * references on the geometry buffers and property sheets, so either may go first.
 */
#include "Runtime/UI/CanvasBatchRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"

namespace UI
{
namespace
{
BlockPool* s_CanvasBatchPool = nullptr;

// What a node draws from, copied for the frame so that a rebuild of the
// canvas cannot change it.
struct CanvasNodeRecord
{
    // Holds one reference, dropped in CleanupCanvasNode; when null the node draws nothing.
    CanvasGeometryBuffers* geometry;
    int32_t channelMask;
    int32_t entryCount;
    // An allocated array of entryCount entries owned by the record; each non-null sheet in it
    // carries its own reference.
    CanvasBatchIntermediateRenderer::DrawEntry* entries;
};

void DrawCanvasNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channels, int)
{
    const CanvasNodeRecord* record = static_cast<const CanvasNodeRecord*>(queue.nodes[nodeIndex].drawData);
    if (record == nullptr || record->geometry == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    MeshVertexFormat* format = GetCanvasVertexFormat(record->channelMask);
    if (format == nullptr)
        return;
    // The channels argument picks which attributes the declaration exposes, while the stride below
    // comes from the canvas's mask, because the buffer holds all the channels the canvas wrote.
    VertexDeclaration* decl = format->GetVertexDeclaration(device, channels);
    VertexStreamSource stream;
    stream.buffer = record->geometry->vertexBuffer;
    stream.stride = GetCanvasVertexStrideForMask(record->channelMask);
    for (int i = 0; i < record->entryCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::DrawEntry& e = record->entries[i];
        if (e.sheet != nullptr)
            device.ApplyShaderProperties(*e.sheet);
        DrawBuffersRange r;
        r.topology = e.range.topology;
        r.firstIndexByte = static_cast<uint32_t>(e.range.firstIndexByte);
        r.indexCount = static_cast<uint32_t>(e.range.indexCount);
        r.baseVertex = static_cast<uint32_t>(e.range.baseVertex);
        r.firstVertex = static_cast<uint32_t>(e.range.firstVertex);
        r.vertexCount = static_cast<uint32_t>(e.range.vertexCount);
        r.instanceCount = 1;
        device.DrawBuffers(record->geometry->indexBuffer, kIndexFormat16, &stream, 1, &r, 1, decl);
    }
}

// Undoes what AddAsRenderNode took: sheet references first, since they are reached through the
// entries array, then the geometry, then the memory. Clearing drawData makes a second call return
// at the null check.
void CleanupCanvasNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.nodes[nodeIndex];
    CanvasNodeRecord* record = static_cast<CanvasNodeRecord*>(node.drawData);
    if (record == nullptr)
        return;
    for (int i = 0; i < record->entryCount; ++i)
        if (record->entries[i].sheet != nullptr)
            record->entries[i].sheet->Release();
    if (record->geometry != nullptr)
        record->geometry->Release();
    ZERUZ_FREE(kMemRenderer, record->entries);
    ZERUZ_DELETE(record, kMemRenderer);
    node.drawData = nullptr;
}
} // namespace

BlockPool& GetCanvasBatchRendererPool()
{
    // Created at the first call, without a lock, so first use must not happen on two threads at
    // once.
    if (s_CanvasBatchPool == nullptr)
        s_CanvasBatchPool = ZERUZ_NEW(BlockPool, kMemRenderer, kMemRenderer, "CanvasBatchIntermediateRenderer",
            static_cast<int>(sizeof(CanvasBatchIntermediateRenderer)), 64 * 1024, 16);
    return *s_CanvasBatchPool;
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_Entries(kMemRenderer) {}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // The canvas lists its renderers by plain pointer, so this one must be taken out before its
    // memory goes back to the pool. After DetachFromCanvas the pointer is null and the departed
    // canvas's list is left alone.
    if (m_Canvas != nullptr)
    {
        std::vector<CanvasBatchIntermediateRenderer*>& list = m_Canvas->GetBatchRenderers();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    ReleaseAssets();
}

// Leaves the entries empty and the geometry null, so running it again, as the destructor does
// after OnAssetDeleted, releases nothing twice. With no entries left, AddAsRenderNode answers -1
// from then on.
void CanvasBatchIntermediateRenderer::ReleaseAssets()
{
    for (DrawEntry& e : m_Entries)
        if (e.sheet != nullptr)
            e.sheet->Release();
    m_Entries.clear();
    if (m_Geometry != nullptr)
        m_Geometry->Release();
    m_Geometry = nullptr;
}

void CanvasBatchIntermediateRenderer::DestroyIntermediate()
{
    // The object was made by placement new in a pool block, so the destructor is called by hand
    // and the block handed back; nothing may touch the object afterwards.
    this->~CanvasBatchIntermediateRenderer();
    GetCanvasBatchRendererPool().Deallocate(this);
}

int CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    Material* material = dynamic_cast<Material*>(Object::IDToPointer(m_MaterialID, true));
    if (m_Entries.empty() || material == nullptr)
        return -1;
    // The material may serve other batches too, so the keyword holds this batch's state only while
    // the base class builds the node, and is put back even when that fails.
    const bool before = SwitchClipKeyword(*material, m_UsesClipping);
    const int index = IntermediateRenderer::AddAsRenderNode(queue, context);
    RestoreClipKeyword(*material, before);
    if (index < 0)
        return index;
    RenderNode& node = queue.nodes[static_cast<size_t>(index)];
    // Batches under one sorting root get the same sorting value, so the counter is what tells them
    // apart.
    node.rendererPriority = m_BatchCounter;
    CanvasNodeRecord* record = ZERUZ_NEW(CanvasNodeRecord, kMemRenderer);
    record->geometry = m_Geometry;
    if (m_Geometry != nullptr)
        m_Geometry->AddRef();
    record->channelMask = m_ChannelMask;
    record->entryCount = static_cast<int32_t>(m_Entries.size());
    record->entries = static_cast<DrawEntry*>(ZERUZ_MALLOC(kMemRenderer, sizeof(DrawEntry) * m_Entries.size()));
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        record->entries[i] = m_Entries[i];
        if (record->entries[i].sheet != nullptr)
            record->entries[i].sheet->AddRef();
    }
    node.drawData = record;
    node.draw = &DrawCanvasNode;
    node.cleanup = &CleanupCanvasNode;
    return index;
}

// The renderer is listed with the canvas and the camera before it has entries; they are filled in
// last. The batch must come from this canvas's current batch data, because its draw calls are read
// from there by index.
CanvasBatchIntermediateRenderer* CreateCanvasBatchRenderer(Canvas& canvas, const CanvasBatchRecord& batch, const Matrix4x4f& matrix, int layer,
    Camera* camera, int16_t counter)
{
    Canvas* sortingRoot = canvas.GetSortingRoot();
    const MinMaxAABB bounds = sortingRoot->GetCanvasBounds();
    if (bounds.IsEmpty())
        return nullptr;
    void* block = GetCanvasBatchRendererPool().Allocate(sizeof(CanvasBatchIntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* r = new (block) CanvasBatchIntermediateRenderer();
    r->Initialize(matrix, ToAABB(bounds), batch.material, layer, 0, false);
    r->m_Canvas = &canvas;
    canvas.GetBatchRenderers().push_back(r);
    CanvasBatchData& data = canvas.GetBatchData();
    r->m_Geometry = data.geometry;
    if (r->m_Geometry != nullptr)
        r->m_Geometry->AddRef();
    r->m_ChannelMask = data.channelMask;
    r->m_BatchCounter = counter;
    r->m_UsesClipping = BatchUsesClipping(data, batch);
    const int32_t cameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    if (!AddIntermediateRendererForCamera(r, cameraID, kIntermediateRendererDefaultSceneMask))
    {
        // Canvas and geometry are already set, so destroying the renderer here also unlists it and
        // drops its geometry reference.
        r->DestroyIntermediate();
        return nullptr;
    }
    // Adding 0x8000 moves signed 16-bit values into unsigned order: -1 becomes 0x7FFF, 0 becomes
    // 0x8000 and 1 becomes 0x8001.
    const uint64_t layerValue = static_cast<uint16_t>(sortingRoot->GetSortingLayerValue() + 0x8000);
    const uint64_t orderValue = static_cast<uint16_t>(sortingRoot->GetSortingOrder() + 0x8000);
    // The top 20 bits are all ones, the layer sits in bits 16 to 31 and the order in bits 0 to 15,
    // so layer outranks order. Layer 0 with order 1 gives 0xFFFFF00080008001.
    r->m_SortingValue = (0xFFFFFull << 44) | (layerValue << 16) | orderValue;
    r->SetSortingData(r->m_SortingValue);
    for (int d = 0; d < batch.drawCallCount; ++d)
    {
        const CanvasDrawCall& dc = data.drawCalls[batch.firstDrawCall + d];
        if (dc.sheet != nullptr)
            dc.sheet->AddRef();
        r->m_Entries.push_back(CanvasBatchIntermediateRenderer::DrawEntry{dc.range, dc.sheet});
    }
    return r;
}
} // namespace UI
