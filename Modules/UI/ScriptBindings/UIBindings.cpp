// The engine side of the UI module's internal calls: canvases, canvas
// groups and canvas renderers through their engine objects (an empty
// NullReferenceException when there is none), the rect transform
// utilities, the vertex-stream conversions over managed lists, the empty
// profiler markers, and the per-frame call of Canvas.SendWillRenderCanvases.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Modules/TextRendering/TextRenderingScriptingClasses.h"
#include "Modules/UI/UIScriptingClasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtil.h"
#include "platform/managed/ManagedRuntime.h"

namespace
{
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

// Self read straight from the wrapper's m_CachedPtr (what BindingSelf's
// hook reads too): scripts set colours and flags on many elements a frame.
template<class T>
T* UISelf(ScriptingObjectPtr self, ScriptingExceptionPtr* exception)
{
    // A null native pointer means the wrapper has no engine object behind it. The exception is
    // then stored for the enclosing BindingCall and null is returned, so callers must test the
    // result before using it.
    void* native = GetFirstFieldPointer(self);
    if (native == nullptr)
        *exception = CreateNullExceptionForBinding(self);
    return static_cast<T*>(native);
}
// Shared path of the getters: resolve self, run f on the engine object and return its result. When
// self has no engine object, f is not run and the fallback is returned with the exception set, so
// the fallback is a filler and not a reading of the object.
template<class T, class R, class F>
R UIObjectCall(ScriptingObjectPtr self, R fallback, F&& f)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        T* native = UISelf<T>(self, exception);
        return native ? f(*native) : fallback;
    });
}
// Counterpart of UIObjectCall for bindings with no return value. With no engine object f is
// skipped entirely, so whatever f would dereference or write stays untouched.
template<class T, class F>
void UIObjectDo(ScriptingObjectPtr self, F&& f)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (T* native = UISelf<T>(self, exception))
            f(*native);
    });
}
}  // namespace

// --- Canvas ----------------------------------------------------------------------

int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    // Enums cross to managed code as plain int32_t, hence the explicit cast; the setter below
    // hands the raw integer on and leaves its interpretation to SetRenderMode.
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return static_cast<int32_t>(c.GetRenderMode()); });
}
void Canvas_set_renderMode(ScriptingObjectPtr self, int32_t mode)
{
    UIObjectDo<Canvas>(self, [&](Canvas& c) { c.SetRenderMode(mode); });
}
// Booleans cross this boundary as int32_t in both directions: getters go through
// BindingBoolResult, setters compare with 0. Keep that width when adding a bool binding.
int32_t Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return BindingBoolResult(c.IsRootCanvas()); });
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, float>(self, 0.0f, [](Canvas& c) { return c.GetScaleFactor(); });
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    UIObjectDo<Canvas>(self, [&](Canvas& c) { c.SetScaleFactor(value); });
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, float>(self, 0.0f, [](Canvas& c) { return c.GetReferencePixelsPerUnit(); });
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    UIObjectDo<Canvas>(self, [&](Canvas& c) { c.SetReferencePixelsPerUnit(value); });
}
int32_t Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return BindingBoolResult(c.GetPixelPerfect()); });
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return static_cast<int32_t>(c.GetRenderOrder()); });
}
int32_t Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return BindingBoolResult(c.GetOverrideSorting()); });
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, int32_t value)
{
    // Any nonzero integer counts as true, so 2 sets the flag just as 1 does.
    UIObjectDo<Canvas>(self, [&](Canvas& c) { c.SetOverrideSorting(value != 0); });
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    // Narrowed to 16 bits and then widened with its sign, matching the setter: writing 40000
    // stores 40000 - 65536 = -25536, and the getter reports -25536.
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return static_cast<int32_t>(static_cast<int16_t>(c.GetSortingOrder())); });
}
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    // Stored in 16 bits: the value wraps as the stored field does.
    UIObjectDo<Canvas>(self, [&](Canvas& c) { c.SetSortingOrder(static_cast<int16_t>(value)); });
}
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    // Sign-extended from 8 bits, so the result lies between -128 and 127; a byte of 0xFF reads as
    // -1 and not as 255.
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return static_cast<int32_t>(static_cast<int8_t>(c.GetTargetDisplay())); });
}
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, int32_t>(self, 0, [](Canvas& c) { return static_cast<int32_t>(c.GetSortingLayerID()); });
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    UIObjectDo<Canvas>(self, [&](Canvas& c) { c.SetSortingLayerID(value); });
}
// Object getters return a managed reference made by BindingObjectResult from the engine object,
// with nullptr as the fallback when self has no engine object.
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, ScriptingObjectPtr>(self, nullptr, [](Canvas& c) { return BindingObjectResult(c.GetRootCanvas()); });
}
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    return UIObjectCall<Canvas, ScriptingObjectPtr>(self, nullptr, [](Canvas& c) { return BindingObjectResult(c.GetWorldCamera()); });
}
// The two material getters are static on the managed side: there is no self to resolve, so they do
// without UIObjectCall and its null exception.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial() { return BindingObjectResult(UI::GetDefaultUIMaterial()); }
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial() { return BindingObjectResult(UI::GetETC1SupportedCanvasMaterial()); }

