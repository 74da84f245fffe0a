/*
 * Limits what UI graphics draw to the area of masks above them, either by stencil bits or by a
 * clip rectangle. On the stencil path, Mask and MaskedGraphic count the enabled masks above them,
 * up to a sort root canvas, and take a reference-counted material copy from StencilMaterialCache,
 * which must be given back through Remove. On the rectangle path, a MaskedGraphic registers with
 * its nearest RectMask2D, whose ApplyClipping intersects the rectangles of its mask chain and
 * pushes the result to the registered targets. When a mask is switched on or off, MaskHierarchy
 * tells the descendants to work out their depth or clip parent again.
 */
#include "ui/Core/Masking.h"

#include <algorithm>
#include <string>

namespace ZeruzUI
{
namespace
{
Ref<System::String> Str(const char* text) { return rt::NewString(text); }

// Goes through the engine's own equality instead of comparing addresses, so objects are matched
// the same way throughout these walks.
bool SameObject(const ZeruzEngine::Object* a, const ZeruzEngine::Object* b) { return ZeruzEngine::Object::op_Equality(a, b); }

// Whether some canvas on the node or its ancestors overrides sorting and is
// not at or above the candidate: such a canvas cuts the node off from it.
bool SortingSeparates(Transform* node, Transform* candidate)
{
    Ref<List<Ref<Canvas>>> canvases = SharedListPool<Ref<Canvas>>::Get();
    node->GetComponentsInParent<Canvas>(false, canvases.Get());
    bool separated = false;
    for (int32_t i = 0; i < canvases->get_Count() && !separated; ++i)
    {
        Canvas* canvas = canvases->get_Item(i).Get();
        // Take a graphic under an override-sorting canvas that sits below the mask: walking up
        // from the mask never meets that canvas, so the graphic is cut off. With the canvas on the
        // mask's own object or above it, both share the sorting and stay connected.
        if (canvas->get_overrideSorting() && !MaskHierarchy::IsAncestorOrSelf(canvas->get_transform(), candidate))
            separated = true;
    }
    SharedListPool<Ref<Canvas>>::Release(canvases);
    return separated;
}
}  // namespace

// --- masked graphic ------------------------------------------------------------------

void MaskedGraphic::Ctor()
{
    // Starts true so that the first ModifyMaterial call counts the depth instead of relying on an
    // unset m_StencilValue.
    m_ShouldRecalculateStencil = true;
    m_Maskable = true;
    m_CullStateChanged = rt::New<CullStateChangedEvent>();
    m_Corners = rt::NewArray<Vector3>(4);
    Graphic::Ctor();
}

void MaskedGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

Ref<Material> MaskedGraphic::ModifyMaterial(Ref<Material> baseMaterial)
{
    // The hierarchy walk is costly, so the depth is cached until a flag set by enabling,
    // reparenting, a canvas change or RecalculateStencil asks for a new count. A graphic that is
    // not maskable gets depth 0 and so keeps its base material.
    if (m_ShouldRecalculateStencil)
    {
        Ref<Transform> root = MaskHierarchy::FindSortRootCanvas(Component::get_transform());
        m_StencilValue = m_Maskable ? MaskHierarchy::CountStencilDepth(Component::get_transform(), root) : 0;
        m_ShouldRecalculateStencil = false;
    }
    if (m_StencilValue <= 0)
        return baseMaterial;
    // An active Mask on the same object sets up the stencil in its own ModifyMaterial. Adding the
    // content settings here as well would stack two stencil setups on one graphic.
    Ref<Mask> mask = GetComponent<Mask>();
    if (!mask.IsNull() && mask->IsActive())
        return baseMaterial;
    // One bit for each mask above. At depth 3 this gives (1 << 3) - 1 = 7, so the graphic tests
    // bits 1, 2 and 4 together, which is the id a mask at depth 2 writes. The write mask of 0
    // keeps content from altering the stencil.
    const int32_t bits = (1 << m_StencilValue) - 1;
    Ref<Material> material = StencilMaterialCache::Add(baseMaterial, bits, 0, 3, 15, bits, 0);
    // The old copy is released only after the new one is taken. If both are the same entry, its
    // count goes 1, 2, 1 and the material survives; the other order would reach 0 and dispose of
    // it just before it is needed again.
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = material;
    return m_MaskMaterial;
}

void MaskedGraphic::RecalculateStencil()
{
    // The copy is released at once, and the depth is counted later, when the dirty material is
    // rebuilt through ModifyMaterial.
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

void MaskedGraphic::RefreshClipParent()
{
    Ref<RectMask2D> newParent = m_Maskable && IsActive() ? MaskHierarchy::FindRectMaskFor(this) : Ref<RectMask2D>();
    // The old mask is left when the parent changed, vanished or went inactive. Culling has to be
    // undone here, because the old mask will no longer update this graphic and a culled one could
    // stay hidden.
    if (!m_ParentMask.IsNull() && (!SameObject(newParent.Get(), m_ParentMask.Get()) || newParent.IsNull() || !newParent->IsActive()))
    {
        m_ParentMask->RemoveClipTarget(this);
        SetCulled(false);
    }
    // This also runs when the parent is unchanged. AddUnique prevents a duplicate entry, while the
    // mask is still told to rebuild its chain and apply its clip again.
    if (!newParent.IsNull() && newParent->IsActive())
        newParent->AddClipTarget(this);
    m_ParentMask = newParent;
}

void MaskedGraphic::UpdateCulling(Rect clipRect, bool clipRectValid)
{
    // Both rectangles must be in root canvas space. An invalid clip means that nothing can show
    // through, so the graphic is culled without testing the overlap.
    const bool cull = !clipRectValid || !clipRect.Overlaps(get_rectInRootCanvas(), true);
    SetCulled(cull);
}

void MaskedGraphic::SetCulled(bool cull)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    // Leaving early when nothing changed means the event and OnCullStateChanged fire on real
    // transitions only, although UpdateCulling may run often.
    if (renderer->get_cull() == cull)
        return;
    renderer->set_cull(cull);
    ZeruzEngine::UISystemProfilerApi::AddMarker(Str("MaskedGraphic.cullingChanged"), this);
    m_CullStateChanged->Invoke(cull);
    OnCullStateChanged();
}

Rect MaskedGraphic::get_rectInRootCanvas()
{
    // The corners are written into the reused m_Corners array and converted in place, so its
    // contents last only until the next call. Without a canvas they stay in world space.
    get_rectTransform()->GetWorldCorners(m_Corners);
    Vector3* c = m_Corners->data();
    Ref<Canvas> canvas = get_canvas();
    if (!canvas.IsNull())
    {
        Ref<Transform> root = canvas->get_rootCanvas()->get_transform();
        for (int i = 0; i < 4; ++i)
            c[i] = root->InverseTransformPoint(c[i]);
    }
    // Corners 0 and 2 are diagonally opposite, so their difference gives width and height. Corners
    // (10, 20) and (110, 70) give a rectangle at (10, 20) that is 100 by 50.
    return Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}

void MaskedGraphic::ApplyClipRect(Rect clipRect, bool clipRectValid)
{
    if (clipRectValid)
        get_canvasRenderer()->EnableRectClipping(clipRect);
    else
        get_canvasRenderer()->DisableRectClipping();
}

void MaskedGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_ShouldRecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
    // CountStencilDepth counts a mask only while its graphic is active. Switching this graphic
    // therefore changes the depth of everything below, even though the Mask component itself did
    // not change.
    if (!GetComponent<Mask>().IsNull())
        MaskHierarchy::NotifyStencilChanged(this);
}

void MaskedGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
    // Runs after the base class has handled the disable. With IsActive now false the new parent is
    // empty, so the graphic leaves its mask and loses its clip rectangle and culling.
    RefreshClipParent();
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    if (!GetComponent<Mask>().IsNull())
        MaskHierarchy::NotifyStencilChanged(this);
}

void MaskedGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // An inactive graphic can skip this work, because OnEnable repeats all of it when the graphic
    // comes back.
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

void MaskedGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_ShouldRecalculateStencil = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

// --- mask --------------------------------------------------------------------------------

Ref<RectTransform> Mask::get_rectTransform()
{
    if (m_RectTransform.IsNull())
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Ref<Graphic> Mask::get_graphic()
{
    if (m_Graphic.IsNull())
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (value == m_ShowMaskGraphic)
        return;
    m_ShowMaskGraphic = value;
    if (!get_graphic().IsNull())
        get_graphic()->MarkMaterialDirty();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    // A disabled mask must not block input, so it accepts every point. An enabled one accepts only
    // points inside its rectangle, whatever shape its graphic has.
    if (!get_isActiveAndEnabled())
        return true;
    return ZeruzEngine::RectTransformUtility::PointInRectangle(screenPoint, get_rectTransform(), eventCamera);
}

Ref<Material> Mask::ModifyMaterial(Ref<Material> baseMaterial)
{
    if (!MaskEnabled())
        return baseMaterial;
    Ref<Transform> root = MaskHierarchy::FindSortRootCanvas(get_transform());
    const int32_t depth = MaskHierarchy::CountStencilDepth(get_transform(), root);
    // Depth 7 uses bit 128 and reaches id 255, the largest value eight stencil bits can hold.
    // Depth 8 would need 256, so the mask logs an error and draws with its base material.
    if (depth >= 8)
    {
        ZeruzEngine::Debug::LogError(Ref<System::Object>(Str(kMaskDepthError)), get_gameObject());
        return baseMaterial;
    }
    // A hidden mask graphic still has to be drawn, since drawing it is what marks the stencil.
    // Only its colour output is switched off.
    const int32_t colorMask = m_ShowMaskGraphic ? 15 : 0;
    Ref<Material> unmask;
    if (depth == 0)
    {
        Ref<Material> write = StencilMaterialCache::Add(baseMaterial, 1, 2, 8, colorMask);
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = write;
        // The pop material uses colour mask 0, so it touches only the stencil. The renderer
        // receives it below through SetPopMaterial.
        unmask = StencilMaterialCache::Add(baseMaterial, 1, 1, 8, 0);
    }
    else
    {
        // For depth 2, bit is 4 and bit - 1 is 3. The mask reads 3, so it passes only inside both
        // outer masks, and writes id 7. The pop material carries id 3 under the same write mask 7,
        // which takes bit 4 away again and leaves the outer bits standing.
        const int32_t bit = 1 << depth;
        Ref<Material> write = StencilMaterialCache::Add(baseMaterial, bit | (bit - 1), 2, 3, colorMask, bit - 1, bit | (bit - 1));
        StencilMaterialCache::Remove(m_MaskMaterial);
        m_MaskMaterial = write;
        get_graphic()->get_canvasRenderer()->set_hasPopInstruction(true);
        unmask = StencilMaterialCache::Add(baseMaterial, bit - 1, 2, 3, 0, bit - 1, bit | (bit - 1));
    }
    // As with the write material, the replacement was taken before this release, so an entry that
    // is still in use does not drop to zero in between.
    StencilMaterialCache::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = unmask;
    Ref<CanvasRenderer> renderer = get_graphic()->get_canvasRenderer();
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(m_UnmaskMaterial, 0);
    return m_MaskMaterial;
}

void Mask::OnEnable()
{
    if (!get_graphic().IsNull())
    {
        get_graphic()->get_canvasRenderer()->set_hasPopInstruction(true);
        get_graphic()->MarkMaterialDirty();
    }
    // Descendants now sit one level deeper and need new stencil ids. The mask's own graphic is
    // left out of that notification, which is why it is marked dirty above.
    MaskHierarchy::NotifyStencilChanged(this);
}

void Mask::OnDisable()
{
    if (!get_graphic().IsNull())
    {
        get_graphic()->MarkMaterialDirty();
        get_graphic()->get_canvasRenderer()->set_hasPopInstruction(false);
        // The renderer's pop count is set to 0 before the pop material is released below, because
        // Remove may dispose of that material.
        get_graphic()->get_canvasRenderer()->set_popMaterialCount(0);
    }
    StencilMaterialCache::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    StencilMaterialCache::Remove(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskHierarchy::NotifyStencilChanged(this);
}

// --- stencil material cache ------------------------------------------------------------------

List<Ref<StencilMaterialEntry>>* StencilMaterialCache::Entries()
{
    static Ref<List<Ref<StencilMaterialEntry>>> s_Entries;
    if (s_Entries.Get() == nullptr)
        s_Entries = rt::New<List<Ref<StencilMaterialEntry>>>();
    return s_Entries.Get();
}

Ref<Material> StencilMaterialCache::Add(Ref<Material> baseMat, int32_t stencilId, int32_t operation, int32_t compareFunction, int32_t colorWriteMask,
                                        int32_t readMask, int32_t writeMask)
{
    // With no stencil id and full colour output a copy would change nothing, so the base is handed
    // back. No entry is made for it and no count is raised.
    if ((stencilId <= 0 && colorWriteMask == 15) || baseMat.IsNull())
        return baseMat;
    // A shader missing any one of these properties cannot carry the stencil setup, so the check
    // covers all of them before any copy is made. The graphic then still draws, but unmasked.
    for (const char* property : {kStencilIdProperty, kStencilOpProperty, kStencilCompProperty, kStencilReadMaskProperty, kStencilWriteMaskProperty,
                                 kColorMaskProperty})
        if (!baseMat->HasProperty(Str(property)))
        {
            const std::string text = "Material " + rt::ToUtf8(baseMat->get_name().Get()) + " doesn't have " + property +
                                     " property; it is used as it is, without stencil masking";
            ZeruzEngine::Debug::LogWarning(Ref<System::Object>(Str(text.c_str())), baseMat);
            return baseMat;
        }
    List<Ref<StencilMaterialEntry>>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* e = entries->get_Item(i).Get();
        // Every setting must match, not just the base and id. The same base at the same depth may
        // be needed both with and without colour, and those are different materials.
        if (SameObject(e->baseMat.Get(), baseMat.Get()) && e->stencilId == stencilId && e->operation == operation &&
            e->compareFunction == compareFunction && e->readMask == readMask && e->writeMask == writeMask && e->colorMask == colorWriteMask)
        {
            // Sharing one copy lets graphics with equal settings use the same material. Each hit
            // adds a user and needs its own Remove.
            ++e->count;
            return e->customMat;
        }
    }
    Ref<StencilMaterialEntry> entry = rt::New<StencilMaterialEntry>();
    entry->count = 1;
    entry->baseMat = baseMat;
    entry->customMat = rt::New<Material>(baseMat);
    entry->customMat->set_hideFlags(static_cast<ZeruzEngine::HideFlags>(61));
    entry->stencilId = stencilId;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Alpha clipping is on only for materials that write the stencil, so that transparent pixels
    // of a mask graphic do not mark it. Content passes operation 0 and write mask 0, and so gets
    // none.
    entry->useAlphaClip = operation != 0 && writeMask > 0;
    const std::string name = "Stencil Id:" + std::to_string(stencilId) + ", Op:" + std::to_string(operation) + ", Comp:" +
                             std::to_string(compareFunction) + ", WriteMask:" + std::to_string(writeMask) + ", ReadMask:" +
                             std::to_string(readMask) + ", ColorMask:" + std::to_string(colorWriteMask) + ", AlphaClip:" +
                             (entry->useAlphaClip ? "True" : "False") + " (" + rt::ToUtf8(baseMat->get_name().Get()) + ")";
    Material* copy = entry->customMat.Get();
    copy->set_name(Str(name.c_str()));
    copy->SetInt(Str(kStencilIdProperty), stencilId);
    copy->SetInt(Str(kStencilOpProperty), operation);
    copy->SetInt(Str(kStencilCompProperty), compareFunction);
    copy->SetInt(Str(kStencilReadMaskProperty), readMask);
    copy->SetInt(Str(kStencilWriteMaskProperty), writeMask);
    copy->SetInt(Str(kColorMaskProperty), colorWriteMask);
    // This property is optional, unlike the six checked above. The keyword is set either way, so
    // the copy does not keep a state inherited from the base.
    if (copy->HasProperty(Str(kAlphaClipProperty)))
        copy->SetInt(Str(kAlphaClipProperty), entry->useAlphaClip ? 1 : 0);
    if (entry->useAlphaClip)
        copy->EnableKeyword(Str(kAlphaClipKeyword));
    else
        copy->DisableKeyword(Str(kAlphaClipKeyword));
    entries->Add(entry);
    return entry->customMat;
}

void StencilMaterialCache::Remove(Ref<Material> customMat)
{
    // Callers release their field without checking it first, so null is normal on first use. A
    // material that no entry holds simply falls through the loop.
    if (customMat.IsNull())
        return;
    List<Ref<StencilMaterialEntry>>* entries = Entries();
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        StencilMaterialEntry* e = entries->get_Item(i).Get();
        if (!SameObject(e->customMat.Get(), customMat.Get()))
            continue;
        // The copy is disposed of when its last user leaves. RemoveAt shifts the later entries,
        // which is harmless because the method returns straight afterwards.
        if (--e->count == 0)
        {
            EngineObjectUtil::DisposeObject(e->customMat);
            e->baseMat = nullptr;
            entries->RemoveAt(i);
        }
        return;
    }
}

