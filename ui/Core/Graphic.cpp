/*
 * Defers the work of drawing a UI element: setters and engine callbacks raise flags and queue the
 * element, and Rebuild later sends mesh, material and texture to the canvas renderer and lowers
 * the flags. The work mesh and vertex helper are static and shared between graphics, so geometry
 * in them lasts only until the next graphic builds. Marking dirty does nothing while the element
 * is inactive; OnEnable marks everything again to catch up. The enable, disable, reparent and
 * hierarchy callbacks also move the graphic between the registry's per-canvas lists, leaving the
 * old canvas's list and joining the new one.
 */
#include "ui/Core/Graphic.h"

#include "ui/Layout/LayoutCore.h"

namespace ZeruzUI
{
Ref<Material> Graphic::s_DefaultMaterial;
Ref<ZeruzEngine::Texture2D> Graphic::s_WhiteTexture;
Ref<Mesh> Graphic::s_WorkMesh;
Ref<VertexHelper> Graphic::s_SharedVertexHelper;
Ref<CanvasGraphicRegistry::GraphicList> CanvasGraphicRegistry::s_EmptyGraphicList;

bool ComponentCounts(Component* component)
{
    auto* behaviour = ComponentAs<ZeruzEngine::Behaviour>(component);
    return behaviour == nullptr || behaviour->get_isActiveAndEnabled();
}

namespace
{
// Every component of the object, in the engine's component order, into a
// pooled list the caller gives back.
Ref<ComponentScratch> ComponentsOf(GameObject* gameObject)
{
    Ref<ComponentScratch> list = SharedListPool<Ref<Component>>::Get();
    gameObject->GetComponents<Component>(list.Get());
    return list;
}

void Combine(Ref<DirtyCallback>& field, const Ref<DirtyCallback>& action, bool add)
{
    // Combine and Remove return the resulting delegate instead of changing the one passed in, so
    // the result has to be stored back. Removing the last listener yields null, which is why the
    // Mark methods test the field before invoking it.
    System::Delegate* changed = add ? ZeruzEngine::Delegates::Combine(field.Get(), action.Get()) : ZeruzEngine::Delegates::Remove(field.Get(), action.Get());
    field = static_cast<DirtyCallback*>(changed);
}
}  // namespace

void Graphic::Ctor()
{
    m_Color = Color(1, 1, 1, 1);
    m_RaycastTarget = true;
    if (m_ColorFader.Get() == nullptr)
        m_ColorFader = rt::New<TweenDriver<ColorTween>>();
    m_ColorFader->Bind(this);
    // On by default. A subclass that wants the vertex helper path has to switch it off after this
    // constructor has run, as Image and RawImage do; done earlier, it would be overwritten here.
    m_UsesLegacyMeshBuild = true;
}

Ref<Material> Graphic::get_sharedDefaultMaterial()
{
    if (s_DefaultMaterial.IsNull())
        s_DefaultMaterial = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultMaterial;
}

Ref<System::String> Graphic::kWorkMeshName() { return rt::NewString("Shared UI Mesh"); }

Ref<Mesh> Graphic::get_SharedWorkMesh()
{
    // Made on first use, then reused by later builds. Do not keep it to read a graphic's geometry
    // afterwards, because the next build overwrites it.
    if (s_WorkMesh.IsNull())
    {
        s_WorkMesh = rt::New<Mesh>();
        s_WorkMesh->set_name(kWorkMeshName());
        s_WorkMesh->set_hideFlags(static_cast<ZeruzEngine::HideFlags>(61));
    }
    return s_WorkMesh;
}

VertexHelper* Graphic::SharedVertexHelper()
{
    // The helper still holds the previous graphic's vertices when it is handed out, so whoever
    // fills it has to call Clear first.
    if (s_SharedVertexHelper.Get() == nullptr)
        s_SharedVertexHelper = rt::New<VertexHelper>();
    return s_SharedVertexHelper.Get();
}

void Graphic::set_color(Color value)
{
    // Exact comparison of all four channels: setting the same colour again costs nothing, while
    // the smallest difference queues a rebuild. Vertices are marked because OnPopulateMesh writes
    // the colour into each vertex.
    if (value.r == m_Color.r && value.g == m_Color.g && value.b == m_Color.b && value.a == m_Color.a)
        return;
    m_Color = value;
    MarkVerticesDirty();
}

void Graphic::MarkAllDirty()
{
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void Graphic::MarkLayoutDirty()
{
    // Returning here skips the listeners as well, so they hear only of changes made while the
    // graphic is active.
    if (!IsActive())
        return;
    // Layout has no flag in this class. The request goes straight to the layout root, whereas the
    // vertex and material versions set a flag that Rebuild reads.
    LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform());
    if (m_OnLayoutDirty.Get() != nullptr)
        m_OnLayoutDirty->Invoke();
}

void Graphic::MarkVerticesDirty()
{
    if (!IsActive())
        return;
    // The queue entry alone is not enough: Rebuild does just the parts whose flags are up, so a
    // queued graphic without this flag would keep its old mesh.
    m_VerticesDirty = true;
    CanvasRebuildRegistry::QueueForGraphicRebuild(this);
    if (m_OnVerticesDirty.Get() != nullptr)
        m_OnVerticesDirty->Invoke();
}

void Graphic::MarkMaterialDirty()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::QueueForGraphicRebuild(this);
    if (m_OnMaterialDirty.Get() != nullptr)
        m_OnMaterialDirty->Invoke();
}

