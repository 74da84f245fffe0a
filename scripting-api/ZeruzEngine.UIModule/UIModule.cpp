#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"

#include <atomic>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"

namespace ZeruzEngine
{
#define UI_CALL(Fn, Name) ZERUZ_INTERNAL_CALL(Fn, Name)

// --- Canvas --------------------------------------------------------------------

WillRenderCanvases* Canvas::willRenderCanvases = nullptr;

RenderMode Canvas::get_renderMode() { return static_cast<RenderMode>(UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_renderMode()")(this)); }
void Canvas::set_renderMode(RenderMode value)
{
    UI_CALL(void(void*, int32_t), "ZeruzEngine.Canvas::set_renderMode(ZeruzEngine.RenderMode)")(this, static_cast<int32_t>(value));
}
bool Canvas::get_isRootCanvas() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_isRootCanvas()")(this) != 0; }
float Canvas::get_scaleFactor() { return UI_CALL(float(void*), "ZeruzEngine.Canvas::get_scaleFactor()")(this); }
void Canvas::set_scaleFactor(float value) { UI_CALL(void(void*, float), "ZeruzEngine.Canvas::set_scaleFactor(System.Single)")(this, value); }
float Canvas::get_referencePixelsPerUnit() { return UI_CALL(float(void*), "ZeruzEngine.Canvas::get_referencePixelsPerUnit()")(this); }
void Canvas::set_referencePixelsPerUnit(float value)
{
    UI_CALL(void(void*, float), "ZeruzEngine.Canvas::set_referencePixelsPerUnit(System.Single)")(this, value);
}
bool Canvas::get_pixelPerfect() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_pixelPerfect()")(this) != 0; }
int32_t Canvas::get_renderOrder() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_renderOrder()")(this); }
bool Canvas::get_overrideSorting() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_overrideSorting()")(this) != 0; }
void Canvas::set_overrideSorting(bool value)
{
    UI_CALL(void(void*, int32_t), "ZeruzEngine.Canvas::set_overrideSorting(System.Boolean)")(this, value ? 1 : 0);
}
int32_t Canvas::get_sortingOrder() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_sortingOrder()")(this); }
void Canvas::set_sortingOrder(int32_t value) { UI_CALL(void(void*, int32_t), "ZeruzEngine.Canvas::set_sortingOrder(System.Int32)")(this, value); }
int32_t Canvas::get_targetDisplay() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_targetDisplay()")(this); }
int32_t Canvas::get_sortingLayerID() { return UI_CALL(int32_t(void*), "ZeruzEngine.Canvas::get_sortingLayerID()")(this); }
void Canvas::set_sortingLayerID(int32_t value)
{
    UI_CALL(void(void*, int32_t), "ZeruzEngine.Canvas::set_sortingLayerID(System.Int32)")(this, value);
}
rt::Ref<Canvas> Canvas::get_rootCanvas()
{
    return static_cast<Canvas*>(UI_CALL(void*(void*), "ZeruzEngine.Canvas::get_rootCanvas()")(this));
}
rt::Ref<Camera> Canvas::get_worldCamera()
{
    return static_cast<Camera*>(UI_CALL(void*(void*), "ZeruzEngine.Canvas::get_worldCamera()")(this));
}
rt::Ref<Material> Canvas::GetDefaultCanvasMaterial()
{
    return static_cast<Material*>(UI_CALL(void*(), "ZeruzEngine.Canvas::GetDefaultCanvasMaterial()")());
}
rt::Ref<Material> Canvas::GetETC1SupportedCanvasMaterial()
{
    return static_cast<Material*>(UI_CALL(void*(), "ZeruzEngine.Canvas::GetETC1SupportedCanvasMaterial()")());
}
void Canvas::add_willRenderCanvases(rt::Ref<WillRenderCanvases> handler) { Delegates::ExchangeField(willRenderCanvases, handler.Get(), true); }
void Canvas::remove_willRenderCanvases(rt::Ref<WillRenderCanvases> handler)
{
    Delegates::ExchangeField(willRenderCanvases, handler.Get(), false);
}
void Canvas::SendWillRenderCanvases()
{
    // One read: handlers added while these run wait for the next frame.
    if (WillRenderCanvases* handlers = std::atomic_ref<WillRenderCanvases*>(willRenderCanvases).load(std::memory_order_acquire))
        handlers->Invoke();
}

// --- CanvasGroup -----------------------------------------------------------------

float CanvasGroup::get_alpha() { return UI_CALL(float(void*), "ZeruzEngine.CanvasGroup::get_alpha()")(this); }
void CanvasGroup::set_alpha(float value) { UI_CALL(void(void*, float), "ZeruzEngine.CanvasGroup::set_alpha(System.Single)")(this, value); }
bool CanvasGroup::get_interactable() { return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasGroup::get_interactable()")(this) != 0; }
bool CanvasGroup::get_blocksRaycasts() { return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasGroup::get_blocksRaycasts()")(this) != 0; }
bool CanvasGroup::get_ignoreParentGroups()
{
    return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasGroup::get_ignoreParentGroups()")(this) != 0;
}
bool CanvasGroup::IsRaycastLocationValid(Vector2, rt::Ref<Camera>) { return get_blocksRaycasts(); }

// --- CanvasRenderer ----------------------------------------------------------------

void CanvasRenderer::set_hasPopInstruction(bool value)
{
    UI_CALL(void(void*, int32_t), "ZeruzEngine.CanvasRenderer::set_hasPopInstruction(System.Boolean)")(this, value ? 1 : 0);
}
int32_t CanvasRenderer::get_materialCount() { return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasRenderer::get_materialCount()")(this); }
void CanvasRenderer::set_materialCount(int32_t value)
{
    UI_CALL(void(void*, int32_t), "ZeruzEngine.CanvasRenderer::set_materialCount(System.Int32)")(this, value);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    UI_CALL(void(void*, int32_t), "ZeruzEngine.CanvasRenderer::set_popMaterialCount(System.Int32)")(this, value);
}
int32_t CanvasRenderer::get_absoluteDepth() { return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasRenderer::get_absoluteDepth()")(this); }
bool CanvasRenderer::get_hasMoved() { return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasRenderer::get_hasMoved()")(this) != 0; }
bool CanvasRenderer::get_cull() { return UI_CALL(int32_t(void*), "ZeruzEngine.CanvasRenderer::get_cull()")(this) != 0; }
void CanvasRenderer::set_cull(bool value) { UI_CALL(void(void*, int32_t), "ZeruzEngine.CanvasRenderer::set_cull(System.Boolean)")(this, value ? 1 : 0); }
void CanvasRenderer::SetColor_Injected(Color* color)
{
    UI_CALL(void(void*, Color*), "ZeruzEngine.CanvasRenderer::SetColor_Injected(ZeruzEngine.Color&)")(this, color);
}
void CanvasRenderer::GetColor_Injected(Color* color)
{
    UI_CALL(void(void*, Color*), "ZeruzEngine.CanvasRenderer::GetColor_Injected(ZeruzEngine.Color&)")(this, color);
}
Color CanvasRenderer::GetColor()
{
    Color c;
    GetColor_Injected(&c);
    return c;
}
void CanvasRenderer::EnableRectClipping_Injected(Rect* rect)
{
    UI_CALL(void(void*, Rect*), "ZeruzEngine.CanvasRenderer::EnableRectClipping_Injected(ZeruzEngine.Rect&)")(this, rect);
}
void CanvasRenderer::DisableRectClipping() { UI_CALL(void(void*), "ZeruzEngine.CanvasRenderer::DisableRectClipping()")(this); }
void CanvasRenderer::SetMaterial(rt::Ref<Material> material, int32_t index)
{
    UI_CALL(void(void*, void*, int32_t), "ZeruzEngine.CanvasRenderer::SetMaterial(ZeruzEngine.Material,System.Int32)")(this, material.Get(), index);
}
void CanvasRenderer::SetMaterial(rt::Ref<Material> material, rt::Ref<Texture> texture)
{
    const int32_t count = get_materialCount();
    set_materialCount(count > 1 ? count : 1);
    SetMaterial(material, 0);
    SetTexture(texture);
}
void CanvasRenderer::SetPopMaterial(rt::Ref<Material> material, int32_t index)
{
    UI_CALL(void(void*, void*, int32_t), "ZeruzEngine.CanvasRenderer::SetPopMaterial(ZeruzEngine.Material,System.Int32)")(this, material.Get(),
                                                                                                                       index);
}
void CanvasRenderer::SetTexture(rt::Ref<Texture> texture)
{
    UI_CALL(void(void*, void*), "ZeruzEngine.CanvasRenderer::SetTexture(ZeruzEngine.Texture)")(this, texture.Get());
}
void CanvasRenderer::SetAlphaTexture(rt::Ref<Texture> texture)
{
    UI_CALL(void(void*, void*), "ZeruzEngine.CanvasRenderer::SetAlphaTexture(ZeruzEngine.Texture)")(this, texture.Get());
}
void CanvasRenderer::SetMesh(rt::Ref<Mesh> mesh) { UI_CALL(void(void*, void*), "ZeruzEngine.CanvasRenderer::SetMesh(ZeruzEngine.Mesh)")(this, mesh.Get()); }
void CanvasRenderer::Clear() { UI_CALL(void(void*), "ZeruzEngine.CanvasRenderer::Clear()")(this); }

void CanvasRenderer::SplitUIVertexStreams(rt::Ref<VertexList> verts, rt::Ref<Vector3List> positions, rt::Ref<Color32List> colors,
                                          rt::Ref<Vector2List> uv0S, rt::Ref<Vector2List> uv1S, rt::Ref<Vector2List> uv2S, rt::Ref<Vector2List> uv3S,
                                          rt::Ref<Vector3List> normals, rt::Ref<Vector4List> tangents, rt::Ref<IndexList> indices)
{
    SplitUIVertexStreamsInternal(verts.GetObject(), positions.GetObject(), colors.GetObject(), uv0S.GetObject(), uv1S.GetObject(),
                                 uv2S.GetObject(), uv3S.GetObject(), normals.GetObject(), tangents.GetObject());
    SplitIndicesStreamsInternal(verts.GetObject(), indices.GetObject());
}
void CanvasRenderer::CreateUIVertexStream(rt::Ref<VertexList> verts, rt::Ref<Vector3List> positions, rt::Ref<Color32List> colors,
                                          rt::Ref<Vector2List> uv0S, rt::Ref<Vector2List> uv1S, rt::Ref<Vector2List> uv2S, rt::Ref<Vector2List> uv3S,
                                          rt::Ref<Vector3List> normals, rt::Ref<Vector4List> tangents, rt::Ref<IndexList> indices)
{
    CreateUIVertexStreamInternal(verts.GetObject(), positions.GetObject(), colors.GetObject(), uv0S.GetObject(), uv1S.GetObject(),
                                 uv2S.GetObject(), uv3S.GetObject(), normals.GetObject(), tangents.GetObject(), indices.GetObject());
}
void CanvasRenderer::SplitUIVertexStreamsInternal(System::Object* verts, System::Object* positions, System::Object* colors, System::Object* uv0S,
                                                  System::Object* uv1S, System::Object* uv2S, System::Object* uv3S, System::Object* normals,
                                                  System::Object* tangents)
{
    UI_CALL(void(void*, void*, void*, void*, void*, void*, void*, void*, void*),
            "ZeruzEngine.CanvasRenderer::SplitUIVertexStreamsInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
            "System.Object,System.Object,System.Object,System.Object)")(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}
void CanvasRenderer::SplitIndicesStreamsInternal(System::Object* verts, System::Object* indices)
{
    UI_CALL(void(void*, void*), "ZeruzEngine.CanvasRenderer::SplitIndicesStreamsInternal(System.Object,System.Object)")(verts, indices);
}
void CanvasRenderer::CreateUIVertexStreamInternal(System::Object* verts, System::Object* positions, System::Object* colors, System::Object* uv0S,
                                                  System::Object* uv1S, System::Object* uv2S, System::Object* uv3S, System::Object* normals,
                                                  System::Object* tangents, System::Object* indices)
{
    UI_CALL(void(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*),
            "ZeruzEngine.CanvasRenderer::CreateUIVertexStreamInternal(System.Object,System.Object,System.Object,System.Object,System.Object,"
            "System.Object,System.Object,System.Object,System.Object,System.Object)")(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals,
                                                                                      tangents, indices);
}

// --- RectTransformUtility --------------------------------------------------------------

rt::Ref<rt::Array<Vector3>> RectTransformUtility::s_Corners;

namespace
{
// The class's type initializer, run before its first static member.
void RectTransformUtilityTypeInit()
{
    if (RectTransformUtility::s_Corners == nullptr)
        RectTransformUtility::s_Corners = rt::NewArray<Vector3>(4);
}

bool RectUtilityLive(const Object* o) { return Object::op_Implicit(o); }
}  // namespace

bool RectTransformUtility::PointInRectangle(Vector2 screenPoint, rt::Ref<RectTransform> rect, rt::Ref<Camera> cam)
{
    RectTransformUtilityTypeInit();
    return UI_CALL(int32_t(Vector2*, void*, void*), "ZeruzEngine.RectTransformUtility::PointInRectangle_Injected(ZeruzEngine.Vector2&,"
                                                    "ZeruzEngine.RectTransform,ZeruzEngine.Camera)")(&screenPoint, rect.Get(), cam.Get()) != 0;
}
Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, rt::Ref<Transform> elementTransform, rt::Ref<Canvas> canvas)
{
    RectTransformUtilityTypeInit();
    Vector2 result;
    UI_CALL(void(Vector2*, void*, void*, Vector2*), "ZeruzEngine.RectTransformUtility::PixelAdjustPoint_Injected(ZeruzEngine.Vector2&,"
                                                    "ZeruzEngine.Transform,ZeruzEngine.Canvas,ZeruzEngine.Vector2&)")(
        &point, elementTransform.Get(), canvas.Get(), &result);
    return result;
}
Rect RectTransformUtility::PixelAdjustRect(rt::Ref<RectTransform> rectTransform, rt::Ref<Canvas> canvas)
{
    RectTransformUtilityTypeInit();
    Rect result;
    UI_CALL(void(void*, void*, Rect*),
            "ZeruzEngine.RectTransformUtility::PixelAdjustRect_Injected(ZeruzEngine.RectTransform,ZeruzEngine.Canvas,ZeruzEngine.Rect&)")(
        rectTransform.Get(), canvas.Get(), &result);
    return result;
}
Ray RectTransformUtility::ScreenPointToRay(rt::Ref<Camera> cam, Vector2 screenPos)
{
    RectTransformUtilityTypeInit();
    if (RectUtilityLive(cam.Get()))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    return Ray(Vector3(screenPos.x, screenPos.y, -100.0f), Vector3(0.0f, 0.0f, 1.0f));
}
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(rt::Ref<RectTransform> rect, Vector2 screenPoint, rt::Ref<Camera> cam,
                                                              Vector3* worldPoint)
{
    *worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    if (rect == nullptr)
        Api::RaiseNullReference();
    const Plane plane(rect->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), rect->get_position());
    float enter = 0.0f;
    if (!plane.Raycast(ray, &enter))
        return false;
    *worldPoint = ray.GetPoint(enter);
    return true;
}
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(rt::Ref<RectTransform> rect, Vector2 screenPoint, rt::Ref<Camera> cam,
                                                              Vector2* localPoint)
{
    *localPoint = Vector2(0.0f, 0.0f);
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, &world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    *localPoint = Vector2(local.x, local.y);
    return true;
}
Vector2 RectTransformUtility::WorldToScreenPoint(rt::Ref<Camera> cam, Vector3 worldPoint)
{
    RectTransformUtilityTypeInit();
    if (!RectUtilityLive(cam.Get()))
        return Vector2(worldPoint.x, worldPoint.y);
    const Vector3 screen = cam->WorldToScreenPoint(worldPoint);
    return Vector2(screen.x, screen.y);
}

namespace
{
// The children to recurse into: exact rect transforms that are alive.
template<class Visit>
void RectUtilityForEachChild(RectTransform* rect, Visit&& visit)
{
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
    {
        rt::Ref<Transform> child = rect->GetChild(i);
        if (child != nullptr && child->rt_class == rt::ClassOf<RectTransform>() && RectUtilityLive(child.Get()))
            visit(rt::Ref<RectTransform>(static_cast<RectTransform*>(child.Get())));
    }
}
}  // namespace

void RectTransformUtility::FlipLayoutOnAxis(rt::Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    RectTransformUtilityTypeInit();
    if (!RectUtilityLive(rect.Get()))
        return;
    if (recursive)
        RectUtilityForEachChild(rect.Get(), [axis](rt::Ref<RectTransform> child) { FlipLayoutOnAxis(child, axis, false, true); });
    Vector2 pivot = rect->get_pivot();
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.set_Item(axis, -position.get_Item(axis));
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    const float oldMin = anchorMin.get_Item(axis);
    anchorMin.set_Item(axis, 1.0f - anchorMax.get_Item(axis));
    anchorMax.set_Item(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::FlipLayoutAxes(rt::Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    RectTransformUtilityTypeInit();
    if (!RectUtilityLive(rect.Get()))
        return;
    if (recursive)
        RectUtilityForEachChild(rect.Get(), [](rt::Ref<RectTransform> child) { FlipLayoutAxes(child, false, true); });
    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

// --- UISystemProfilerApi -------------------------------------------------------------------

void UISystemProfilerApi::BeginSample(SampleType type)
{
    UI_CALL(void(int32_t), "ZeruzEngine.UISystemProfilerApi::BeginSample(ZeruzEngine.UISystemProfilerApi/SampleType)")(static_cast<int32_t>(type));
}
void UISystemProfilerApi::EndSample(SampleType type)
{
    UI_CALL(void(int32_t), "ZeruzEngine.UISystemProfilerApi::EndSample(ZeruzEngine.UISystemProfilerApi/SampleType)")(static_cast<int32_t>(type));
}
void UISystemProfilerApi::AddMarker(rt::Ref<System::String> name, rt::Ref<Object> obj)
{
    UI_CALL(void(System::String*, void*), "ZeruzEngine.UISystemProfilerApi::AddMarker(System.String,ZeruzEngine.Object)")(name.Get(), obj.Get());
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::WillRenderCanvases)
ZERUZ_REGISTER(ZeruzEngine::Canvas)
ZERUZ_REGISTER(ZeruzEngine::ICanvasRaycastFilter)
ZERUZ_REGISTER(ZeruzEngine::CanvasGroup)
ZERUZ_REGISTER(ZeruzEngine::CanvasRenderer)
ZERUZ_REGISTER(ZeruzEngine::RectTransformUtility)
ZERUZ_REGISTER(ZeruzEngine::UISystemProfilerApi)
