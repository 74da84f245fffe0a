/*
 * Turns two engine messages, the start and each collision, into log lines that carry the box's
 * current height. Both handlers go through one helper, so the lines share the same prefix and
 * form.
 */
#include "game/demo/DemoFallingBox.h"

#include <cstdio>
#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace
{
void SayFromFallingBox(DemoFallingBox& box, const std::string& what)
{
    // The height to a tenth: where the box stands is the point of the line.
    char height[32];
    std::snprintf(height, sizeof height, "%.1f", static_cast<double>(box.get_transform()->get_position().y));
    ZeruzEngine::Debug::Log(rt::NewString((kFallingBoxLogPrefix + what + " at height " + height).c_str()));
}

// A missing component and an object without a name both read "nothing", so the caller can always
// join the result into its line.
std::string NameOf(const rt::Ref<ZeruzEngine::Component>& component)
{
    if (component == nullptr)
        return "nothing";
    rt::Ref<System::String> name = component->get_gameObject()->get_name();
    return name != nullptr ? rt::ToUtf8(name.Get()) : "nothing";
}
}  // namespace

void DemoFallingBox::Start() { SayFromFallingBox(*this, "Start"); }

void DemoFallingBox::OnCollisionEnter(rt::Ref<ZeruzEngine::Collision> collision)
{
    // The collision itself is checked here, since NameOf can only deal with a missing collider.
    SayFromFallingBox(*this, "OnCollisionEnter " + (collision != nullptr ? NameOf(collision->m_Collider) : std::string("nothing")));
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoFallingBox)