void Graphic::AddLayoutDirtyListener(Ref<DirtyCallback> action) { Combine(m_OnLayoutDirty, action, true); }
void Graphic::RemoveLayoutDirtyListener(Ref<DirtyCallback> action) { Combine(m_OnLayoutDirty, action, false); }
void Graphic::AddVerticesDirtyListener(Ref<DirtyCallback> action) { Combine(m_OnVerticesDirty, action, true); }
void Graphic::RemoveVerticesDirtyListener(Ref<DirtyCallback> action) { Combine(m_OnVerticesDirty, action, false); }
void Graphic::AddMaterialDirtyListener(Ref<DirtyCallback> action) { Combine(m_OnMaterialDirty, action, true); }
void Graphic::RemoveMaterialDirtyListener(Ref<DirtyCallback> action) { Combine(m_OnMaterialDirty, action, false); }

Ref<RectTransform> Graphic::get_rectTransform()
{
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<CanvasRenderer> Graphic::get_canvasRenderer()
{
    if (m_CanvasRenderer.IsNull())
        m_CanvasRenderer = GetComponent<CanvasRenderer>();
    return m_CanvasRenderer;
}

Ref<Canvas> Graphic::get_canvas()
{
    // A null cache starts a new search through the parents, so a callback that wants the canvas
    // looked up again only has to null m_Canvas.
    if (m_Canvas.IsNull())
        FindCanvas();
    return m_Canvas;
}

int32_t Graphic::get_depth() { return get_canvasRenderer()->get_absoluteDepth(); }

Ref<Material> Graphic::get_material() { return !m_Material.IsNull() ? m_Material : get_defaultMaterial(); }

void Graphic::set_material(Ref<Material> value)
{
    if (ZeruzEngine::Object::op_Equality(m_Material.Get(), value.Get()))
        return;
    m_Material = value;
    MarkMaterialDirty();
}

Ref<Material> Graphic::get_renderMaterial()
{
    // Modifiers run in component order and each one receives the result of the one before: with
    // modifiers A and then B the renderer gets B(A(material)). The result is not stored in
    // m_Material, so modifications do not pile up from one rebuild to the next.
    Ref<Material> material = get_material();
    Ref<ComponentScratch> components = ComponentsOf(get_gameObject().Get());
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (auto* modifier = ComponentAs<IRenderMaterialModifier>(components->get_Item(i).Get()))
            material = modifier->ModifyMaterial(material);
    SharedListPool<Ref<Component>>::Release(components);
    return material;
}

Ref<Texture> Graphic::get_mainTexture() { return s_WhiteTexture; }

void Graphic::OnCullStateChanged()
{
    // Rebuild leaves the flags up while the renderer is culled. Coming back into view therefore
    // has to queue the graphic again, or it would show its old mesh or material. With both flags
    // down there is nothing to redo.
    if (!get_canvasRenderer()->get_cull() && (m_VerticesDirty || m_MaterialDirty))
        CanvasRebuildRegistry::QueueForGraphicRebuild(this);
}

void Graphic::Rebuild(RebuildPhase phase)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer.IsNull() || renderer->get_cull())
        return;
    // Other phases return with the flags untouched, so the work stays pending until BeforeRender.
    if (phase != RebuildPhase::BeforeRender)
        return;
    if (m_VerticesDirty)
    {
        RebuildGeometry();
        m_VerticesDirty = false;
    }
    if (m_MaterialDirty)
    {
        ApplyMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::ApplyMaterial()
{
    if (!IsActive())
        return;
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // The count comes first so that slot 0 exists when SetMaterial fills it.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_renderMaterial(), 0);
    renderer->SetTexture(get_mainTexture());
}

void Graphic::RebuildGeometry()
{
    Ref<RectTransform> rect = get_rectTransform();
    bool drawable = false;
    if (!rect.IsNull())
    {
        const Rect r = rect->get_rect();
        // A zero size still counts as drawable; a negative width or height does not. A rectangle
        // of -5 by 20 therefore gets empty geometry, and clearing the shared buffer keeps the
        // previous graphic's shape from showing up here.
        drawable = r.get_width() >= 0.0f && r.get_height() >= 0.0f;
    }
    VertexHelper* helper = SharedVertexHelper();
    Ref<Mesh> mesh = get_SharedWorkMesh();
    if (m_UsesLegacyMeshBuild)
    {
        if (drawable)
            OnPopulateMesh(mesh);
        else
            mesh->Clear();
    }
    else if (drawable)
        OnPopulateMesh(Ref<VertexHelper>(helper));
    else
        helper->Clear();

    // Mesh modifiers run even when the rectangle is not drawable, so they have to cope with empty
    // geometry.
    Ref<ComponentScratch> components = ComponentsOf(get_gameObject().Get());
    for (int32_t i = 0; i < components->get_Count(); ++i)
        if (auto* modifier = ComponentAs<IMeshModifier>(components->get_Item(i).Get()))
        {
            if (m_UsesLegacyMeshBuild)
            {
                // The legacy build hands modifiers the mesh itself.
                ZERUZ_UI_USES_DEPRECATED_BEGIN
                modifier->ModifyMesh(mesh);
                ZERUZ_UI_USES_DEPRECATED_END
            }
            else
                modifier->ModifyMesh(Ref<VertexHelper>(helper));
        }
    SharedListPool<Ref<Component>>::Release(components);
    // On the helper path the mesh is filled only after the modifiers have run, so that their
    // changes reach it. On the legacy path they have already edited the mesh, and filling it from
    // the helper now would discard that.
    if (!m_UsesLegacyMeshBuild)
        helper->FillMesh(mesh);
    get_canvasRenderer()->SetMesh(mesh);
}

void Graphic::OnPopulateMesh(Ref<Mesh> mesh)
{
    // Connects the legacy path to the vertex helper overload. The call is virtual, so a subclass
    // that overrides just the helper overload is drawn on both paths.
    OnPopulateMesh(Ref<VertexHelper>(SharedVertexHelper()));
    SharedVertexHelper()->FillMesh(mesh);
}

void Graphic::OnPopulateMesh(Ref<VertexHelper> helper)
{
    const Rect r = PixelAlignedRect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_x() + r.get_width(), y1 = r.get_y() + r.get_height();
    const Color32 c = Color32::FromColor(get_color());
    helper->Clear();
    // Corners go bottom left, top left, top right, bottom right, and the two triangles share the
    // diagonal from 0 to 2. A rectangle at (-50, -20) of size 100 by 40 gives (-50, -20), (-50,
    // 20), (50, 20) and (50, -20).
    helper->AddVertex(Vector3(x0, y0, 0), c, Vector2(0, 0));
    helper->AddVertex(Vector3(x0, y1, 0), c, Vector2(0, 1));
    helper->AddVertex(Vector3(x1, y1, 0), c, Vector2(1, 1));
    helper->AddVertex(Vector3(x1, y0, 0), c, Vector2(1, 0));
    helper->AddTriangle(0, 1, 2);
    helper->AddTriangle(2, 3, 0);
}

namespace
{
bool SnapsToPixels(Canvas* canvas)
{
    // Pixel-perfect first: it is the condition that fails most often.
    return canvas != nullptr && !canvas->ScriptingEqualsNull() && canvas->get_pixelPerfect() &&
           canvas->get_renderMode() != ZeruzEngine::RenderMode::World && canvas->get_scaleFactor() != 0.0f;
}
}  // namespace

Rect Graphic::PixelAlignedRect()
{
    Ref<Canvas> canvas = get_canvas();
    if (SnapsToPixels(canvas.Get()))
        return ZeruzEngine::RectTransformUtility::PixelAdjustRect(get_rectTransform(), canvas);
    return get_rectTransform()->get_rect();
}

Vector2 Graphic::PixelAlignPoint(Vector2 point)
{
    Ref<Canvas> canvas = get_canvas();
    if (SnapsToPixels(canvas.Get()))
        return ZeruzEngine::RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
    return point;
}

// Climbs from this object through its parents and asks the raycast filters found on the way. One
// refusal gives false; reaching the end of the climb without a refusal gives true. A single pooled
// list is refilled at each level, so each return inside or after the loop has to release it.
bool Graphic::Raycast(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    Ref<Transform> t = Component::get_transform();
    bool ignoreParentGroups = false;
    bool continueUpwards = true;
    Ref<ComponentScratch> components = SharedListPool<Ref<Component>>::Get();
    while (!t.IsNull())
    {
        t->GetComponents<Component>(components.Get());
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Component* component = components->get_Item(i).Get();
            // A canvas that overrides sorting ends the climb, but the remaining components of the
            // same object are still asked, because the flag is read only when moving to the
            // parent.
            if (auto* canvas = ComponentAs<Canvas>(component); canvas != nullptr && canvas->get_overrideSorting())
                continueUpwards = false;
            auto* filter = ComponentAs<IRaycastLocationFilter>(component);
            if (filter == nullptr)
                continue;
            if (auto* group = ComponentAs<ZeruzEngine::CanvasGroup>(component))
            {
                if (ignoreParentGroups)
                    continue;
                // The group that ignores its parents is still asked itself; just the groups met
                // after it are skipped. Filters that are not canvas groups keep their say further
                // up.
                ignoreParentGroups = group->get_ignoreParentGroups();
            }
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera))
            {
                SharedListPool<Ref<Component>>::Release(components);
                return false;
            }
        }
        t = continueUpwards ? t->get_parent() : Ref<Transform>();
    }
    SharedListPool<Ref<Component>>::Release(components);
    return true;
}