// --- hierarchy walks ---------------------------------------------------------------------

namespace
{
// Every component of interface I on the mask's descendants (inactive ones
// left out), except those on the mask's own object, gets the call.
template<class I, void (I::*Call)()>
void NotifyBelow(Component* mask)
{
    Ref<ComponentScratch> list = SharedListPool<Ref<Component>>::Get();
    // The components are copied into a list first, so the calls run over that snapshot and not
    // over a live walk of the hierarchy.
    mask->GetComponentsInChildren<Component>(list.Get());
    Ref<GameObject> own = mask->get_gameObject();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Component* c = list->get_Item(i).Get();
        if (c == nullptr || c->ScriptingEqualsNull() || SameObject(c->get_gameObject().Get(), own.Get()))
            continue;
        if (auto* target = dynamic_cast<I*>(c))
            (target->*Call)();
    }
    SharedListPool<Ref<Component>>::Release(list);
}
}  // namespace

void MaskHierarchy::NotifyStencilChanged(Component* mask) { NotifyBelow<IStencilMaskable, &IStencilMaskable::RecalculateStencil>(mask); }

void MaskHierarchy::NotifyRectMaskChanged(Component* mask) { NotifyBelow<IClipTarget, &IClipTarget::RefreshClipParent>(mask); }

Ref<Transform> MaskHierarchy::FindSortRootCanvas(Ref<Transform> start)
{
    Ref<List<Ref<Canvas>>> canvases = SharedListPool<Ref<Canvas>>::Get();
    start->GetComponentsInParent<Canvas>(false, canvases.Get());
    Ref<Canvas> chosen;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        // Canvases arrive from the nearest upwards. The walk stops at the first that overrides
        // sorting; if none does, chosen ends as the last one, the outermost. With no canvas the
        // result is null, and CountStencilDepth then climbs to the top of the hierarchy.
        chosen = canvases->get_Item(i);
        if (chosen->get_overrideSorting())
            break;
    }
    SharedListPool<Ref<Canvas>>::Release(canvases);
    return chosen.IsNull() ? Ref<Transform>() : chosen->get_transform();
}

