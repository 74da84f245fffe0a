// Graphics: the drawn elements of the UI package.  A graphic keeps its
// colour, material and dirty states; dirt queues it with the rebuild
// registry, whose BeforeRender phase rebuilds its mesh through the shared
// vertex helper and hands mesh, material and texture to its canvas
// renderer.  The canvas graphic registry indexes graphics by canvas for the
// graphic raycaster.
//
// Thread rule: main thread.
#pragma once
#include <unordered_map>

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "ui/Core/DeprecatedMembers.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/Core/ObjectCast.h"
#include "ui/Core/Tweens.h"
#include "ui/Core/VertexHelper.h"
#include "ui/EventSystem/UIComponentBase.h"

namespace ZeruzUI
{
using ZeruzEngine::Camera;
using ZeruzEngine::Canvas;
using ZeruzEngine::CanvasRenderer;
using ZeruzEngine::Component;
using ZeruzEngine::GameObject;
using ZeruzEngine::Material;
using ZeruzEngine::Texture;

// The engine's filter interface, which canvas groups implement too.
typedef ZeruzEngine::ICanvasRaycastFilter IRaycastLocationFilter;

// Lets a component on the same object replace the material for rendering. get_renderMaterial
// passes the result on to the next modifier and finally to the renderer, so an implementation with
// nothing to change has to return its argument.
struct IRenderMaterialModifier
{
    virtual ~IRenderMaterialModifier() {}
    virtual Ref<Material> ModifyMaterial(Ref<Material> baseMaterial) = 0;
    ZERUZ_INTERFACE(IRenderMaterialModifier, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "IRenderMaterialModifier")
    {
        b.Method<&IRenderMaterialModifier::ModifyMaterial>("ModifyMaterial");
    }
};

// Lets a component on the same object change a graphic's geometry before it reaches the renderer.
// The graphic's legacy flag decides which overload is called, and both are pure, so an implementer
// has to define both.
struct IMeshModifier
{
    virtual ~IMeshModifier() {}
    [[deprecated("use IMeshModifier.ModifyMesh (VertexHelper verts) instead")]]
    virtual void ModifyMesh(Ref<Mesh> mesh) = 0;
    virtual void ModifyMesh(Ref<VertexHelper> helper) = 0;
    ZERUZ_INTERFACE(IMeshModifier, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "IMeshModifier")
    {
        // The cast picks one overload, since the bare name would be ambiguous. Only the vertex
        // helper version is described here.
        b.Method<static_cast<void (IMeshModifier::*)(Ref<VertexHelper>)>(&IMeshModifier::ModifyMesh)>("ModifyMesh");
    }
};

struct Graphic;
typedef ZeruzEngine::Events::ZeruzAction<> DirtyCallback;
typedef List<Ref<Component>> ComponentScratch;

// Interfaces are plain (not virtual) bases here, so the class has no tail
// of virtual bases that its subclasses' fields would have to follow.
struct Graphic : UIComponentBase, ICanvasRebuildElement
{
    // Null means that get_material falls back to the default. Change it through set_material,
    // since a direct write does not queue a rebuild.
    Ref<Material> m_Material;
    // Baked into the vertices at build time. Fades leave it alone and change the renderer's colour
    // instead.
    Color m_Color;
    bool m_RaycastTarget;
    // This and the next two fields are caches that their getters fill on first use, so code should
    // go through the getters and not read the fields directly.
    Ref<RectTransform> m_RectTransform;
    Ref<CanvasRenderer> m_CanvasRenderer;
    // Set to null when the parent or the canvas hierarchy changes, which makes the next get_canvas
    // search again.
    Ref<Canvas> m_Canvas;
    // Rebuild lowers this flag and the next one only after the matching work is done, so a request
    // made while the graphic is culled is not lost.
    bool m_VerticesDirty;
    bool m_MaterialDirty;
    // Beside the other flags, so the last field ends on a pointer boundary
    // and no subclass field lands in this class's tail padding.
    bool m_UsesLegacyMeshBuild;
    // The three listener fields are null until a listener is added, and have to be tested before
    // they are invoked.
    Ref<DirtyCallback> m_OnLayoutDirty;
    Ref<DirtyCallback> m_OnVerticesDirty;
    Ref<DirtyCallback> m_OnMaterialDirty;
    // FadeColor uses it without a null test, so Ctor has to have run first.
    Ref<TweenDriver<ColorTween>> m_ColorFader;