void Graphic::SetRendererColor(Color value) { get_canvasRenderer()->SetColor(value); }

void Graphic::FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer.IsNull() || (!useRGB && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    // The colour is already there, but an earlier fade may still be running and would pull it away
    // again, so it has to be stopped.
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        m_ColorFader->Stop();
        return;
    }
    ColorTween tween{};
    tween.m_From = current;
    tween.m_To = target;
    tween.m_Duration = duration;
    tween.m_UseUnscaledTime = ignoreTimeScale;
    tween.m_Channels = useRGB && useAlpha ? ColorTweenChannels::All : (useRGB ? ColorTweenChannels::RGB : ColorTweenChannels::Alpha);
    // The tween writes to the renderer's colour and not to m_Color, so a running fade needs no
    // mesh rebuild and get_color keeps its value.
    tween.SetTarget(ZeruzEngine::Events::ZeruzAction<Color>::Bind<&Graphic::SetRendererColor>(this));
    m_ColorFader->Play(tween);
}

void Graphic::FindCanvas()
{
    Ref<List<Ref<Canvas>>> canvases = SharedListPool<Ref<Canvas>>::Get();
    // The first canvas in the list that is active and enabled is taken, so a disabled one is
    // passed over for a later one. An empty list sets the cache to null.
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
    if (canvases->get_Count() == 0)
        m_Canvas = nullptr;
    else
        for (int32_t i = 0; i < canvases->get_Count(); ++i)
            if (canvases->get_Item(i)->get_isActiveAndEnabled())
            {
                m_Canvas = canvases->get_Item(i);
                break;
            }
    SharedListPool<Ref<Canvas>>::Release(canvases);
}

