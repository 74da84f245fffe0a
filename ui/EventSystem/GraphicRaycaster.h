// The raycaster of a canvas: maps the pointer into the canvas's view, lets
// physics objects in front of the canvas block the cast, and reports the
// canvas's graphics under the point front to back by drawing depth.
//
// Thread rule: main thread (the static sort list makes it non-reentrant).
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "ui/Core/Graphic.h"
#include "ui/EventSystem/Raycasters.h"

namespace ZeruzUI
{
enum class BlockingKind : int32_t
{
    None = 0,
    Only2D = 1,
    Only3D = 2,
    Both = 3,
};
}  // namespace ZeruzUI

ZERUZ_ENUM(ZeruzUI::BlockingKind, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "BlockingKind")

namespace ZeruzUI
{
struct GraphicRaycaster : RaycasterBase
{
    bool m_IgnoreReversedGraphics;
    BlockingKind m_BlockingObjects;
    int32_t m_BlockingMask;
    Ref<Canvas> m_Canvas;
    Ref<List<Ref<Graphic>>> m_HitGraphics;

    static Ref<List<Ref<Graphic>>> s_SortedHits;

    void Ctor()
    {
        m_IgnoreReversedGraphics = true;
        m_BlockingMask = -1;
        m_HitGraphics = rt::New<List<Ref<Graphic>>>();
    }
    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingKind get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(BlockingKind value) { m_BlockingObjects = value; }
    Ref<Canvas> get_canvas();
    Ref<Camera> get_eventCamera() override;
    int32_t get_sortOrderPriority() override;
    int32_t get_renderOrderPriority() override;
    void Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results) override;
    static void RaycastGraphics(Ref<Camera> eventCamera, Vector2 pointerPosition, CanvasGraphicRegistry::GraphicList* candidates,
                                List<Ref<Graphic>>* results);

    ZERUZ_CLASS(GraphicRaycaster, RaycasterBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "GraphicRaycaster")
    {
        b.Field("m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversedGraphics, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_BlockingObjects", &GraphicRaycaster::m_BlockingObjects, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_BlockingMask", &GraphicRaycaster::m_BlockingMask, rt::kFieldFamily).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_Canvas", &GraphicRaycaster::m_Canvas, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_RaycastResults", &GraphicRaycaster::m_HitGraphics, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&GraphicRaycaster::Ctor>();
    }
};
}  // namespace ZeruzUI