    static Ref<Material> s_DefaultMaterial;
    static Ref<ZeruzEngine::Texture2D> s_WhiteTexture;
    static Ref<Mesh> s_WorkMesh;
    static Ref<VertexHelper> s_SharedVertexHelper;

    void Ctor();
    static Ref<Material> get_sharedDefaultMaterial();
    static Ref<Mesh> get_SharedWorkMesh();
    static VertexHelper* SharedVertexHelper();

    virtual Color get_color() { return m_Color; }
    virtual void set_color(Color value);
    virtual bool get_raycastTarget() { return m_RaycastTarget; }
    // Marks nothing dirty, because the flag affects neither mesh nor material. Graphic::Raycast
    // does not read it either.
    virtual void set_raycastTarget(bool value) { m_RaycastTarget = value; }
    virtual void MarkAllDirty();
    virtual void MarkLayoutDirty();
    virtual void MarkVerticesDirty();
    virtual void MarkMaterialDirty();
    Ref<RectTransform> get_rectTransform();
    // The place for a subclass to supply another fallback; get_material asks for it only when
    // m_Material is null.
    virtual Ref<Material> get_defaultMaterial() { return get_sharedDefaultMaterial(); }
    virtual Ref<Material> get_material();
    virtual void set_material(Ref<Material> value);
    virtual Ref<Material> get_renderMaterial();
    virtual Ref<Texture> get_mainTexture();
    virtual void OnCullStateChanged();
    void Rebuild(RebuildPhase phase) override;
    void OnLayoutRebuildDone() override {}
    void OnGraphicRebuildDone() override {}
    virtual void ApplyMaterial();
    virtual void RebuildGeometry();
    // Used on the legacy path only. In C++ a subclass that overrides one of these two overloads
    // hides the other from calls made through the subclass type.
    virtual void OnPopulateMesh(Ref<Mesh> mesh);
    virtual void OnPopulateMesh(Ref<VertexHelper> helper);
    // Empty here because a plain graphic has no natural size. Image and RawImage override it with
    // the size of their sprite or texture.
    virtual void SnapToNativeSize() {}
    virtual bool Raycast(Vector2 screenPoint, Ref<Camera> eventCamera);
    virtual void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        // This shorter form fades the RGB channels in any case; to fade alpha alone, pass false
        // for useRGB in the longer form.
        FadeColor(target, duration, ignoreTimeScale, useAlpha, true);
    }
    virtual void FadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    virtual void FadeAlpha(float alpha, float duration, bool ignoreTimeScale)
    {
        // The black in the target is not applied, because useRGB is false and the tween is limited
        // to alpha. FadeAlpha(0.5, 1, true) on a red element leaves it red and moves its alpha to
        // 0.5.
        FadeColor(BlackWithAlpha(alpha), duration, ignoreTimeScale, true, false);
    }
    static Color BlackWithAlpha(float alpha) { return Color(0, 0, 0, alpha); }

    bool get_usesLegacyMeshBuild() { return m_UsesLegacyMeshBuild; }
    // Takes effect at the next geometry build and does not ask for one.
    void set_usesLegacyMeshBuild(bool value) { m_UsesLegacyMeshBuild = value; }
    int32_t get_depth();
    Ref<CanvasRenderer> get_canvasRenderer();
    Ref<Canvas> get_canvas();
    Rect PixelAlignedRect();
    Vector2 PixelAlignPoint(Vector2 point);
    void AddLayoutDirtyListener(Ref<DirtyCallback> action);
    void RemoveLayoutDirtyListener(Ref<DirtyCallback> action);
    void AddVerticesDirtyListener(Ref<DirtyCallback> action);
    void RemoveVerticesDirtyListener(Ref<DirtyCallback> action);
    void AddMaterialDirtyListener(Ref<DirtyCallback> action);
    void RemoveMaterialDirtyListener(Ref<DirtyCallback> action);
    // The fade's colour target: the renderer's own colour only.
    void SetRendererColor(Color value);

