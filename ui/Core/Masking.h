// Masking: stencil masks (a Mask turns its object's graphic into a stencil
// writer, one bit per nesting level; masked graphics below test those bits
// through materials the stencil material cache shares), and rectangle
// clipping (a RectMask2D intersects its rectangle with the enclosing rect
// masks' and hands the result to the graphics registered with it).
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/ZeruzEvent.h"
#include "ui/Core/Graphic.h"

namespace ZeruzUI
{
// The stencil properties of the UI shaders, shared by the shader source and
// the cache.
inline constexpr const char kStencilIdProperty[] = "_Stencil";
inline constexpr const char kStencilOpProperty[] = "_StencilOp";
inline constexpr const char kStencilCompProperty[] = "_StencilComp";
inline constexpr const char kStencilReadMaskProperty[] = "_StencilReadMask";
inline constexpr const char kStencilWriteMaskProperty[] = "_StencilWriteMask";
inline constexpr const char kColorMaskProperty[] = "_ColorMask";
inline constexpr const char kAlphaClipProperty[] = "_UseUIAlphaClip";
inline constexpr const char kAlphaClipKeyword[] = "ZERUZ_UI_ALPHACLIP";
// One bit is spent per nesting level, and the short form of StencilMaterialCache::Add uses 255 for
// its masks, which is eight bits: 1, 2, 4 and so on up to 128. A ninth level would have no bit
// left, hence the limit in this text.
inline constexpr const char kMaskDepthError[] = "Attempting to use a stencil mask with depth > 8";

// Declared ahead because MaskedGraphic keeps a Ref to this type before its definition further
// down.
struct RectMask2D;

// The narrow view of a graphic that stencil code needs: a caller can ask for the stencil state to
// be worked out again without depending on MaskedGraphic.
struct IStencilMaskable
{
    virtual ~IStencilMaskable() {}
    virtual void RecalculateStencil() = 0;
    ZERUZ_INTERFACE(IStencilMaskable, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "IStencilMaskable")
    {
        b.Method<&IStencilMaskable::RecalculateStencil>("RecalculateStencil");
    }
};

// Adds nothing to ZeruzEvent<bool>; it gives that template instance a class of its own, with a
// name the runtime can register.
struct CullStateChangedEvent : ZeruzEngine::Events::ZeruzEvent<bool>
{
    ZERUZ_CLASS(CullStateChangedEvent, ZeruzEngine::Events::ZeruzEvent<bool>, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "CullStateChangedEvent") {}
};

// A graphic that takes part in both kinds of masking. The stencil side goes through ModifyMaterial
// and RecalculateStencil, the rectangle side through UpdateCulling, ApplyClipRect and
// RefreshClipParent. A change of enabled state, parent or canvas can alter which masks apply,
// which is why those four callbacks are overridden.
struct MaskedGraphic : Graphic, IRenderMaterialModifier, IClipTarget, IStencilMaskable
{
    bool m_ShouldRecalculateStencil;
    Ref<Material> m_MaskMaterial;
    Ref<RectMask2D> m_ParentMask;
    bool m_Maskable;
    Ref<CullStateChangedEvent> m_CullStateChanged;
    int32_t m_StencilValue;
    Ref<rt::Array<Vector3>> m_Corners;

    void Ctor();
    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    Ref<CullStateChangedEvent> get_cullStateChanged() { return m_CullStateChanged; }
    // Stores the event as given, null included, and marks nothing dirty; listeners on the previous
    // event object are no longer reached through this graphic.
    void set_cullStateChanged(Ref<CullStateChangedEvent> value) { m_CullStateChanged = value; }
    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;
    void UpdateCulling(Rect clipRect, bool clipRectValid) override;
    void ApplyClipRect(Rect clipRect, bool clipRectValid) override;
    void RefreshClipParent() override;
    Ref<RectTransform> get_targetRect() override { return get_rectTransform(); }
    // The qualified name is needed: a plain get_gameObject() here would call this override again
    // without end.
    Ref<GameObject> get_gameObject() override { return Component::get_gameObject(); }
    void RecalculateStencil() override;
    void SetCulled(bool cull);
    Rect get_rectInRootCanvas();
    virtual void ParentMaskStateChanged() {}

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

    ZERUZ_CLASS(MaskedGraphic, Graphic, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "MaskedGraphic")
    {
        // Only m_Maskable is a serialized field. The rest is flagged not serialized, the listeners
        // in m_CullStateChanged included, so it has to be set up again at run time after a load.
        b.Implements<IRenderMaterialModifier>()
            .Implements<IClipTarget>()
            .Implements<IStencilMaskable>()
            .Field("m_ShouldRecalculateStencil", &MaskedGraphic::m_ShouldRecalculateStencil, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_MaskMaterial", &MaskedGraphic::m_MaskMaterial, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_ParentMask", &MaskedGraphic::m_ParentMask, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_Maskable", &MaskedGraphic::m_Maskable, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_CullStateChanged", &MaskedGraphic::m_CullStateChanged, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_StencilValue", &MaskedGraphic::m_StencilValue, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_Corners", &MaskedGraphic::m_Corners, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&MaskedGraphic::Ctor>();
    }
};

// The component behind stencil masking. Its interfaces are virtual bases, so static_cast cannot go
// from an interface pointer back to Mask; use dynamic_cast or ObjectAs, whose offsets are
// remembered per vtable and so hold for virtual bases too.
struct Mask : UIComponentBase, virtual IRaycastLocationFilter, virtual IRenderMaterialModifier
{
    Ref<RectTransform> m_RectTransform;
    bool m_ShowMaskGraphic;
    Ref<Graphic> m_Graphic;
    Ref<Material> m_MaskMaterial;
    Ref<Material> m_UnmaskMaterial;