// --- CanvasGroup -----------------------------------------------------------------------

float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasGroup, float>(self, 0.0f, [](CanvasGroup& g) { return g.GetAlpha(); });
}
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    // The value goes on as given; this layer does no clamping for alpha.
    UIObjectDo<CanvasGroup>(self, [&](CanvasGroup& g) { g.SetAlpha(value); });
}
int32_t CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasGroup, int32_t>(self, 0, [](CanvasGroup& g) { return BindingBoolResult(g.GetInteractable()); });
}
int32_t CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasGroup, int32_t>(self, 0, [](CanvasGroup& g) { return BindingBoolResult(g.GetBlocksRaycasts()); });
}
int32_t CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasGroup, int32_t>(self, 0, [](CanvasGroup& g) { return BindingBoolResult(g.GetIgnoreParentGroups()); });
}

// --- CanvasRenderer ----------------------------------------------------------------------

void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, int32_t value)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetHasPopInstruction(value != 0); });
}
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasRenderer, int32_t>(self, 0, [](CanvasRenderer& r) { return static_cast<int32_t>(r.GetMaterialCount()); });
}
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetMaterialCount(value); });
}
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetPopMaterialCount(value); });
}
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    // Here -1 stands for two cases: self has no engine object, which also sets the exception, and
    // a renderer that has no canvas, which does not. GetAbsoluteDepth is asked only once a canvas
    // is known to exist, so scripts can read the depth of a detached renderer without an
    // exception.
    return UIObjectCall<CanvasRenderer, int32_t>(self, -1, [](CanvasRenderer& r) {
        return r.GetCanvas() != nullptr ? r.GetAbsoluteDepth() : -1;
    });
}
int32_t CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasRenderer, int32_t>(self, 0, [](CanvasRenderer& r) { return BindingBoolResult(r.GetHasMoved()); });
}
int32_t CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    return UIObjectCall<CanvasRenderer, int32_t>(self, 0, [](CanvasRenderer& r) { return BindingBoolResult(r.GetCull()); });
}
void CanvasRenderer_set_cull(ScriptingObjectPtr self, int32_t value)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetCull(value != 0); });
}
// Structs arrive by pointer in the _Injected bindings. The pointer is dereferenced inside the
// lambda, therefore only after self has been resolved.
void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetColor(*color); });
}
// The colour is returned through the out pointer, which is written only when self has an engine
// object; otherwise the caller's value stays as it was.
void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf* color)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { *color = r.GetColor(); });
}
void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, const Rectf* rect)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.EnableRectClipping(*rect); });
}
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    UIObjectDo<CanvasRenderer>(self, [](CanvasRenderer& r) { r.DisableRectClipping(); });
}
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // The material is looked up through BindingOptionalObject inside the lambda, after self, so a
    // missing self is reported before the argument is touched. It is passed as a plain Object, and
    // the index goes on unchanged.
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetMaterial(BindingOptionalObject<Object>(material), index); });
}
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetPopMaterial(BindingOptionalObject<Object>(material), index); });
}
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Same pattern as the material setters: self is the mandatory object, the texture an optional
    // one resolved second. The alpha texture and mesh setters below follow it too.
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetTexture(BindingOptionalObject<Texture>(texture)); });
}
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetAlphaTexture(BindingOptionalObject<Texture>(texture)); });
}
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    UIObjectDo<CanvasRenderer>(self, [&](CanvasRenderer& r) { r.SetMesh(BindingOptionalObject<Mesh>(mesh)); });
}
void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    UIObjectDo<CanvasRenderer>(self, [](CanvasRenderer& r) { r.Clear(); });
}

