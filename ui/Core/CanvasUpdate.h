// The UI package's frame cycle: elements queue themselves for layout and
// graphic rebuilds, and once per rendered frame, before the canvases emit
// their geometry, the rebuild registry runs the layout phases (parents
// first), one pass of the rect clippers and the render-preparation phases.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "ui/Core/Collections.h"

// The namespace the types are reflected under, which differs from the C++ namespace ZeruzUI.
#define ZERUZ_UI_NS "ZeruzEngine.UI"

namespace ZeruzUI
{
// The numeric order is the execution order. RunRebuild loops over the values, giving 0 to 2 to the
// layout queue and 3 to 4 to the graphic queue, so a new phase must be numbered within its own
// half.
enum class RebuildPhase : int32_t
{
    BeforeLayout = 0,
    Layout = 1,
    AfterLayout = 2,
    BeforeRender = 3,
    LateBeforeRender = 4,
    // Loop bound only; it is not passed to Rebuild and must stay one above the last phase.
    PhaseCount = 5,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::RebuildPhase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "RebuildPhase")

namespace ZeruzUI
{
using ZeruzEngine::Rect;
using ZeruzEngine::RectTransform;
using ZeruzEngine::Transform;

// What an object must provide to be queued. The registry may hold the same element in both queues
// at once.
struct ICanvasRebuildElement
{
    virtual ~ICanvasRebuildElement() {}
    // Called once per phase of the queue the element is in, so an element in both queues sees all
    // five phases in a frame. Implementations should switch on the phase. An exception is logged
    // and the remaining elements still run.
    virtual void Rebuild(RebuildPhase phase) = 0;
    // Gives the depth for the layout sort; null is allowed and sorts as depth 0.
    virtual Ref<Transform> get_transform() = 0;
    // Arrives at the end of the layout pass, when a destroyed element is purged, or from
    // RemoveFromRebuild. The last can happen without the element being queued, so an
    // implementation must not assume a rebuild took place.
    virtual void OnLayoutRebuildDone() = 0;
    virtual void OnGraphicRebuildDone() = 0;
    // Asked before each pass begins; returning true drops the element from the queue without a
    // rebuild.
    virtual bool IsDestroyed() = 0;
    // The element's own text form, for elements that are not engine objects
    // and describe themselves; null names the element by its class.
    virtual Ref<System::String> GetRebuildText() { return nullptr; }
    ZERUZ_INTERFACE(ICanvasRebuildElement, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ICanvasRebuildElement")
    {
        // GetRebuildText is left out of the reflected methods, so it can only be overridden from
        // C++.
        b.Method<&ICanvasRebuildElement::Rebuild>("Rebuild")
            .Method<&ICanvasRebuildElement::get_transform>("get_transform")
            .Method<&ICanvasRebuildElement::OnLayoutRebuildDone>("OnLayoutRebuildDone")
            .Method<&ICanvasRebuildElement::OnGraphicRebuildDone>("OnGraphicRebuildDone")
            .Method<&ICanvasRebuildElement::IsDestroyed>("IsDestroyed");
    }
};

// Each element appears at most once, however often it is queued in a frame, and is found for
// removal without a search.
typedef IndexedUniqueList<Ref<ICanvasRebuildElement>> RebuildQueue;

struct CanvasRebuildRegistry : System::Object
{
    // True from the depth sort until the queue has been cleared, which includes the
    // done-notifications. RemoveFromRebuild refuses to touch the layout queue meanwhile.
    bool m_InLayoutRebuild;
    // Blocks both adding to and removing from the graphic queue while true.
    bool m_InGraphicRebuild;
    Ref<RebuildQueue> m_LayoutQueue;
    Ref<RebuildQueue> m_GraphicQueue;

