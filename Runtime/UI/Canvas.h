// The component that roots a tree of UI elements: decides where its
// elements appear, drives its own rect transform in the screen-space modes,
// owns the instruction list and batch data of its elements, links itself to
// a parent canvas when nested, and is listed in the canvas manager when it
// is a root or sorts on its own.  Main thread.
#pragma once
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/UI/UIStructs.h"

class Camera;
class Material;
class Transform;

namespace UI
{
class CanvasBatchIntermediateRenderer;

enum RenderMode : int32_t
{
    kRenderModeScreenSpaceOverlay = 0,
    kRenderModeCameraPlane = 1,
    kRenderModeWorld = 2,
};

class Canvas : public Behaviour
{
    ZERUZ_OBJECT_TYPE(Canvas)
    ZERUZ_DECLARE_TRANSFER(Canvas)
public:
    explicit Canvas(MemLabelId label);
    ~Canvas() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void PrepareForDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void ResetBatches();

    int GetRenderMode() const;
    void SetRenderMode(int mode);
    Canvas* GetRootCanvas();
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas* GetSortingRoot();
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Camera* GetWorldCamera();
    float GetScaleFactor();
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit();
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect();
    int GetTargetDisplay();
    int GetSortingLayerID();
    void SetSortingLayerID(int id);
    int GetSortingOrder();
    void SetSortingOrder(int order);
    int GetSortingLayerValue();
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool flag);
    int GetRenderOrder();
    MinMaxAABB GetCanvasBounds();
    float GetGateAlpha();

    // The parent search and the list moves of nesting and override sorting.
    void UpdateParentCanvas();
    void OnOverrideSortingChanged();
    void OnCanvasHierarchyChanged();
    void RefreshWorldToLocal();
    void MarkDirty(uint16_t bits) { m_Instructions.MarkDirty(bits); }
    void SetBoundsStaleUpwards();
    void AddNestedCanvas(Canvas* nested);
    void RemoveNestedCanvas(Canvas* nested);

    static void UpdateCanvasRectTransform(Canvas* canvas, bool placeOnCamera);
    void UpdateCameraPlacement();
    // The hierarchy walk, nested-canvas sort and absolute depths.
    void RebuildInstructionList();
    static void AssignAbsoluteDepths(Canvas* sortingRoot);

    CanvasInstructionList& GetInstructionList() { return m_Instructions; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    std::vector<Canvas*>& GetNestedCanvases() { return m_NestedCanvases; }
    std::vector<CanvasBatchIntermediateRenderer*>& GetBatchRenderers() { return m_BatchRenderers; }
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }
    Matrix4x4f GetOverlayProjection();

    int32_t m_RenderMode = kRenderModeWorld;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100.0f;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0.0f;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    float m_HierarchyOrder = 0.0f;

private:
    void MoveBetweenParentAndManager();

    Matrix4x4f m_OverlayProjection;
    CanvasInstructionList m_Instructions;
    CanvasBatchData m_BatchData;
    Canvas* m_ParentCanvas = nullptr;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    MinMaxAABB m_CachedBounds;
    bool m_BoundsStale = true;
    bool m_BeingDestroyed = false;
    float m_AppliedPlaneDistance = 100.0f;
    bool m_AppliedPixelPerfect = false;
    bool m_AppliedOverrideSorting = false;
    float m_AppliedBucketSize = 0.0f;
    int16_t m_SortingLayerValue = 0;
    std::vector<Canvas*> m_NestedCanvases;
    std::vector<CanvasBatchIntermediateRenderer*> m_BatchRenderers;
};

void RegisterCanvasClass();
// The canvas's global-TRS change system (-1 before start-up).
int GetCanvasTRSSystem();
// Registers the three canvas classes.
void RegisterUIClasses();
// The size of a display (the screen's size when the display is unknown).
void GetDisplayRenderingSize(int display, int& width, int& height);
// What tests and hosts answer for the display size (null: the screen manager).
void SetCanvasDisplaySizeQuery(void (*query)(int display, int& width, int& height));

// The built-in UI materials, made on first request.
Material* GetDefaultUIMaterial();
Material* GetETC1SupportedCanvasMaterial();
} // namespace UI