// --- vertex streams ------------------------------------------------------------------------

namespace
{
// The managed vertex record, byte for byte.
struct UIStreamVertex
{
    // Field order and sizes must follow the managed struct, because whole arrays of these records
    // are read and written in place. The offsets are position 0, normal 12, tangent 24, color 40
    // and uv 44.
    float position[3];
    float normal[3];
    float tangent[4];
    // Four single bytes, the same layout as one Color32 element, so a colour is copied as 4 bytes
    // with no conversion to float.
    uint8_t color[4];
    // Four UV channels of two floats each; the first subscript is the channel, so channel s begins
    // at byte 44 + 8 * s of the record.
    float uv[4][2];
};
// 12 + 12 + 16 + 4 + 32 = 76 bytes with no padding. A change of size would shift every record
// after the first in a managed array.
static_assert(sizeof(UIStreamVertex) == 76, "managed UI vertex");

// A managed List<T>: the item array at 16, the size at 24, the version at 28.
struct UIStreamList
{
    // Start of the list object itself, not of its items; the offsets in the methods count from
    // here. This is a borrowed view that owns nothing, which is why the const Resize can still
    // change the list.
    char* base;

    // Fetched anew on each call, since Resize may replace the array; an array or element pointer
    // obtained before a Resize of the same list must not be used after it.
    ScriptingArrayPtr Items() const
    {
        ScriptingArrayPtr a;
        std::memcpy(&a, base + 16, sizeof a);
        return a;
    }
    // Number of elements in use, which can be smaller than the length of the item array: a list of
    // 3 may sit in an array of 8.
    int32_t Count() const
    {
        int32_t n;
        std::memcpy(&n, base + 24, sizeof n);
        return n;
    }
    template<class T>
    const T* Data() const
    {
        // The test is on the array's length, not on Count, because element 0 can be addressed only
        // if the array has one. Null therefore means no storage at all, and callers must still
        // bound their reads with Count.
        ScriptingArrayPtr a = Items();
        return a != nullptr && ScriptingArrayLength(a) > 0 ? static_cast<const T*>(ScriptingArrayElementPtr(a, 0, sizeof(T))) : nullptr;
    }
    // Room for `count` elements (a new array of exactly that length when the
    // old one is shorter), the size set and the version bumped.
    template<class T>
    T* Resize(ScriptingClassPtr element, int32_t count) const
    {
        ScriptingArrayPtr a = Items();
        // The old array is reused whenever it is long enough. With count 6, an array of 4 is
        // replaced by one of exactly 6, while an array of 8 stays and its last two entries keep
        // their old contents beyond the new size.
        if (a == nullptr || ScriptingArrayLength(a) < static_cast<uintptr_t>(count))
        {
            // Old elements are not copied across, so after Resize the caller has to write all
            // count elements itself.
            a = ScriptingArrayNew(element, static_cast<int>(sizeof(T)), static_cast<uintptr_t>(count));
            std::memcpy(base + 16, &a, sizeof a);
        }
        std::memcpy(base + 24, &count, sizeof count);
        // Managed List<T> enumerators compare this number to notice changes made during a foreach,
        // so it has to move here just as it would for a managed edit, even if the size stays
        // equal.
        int32_t version;
        std::memcpy(&version, base + 28, sizeof version);
        ++version;
        std::memcpy(base + 28, &version, sizeof version);
        // Null for a count of 0, since an empty array has no element 0 to point at; callers must
        // not touch the result in that case.
        return count > 0 ? static_cast<T*>(ScriptingArrayElementPtr(a, 0, sizeof(T))) : nullptr;
    }
};

// Element classes needed when a list has to get a new array. The members share one type and are
// filled by position, so the compiler would not notice two of them swapped: their order must match
// the initializer in UIStreamElementClasses.
struct UIStreamClasses
{
    ScriptingClassPtr vertex, vector3, color32, vector2, vector4, int32;
};
UIStreamClasses UIStreamElementClasses()
{
    // UIVertex comes from the TextRendering module's table, which may not have been built when the
    // first stream call arrives, so it is built on demand before it is read.
    if (!IsTextRenderingScriptingClassesBuilt())
        BuildTextRenderingScriptingClasses();
    // Nothing is cached here: the lookups are repeated on each call, once per conversion and not
    // once per vertex.
    return UIStreamClasses{GetTextRenderingScriptingClasses().UIVertex, GetCoreModuleElementClass("Vector3"), GetCoreModuleElementClass("Color32"),
                           GetCoreModuleElementClass("Vector2"), GetCoreModuleElementClass("Vector4"), RequireCorlibClass("System", "Int32")};
}

// Every list must be there before any is written.
bool UIStreamListsPresent(ScriptingObjectPtr const* lists, const char* const* names, int count, ScriptingExceptionPtr* exception)
{
    // Goes through the lists in argument order and stops at the first null, so with both positions
    // and normals missing the exception names positions. names must run parallel to lists and hold
    // at least count entries.
    for (int i = 0; i < count; ++i)
        if (lists[i] == nullptr)
        {
            *exception = CreateArgumentNullException(names[i]);
            return false;
        }
    return true;
}
// Parallel to the lists arrays of the split and create functions below, which pass 9 and 10 as the
// count: the split has no indices and uses the leading nine names. Reordering one side would put
// the wrong argument name in the exception.
const char* const kUIStreamNames[] = {"verts", "positions", "colors", "uv0S", "uv1S", "uv2S", "uv3S", "normals", "tangents", "indices"};
}  // namespace

