/*
 * Ties the process-wide input kit to a component's life: started in Awake, stepped each frame,
 * stopped in OnDestroy.
 */
#include "game/input/InputKitManager.h"

#include "platform/inputkit/InputKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The kit is started only after the whole table parses, so a malformed one leaves the kit as it
// was.
bool InputKitManager::StartKit(const std::string& text)
{
    inputkit::ActionTable table;
    std::string error;
    if (!inputkit::ActionTable::Parse(text, table, error))
    {
        Z::Debug::LogError(rt::NewString(("input kit: action table " + error).c_str()));
        return false;
    }
    inputkit::Kit& kit = inputkit::Kit::Start(std::move(table));
    kit.SetKeyReader([](int32_t code) { return Z::Input::GetKey(static_cast<Z::KeyCode>(code)); });
    return true;
}

void InputKitManager::Awake()
{
    // A missing table is parsed as empty text.
    StartKit(m_sActionTable != nullptr ? rt::ToUtf8(m_sActionTable.Get()) : std::string());
}

void InputKitManager::Update()
{
    // There may be no kit, as Awake ignores a failed start. Unscaled time keeps input running when
    // the game's time scale is 0.
    if (inputkit::Kit* kit = inputkit::Kit::Instance())
        kit->Update(Z::Time::get_unscaledDeltaTime());
}

void InputKitManager::OnDestroy()
{
    inputkit::Kit::Stop();
}
}  // namespace Game

ZERUZ_REGISTER(Game::InputKitManager)