int32_t MaskHierarchy::CountStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter)
{
    if (SameObject(transform.Get(), stopAfter.Get()))
        return 0;
    int32_t depth = 0;
    Ref<List<Ref<Mask>>> masks = SharedListPool<Ref<Mask>>::Get();
    // Counting starts at the parent, so a mask does not count itself: the outermost mask gets
    // depth 0 and one directly inside it gets depth 1.
    for (Ref<Transform> t = transform->get_parent(); !t.IsNull(); t = t->get_parent())
    {
        t->GetComponents<Mask>(masks.Get());
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            Mask* m = masks->get_Item(i).Get();
            if (m != nullptr && !m->ScriptingEqualsNull() && m->MaskEnabled() && m->get_graphic()->IsActive())
            {
                ++depth;
                // Several masks on one object add a single level.
                break;
            }
        }
        // Tested after counting, so a mask on the stopping canvas's own object is still included.
        if (SameObject(t.Get(), stopAfter.Get()))
            break;
    }
    SharedListPool<Ref<Mask>>::Release(masks);
    return depth;
}

bool MaskHierarchy::IsAncestorOrSelf(Ref<Transform> ancestor, Ref<Transform> node)
{
    if (ancestor.IsNull() || node.IsNull())
        return false;
    for (Ref<Transform> t = node; !t.IsNull(); t = t->get_parent())
        if (SameObject(t.Get(), ancestor.Get()))
            return true;
    return false;
}

