// Test scripts of the UI package's tests: a receiver of every kind that
// records "<object>.<operation>", a throwing receiver, an input source fed
// by the test, and a raycaster that hits rectangles the test places.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"
#include "ui/EventSystem/EventTrigger.h"
#include "ui/EventSystem/InputModules.h"

namespace uitest
{
using namespace ZeruzUI;
using ::GameObject;
using behaviourtest::Reached;

#define UITEST_RECEIVER_OPS(X) \
    X(OnPointerEnter, PointerEventInfo) X(OnPointerExit, PointerEventInfo) X(OnPointerDown, PointerEventInfo) \
    X(OnPointerUp, PointerEventInfo) X(OnPointerClick, PointerEventInfo) X(OnDragCandidate, PointerEventInfo) \
    X(OnDragBegin, PointerEventInfo) X(OnDrag, PointerEventInfo) X(OnDragEnd, PointerEventInfo) X(OnDrop, PointerEventInfo) \
    X(OnScroll, PointerEventInfo) X(OnSelectedUpdate, BaseEventInfo) X(OnSelect, BaseEventInfo) X(OnDeselect, BaseEventInfo) \
    X(OnMove, AxisEventInfo) X(OnSubmit, BaseEventInfo) X(OnCancel, BaseEventInfo)

// Writes the stored fields of one component as a scene stores them and
// reads them into another of its class; false when the reader did not end
// where the writer did.
template<class T>
bool CopyStoredFields(T* from, T* to)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter out(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(out);
    TransferScriptingObject(writer, static_cast<System::Object*>(from), rt::ClassOf<T>(), nullptr);
    writer.GetCachedWriter().CompleteWriting();
    MemoryCacheReader in(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(in, 0, bytes.size());
    TransferScriptingObject(reader, static_cast<System::Object*>(to), rt::ClassOf<T>(), nullptr);
    return reader.GetCachedReader().End() == bytes.size();
}

// The record the last operation of any receiver saw.
inline Ref<BaseEventInfo>& LastRecord()
{
    static Ref<BaseEventInfo> last;
    return last;
}

// Every kind; each operation records itself and runs the test's action.
#define UITEST_BASES(Kind, Iface, Op, Record, fn) , virtual Iface
struct AllReceiver : UIComponentBase ZERUZ_UI_EVENT_KINDS(UITEST_BASES)
{
#define UITEST_OP(Op, Record)              \
    void Op(Ref<Record> e) override        \
    {                                      \
        LastRecord() = e;                  \
        Reached(m_CachedPtr, #Op);         \
    }
    UITEST_RECEIVER_OPS(UITEST_OP)
#undef UITEST_OP
    ZERUZ_CLASS(AllReceiver, UIComponentBase, "Game.dll", "UITest", "AllReceiver")
    {
#define UITEST_IMPL(Kind, Iface, Op, Record, fn) b.Implements<Iface>();
        ZERUZ_UI_EVENT_KINDS(UITEST_IMPL)
#undef UITEST_IMPL
    }
};

// Only pointer down (a button's press without the rest).
struct DownReceiver : UIComponentBase, virtual IPointerDownReceiver
{
    void OnPointerDown(Ref<PointerEventInfo>) override { Reached(m_CachedPtr, "Down.OnPointerDown"); }
    ZERUZ_CLASS(DownReceiver, UIComponentBase, "Game.dll", "UITest", "DownReceiver") { b.Implements<IPointerDownReceiver>(); }
};

// A pointer-down receiver that throws after recording.
struct ThrowingReceiver : UIComponentBase, virtual IPointerDownReceiver
{
    void OnPointerDown(Ref<PointerEventInfo>) override
    {
        Reached(m_CachedPtr, "Throw.OnPointerDown");
        rt::RaiseNamed("System", "InvalidOperationException", "receiver failed on purpose");
    }
    ZERUZ_CLASS(ThrowingReceiver, UIComponentBase, "Game.dll", "UITest", "ThrowingReceiver") { b.Implements<IPointerDownReceiver>(); }
};
#undef UITEST_BASES

// Input the test sets for the next frames.
struct FedInput
{
    std::vector<ZeruzEngine::Touch> touches;
    bool touchSupported = true;
    bool mousePresent = true;
    Vector2 mouse;
    Vector2 scroll;
    bool down[3] = {};
    bool up[3] = {};
    bool held[3] = {};
    float horizontal = 0.0f;
    float vertical = 0.0f;
    std::vector<std::string> buttonsDown;
};
FedInput& Fed();

struct ScriptedInput : InputSource
{
    bool get_mousePresent() override { return Fed().mousePresent; }
    bool GetMouseButtonDown(int32_t b) override { return b >= 0 && b < 3 && Fed().down[b]; }
    bool GetMouseButtonUp(int32_t b) override { return b >= 0 && b < 3 && Fed().up[b]; }
    bool GetMouseButton(int32_t b) override { return b >= 0 && b < 3 && Fed().held[b]; }
    Vector2 get_mousePosition() override { return Fed().mouse; }
    Vector2 get_mouseScrollDelta() override { return Fed().scroll; }
    bool get_touchSupported() override { return Fed().touchSupported; }
    int32_t get_touchCount() override { return static_cast<int32_t>(Fed().touches.size()); }
    ZeruzEngine::Touch GetTouch(int32_t i) override { return Fed().touches.at(static_cast<size_t>(i)); }
    float GetAxisRaw(Ref<System::String> name) override;
    bool GetButtonDown(Ref<System::String> name) override;
    ZERUZ_CLASS(ScriptedInput, InputSource, "Game.dll", "UITest", "ScriptedInput") {}
};

// Hits whatever rectangle holds the pointer, in the order placed, each at
// its distance.
struct PlacedHit
{
    float x0, y0, x1, y1;
    GameObject* target;
    float distance;
    int32_t depth;
};
std::vector<PlacedHit>& Placed();

struct RectRaycaster : RaycasterBase
{
    Ref<ZeruzEngine::Camera> get_eventCamera() override { return nullptr; }
    void Raycast(Ref<PointerEventInfo> e, Ref<RaycastResultList> results) override;
    ZERUZ_CLASS(RectRaycaster, RaycasterBase, "Game.dll", "UITest", "RectRaycaster") {}
};

// A touch record of the engine's shape.
ZeruzEngine::Touch MakeTouch(int32_t id, float x, float y, int32_t phase, int32_t type = 0);
// The managed wrapper of an engine object (made when missing).
System::Object* WrapperOf(Object* object);
template<class T>
T* Wrap(Object* object)
{
    return rt::FromObject<T>(WrapperOf(object));
}
// The managed script object of a native behaviour.
template<class T>
T* Managed(MonoBehaviour* behaviour)
{
    return rt::FromObject<T>(static_cast<System::Object*>(behaviour->GetInstance()));
}
}  // namespace uitest

namespace uitest
{
// A module whose wishes the test sets per game object name; records
// "<object>.Process", ".Activate" and ".Deactivate".
struct ModuleWishes
{
    bool supported = true;
    bool wants = false;
};
ModuleWishes& WishesOf(const std::string& objectName);
void ClearWishes();

struct WishingModule : InputModuleBase
{
    // The wishes are those of "<object><Suffix()>".
    virtual std::string Suffix() { return ""; }
    void Process() override { Reached(m_CachedPtr, (Suffix() + "Process").c_str()); }
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void ActivateModule() override { Reached(m_CachedPtr, (Suffix() + "Activate").c_str()); }
    void DeactivateModule() override { Reached(m_CachedPtr, (Suffix() + "Deactivate").c_str()); }
    ZERUZ_CLASS(WishingModule, InputModuleBase, "Game.dll", "UITest", "WishingModule") {}
};

struct SecondWishingModule : WishingModule
{
    std::string Suffix() override { return "Second."; }
    ZERUZ_CLASS(SecondWishingModule, WishingModule, "Game.dll", "UITest", "SecondWishingModule") {}
};

// A select receiver that asks for another selection from inside its own.
struct ReselectingReceiver : UIComponentBase, virtual ISelectReceiver
{
    static Ref<ZeruzEngine::GameObject>& Other()
    {
        static Ref<ZeruzEngine::GameObject> other;
        return other;
    }
    void OnSelect(Ref<BaseEventInfo> e) override
    {
        Reached(m_CachedPtr, "Reselect.OnSelect");
        e->get_eventSystem()->SetSelectedObject(Other(), e);
    }
    ZERUZ_CLASS(ReselectingReceiver, UIComponentBase, "Game.dll", "UITest", "ReselectingReceiver") { b.Implements<ISelectReceiver>(); }
};
}  // namespace uitest

namespace uitest
{
// A rectangle raycaster whose priorities the test sets.
struct PriorityRaycaster : RectRaycaster
{
    int32_t m_SortOrder;
    int32_t m_RenderOrder;
    int32_t get_sortOrderPriority() override { return m_SortOrder; }
    int32_t get_renderOrderPriority() override { return m_RenderOrder; }
    ZERUZ_CLASS(PriorityRaycaster, RectRaycaster, "Game.dll", "UITest", "PriorityRaycaster") {}
};
}  // namespace uitest
