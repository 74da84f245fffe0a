// The UI module of the scripting API: canvases (with the static event run
// before canvases render, which the engine reaches by name through
// Canvas.SendWillRenderCanvases), canvas groups, canvas renderers and their
// conveniences, the screen-point and layout functions of
// RectTransformUtility and the UI profiler markers.  Apart from the event
// (and the utilities' scratch corners), the classes hold no state: every
// property reads or writes the engine object through its internal call.
//
// Thread rule: main thread; the static event may be changed from any
// attached thread.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

// The image name handed to each registration macro in this header, so that all the types below are
// filed under one assembly.
#define ZERUZ_UI_MODULE "ZeruzEngine.UIModule.dll"

namespace ZeruzEngine
{
// Registered as a managed enum, so the numbers are part of the interface: compiled scripts carry
// the constant 2, not the name World, and renumbering would change what they ask for.
enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, CameraPlane = 1, World = 2 };
}  // namespace ZeruzEngine

// Stands at global scope and takes the fully qualified type, hence the namespace closed before it
// and reopened after it.
ZERUZ_ENUM(ZeruzEngine::RenderMode, ZERUZ_UI_MODULE, "ZeruzEngine", "RenderMode")

namespace ZeruzEngine
{
// Breaks a cycle: the delegate type names Canvas as its enclosing class, while Canvas holds a
// pointer to the delegate type.
struct Canvas;

// The parameterless handler type of the event run before canvases render.
struct WillRenderCanvases : System::MulticastDelegate
{
    // The argument array is null because handlers take no parameters; a delegate type with
    // parameters has to pass one pointer for each.
    void Invoke() { Delegates::Invoke(this, nullptr); }
    // F is a template argument, so the method behind the delegate is fixed at compile time. The
    // target is the object the delegate carries and stays null when F needs none.
    template<auto F>
    static WillRenderCanvases* Bind(rt::Ref<System::Object> target = nullptr)
    {
        // The downcast holds because the class requested from Create is this very type.
        return static_cast<WillRenderCanvases*>(Delegates::Create(rt::ClassOf<WillRenderCanvases>(), {}, target.GetObject(), Delegates::MethodOf<F>()));
    }
    // In C++ this type sits beside Canvas, but it is registered as nested in it, so a lookup by
    // name has to go through Canvas.
    ZERUZ_NESTED_CLASS(WillRenderCanvases, System::MulticastDelegate, Canvas, ZERUZ_UI_MODULE, "WillRenderCanvases")
    {
        b.Method<&WillRenderCanvases::Invoke>("Invoke");
    }
};

struct Canvas : Behaviour
{
    // Static, so one list of handlers serves all canvases. A handler receives no argument and has
    // to find out for itself which canvases need work.
    static WillRenderCanvases* willRenderCanvases;

    RenderMode get_renderMode();
    void set_renderMode(RenderMode value);
    bool get_isRootCanvas();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    // Has no setter, unlike sortingOrder below, which can be both read and assigned.
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    rt::Ref<Canvas> get_rootCanvas();
    rt::Ref<Camera> get_worldCamera();
    static rt::Ref<Material> GetDefaultCanvasMaterial();
    static rt::Ref<Material> GetETC1SupportedCanvasMaterial();

    static void add_willRenderCanvases(rt::Ref<WillRenderCanvases> handler);
    static void remove_willRenderCanvases(rt::Ref<WillRenderCanvases> handler);
    // Called by the engine by name every frame before canvases are updated.
    static void SendWillRenderCanvases();
    // A forced update uses the same entry point as the engine's own frame, so a change to
    // SendWillRenderCanvases affects both.
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }

    ZERUZ_CLASS(Canvas, Behaviour, ZERUZ_UI_MODULE, "ZeruzEngine", "Canvas")
    {
        // Only the members listed here can be found by name; the others, such as get_sortingOrder,
        // are for direct C++ calls. SendWillRenderCanvases has to stay in the list although it
        // lacks the public flag, because the engine looks it up by name.
        b.Method<&Canvas::get_renderMode>("get_renderMode", rt::kMethodPublic)
            .Method<&Canvas::get_scaleFactor>("get_scaleFactor", rt::kMethodPublic)
            .Method<&Canvas::get_rootCanvas>("get_rootCanvas", rt::kMethodPublic)
            .Method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial", rt::kMethodPublic)
            .Method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases", rt::kMethodPublic)
            .Method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases", rt::kMethodPublic)
            .Method<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases", rt::kMethodPublic)
            .Method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases");
    }
};

// What raycasters ask an element whether a screen point may hit it.
struct ICanvasRaycastFilter
{
    // Virtual, so that deleting through an interface pointer runs the implementer's destructor.
    virtual ~ICanvasRaycastFilter() {}
    // Pure, so an implementer has to supply its own answer; CanvasGroup below is one.
    virtual bool IsRaycastLocationValid(Vector2 sp, rt::Ref<Camera> eventCamera) = 0;
    ZERUZ_INTERFACE(ICanvasRaycastFilter, ZERUZ_UI_MODULE, "ZeruzEngine", "ICanvasRaycastFilter")
    {
        b.Method<&ICanvasRaycastFilter::IsRaycastLocationValid>("IsRaycastLocationValid");
    }
};

// Being both a behaviour and a raycast filter, a group can be questioned by a raycaster that knows
// only the interface.
struct CanvasGroup : Behaviour, ICanvasRaycastFilter
{
    // Alpha is the one property of this class that can also be set; the three flags after it are
    // read-only here.
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // The group's raycast filter: the point and camera play no part.
    bool IsRaycastLocationValid(Vector2 screenPoint, rt::Ref<Camera> eventCamera) override;

    ZERUZ_CLASS(CanvasGroup, Behaviour, ZERUZ_UI_MODULE, "ZeruzEngine", "CanvasGroup")
    {
        // The C++ base class alone does not tell the managed type system about the interface; this
        // call records it on the registered class.
        b.Implements<ICanvasRaycastFilter>()
            .Method<&CanvasGroup::get_alpha>("get_alpha", rt::kMethodPublic)
            .Method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts", rt::kMethodPublic)
            .Method<&CanvasGroup::IsRaycastLocationValid>("IsRaycastLocationValid", rt::kMethodPublic);
    }
};

