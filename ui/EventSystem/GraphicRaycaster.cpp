/*
 * Finds the graphics of one canvas that lie under the pointer and appends a result for each that
 * is not blocked. Raycast settles the camera and display, rejects positions outside the view,
 * measures the distance to blocking physics objects, and then has RaycastGraphics collect the hits
 * by depth. Those hits are filtered by facing and distance before they reach the caller's list.
 * Two scratch lists are reused between calls: m_HitGraphics on each raycaster and s_SortedHits
 * shared by all of them.
 */
#include "ui/EventSystem/GraphicRaycaster.h"

#include <cmath>
#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace ZeruzUI
{
// Created on first use and empty between calls, because RaycastGraphics clears it before
// returning.
Ref<List<Ref<Graphic>>> GraphicRaycaster::s_SortedHits;

Ref<Canvas> GraphicRaycaster::get_canvas()
{
    // A destroyed canvas also tests as null, so it is looked up again. If the object has no
    // canvas, the lookup repeats on each call.
    if (m_Canvas.IsNull())
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

Ref<Camera> GraphicRaycaster::get_eventCamera()
{
    Ref<Canvas> canvas = get_canvas();
    const ZeruzEngine::RenderMode mode = canvas->get_renderMode();
    if (mode == ZeruzEngine::RenderMode::ScreenSpaceOverlay)
        return nullptr;
    Ref<Camera> world = canvas->get_worldCamera();
    // A camera-plane canvas with no camera is treated like an overlay. A canvas in the remaining
    // mode falls back to the main camera instead.
    if (mode == ZeruzEngine::RenderMode::CameraPlane && world.IsNull())
        return nullptr;
    return !world.IsNull() ? world : Camera::get_main();
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Ref<Canvas> canvas = get_canvas();
    // Other modes return the lowest integer, so an overlay canvas compares at least as high
    // whatever its sorting order.
    return canvas->get_renderMode() == ZeruzEngine::RenderMode::ScreenSpaceOverlay ? canvas->get_sortingOrder() : INT32_MIN;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Ref<Canvas> canvas = get_canvas();
    return canvas->get_renderMode() == ZeruzEngine::RenderMode::ScreenSpaceOverlay ? canvas->get_rootCanvas()->get_renderOrder() : INT32_MIN;
}

void GraphicRaycaster::Raycast(Ref<PointerEventInfo> eventInfo, Ref<RaycastResultList> results)
{
    Ref<Canvas> canvas = get_canvas();
    if (canvas.IsNull())
        return;
    CanvasGraphicRegistry::GraphicList* candidates = CanvasGraphicRegistry::GetGraphicsForCanvas(canvas);
    if (candidates == nullptr || candidates->get_Count() == 0)
        return;
    Ref<Camera> camera = get_eventCamera();
    const bool overlay = canvas->get_renderMode() == ZeruzEngine::RenderMode::ScreenSpaceOverlay;
    // Groups as (overlay || no camera) ? canvas display : camera display, so the camera is not
    // dereferenced when null.
    const int32_t displayIndex = overlay || camera.IsNull() ? canvas->get_targetDisplay() : camera->get_targetDisplay();

    Vector3 eventPosition(eventInfo->position.x, eventInfo->position.y, 0.0f);
    const Vector3 relative = ZeruzEngine::Display::RelativeMouseAt(eventPosition);
    // An all-zero answer leaves the event's own position in use, with no display check. Otherwise
    // z is the display number: (200, 100, 1) is dropped when this canvas is on display 0, and
    // replaces the position when it is on display 1.
    if (relative.x != 0.0f || relative.y != 0.0f || relative.z != 0.0f)
    {
        if (static_cast<int32_t>(relative.z) != displayIndex)
            return;
        eventPosition = relative;
    }

    Vector2 viewport;
    if (camera.IsNull())
    {
        // The main screen's size serves display 0 and any index past the display array. At 1920 by
        // 1080, the position (960, 540) becomes (0.5, 0.5).
        float w = static_cast<float>(ZeruzEngine::Screen::get_width()), h = static_cast<float>(ZeruzEngine::Screen::get_height());
        if (displayIndex > 0)
        {
            Ref<rt::Array<Ref<ZeruzEngine::Display>>> displays = ZeruzEngine::Display::get_displays();
            if (displayIndex < displays->get_Length())
            {
                w = static_cast<float>((*displays.Get())[displayIndex]->get_systemWidth());
                h = static_cast<float>((*displays.Get())[displayIndex]->get_systemHeight());
            }
        }
        viewport = Vector2(eventPosition.x / w, eventPosition.y / h);
    }
    else
    {
        const Vector3 v = camera->ScreenToViewportPoint(eventPosition);
        viewport = Vector2(v.x, v.y);
    }
    // The edges count as inside: exactly 0 or 1 passes.
    if (viewport.x < 0.0f || viewport.y < 0.0f || viewport.x > 1.0f || viewport.y > 1.0f)
        return;

    // Starts at the largest float, so with no blocker found any ordinary distance passes the later
    // comparison.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray;
    if (!camera.IsNull())
        ray = camera->ScreenPointToRay(eventPosition);
    if (!overlay && m_BlockingObjects != BlockingKind::None)
    {
        float distanceToClip = 100.0f;
        if (!camera.IsNull())
        {
            const float dz = ray.get_direction().z;
            // Stretches the clip range along a slanted ray: near 10, far 1010 and a z direction of
            // 0.5 give 1000 / 0.5 = 2000. A ray with almost no z component would divide by zero,
            // so it gets an infinite length.
            distanceToClip = ZeruzEngine::Mathf::Approximately(0.0f, dz)
                                 ? std::numeric_limits<float>::infinity()
                                 : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
        }
        Ref<PhysicsQueryCache> cache = PhysicsQueryCache::get_Shared();
        if ((m_BlockingObjects == BlockingKind::Only3D || m_BlockingObjects == BlockingKind::Both) && cache->m_SingleRaycast3D != nullptr)
        {
            Ref<rt::Array<RaycastHit>> hits = cache->m_RaycastAll3D != nullptr ? cache->m_RaycastAll3D(ray, distanceToClip, m_BlockingMask) : nullptr;
            if (hits.Get() != nullptr && hits->get_Length() > 0)
                hitDistance = hits->data()[0].get_distance();
        }
        if ((m_BlockingObjects == BlockingKind::Only2D || m_BlockingObjects == BlockingKind::Both) && cache->m_SegmentCast2D != nullptr)
        {
            Ref<rt::Array<RaycastHit2D>> hits =
                cache->m_RayIntersectAll2D != nullptr ? cache->m_RayIntersectAll2D(ray, distanceToClip, m_BlockingMask) : nullptr;
            if (hits.Get() != nullptr && hits->get_Length() > 0)
                hitDistance = hits->data()[0].m_Distance;
        }
    }

    // RaycastGraphics only appends, so the previous call's hits must go first.
    m_HitGraphics->Clear();
    RaycastGraphics(camera, Vector2(eventPosition.x, eventPosition.y), candidates, m_HitGraphics.Get());

    for (int32_t i = 0; i < m_HitGraphics->get_Count(); ++i)
    {
        Graphic* graphic = m_HitGraphics->get_Item(i).Get();
        Ref<GameObject> go = graphic->get_gameObject();
        Ref<Transform> t = go->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 facing = t->get_forward();
            const Vector3 reference = camera.IsNull() ? Vector3(0, 0, 1) : camera->get_transform()->get_forward();
            // A graphic turned to face (0, 0, -1) against a reference of (0, 0, 1) gives -1 and is
            // skipped; one seen exactly edge-on gives 0 and is skipped as well.
            if (!(Vector3::Dot(reference, facing) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (!camera.IsNull() && !overlay)
        {
            const Vector3 forward = t->get_forward();
            // Distance along the ray to the graphic's plane: from the origin along (0, 0, 1), a
            // graphic at z 10 facing the same way gives 10 / 1 = 10. A negative value lies behind
            // the ray. A ray parallel to the plane divides by zero, and the infinity or NaN that
            // results fails one of the two tests below.
            distance = Vector3::Dot(forward, t->get_position() - ray.get_origin()) / Vector3::Dot(forward, ray.get_direction());
            if (distance < 0.0f)
                continue;
        }
        // Strict, so a graphic at the same distance as the blocker is dropped.
        if (!(distance < hitDistance))
            continue;
        RaycastResult r{};
        r.m_GameObject = go;
        r.module = this;
        r.distance = distance;
        // Read before Add, so numbering continues from results other raycasters have already put
        // in the list.
        r.index = static_cast<float>(results->get_Count());
        r.depth = graphic->get_depth();
        r.sortingLayer = canvas->get_sortingLayerID();
        r.sortingOrder = canvas->get_sortingOrder();
        r.screenPosition = Vector2(eventPosition.x, eventPosition.y);
        r.displayIndex = displayIndex;
        results->Add(r);
    }
}

void GraphicRaycaster::RaycastGraphics(Ref<Camera> eventCamera, Vector2 pointerPosition, CanvasGraphicRegistry::GraphicList* candidates,
                                       List<Ref<Graphic>>* results)
{
    if (s_SortedHits.Get() == nullptr)
        s_SortedHits = rt::New<List<Ref<Graphic>>>();
    List<Ref<Graphic>>* sorted = s_SortedHits.Get();
    const int32_t n = candidates->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        Graphic* graphic = candidates->get_Item(i).Get();
        Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
        // These cheap tests come before the rectangle, camera and per-graphic checks, which cost
        // more.
        if (renderer->get_absoluteDepth() == -1 || !graphic->get_raycastTarget() || renderer->get_cull())
            continue;
        Ref<RectTransform> rect = graphic->get_rectTransform();
        if (!ZeruzEngine::RectTransformUtility::PointInRectangle(pointerPosition, rect, eventCamera))
            continue;
        // Tests only the rectangle's position, not its corners, against the far plane.
        if (!eventCamera.IsNull() && eventCamera->WorldToScreenPoint(rect->get_position()).z > eventCamera->get_farClipPlane())
            continue;
        if (graphic->Raycast(pointerPosition, eventCamera))
            sorted->Add(graphic);
    }
    // Greater depth first; insertion keeps it allocation-free.
    Ref<Graphic>* items = sorted->_items->data();
    const int32_t count = sorted->get_Count();
    for (int32_t i = 1; i < count; ++i)
    {
        // Holds its own reference, because the shifting below overwrites this slot.
        Ref<Graphic> v = items[i];
        const int32_t depth = v->get_depth();
        int32_t j = i - 1;
        // Strict, so equal depths keep their candidate order: depths 2, 5, 5 end as 5, 5, 2 with
        // the two fives unswapped.
        while (j >= 0 && items[j]->get_depth() < depth)
        {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = v;
    }
    for (int32_t i = 0; i < count; ++i)
        results->Add(items[i]);
    // Releases the graphics and leaves the shared list empty; otherwise the next call, perhaps for
    // another canvas, would report them again.
    sorted->Clear();
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::BlockingKind)
ZERUZ_REGISTER(ZeruzUI::GraphicRaycaster)