void Graphic::OnEnable()
{
    // Called directly and not through get_canvas, because a canvas cached before the graphic was
    // disabled may no longer be the right one.
    FindCanvas();
    CanvasGraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    if (s_WhiteTexture.IsNull())
        s_WhiteTexture = ZeruzEngine::Texture2D::get_whiteTexture();
    MarkAllDirty();
}

void Graphic::OnDisable()
{
    CanvasGraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    CanvasRebuildRegistry::RemoveFromRebuild(this);
    if (!get_canvasRenderer().IsNull())
        get_canvasRenderer()->Clear();
    // Marks the layout root directly, since MarkLayoutDirty ignores an inactive graphic and the
    // surrounding layout would keep its space.
    LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    MarkVerticesDirty();
    // A resize made by the layout pass itself must not ask for layout again, or the pass would
    // keep feeding itself.
    if (!CanvasRebuildRegistry::IsRebuildingLayout())
        MarkLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    // Runs while the cache still names the old canvas, so the graphic leaves the right list.
    // OnTransformParentChanged joins the new one.
    CanvasGraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRootRebuilder::MarkLayoutRootDirty(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    CanvasGraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    MarkAllDirty();
}

void Graphic::OnCanvasHierarchyChanged()
{
    // Kept because the cache is cleared next and the old canvas is needed to leave its list. If
    // the search finds the same canvas again, the registration stays as it is.
    Ref<Canvas> previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    FindCanvas();
    if (!ZeruzEngine::Object::op_Equality(previous.Get(), m_Canvas.Get()))
    {
        CanvasGraphicRegistry::UnregisterGraphicForCanvas(previous, this);
        if (IsActive())
            CanvasGraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}

// --- canvas graphic registry ---------------------------------------------------------

CanvasGraphicRegistry* CanvasGraphicRegistry::Instance()
{
    static Ref<CanvasGraphicRegistry> s_Instance;
    if (s_Instance.Get() == nullptr)
    {
        // The empty list is created together with the instance, so Instance has to run before
        // s_EmptyGraphicList is read, as GetGraphicsForCanvas does.
        s_Instance = rt::New<CanvasGraphicRegistry>();
        s_EmptyGraphicList = rt::New<GraphicList>();
    }
    return s_Instance.Get();
}

void CanvasGraphicRegistry::RegisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic)
{
    if (canvas.IsNull())
        return;
    CanvasGraphicRegistry* self = Instance();
    Ref<GraphicList> list;
    if (self->m_GraphicsByCanvas->TryGetValue(canvas, &list))
    {
        // A graphic can arrive here twice for one canvas, for example from OnEnable and later from
        // a hierarchy callback, and must still be listed once.
        list->AddUnique(graphic);
        return;
    }
    list = rt::New<GraphicList>();
    list->Add(graphic);
    self->m_GraphicsByCanvas->Add(canvas, list);
}

void CanvasGraphicRegistry::UnregisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic)
{
    if (canvas.IsNull())
        return;
    CanvasGraphicRegistry* self = Instance();
    Ref<GraphicList> list;
    if (!self->m_GraphicsByCanvas->TryGetValue(canvas, &list))
        return;
    list->Remove(graphic);
    // Dropping the emptied list also drops the dictionary's reference to the canvas, so the
    // registry does not hold on to canvases without graphics.
    if (list->get_Count() == 0)
        self->m_GraphicsByCanvas->Remove(canvas);
}

CanvasGraphicRegistry::GraphicList* CanvasGraphicRegistry::GetGraphicsForCanvas(Ref<Canvas> canvas)
{
    CanvasGraphicRegistry* self = Instance();
    Ref<GraphicList> list;
    // This is the live list and not a copy: enabling or disabling graphics while walking it
    // changes it. A canvas without an entry gets the shared empty list instead of null, and adding
    // to that list would show up for other such canvases.
    if (self->m_GraphicsByCanvas->TryGetValue(canvas, &list))
        return list.Get();
    return s_EmptyGraphicList.Get();
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::IRenderMaterialModifier)
ZERUZ_REGISTER(ZeruzUI::IMeshModifier)
ZERUZ_REGISTER(ZeruzUI::Graphic)
ZERUZ_REGISTER(ZeruzUI::CanvasGraphicRegistry)