Ref<RectMask2D> MaskHierarchy::FindRectMaskFor(IClipTarget* target)
{
    Ref<RectTransform> rect = target->get_targetRect();
    Ref<List<Ref<RectMask2D>>> masks = SharedListPool<Ref<RectMask2D>>::Get();
    rect->GetComponentsInParent<RectMask2D>(false, masks.Get());
    Ref<GameObject> own = target->get_gameObject();
    Ref<RectMask2D> result;
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        RectMask2D* candidate = masks->get_Item(i).Get();
        // A mask does not clip a graphic on its own object, and a disabled mask is passed over so
        // that one further up can take its place.
        if (SameObject(candidate->get_gameObject().Get(), own.Get()) || !candidate->get_isActiveAndEnabled())
            continue;
        if (!SortingSeparates(rect.Get(), candidate->get_transform().Get()))
            result = candidate;
        // The search ends at the nearest usable mask even when sorting separates it from the
        // target. The result is then null, and masks higher up are not tried.
        break;
    }
    SharedListPool<Ref<RectMask2D>>::Release(masks);
    return result;
}

void MaskHierarchy::CollectRectMaskChain(RectMask2D* clipper, List<Ref<RectMask2D>>* masks)
{
    masks->Clear();
    Ref<List<Ref<RectMask2D>>> found = SharedListPool<Ref<RectMask2D>>::Get();
    clipper->GetComponentsInParent<RectMask2D>(false, found.Get());
    Transform* own = clipper->get_transform().Get();
    // Runs backwards, so the outermost mask comes first. The clipper itself is in the list too,
    // since the upward search includes its own object.
    for (int32_t i = found->get_Count() - 1; i >= 0; --i)
    {
        RectMask2D* m = found->get_Item(i).Get();
        if (m->IsActive() && !SortingSeparates(own, m->get_transform().Get()))
            masks->Add(m);
    }
    SharedListPool<Ref<RectMask2D>>::Release(found);
}

