// The level's game camera, made by the runner over its timeline object.
// The runner projects world points through its engine camera; the
// camera's per-frame work (beat, path, layout, field of view) comes with
// the camera's own issue.
#pragma once
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
struct LevelRunner;

// Where a player slot's character was, for the camera to aim by: its axes,
// position and offsets and three of its values.
struct CameraTargetSample : System::Object
{
    ZeruzEngine::Vector3 forward;
    ZeruzEngine::Vector3 right;
    ZeruzEngine::Vector3 up;
    ZeruzEngine::Vector3 position;
    ZeruzEngine::Vector3 sideOffset;
    ZeruzEngine::Vector3 upOffset;
    float value0;
    float value1;
    float value2;
    float lateralOffset;
    float extraValue;
    ZERUZ_CLASS(CameraTargetSample, System::Object, "Game.dll", "Game", "CameraTargetSample");
};

struct GameCamera : System::Object
{
    rt::Ref<LevelRunner> m_hRunner;
    rt::Ref<ZeruzEngine::Camera> m_hCamera;
    // The first engine camera under the timeline object, inactive ones
    // included.
    void Ctor(rt::Ref<LevelRunner> runner, rt::Ref<ZeruzEngine::GameObject> timeline)
    {
        m_hRunner = runner;
        m_hCamera = timeline->GetComponentInChildren<ZeruzEngine::Camera>(true);
    }
    rt::Ref<ZeruzEngine::Camera> GetCamera() { return m_hCamera; }
    ZERUZ_CLASS(GameCamera, System::Object, "Game.dll", "Game", "GameCamera");
};
}  // namespace Game
