// A probe of a song level's staged scene, under the level's root: each
// frame the runner ticks it last, it logs what the stage director made of
// the scene, so a headless run shows the stage acting under the flow: once,
// the director's letterbox and actors (each slot's node and where its
// marker's body now hangs), and then on every frame the sequences' state,
// the working view the zones and shots blended and where the wrapped
// camera stands.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct StageDirector;

// Every line it logs starts with this.
inline constexpr const char kDemoStageLogPrefix[] = "[Stage] ";

struct DemoStageProbe : LevelActor
{
    Ref<StageDirector> m_hDirector;
    bool m_bSetUpLogged;

    void Ctor();
    void TickLast(float dt, float levelTime) override;
    ZERUZ_CLASS(DemoStageProbe, LevelActor, "Game.dll", "Game", "DemoStageProbe");

private:
    void LogSetUp();
};
}  // namespace Game
