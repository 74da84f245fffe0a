// The transient renderer a camera draws one canvas batch through: made per
// batch and per camera each frame from a block pool, holding references on
// its canvas's geometry buffers and draw-call sheets so that it keeps
// drawing after the canvas rebuilt.  Main thread, except AddAsRenderNode
// and the node callbacks (render-node build and render loop).
#pragma once
#include <cstdint>

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/UI/UIStructs.h"

class Camera;

namespace UI
{
class Canvas;

class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public AssetUser
{
public:
    struct DrawEntry
    {
        CanvasDrawRange range;
        ShaderPropertySheet* sheet;
    };

    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;

    void DestroyIntermediate() override;
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    void OnAssetDeleted() override { ReleaseAssets(); }
    void OnAssetBoundsChanged() override {}

    // Its canvas went away: no longer listed there.
    void DetachFromCanvas() { m_Canvas = nullptr; }
    void ReleaseAssets();

    Canvas* m_Canvas = nullptr;
    CanvasGeometryBuffers* m_Geometry = nullptr;
    int32_t m_ChannelMask = 0;
    int16_t m_BatchCounter = 0;
    bool m_UsesClipping = false;
    dynamic_array<DrawEntry> m_Entries;
    uint64_t m_SortingValue = 0;
};

// Null when the canvas's sorting root has empty bounds.
CanvasBatchIntermediateRenderer* CreateCanvasBatchRenderer(Canvas& canvas, const CanvasBatchRecord& batch, const Matrix4x4f& matrix, int layer,
    Camera* camera, int16_t counter);
BlockPool& GetCanvasBatchRendererPool();
} // namespace UI