struct CanvasRenderer : Component
{
    // Names for the list types that the vertex stream functions below share. Vector2List serves
    // four separate texture coordinate streams, so the type does not tell those apart.
    typedef System::Collections::Generic::List<UIVertex> VertexList;
    typedef System::Collections::Generic::List<Vector3> Vector3List;
    typedef System::Collections::Generic::List<Color32> Color32List;
    typedef System::Collections::Generic::List<Vector2> Vector2List;
    typedef System::Collections::Generic::List<Vector4> Vector4List;
    typedef System::Collections::Generic::List<int32_t> IndexList;

    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void set_popMaterialCount(int32_t value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();
    bool get_cull();
    void set_cull(bool value);

    // By reference, so the colour reaches the engine without a copy.
    void SetColor(const Color& color);
    Color GetColor();
    // The rectangle arrives by value, so the pointer refers to this call's own copy: the caller's
    // rectangle cannot be altered, and the pointer is good only until the call returns.
    void EnableRectClipping(Rect rect) { EnableRectClipping_Injected(&rect); }
    void DisableRectClipping();
    void SetMaterial(rt::Ref<Material> material, int32_t index);
    // The second argument selects the overload. A literal 0 means index 0 of the one above, while
    // nullptr, which does not convert to int32_t, lands here as a null texture.
    void SetMaterial(rt::Ref<Material> material, rt::Ref<Texture> texture);
    void SetPopMaterial(rt::Ref<Material> material, int32_t index);
    void SetTexture(rt::Ref<Texture> texture);
    void SetAlphaTexture(rt::Ref<Texture> texture);
    void SetMesh(rt::Ref<Mesh> mesh);
    void Clear();

    // Takes the combined vertices first and then nine separate lists. The four uv lists have the
    // same type, so swapping two of them compiles and only shows up as wrong texture coordinates.
    static void SplitUIVertexStreams(rt::Ref<VertexList> verts, rt::Ref<Vector3List> positions, rt::Ref<Color32List> colors,
                                     rt::Ref<Vector2List> uv0S, rt::Ref<Vector2List> uv1S, rt::Ref<Vector2List> uv2S, rt::Ref<Vector2List> uv3S,
                                     rt::Ref<Vector3List> normals, rt::Ref<Vector4List> tangents, rt::Ref<IndexList> indices);
    // The opposite direction with the same ten lists in the same order; here verts is the list to
    // be built.
    static void CreateUIVertexStream(rt::Ref<VertexList> verts, rt::Ref<Vector3List> positions, rt::Ref<Color32List> colors,
                                     rt::Ref<Vector2List> uv0S, rt::Ref<Vector2List> uv1S, rt::Ref<Vector2List> uv2S, rt::Ref<Vector2List> uv3S,
                                     rt::Ref<Vector3List> normals, rt::Ref<Vector4List> tangents, rt::Ref<IndexList> indices);
    // Element types are gone at this level, so the compiler accepts the lists in any order and the
    // argument order alone keeps them apart. Indices are not among the parameters; they have their
    // own function next.
    static void SplitUIVertexStreamsInternal(System::Object* verts, System::Object* positions, System::Object* colors, System::Object* uv0S,
                                             System::Object* uv1S, System::Object* uv2S, System::Object* uv3S, System::Object* normals,
                                             System::Object* tangents);
    static void SplitIndicesStreamsInternal(System::Object* verts, System::Object* indices);
    // Unlike splitting, which is divided over two internal functions, building takes the indices
    // in the same call.
    static void CreateUIVertexStreamInternal(System::Object* verts, System::Object* positions, System::Object* colors, System::Object* uv0S,
                                             System::Object* uv1S, System::Object* uv2S, System::Object* uv3S, System::Object* normals,
                                             System::Object* tangents, System::Object* indices);

    // The structure passes by address in these forms. SetColor_Injected reads through the pointer,
    // while GetColor_Injected returns void and so can deliver its colour only through it.
    void SetColor_Injected(Color* color);
    void GetColor_Injected(Color* color);
    void EnableRectClipping_Injected(Rect* rect);

    ZERUZ_CLASS(CanvasRenderer, Component, ZERUZ_UI_MODULE, "ZeruzEngine", "CanvasRenderer")
    {
        // An overloaded name such as SetMaterial could not be listed this way without a cast,
        // since its address alone does not say which overload is meant.
        b.Method<&CanvasRenderer::SetColor>("SetColor", rt::kMethodPublic)
            .Method<&CanvasRenderer::GetColor>("GetColor", rt::kMethodPublic)
            .Method<&CanvasRenderer::get_materialCount>("get_materialCount", rt::kMethodPublic)
            .Method<&CanvasRenderer::Clear>("Clear", rt::kMethodPublic);
    }
};

// Its functions are all static, so callers need no instance.
struct RectTransformUtility : System::Object
{
    // Scratch corners; nothing here reads them.
    static rt::Ref<rt::Array<Vector3>> s_Corners;