    void Ctor() { m_ShowMaskGraphic = true; }
    Ref<RectTransform> get_rectTransform();
    Ref<Graphic> get_graphic();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    // Both tests matter: an inactive mask must not take effect, and without a graphic there is no
    // shape to write into the stencil. Virtual, so a subclass can add conditions.
    virtual bool MaskEnabled() { return IsActive() && !get_graphic().IsNull(); }
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera) override;
    Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) override;
    virtual void OnSiblingGraphicEnabledDisabled() {}
    void OnEnable() override;
    void OnDisable() override;

    ZERUZ_CLASS(Mask, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Mask")
    {
        b.Implements<IRaycastLocationFilter>()
            .Implements<IRenderMaterialModifier>()
            .Field("m_RectTransform", &Mask::m_RectTransform, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_ShowMaskGraphic", &Mask::m_ShowMaskGraphic, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_Graphic", &Mask::m_Graphic, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_MaskMaterial", &Mask::m_MaskMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_UnmaskMaterial", &Mask::m_UnmaskMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&Mask::Ctor>()
            .Method<&Mask::IsRaycastLocationValid>("IsRaycastLocationValid", rt::kMethodPublic);
    }
};

// Record of one material the cache derived: the base it started from, the result, and the stencil
// and colour settings that tell it from other derivations of the same base. Requests that differ
// in a single setting need separate materials, as a material holds one value per shader property.
struct StencilMaterialEntry : System::Object
{
    Ref<Material> baseMat;
    Ref<Material> customMat;
    int32_t count;
    int32_t stencilId;
    int32_t operation;
    int32_t compareFunction;
    int32_t readMask;
    int32_t writeMask;
    // Not an argument of either Add, so callers cannot choose it directly.
    bool useAlphaClip;
    int32_t colorMask;

    void Ctor() { compareFunction = 8; }
    ZERUZ_CLASS(StencilMaterialEntry, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "StencilMaterialEntry")
    {
        b.Field("baseMat", &StencilMaterialEntry::baseMat)
            .Field("customMat", &StencilMaterialEntry::customMat)
            .Field("count", &StencilMaterialEntry::count)
            .Field("stencilId", &StencilMaterialEntry::stencilId)
            .Field("operation", &StencilMaterialEntry::operation)
            .Field("compareFunction", &StencilMaterialEntry::compareFunction)
            .Field("readMask", &StencilMaterialEntry::readMask)
            .Field("writeMask", &StencilMaterialEntry::writeMask)
            .Field("useAlphaClip", &StencilMaterialEntry::useAlphaClip)
            .Field("colorMask", &StencilMaterialEntry::colorMask)
            .Ctor<&StencilMaterialEntry::Ctor>();
    }
};

struct StencilMaterialCache
{
    static List<Ref<StencilMaterialEntry>>* Entries();
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilId, int32_t operation, int32_t compareFunction, int32_t colorWriteMask)
    {
        // 255 sets all eight bits in both masks: the comparison looks at every bit and a write can
        // change every bit. A caller that must leave the bits of other levels alone uses the
        // longer form, for example with a write mask of 4 to touch only the third bit.
        return Add(baseMat, stencilId, operation, compareFunction, colorWriteMask, 255, 255);
    }
    // The settings are all int32_t, so the compiler will not notice two swapped arguments.
    // colorWriteMask comes before the read and write masks here, while StencilMaterialEntry lists
    // its colorMask last.
    static Ref<Material> Add(Ref<Material> baseMat, int32_t stencilId, int32_t operation, int32_t compareFunction, int32_t colorWriteMask,
                             int32_t readMask, int32_t writeMask);
    // Takes the material Add returned, not the base material passed to it. Match each Add with one
    // Remove, since other users may still hold the same shared material.
    static void Remove(Ref<Material> customMat);
};

struct EngineObjectUtil
{
    // Null is accepted and ignored. The Ref is passed by value, so the caller's own reference is
    // not cleared; a caller that keeps it in a field has to reset that itself.
    static void DisposeObject(Ref<ZeruzEngine::Object> obj)
    {
        if (!obj.IsNull())
            ZeruzEngine::Object::Destroy(obj.Get());
    }
};

struct MaskHierarchy
{
    static void NotifyStencilChanged(Component* mask);
    static void NotifyRectMaskChanged(Component* mask);
    static Ref<Transform> FindSortRootCanvas(Ref<Transform> start);
    static int32_t CountStencilDepth(Ref<Transform> transform, Ref<Transform> stopAfter);
    static bool IsAncestorOrSelf(Ref<Transform> ancestor, Ref<Transform> node);
    static Ref<RectMask2D> FindRectMaskFor(IClipTarget* target);
    // Fills a list the caller supplies, so RectMask2D can keep one in m_MaskChain.
    // ClipRectMath::IntersectMaskChain takes the same list type and turns it into the final
    // rectangle.
    static void CollectRectMaskChain(RectMask2D* clipper, List<Ref<RectMask2D>>* masks);
};

struct RectMask2D;

struct ClipRectMath
{
    static Rect IntersectRects(Rect a, Rect b);
    // Validity is a separate output because a Rect alone cannot say that nothing is left: masks
    // spanning 0 to 10 and 20 to 30 have no common part, yet some Rect has to be returned.
    static Rect IntersectMaskChain(List<Ref<RectMask2D>>* masks, bool* valid);
};

// Expresses a RectTransform's rectangle in the space of a canvas. The two arrays are working
// storage made once per projector, so that a projection need not allocate them; the result is a
// Rect by value and does not depend on them afterwards.
struct CanvasRectProjector : System::Object
{
    Ref<rt::Array<Vector3>> m_WorldCornerScratch;
    Ref<rt::Array<Vector3>> m_CanvasCornerScratch;

