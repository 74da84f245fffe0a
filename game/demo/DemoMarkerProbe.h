// A probe of a song level's trigger markers, under the level's root: once
// it logs what the runner's set-up attached to each marker (its copies,
// their trigger boxes' scale and whether the marker kept its own mesh),
// and each frame the runner ticks it last it logs every trigger box that
// fired since the frame before, with the rider's place, so a headless run
// shows the boxes firing as the rider reaches them under the flow.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoMarkerLogPrefix[] = "[Markers] ";

struct MarkerSet;

struct DemoMarkerProbe : LevelActor
{
    // The fired state last logged of up to kBoxes boxes of each kind, in
    // the set's order.
    static constexpr int32_t kKinds = 3;
    static constexpr int32_t kBoxes = 8;
    bool m_bFired[kKinds][kBoxes];
    bool m_bAttachedLogged;

    void Ctor();
    void OnSeek() override;
    void TickLast(float dt, float levelTime) override;
    ZERUZ_CLASS(DemoMarkerProbe, LevelActor, "Game.dll", "Game", "DemoMarkerProbe");

private:
    void LogAttached(int32_t kind, MarkerSet* set);
    void LogFired(int32_t kind, MarkerSet* set, float levelTime);
};
}  // namespace Game
