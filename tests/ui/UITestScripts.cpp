/*
 * Holds the state the test scripts share and the bodies too long for the header. A test writes
 * into the function-local statics behind Fed(), Placed() and WishesOf(), and the scripts read them
 * when the event system calls them. No script here clears that state, so what one test leaves is
 * still there for the next until something resets it; ClearWishes() does so for the module wishes.
 */
#include "tests/ui/UITestScripts.h"

#include <algorithm>
#include <map>

#include "Runtime/Export/BindingFrame.h"

namespace uitest
{
FedInput& Fed()
{
    static FedInput fed;
    return fed;
}

std::vector<PlacedHit>& Placed()
{
    static std::vector<PlacedHit> placed;
    return placed;
}

float ScriptedInput::GetAxisRaw(Ref<System::String> name)
{
    const std::string n = rt::ToUtf8(name.Get());
    return n == "Horizontal" ? Fed().horizontal : n == "Vertical" ? Fed().vertical : 0.0f;
}

bool ScriptedInput::GetButtonDown(Ref<System::String> name)
{
    const std::string n = rt::ToUtf8(name.Get());
    return std::find(Fed().buttonsDown.begin(), Fed().buttonsDown.end(), n) != Fed().buttonsDown.end();
}

void RectRaycaster::Raycast(Ref<PointerEventInfo> e, Ref<RaycastResultList> results)
{
    for (const PlacedHit& h : Placed())
    {
        // Half-open on both axes: a rectangle from 0 to 10 holds 0 but not 10, so neighbours
        // sharing an edge are not both hit there.
        if (e->position.x < h.x0 || e->position.x >= h.x1 || e->position.y < h.y0 || e->position.y >= h.y1)
            continue;
        RaycastResult r{};
        r.m_GameObject = Wrap<ZeruzEngine::GameObject>(h.target);
        r.module = this;
        r.distance = h.distance;
        r.depth = h.depth;
        // The count before the add, so numbering goes on from hits already in the list.
        r.index = static_cast<float>(results->get_Count());
        r.screenPosition = e->position;
        results->Add(r);
    }
}

System::Object* WrapperOf(Object* object)
{
    return static_cast<System::Object*>(BindingObjectResult(object));
}

ZeruzEngine::Touch MakeTouch(int32_t id, float x, float y, int32_t phase, int32_t type)
{
    ZeruzEngine::Touch t{};
    t.m_FingerId = id;
    t.m_Position = Vector2(x, y);
    t.m_RawPosition = t.m_Position;
    t.m_Phase = phase;
    t.m_Type = type;
    t.m_TapCount = 1;
    return t;
}
}  // namespace uitest

ZERUZ_REGISTER(uitest::AllReceiver)
ZERUZ_REGISTER(uitest::DownReceiver)
ZERUZ_REGISTER(uitest::ThrowingReceiver)
ZERUZ_REGISTER(uitest::ScriptedInput)
ZERUZ_REGISTER(uitest::RectRaycaster)
ZERUZ_REGISTER(uitest::PriorityRaycaster)

namespace uitest
{
namespace
{
std::map<std::string, ModuleWishes>& Wishes()
{
    static std::map<std::string, ModuleWishes> wishes;
    return wishes;
}
std::string OwnerName(MonoBehaviour* b)
{
    return b != nullptr ? std::string(b->GetName()) : std::string();
}
}  // namespace

// An unknown name gets a default entry: supported, but not wanting to run.
ModuleWishes& WishesOf(const std::string& objectName) { return Wishes()[objectName]; }
void ClearWishes() { Wishes().clear(); }

// For object "Input" a SecondWishingModule looks up "InputSecond.", so two modules on one object
// can differ.
bool WishingModule::IsModuleSupported() { return WishesOf(OwnerName(static_cast<::MonoBehaviour*>(m_CachedPtr)) + Suffix()).supported; }
bool WishingModule::ShouldActivateModule()
{
    return InputModuleBase::ShouldActivateModule() && WishesOf(OwnerName(static_cast<::MonoBehaviour*>(m_CachedPtr)) + Suffix()).wants;
}
}  // namespace uitest

ZERUZ_REGISTER(uitest::WishingModule)
ZERUZ_REGISTER(uitest::SecondWishingModule)
ZERUZ_REGISTER(uitest::ReselectingReceiver)