    // ICanvasRebuildElement's remaining operations.
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    // Both the component base and the rebuild interface have this operation, and the component's
    // answer serves for both.
    bool IsDestroyed() override { return UIComponentBase::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnBeforeTransformParentChanged() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;
    // An animation writes fields without going through the setters, so nothing has been marked.
    // Which field changed is not known here, hence all three kinds of dirt.
    void OnDidApplyAnimationProperties() override { MarkAllDirty(); }

    void FindCanvas();
    static Ref<System::String> kWorkMeshName();

    ZERUZ_CLASS(Graphic, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Graphic")
    {
        // Just the material, the colour and the raycast flag are saved with the object. The
        // remaining fields are caches, flags, listeners and the fader, which are set up again at
        // run time.
        b.Implements<ICanvasRebuildElement>()
            .Field("m_Material", &Graphic::m_Material, rt::kFieldFamily).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_Color", &Graphic::m_Color, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_RaycastTarget", &Graphic::m_RaycastTarget, rt::kFieldPrivate).Attribute<ZeruzEngine::SerializeField>()
            .Field("m_RectTransform", &Graphic::m_RectTransform, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_CanvasRenderer", &Graphic::m_CanvasRenderer, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_Canvas", &Graphic::m_Canvas, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_VerticesDirty", &Graphic::m_VerticesDirty, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_MaterialDirty", &Graphic::m_MaterialDirty, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_UsesLegacyMeshBuild", &Graphic::m_UsesLegacyMeshBuild, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_OnLayoutDirty", &Graphic::m_OnLayoutDirty, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_OnVerticesDirty", &Graphic::m_OnVerticesDirty, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_OnMaterialDirty", &Graphic::m_OnMaterialDirty, rt::kFieldFamily | rt::kFieldNotSerialized)
            .Field("m_ColorFader", &Graphic::m_ColorFader, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<&Graphic::Ctor>()
            .Method<&Graphic::Raycast>("Raycast", rt::kMethodPublic)
            .Method<&Graphic::SetRendererColor>("SetRendererColor");
    }
};

// Reached through one shared instance. A canvas has an entry only while at least one graphic is
// registered with it: the first registration creates the list and the last removal deletes it.
struct CanvasGraphicRegistry : System::Object
{
    typedef IndexedUniqueList<Ref<Graphic>> GraphicList;
    Ref<Dictionary<Ref<Canvas>, Ref<GraphicList>>> m_GraphicsByCanvas;
    static Ref<GraphicList> s_EmptyGraphicList;

    void Ctor() { m_GraphicsByCanvas = rt::New<Dictionary<Ref<Canvas>, Ref<GraphicList>>>(); }
    static CanvasGraphicRegistry* Instance();
    static void RegisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic);
    static void UnregisterGraphicForCanvas(Ref<Canvas> canvas, Ref<Graphic> graphic);
    static GraphicList* GetGraphicsForCanvas(Ref<Canvas> canvas);
    // How many canvases have an entry (for tests and diagnostics).
    static int32_t CanvasCount() { return Instance()->m_GraphicsByCanvas->get_Count(); }

    ZERUZ_CLASS(CanvasGraphicRegistry, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "CanvasGraphicRegistry")
    {
        b.Field("m_GraphicsByCanvas", &CanvasGraphicRegistry::m_GraphicsByCanvas, rt::kFieldPrivate).Ctor<&CanvasGraphicRegistry::Ctor>();
    }
};

// Whether a component takes part: behaviours must be active and enabled,
// other components always count.
bool ComponentCounts(Component* component);

// The component as interface I, or null.
template<class I>
I* ComponentAs(Component* component)
{
    return ObjectAs<I, Component>(component);
}
}  // namespace ZeruzUI