// Turns one list of interleaved vertices into eight parallel lists, one per attribute, each with
// as many elements as verts. CanvasRenderer_CreateUIVertexStreamInternal does the reverse.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0S, ScriptingObjectPtr uv1S, ScriptingObjectPtr uv2S, ScriptingObjectPtr uv3S,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        const ScriptingObjectPtr lists[] = {verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents};
        if (!UIStreamListsPresent(lists, kUIStreamNames, 9, exception))
            return;
        const UIStreamList source{static_cast<char*>(verts)};
        const int32_t n = source.Count();
        // Taken from the source list before the outputs are resized; it is null when the list has
        // no item storage.
        const UIStreamVertex* v = source.Data<UIStreamVertex>();
        const UIStreamClasses k = UIStreamElementClasses();
        // Pointers to fixed-size arrays make one subscript step a whole element: p[i] is three
        // floats, 12 bytes apart, and c[i] is four bytes. The element type given to Resize must
        // agree with the class beside it, because its size becomes the element size of a new
        // array.
        float(*p)[3] = UIStreamList{static_cast<char*>(positions)}.Resize<float[3]>(k.vector3, n);
        uint8_t(*c)[4] = UIStreamList{static_cast<char*>(colors)}.Resize<uint8_t[4]>(k.color32, n);
        // One output pointer per UV channel, so uv[s][i] is the pair of floats for channel s of
        // vertex i.
        float(*uv[4])[2];
        const ScriptingObjectPtr uvLists[4] = {uv0S, uv1S, uv2S, uv3S};
        for (int s = 0; s < 4; ++s)
            uv[s] = UIStreamList{static_cast<char*>(uvLists[s])}.Resize<float[2]>(k.vector2, n);
        float(*nr)[3] = UIStreamList{static_cast<char*>(normals)}.Resize<float[3]>(k.vector3, n);
        float(*tg)[4] = UIStreamList{static_cast<char*>(tangents)}.Resize<float[4]>(k.vector4, n);
        // Comes after the resizes on purpose: an empty source must still leave all eight outputs
        // with size 0 and not with the contents of an earlier call. Past this point the output
        // pointers are not null.
        if (n == 0 || v == nullptr)
            return;
        for (int32_t i = 0; i < n; ++i)
        {
            std::memcpy(p[i], v[i].position, sizeof v[i].position);
            std::memcpy(c[i], v[i].color, sizeof v[i].color);
            // For vertex 5 and channel 1 this reads 8 bytes at 5 * 76 + 44 + 8 = 432 from the
            // start of the source items and writes them to element 5 of uv1S.
            for (int s = 0; s < 4; ++s)
                std::memcpy(uv[s][i], v[i].uv[s], sizeof v[i].uv[s]);
            std::memcpy(nr[i], v[i].normal, sizeof v[i].normal);
            std::memcpy(tg[i], v[i].tangent, sizeof v[i].tangent);
        }
    });
}