    void Ctor();
    static CanvasRebuildRegistry* Instance();
    // Discards the result, for callers that do not care whether the element was already queued.
    static void QueueForLayoutRebuild(ICanvasRebuildElement* element) { TryQueueForLayoutRebuild(element); }
    static bool TryQueueForLayoutRebuild(ICanvasRebuildElement* element);
    static bool QueueForGraphicRebuild(ICanvasRebuildElement* element);
    static void RemoveFromRebuild(ICanvasRebuildElement* element);
    // Merely asking creates the registry, and with it the canvas subscription, if neither exists
    // yet.
    static bool IsRebuildingLayout() { return Instance()->m_InLayoutRebuild; }
    static bool IsRebuildingGraphics() { return Instance()->m_InGraphicRebuild; }
    static bool IsValidForRebuild(ICanvasRebuildElement* element);
    static int32_t HierarchyDepth(Transform* transform);
    static int32_t CompareLayoutDepth(const Ref<ICanvasRebuildElement>& a, const Ref<ICanvasRebuildElement>& b);
    void RunRebuild();
    void PurgeInvalidElements();

    ZERUZ_CLASS(CanvasRebuildRegistry, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "CanvasRebuildRegistry")
    {
        b.Field("m_InLayoutRebuild", &CanvasRebuildRegistry::m_InLayoutRebuild, rt::kFieldPrivate)
            .Field("m_InGraphicRebuild", &CanvasRebuildRegistry::m_InGraphicRebuild, rt::kFieldPrivate)
            .Field("m_LayoutQueue", &CanvasRebuildRegistry::m_LayoutQueue, rt::kFieldPrivate)
            .Field("m_GraphicQueue", &CanvasRebuildRegistry::m_GraphicQueue, rt::kFieldPrivate)
            .Ctor<&CanvasRebuildRegistry::Ctor>();
    }
};

// --- clipping contract ----------------------------------------------------------

struct IRectClipper
{
    virtual ~IRectClipper() {}
    // Called once per RunRebuild, after the layout queue is cleared and before the graphic phases,
    // so graphics queued from here are still rebuilt in that frame.
    virtual void ApplyClipping() = 0;
    ZERUZ_INTERFACE(IRectClipper, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "IRectClipper") { b.Method<&IRectClipper::ApplyClipping>("ApplyClipping"); }
};

struct IClipTarget
{
    virtual ~IClipTarget() {}
    virtual Ref<ZeruzEngine::GameObject> get_gameObject() = 0;
    virtual void RefreshClipParent() = 0;
    virtual Ref<RectTransform> get_targetRect() = 0;
    virtual void UpdateCulling(Rect clipRect, bool clipRectValid) = 0;
    virtual void ApplyClipRect(Rect clipRect, bool clipRectValid) = 0;
    ZERUZ_INTERFACE(IClipTarget, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "IClipTarget")
    {
        b.Method<&IClipTarget::get_gameObject>("get_gameObject")
            .Method<&IClipTarget::RefreshClipParent>("RefreshClipParent")
            .Method<&IClipTarget::get_targetRect>("get_targetRect")
            .Method<&IClipTarget::UpdateCulling>("UpdateCulling")
            .Method<&IClipTarget::ApplyClipRect>("ApplyClipRect");
    }
};

struct RectClipperRegistry : System::Object
{
    // Holds each clipper once; entries stay until Unregister, unlike the rebuild queues, which are
    // emptied on every pass.
    Ref<IndexedUniqueList<Ref<IRectClipper>>> m_Clippers;

    void Ctor() { m_Clippers = rt::New<IndexedUniqueList<Ref<IRectClipper>>>(); }
    static RectClipperRegistry* Instance();
    static void Register(IRectClipper* clipper);
    static void Unregister(IRectClipper* clipper);
    void ApplyAll();

    ZERUZ_CLASS(RectClipperRegistry, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "RectClipperRegistry")
    {
        b.Field("m_Clippers", &RectClipperRegistry::m_Clippers, rt::kFieldPrivate).Ctor<&RectClipperRegistry::Ctor>();
    }
};
}  // namespace ZeruzUI
