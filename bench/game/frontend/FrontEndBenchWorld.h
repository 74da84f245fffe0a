// What the front-end benches share: the script world on the null device,
// a save record in a folder of its own (never written), and plain child
// objects with their scene nodes.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "bench/game/ScriptWorld.h"
#include "game/frontend/FrontEndController.h"
#include "game/scene/SceneNode.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

void RegisterCameraClass();

namespace frontendbench
{
// Starts the world and the save record; the folder made for it (empty when
// none could be made), for the caller to remove.
inline std::string StartWorld(const char* folderPattern)
{
    gamebench::StartScriptWorld({&RegisterShaderRuntime, &RegisterRendererClasses, &RegisterMeshClass, &RegisterTexture2DClass, &RegisterCameraClass});
    InitializeObjectModelGraphics();
    static GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    GetScreenManagerIPhone();
    SetIsWorldPlaying(false);
    std::string folder(folderPattern);
    if (mkdtemp(folder.data()) == nullptr)
        folder.clear();
    else
        setenv("ZERUZ_SANDBOX_ROOT", folder.c_str(), 1);
    Game::Services::m_hSaveData = rt::New<Game::SaveData>(true);
    return folder;
}

inline rt::Ref<ZeruzEngine::GameObject> Child(rt::Ref<ZeruzEngine::GameObject> parent, const char* name)
{
    rt::Ref<ZeruzEngine::GameObject> go = rt::New<ZeruzEngine::GameObject>(rt::NewString(name));
    go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

inline rt::Ref<Game::SceneNode> NodeOf(rt::Ref<ZeruzEngine::GameObject> go)
{
    rt::Ref<Game::SceneNode> node = rt::New<Game::SceneNode>();
    node->m_hGameObject = go;
    node->m_hTransform = go->get_transform();
    return node;
}
// A front-end controller on an object of its own, with the display camera
// it leans and an empty panel table.
inline rt::Ref<Game::FrontEndController> NewController()
{
    rt::Ref<ZeruzEngine::GameObject> root = rt::New<ZeruzEngine::GameObject>(rt::NewString("FrontEnd"));
    rt::Ref<Game::FrontEndController> fe = root->AddComponent<Game::FrontEndController>();
    rt::Ref<ZeruzEngine::GameObject> cameraGo = Child(root, "MenuDisplayCamera");
    fe->m_hCameraNode = NodeOf(cameraGo);
    fe->m_hCamera = cameraGo->AddComponent<ZeruzEngine::Camera>();
    fe->m_hCamera->set_orthographic(true);
    fe->m_hPanels = rt::New<Game::FrontEndController::KeyMap<Game::MenuGroup>>();
    return fe;
}

// A panel of the controller under KEY, its object named NAME.
inline rt::Ref<ZeruzEngine::GameObject> AddPanel(rt::Ref<Game::FrontEndController> fe, int32_t key, const char* name)
{
    rt::Ref<Game::MenuGroup> panel = rt::New<Game::MenuGroup>();
    rt::Ref<ZeruzEngine::GameObject> go = Child(fe->get_gameObject(), name);
    panel->m_hNode = NodeOf(go);
    fe->m_hPanels->Add(key, panel);
    return go;
}

// Times each FRAME call alone (BEFORE runs untimed ahead of it) and reports
// the mean frame as its share of the 16.67 ms budget ("budget_pct").
template<class State, class Before, class Frame>
void RunBudgetedFrames(State& state, Before before, Frame frame)
{
    double total = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        before();
        const auto start = std::chrono::steady_clock::now();
        frame();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    state.counters["budget_pct"] = frames > 0 ? total / static_cast<double>(frames) / (1000.0 / 60.0) * 100.0 : 0.0;
}
}  // namespace frontendbench