// Fills indices with 0, 1, 2 and so on, one for each vertex. Because the split streams hold one
// entry per vertex in the same order, these indices lead back to the original vertex sequence.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        const ScriptingObjectPtr lists[] = {verts, indices};
        // A separate name table, since the two lists used here are the first and the last of
        // kUIStreamNames and not neighbours.
        const char* const names[] = {"verts", "indices"};
        if (!UIStreamListsPresent(lists, names, 2, exception))
            return;
        // Only the size of verts matters here; its items are not read. Four vertices give 0, 1, 2,
        // 3, and an empty list sets indices to size 0 and skips the loop.
        const int32_t n = UIStreamList{static_cast<char*>(verts)}.Count();
        int32_t* out = UIStreamList{static_cast<char*>(indices)}.Resize<int32_t>(UIStreamElementClasses().int32, n);
        for (int32_t i = 0; i < n; ++i)
            out[i] = i;
    });
}

// Builds verts with one vertex per index, gathering the eight attributes from the streams at that
// index. Repeated indices repeat the vertex: 0, 1, 2, 2, 3, 0 over streams of 4 elements gives 6
// vertices.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0S, ScriptingObjectPtr uv1S, ScriptingObjectPtr uv2S, ScriptingObjectPtr uv3S,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    // Checked before anything is written: every list present and every
    // index inside every stream.
    bool outOfRange = false;
    // Carries the offending value out of the lambda, along with the flag, for the message raised
    // at the end. A missing list leaves the flag false, so that case takes the exception path
    // inside BindingCall instead.
    int32_t badIndex = 0;
    BindingCall([&](ScriptingExceptionPtr* exception) {
        const ScriptingObjectPtr lists[] = {verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices};
        if (!UIStreamListsPresent(lists, kUIStreamNames, 10, exception))
            return;
        // This order fixes the subscripts used further down: 0 positions, 1 colors, 2 to 5 the UV
        // channels, 6 normals, 7 tangents.
        const UIStreamList streams[8] = {{static_cast<char*>(positions)}, {static_cast<char*>(colors)}, {static_cast<char*>(uv0S)},
                                         {static_cast<char*>(uv1S)},      {static_cast<char*>(uv2S)},   {static_cast<char*>(uv3S)},
                                         {static_cast<char*>(normals)},   {static_cast<char*>(tangents)}};
        // One index addresses all eight streams, so the shortest sets the limit. With 4 positions
        // but 3 colors the limit is 3 and index 3 is rejected. INT32_MAX is merely the starting
        // value for the minimum.
        int32_t shortest = INT32_MAX;
        for (int s = 0; s < 8; ++s)
            shortest = std::min(shortest, streams[s].Count());
        const UIStreamList indexList{static_cast<char*>(indices)};
        const int32_t n = indexList.Count();
        const int32_t* idx = indexList.Data<int32_t>();
        // A complete pass ahead of any write, so that a bad index near the end cannot leave verts
        // half rebuilt. It stops at the first bad one, negative values included; if any stream is
        // empty the limit is 0 and every index fails.
        for (int32_t i = 0; i < n; ++i)
            if (idx[i] < 0 || idx[i] >= shortest)
            {
                outOfRange = true;
                badIndex = idx[i];
                return;
            }
        // Flat pointers to single components, unlike the array pointers in the split function, so
        // the copies below multiply the index by the component count.
        const float* p = streams[0].Data<float>();
        const uint8_t* c = streams[1].Data<uint8_t>();
        const float* uv[4] = {streams[2].Data<float>(), streams[3].Data<float>(), streams[4].Data<float>(), streams[5].Data<float>()};
        const float* nr = streams[6].Data<float>();
        const float* tg = streams[7].Data<float>();
        // The first change to verts, made after all checks have passed. The new size is the number
        // of indices, not the length of the streams; with no indices the list becomes empty and
        // the loop does not run.
        UIStreamVertex* out = UIStreamList{static_cast<char*>(verts)}.Resize<UIStreamVertex>(UIStreamElementClasses().vertex, n);
        for (int32_t i = 0; i < n; ++i)
        {
            // For index 2 the position comes from floats 6 to 8 of its stream, the tangent from
            // floats 8 to 11, the color from bytes 8 to 11 and each UV from floats 4 and 5.
            const int32_t k = idx[i];
            std::memcpy(out[i].position, p + 3 * k, sizeof out[i].position);
            std::memcpy(out[i].normal, nr + 3 * k, sizeof out[i].normal);
            std::memcpy(out[i].tangent, tg + 4 * k, sizeof out[i].tangent);
            std::memcpy(out[i].color, c + 4 * k, sizeof out[i].color);
            for (int s = 0; s < 4; ++s)
                std::memcpy(out[i].uv[s], uv[s] + 2 * k, sizeof out[i].uv[s]);
        }
    });
    // Raised here, once BindingCall has returned, and not from within the lambda. At this point
    // verts is still unchanged, and the message shows the first rejected index.
    if (outOfRange)
        RaiseSystemExceptionFormatted("ArgumentOutOfRangeException", "Index %d is out of range of the vertex streams.", static_cast<int>(badIndex));
}