    static bool RectangleContainsScreenPoint(rt::Ref<RectTransform> rect, Vector2 screenPoint, rt::Ref<Camera> cam)
    {
        // The order of rectangle and point is reversed here. Their types differ, so a mix-up does
        // not compile.
        return PointInRectangle(screenPoint, rect, cam);
    }
    static bool RectangleContainsScreenPoint(rt::Ref<RectTransform> rect, Vector2 screenPoint)
    {
        // The third argument selects the overload above, so this does not call itself; leaving out
        // the camera equals passing a null one.
        return RectangleContainsScreenPoint(rect, screenPoint, nullptr);
    }
    static bool PointInRectangle(Vector2 screenPoint, rt::Ref<RectTransform> rect, rt::Ref<Camera> cam);
    static Vector2 PixelAdjustPoint(Vector2 point, rt::Ref<Transform> elementTransform, rt::Ref<Canvas> canvas);
    static Rect PixelAdjustRect(rt::Ref<RectTransform> rectTransform, rt::Ref<Canvas> canvas);
    static Ray ScreenPointToRay(rt::Ref<Camera> cam, Vector2 screenPos);
    // Gives two results: the returned bool, and a point through worldPoint, for which the caller
    // supplies the storage.
    static bool ScreenPointToWorldPointInRectangle(rt::Ref<RectTransform> rect, Vector2 screenPoint, rt::Ref<Camera> cam, Vector3* worldPoint);
    static bool ScreenPointToLocalPointInRectangle(rt::Ref<RectTransform> rect, Vector2 screenPoint, rt::Ref<Camera> cam, Vector2* localPoint);
    static Vector2 WorldToScreenPoint(rt::Ref<Camera> cam, Vector3 worldPoint);
    static void FlipLayoutOnAxis(rt::Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(rt::Ref<RectTransform> rect, bool keepPositioning, bool recursive);
    // Swaps the components, so (3, 7) becomes (7, 3); applying it twice gives the input back.
    static Vector2 GetTransposed(Vector2 input) { return Vector2(input.y, input.x); }

    ZERUZ_CLASS(RectTransformUtility, System::Object, ZERUZ_UI_MODULE, "ZeruzEngine", "RectTransformUtility")
    {
        b.StaticField("s_Corners", &RectTransformUtility::s_Corners, rt::kFieldPrivate)
            .Method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint", rt::kMethodPublic)
            .Method<&RectTransformUtility::WorldToScreenPoint>("WorldToScreenPoint", rt::kMethodPublic)
            .Method<&RectTransformUtility::GetTransposed>("GetTransposed", rt::kMethodPublic);
    }
};

namespace UIModuleDetail
{
// The first call of a site resolves it; kept out of line so that the
// resolved path of a hot setter is one load and one call.
template<class Site, class... A>
[[gnu::noinline, gnu::cold]] void ResolveAndCall(Site& site, A... args)
{
    // The arguments are copied, which for SetColor means two pointers. The colour itself stays in
    // the caller's storage and has to live until this returns.
    site(args...);
}
}  // namespace UIModuleDetail

// Inline: scripts set colours on many elements a frame.
inline void CanvasRenderer::SetColor(const Color& color)
{
    // The site outlives the call, so what one call resolves the next one finds. The function type
    // and the signature text describe the same engine function, and the compiler cannot check one
    // against the other.
    auto& site = ZERUZ_INTERNAL_CALL(void(void*, const Color*), "ZeruzEngine.CanvasRenderer::SetColor_Injected(ZeruzEngine.Color&)");
    // Null until the site has been resolved; from then on this branch is taken and the cold helper
    // is skipped.
    if (auto resolved = site.Resolved())
        return resolved(this, &color);
    // The helper deduces its parameter types from the arguments; the cast makes the first one
    // void*, as in the declared call type, instead of CanvasRenderer*.
    UIModuleDetail::ResolveAndCall(site, static_cast<void*>(this), &color);
}

struct UISystemProfilerApi : System::Object
{
    // The UI package passes 0 around its per-frame update.
    enum class SampleType : int32_t { Layout = 0, Render = 1 };
    // Begin and end both take the type, so a pair has to name the same one to bracket the same
    // work.
    static void BeginSample(SampleType type);
    static void EndSample(SampleType type);
    static void AddMarker(rt::Ref<System::String> name, rt::Ref<Object> obj);

    ZERUZ_CLASS(UISystemProfilerApi, System::Object, ZERUZ_UI_MODULE, "ZeruzEngine", "UISystemProfilerApi")
    {
        // AddMarker alone can be found by name; BeginSample and EndSample are for direct C++
        // calls.
        b.Method<&UISystemProfilerApi::AddMarker>("AddMarker", rt::kMethodPublic);
    }
};
}  // namespace ZeruzEngine