// --- rect clipping -------------------------------------------------------------------------

Rect ClipRectMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = std::max(a.get_x(), b.get_x()), xMax = std::min(a.get_x() + a.get_width(), b.get_x() + b.get_width());
    const float yMin = std::max(a.get_y(), b.get_y()), yMax = std::min(a.get_y() + a.get_height(), b.get_y() + b.get_height());
    // Rectangles (0, 0, 10, 10) and (6, 4, 10, 10) meet in (6, 4, 4, 6). Ones that only touch give
    // a zero width or height here, which IntersectMaskChain later rejects as invalid.
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    return Rect(0, 0, 0, 0);
}

Rect ClipRectMath::IntersectMaskChain(List<Ref<RectMask2D>>* masks, bool* valid)
{
    *valid = false;
    if (masks->get_Count() == 0)
        return Rect(0, 0, 0, 0);
    Rect r = masks->get_Item(0)->get_clipRectInCanvas();
    for (int32_t i = 0; i < masks->get_Count(); ++i)
        r = IntersectRects(r, masks->get_Item(i)->get_clipRectInCanvas());
    // An empty overlap leaves valid false, which tells the targets to cull themselves instead of
    // clipping to a zero-sized area.
    if (r.get_width() <= 0.0f || r.get_height() <= 0.0f)
        return Rect(0, 0, 0, 0);
    *valid = true;
    return r;
}