// --- RectTransformUtility -----------------------------------------------------------------

int32_t RectTransformUtility_PointInRectangle_Injected(const Vector2f* screenPoint, ScriptingObjectPtr rect, ScriptingObjectPtr camera)
{
    // Static on the managed side, so there is no self to check. The rect and camera are optional
    // objects, handed to the UI function as BindingOptionalObject resolves them.
    return BindingBoolResult(
        UI::PointInRectangle(*screenPoint, BindingOptionalObject<UI::RectTransform>(rect), BindingOptionalObject<Camera>(camera)));
}
// Struct results go back through the out pointer, as in PixelAdjustRect below. The element is
// taken as a Transform here, whereas the rect version asks for a RectTransform.
void RectTransformUtility_PixelAdjustPoint_Injected(const Vector2f* point, ScriptingObjectPtr element, ScriptingObjectPtr canvas, Vector2f* result)
{
    *result = UI::PixelAdjustPoint(*point, BindingOptionalObject<Transform>(element), BindingOptionalObject<Canvas>(canvas));
}
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rect, ScriptingObjectPtr canvas, Rectf* result)
{
    *result = UI::PixelAdjustRect(BindingOptionalObject<UI::RectTransform>(rect), BindingOptionalObject<Canvas>(canvas));
}

// --- UISystemProfilerApi ----------------------------------------------------------------------

// Profiler markers record nothing here.
void UISystemProfilerApi_BeginSample(int32_t) {}
void UISystemProfilerApi_EndSample(int32_t) {}
// Converting the name is all this does; the text is then dropped and the object argument is
// ignored.
void UISystemProfilerApi_AddMarker(ScriptingStringPtr name, ScriptingObjectPtr)
{
    ScriptingStringArgument text(name);
    text.EnsureConverted();
}

