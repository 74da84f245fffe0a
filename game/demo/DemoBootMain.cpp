/*
 * Looks the boot camera up by name, tells its loading overlay to finish and logs the result, all
 * once in Start.
 */
#include "game/demo/DemoBootMain.h"

#include "game/camera/BootLoader.h"
#include "game/demo/DemoLog.h"
#include "game/menu/LoadingOverlay.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoBootMain::Start()
{
    rt::Ref<Z::GameObject> camera = Z::GameObject::Find(rt::NewString(BootLoader::kCameraName));
    rt::Ref<LoadingOverlay> overlay = camera != nullptr ? camera->GetComponent<LoadingOverlay>() : nullptr;
    if (overlay != nullptr)
        overlay->Finish(true);
    // An overlay of -1 means the camera or its overlay was not found; otherwise the state is read
    // after Finish, so it shows what that call left.
    DemoLogF(kLogPrefix, "main scene active frame=%d overlay=%d", static_cast<int>(Z::Time::get_frameCount()),
             overlay != nullptr ? static_cast<int>(overlay->GetState()) : -1);
}
}  // namespace Game

void Game::DemoBootMain::rt_Describe(rt::ClassBuilder<DemoBootMain>& b)
{
    b.Method<&DemoBootMain::Start>("Start");
}

ZERUZ_REGISTER(Game::DemoBootMain)