Rect CanvasRectProjector::ProjectToCanvas(Ref<RectTransform> rect, Ref<Canvas> canvas)
{
    if (canvas.IsNull())
        return Rect(0, 0, 0, 0);
    rect->GetWorldCorners(m_WorldCornerScratch);
    Ref<Transform> space = canvas->get_transform();
    const Vector3* world = m_WorldCornerScratch->data();
    Vector3* local = m_CanvasCornerScratch->data();
    for (int i = 0; i < 4; ++i)
        local[i] = space->InverseTransformPoint(world[i]);
    return Rect(local[0].x, local[0].y, local[2].x - local[0].x, local[2].y - local[0].y);
}

void RectMask2D::Ctor()
{
    m_Projector = rt::New<CanvasRectProjector>();
    m_RegisteredTargets = rt::New<IndexedUniqueList<Ref<IClipTarget>>>();
    m_MaskChain = rt::New<List<Ref<RectMask2D>>>();
    m_CornerScratch = rt::NewArray<Vector3>(4);
}

Ref<Canvas> RectMask2D::get_outerCanvas()
{
    if (!m_OuterCanvas.IsNull())
        return m_OuterCanvas;
    Ref<List<Ref<Canvas>>> canvases = SharedListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
    // The last canvas found is the outermost one. It is cached, so later calls skip the search
    // while the reference stays non-null.
    m_OuterCanvas = canvases->get_Count() > 0 ? canvases->get_Item(canvases->get_Count() - 1) : Ref<Canvas>();
    SharedListPool<Ref<Canvas>>::Release(canvases);
    return m_OuterCanvas;
}

Ref<RectTransform> RectMask2D::get_ownRectTransform()
{
    if (m_OwnRectTransformCache.IsNull())
        m_OwnRectTransformCache = GetComponent<RectTransform>();
    return m_OwnRectTransformCache;
}

Rect RectMask2D::get_rectInRootCanvas()
{
    get_ownRectTransform()->GetWorldCorners(m_CornerScratch);
    Vector3* c = m_CornerScratch->data();
    Ref<Canvas> outer = get_outerCanvas();
    if (!outer.IsNull())
    {
        Ref<Transform> root = outer->get_rootCanvas()->get_transform();
        for (int i = 0; i < 4; ++i)
            c[i] = root->InverseTransformPoint(c[i]);
    }
    return Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}