// Each row ties a managed method, written as full type name, two colons and method name, to its
// C++ function. The string has to match the managed declaration exactly, and a new binding above
// needs its own row here.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_renderMode", Canvas_get_renderMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::set_renderMode", Canvas_set_renderMode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_isRootCanvas", Canvas_get_isRootCanvas)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_scaleFactor", Canvas_get_scaleFactor)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::set_scaleFactor", Canvas_set_scaleFactor)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_referencePixelsPerUnit", Canvas_get_referencePixelsPerUnit)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::set_referencePixelsPerUnit", Canvas_set_referencePixelsPerUnit)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_pixelPerfect", Canvas_get_pixelPerfect)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_renderOrder", Canvas_get_renderOrder)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_overrideSorting", Canvas_get_overrideSorting)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::set_overrideSorting", Canvas_set_overrideSorting)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_sortingOrder", Canvas_get_sortingOrder)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::set_sortingOrder", Canvas_set_sortingOrder)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_targetDisplay", Canvas_get_targetDisplay)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_sortingLayerID", Canvas_get_sortingLayerID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::set_sortingLayerID", Canvas_set_sortingLayerID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_rootCanvas", Canvas_get_rootCanvas)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::get_worldCamera", Canvas_get_worldCamera)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::GetDefaultCanvasMaterial", Canvas_GetDefaultCanvasMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Canvas::GetETC1SupportedCanvasMaterial", Canvas_GetETC1SupportedCanvasMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasGroup::get_alpha", CanvasGroup_get_alpha)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasGroup::set_alpha", CanvasGroup_set_alpha)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasGroup::get_interactable", CanvasGroup_get_interactable)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasGroup::get_blocksRaycasts", CanvasGroup_get_blocksRaycasts)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasGroup::get_ignoreParentGroups", CanvasGroup_get_ignoreParentGroups)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::set_hasPopInstruction", CanvasRenderer_set_hasPopInstruction)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::get_materialCount", CanvasRenderer_get_materialCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::set_materialCount", CanvasRenderer_set_materialCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::set_popMaterialCount", CanvasRenderer_set_popMaterialCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::get_absoluteDepth", CanvasRenderer_get_absoluteDepth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::get_hasMoved", CanvasRenderer_get_hasMoved)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::get_cull", CanvasRenderer_get_cull)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::set_cull", CanvasRenderer_set_cull)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SetColor_Injected", CanvasRenderer_SetColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::GetColor_Injected", CanvasRenderer_GetColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::EnableRectClipping_Injected", CanvasRenderer_EnableRectClipping_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::DisableRectClipping", CanvasRenderer_DisableRectClipping)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SetMaterial", CanvasRenderer_SetMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SetPopMaterial", CanvasRenderer_SetPopMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SetTexture", CanvasRenderer_SetTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SetAlphaTexture", CanvasRenderer_SetAlphaTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SetMesh", CanvasRenderer_SetMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::Clear", CanvasRenderer_Clear)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SplitUIVertexStreamsInternal", CanvasRenderer_SplitUIVertexStreamsInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::SplitIndicesStreamsInternal", CanvasRenderer_SplitIndicesStreamsInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.CanvasRenderer::CreateUIVertexStreamInternal", CanvasRenderer_CreateUIVertexStreamInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectTransformUtility::PointInRectangle_Injected", RectTransformUtility_PointInRectangle_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectTransformUtility::PixelAdjustPoint_Injected", RectTransformUtility_PixelAdjustPoint_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.RectTransformUtility::PixelAdjustRect_Injected", RectTransformUtility_PixelAdjustRect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.UISystemProfilerApi::BeginSample", UISystemProfilerApi_BeginSample)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.UISystemProfilerApi::EndSample", UISystemProfilerApi_EndSample)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.UISystemProfilerApi::AddMarker", UISystemProfilerApi_AddMarker)

// --- the call before canvases render ---------------------------------------------------------

namespace
{
// Calls the managed Canvas.SendWillRenderCanvases method; the UI code reaches this through the
// callback installed below, and it takes no arguments and reports nothing back.
void SendWillRenderCanvasesToScripts()
{
    // The callback is installed without regard to the state of the scripting runtime, so it can be
    // reached while that is not initialized. This test has to precede the table access and the
    // invocation.
    if (!RuntimeIsInitialized())
        return;
    // Read from the UI class table on each call and not kept, so no method pointer is held between
    // calls. A null slot makes the call do nothing.
    ScriptingMethodPtr method = GetUIScriptingClasses().Canvas_SendWillRenderCanvases;
    if (method == nullptr)
        return;
    // A handler's exception is logged here and ends this frame's handlers.
    ScriptingInvocation invocation(method);
    // Receives the exception of the invocation and goes no further: the function returns normally,
    // and the caller's canvas work carries on.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(invocation, &exception);
}
// The void* parameter is there to fit the initializer's function type; both hook functions ignore
// it.
void InstallWillRenderCanvasesHook(void*) { UI::SetSendWillRenderCanvasesCallback(&SendWillRenderCanvasesToScripts); }
// Clears the callback so that the UI code no longer holds a pointer to the function above after
// cleanup.
void RemoveWillRenderCanvasesHook(void*) { UI::SetSendWillRenderCanvasesCallback(nullptr); }
// The pair has internal linkage and is named nowhere else, so this registration is what puts the
// hook in place; without it scripts would not get the call before canvases render.
ZERUZ_STATIC_INITIALIZER(s_WillRenderCanvasesHook, &InstallWillRenderCanvasesHook, &RemoveWillRenderCanvasesHook, 0, nullptr);
}  // namespace
