// The demo scene's script: reports each lifecycle call through the log, and
// counts the player's runs in the player preferences.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoLogPrefix[] = "[DemoLifecycleLogger] ";
// The preferences key holding the number of runs so far.
inline constexpr const char kDemoRunCountKey[] = "DemoRunCount";

struct DemoLifecycleLogger : ZeruzEngine::MonoBehaviour
{
    bool updateLogged;
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void OnDisable();
    void OnDestroy();
    ZERUZ_CLASS(DemoLifecycleLogger, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoLifecycleLogger")
    {
        b.Field("updateLogged", &DemoLifecycleLogger::updateLogged, rt::kFieldPrivate)
            .Method<&DemoLifecycleLogger::Awake>("Awake")
            .Method<&DemoLifecycleLogger::OnEnable>("OnEnable")
            .Method<&DemoLifecycleLogger::Start>("Start")
            .Method<&DemoLifecycleLogger::Update>("Update")
            .Method<&DemoLifecycleLogger::OnDisable>("OnDisable")
            .Method<&DemoLifecycleLogger::OnDestroy>("OnDestroy");
    }
};
}  // namespace Game
