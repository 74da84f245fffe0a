#include "game/demo/DemoLifecycleLogger.h"

#include <string>

#include "scripting-api/ZeruzEngine.CoreModule/Application/PlayerPrefs.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
namespace
{
void Say(const std::string& text)
{
    ZeruzEngine::Debug::Log(rt::NewString((kDemoLogPrefix + text).c_str()));
}
}  // namespace

void DemoLifecycleLogger::Awake() { Say("Awake"); }

void DemoLifecycleLogger::OnEnable() { Say("OnEnable"); }

// One more run: the count is saved at once, so a run that is killed later
// still counts.
void DemoLifecycleLogger::Start()
{
    Say("Start");
    rt::Ref<System::String> key = rt::NewString(kDemoRunCountKey);
    const int32_t runs = ZeruzEngine::PlayerPrefs::GetInt(key, 0) + 1;
    ZeruzEngine::PlayerPrefs::SetInt(key, runs);
    ZeruzEngine::PlayerPrefs::Save();
    Say("run " + std::to_string(runs));
}

// Only the first frame's call is logged: one line a frame would bury the rest.
void DemoLifecycleLogger::Update()
{
    if (updateLogged)
        return;
    updateLogged = true;
    Say("Update");
}

void DemoLifecycleLogger::OnDisable() { Say("OnDisable"); }

void DemoLifecycleLogger::OnDestroy() { Say("OnDestroy"); }
}  // namespace Game

ZERUZ_REGISTER(Game::DemoLifecycleLogger)