    void Ctor()
    {
        m_WorldCornerScratch = rt::NewArray<Vector3>(4);
        m_CanvasCornerScratch = rt::NewArray<Vector3>(4);
    }
    Rect ProjectToCanvas(Ref<RectTransform> rect, Ref<Canvas> canvas);
    ZERUZ_CLASS(CanvasRectProjector, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "CanvasRectProjector")
    {
        b.Field("m_WorldCornerScratch", &CanvasRectProjector::m_WorldCornerScratch, rt::kFieldPrivate)
            .Field("m_CanvasCornerScratch", &CanvasRectProjector::m_CanvasCornerScratch, rt::kFieldPrivate)
            .Ctor<&CanvasRectProjector::Ctor>();
    }
};

// Clips to a rectangle without using the stencil. Targets enter through AddClipTarget and leave
// through RemoveClipTarget; ApplyClipping serves that set, with m_MaskChain holding the rect masks
// to be intersected.
struct RectMask2D : UIComponentBase, virtual IRectClipper, virtual IRaycastLocationFilter
{
    Ref<CanvasRectProjector> m_Projector;
    Ref<RectTransform> m_OwnRectTransformCache;
    Ref<IndexedUniqueList<Ref<IClipTarget>>> m_RegisteredTargets;
    // Says that m_MaskChain may no longer match the hierarchy. Moving this object or changing the
    // canvases above it can alter which rect masks enclose it, so both callbacks only raise this
    // flag; several changes in a row then cost no more than one.
    bool m_ChainDirty;
    Ref<List<Ref<RectMask2D>>> m_MaskChain;
    Rect m_AppliedClipRect;
    bool m_ForceApply;
    Ref<Canvas> m_OuterCanvas;
    Ref<rt::Array<Vector3>> m_CornerScratch;

    void Ctor();
    Ref<Canvas> get_outerCanvas();
    // Projected afresh on every call, so it follows the transform without any invalidation; a
    // caller that needs it several times should keep the result.
    Rect get_clipRectInCanvas() { return m_Projector->ProjectToCanvas(get_ownRectTransform(), get_outerCanvas()); }
    Ref<RectTransform> get_ownRectTransform();
    Rect get_rectInRootCanvas();
    void ApplyClipping() override;
    void AddClipTarget(IClipTarget* target);
    void RemoveClipTarget(IClipTarget* target);
    bool IsRaycastLocationValid(Vector2 screenPoint, Ref<Camera> eventCamera) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override { m_ChainDirty = true; }
    void OnCanvasHierarchyChanged() override
    {
        // The remembered outer canvas may no longer be the right one, so it is dropped along with
        // the chain.
        m_OuterCanvas = nullptr;
        m_ChainDirty = true;
    }

    ZERUZ_CLASS(RectMask2D, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "RectMask2D")
    {
        // Every field is flagged not serialized, so no clipping state is saved with the object.
        b.Implements<IRectClipper>()
            .Implements<IRaycastLocationFilter>()
            .Field("m_Projector", &RectMask2D::m_Projector, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_OwnRectTransformCache", &RectMask2D::m_OwnRectTransformCache, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_RegisteredTargets", &RectMask2D::m_RegisteredTargets, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_ChainDirty", &RectMask2D::m_ChainDirty, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_MaskChain", &RectMask2D::m_MaskChain, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_AppliedClipRect", &RectMask2D::m_AppliedClipRect, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_ForceApply", &RectMask2D::m_ForceApply, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_OuterCanvas", &RectMask2D::m_OuterCanvas, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_CornerScratch", &RectMask2D::m_CornerScratch, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&RectMask2D::Ctor>()
            .Method<&RectMask2D::IsRaycastLocationValid>("IsRaycastLocationValid", rt::kMethodPublic)
            .Method<&RectMask2D::ApplyClipping>("ApplyClipping", rt::kMethodPublic);
    }
};
}  // namespace ZeruzUI