void RectMask2D::ApplyClipping()
{
    Ref<Canvas> outer = get_outerCanvas();
    if (outer.IsNull())
        return;
    // The chain is rebuilt only after a target was added or removed or the mask was enabled. The
    // rectangles themselves are read afresh on each call, so a mask that moves is still followed.
    if (m_ChainDirty)
    {
        MaskHierarchy::CollectRectMaskChain(this, m_MaskChain.Get());
        m_ChainDirty = false;
    }
    bool valid = false;
    const Rect clipRect = ClipRectMath::IntersectMaskChain(m_MaskChain.Get(), &valid);
    bool maskCulled = false;
    // Outside world rendering, a mask that lies wholly beyond the combined clip can show nothing,
    // so its targets are culled together without testing each one.
    if (outer->get_rootCanvas()->get_renderMode() != ZeruzEngine::RenderMode::World)
        maskCulled = !clipRect.Overlaps(get_rectInRootCanvas(), true);
    const bool changed = clipRect.get_x() != m_AppliedClipRect.get_x() || clipRect.get_y() != m_AppliedClipRect.get_y() ||
                         clipRect.get_width() != m_AppliedClipRect.get_width() || clipRect.get_height() != m_AppliedClipRect.get_height();
    for (int32_t i = 0; i < m_RegisteredTargets->get_Count(); ++i)
    {
        IClipTarget* target = m_RegisteredTargets->get_Item(i).Get();
        // A newly added target needs the rectangle even when it did not change, which is what
        // m_ForceApply provides.
        if (changed || m_ForceApply)
            target->ApplyClipRect(clipRect, valid);
        auto* graphic = dynamic_cast<MaskedGraphic*>(target);
        // If neither the clip nor the graphic moved, the earlier culling result still holds.
        // Targets that are not a MaskedGraphic cannot be asked whether they moved, so they are
        // updated every time.
        if (graphic != nullptr && !graphic->ScriptingEqualsNull() && !graphic->get_canvasRenderer()->get_hasMoved() && !changed)
            continue;
        if (maskCulled)
            target->UpdateCulling(Rect(0, 0, 0, 0), false);
        else
            target->UpdateCulling(clipRect, valid);
    }
    // Stored after the loop, so the next call compares against what the targets last received.
    m_AppliedClipRect = clipRect;
    m_ForceApply = false;
}

void RectMask2D::AddClipTarget(IClipTarget* target)
{
    if (target == nullptr)
        return;
    m_ChainDirty = true;
    m_RegisteredTargets->AddUnique(target);
    m_ForceApply = true;
}

void RectMask2D::RemoveClipTarget(IClipTarget* target)
{
    if (target == nullptr)
        return;
    m_ChainDirty = true;
    // Clipping is switched off on the target before it leaves the list, since this mask will not
    // reach it afterwards and the old rectangle would remain.
    target->ApplyClipRect(Rect(0, 0, 0, 0), false);
    m_RegisteredTargets->Remove(target);
    m_ForceApply = true;
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return ZeruzEngine::RectTransformUtility::RectangleContainsScreenPoint(get_ownRectTransform(), screenPoint, eventCamera);
}

void RectMask2D::OnEnable()
{
    m_ChainDirty = true;
    RectClipperRegistry::Register(this);
    // Graphics below may now have a nearer mask. Each one runs RefreshClipParent and registers
    // here through AddClipTarget.
    MaskHierarchy::NotifyRectMaskChanged(this);
}

void RectMask2D::OnDisable()
{
    // Clearing the list does not reset the targets' clip rectangles. The notification below does:
    // each active graphic finds this mask disabled, leaves it through RemoveClipTarget and may
    // join one further up.
    m_RegisteredTargets->Clear();
    m_MaskChain->Clear();
    RectClipperRegistry::Unregister(this);
    MaskHierarchy::NotifyRectMaskChanged(this);
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::IStencilMaskable)
ZERUZ_REGISTER(ZeruzUI::CullStateChangedEvent)
ZERUZ_REGISTER(ZeruzUI::MaskedGraphic)
ZERUZ_REGISTER(ZeruzUI::Mask)
ZERUZ_REGISTER(ZeruzUI::StencilMaterialEntry)
ZERUZ_REGISTER(ZeruzUI::CanvasRectProjector)
ZERUZ_REGISTER(ZeruzUI::RectMask2D)
