// A probe of a song level's zones, under the level's root: once it logs
// what the runner's set-up attached to each trigger marker (its copies,
// their trigger boxes' scale and whether the marker kept its own mesh),
// and each frame the runner ticks it last it logs every marker's box that
// fired and every restart zone that was hit since the frame before, with
// the rider's place, and the session's restart state as it changes, so a
// headless run shows the zones acting as the rider reaches them under the
// flow.  It logs the level's pooled objects too: each as it appears, is
// moved under another parent or goes; the game camera's pulse target's
// two inputs with the judge's window as they change; and a prop hand-over
// main actor's prop A with the rider's hand anchor as the prop moves.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kDemoZoneLogPrefix[] = "[Zones] ";

struct MarkerSet;
struct RestartZone;
struct PooledBehaviour;

struct DemoZoneProbe : LevelActor
{
    // The fired state last logged of up to kBoxes boxes of each kind, in
    // the set's order.
    static constexpr int32_t kKinds = 3;
    static constexpr int32_t kBoxes = 8;
    bool m_bFired[kKinds][kBoxes];
    bool m_bAttachedLogged;
    // The level's restart zones (up to kRestartZones, found at the first
    // tick) and their hit state last logged.
    static constexpr int32_t kRestartZones = 4;
    Ref<rt::Array<Ref<RestartZone>>> m_hRestartZones;
    bool m_bRestartHit[kRestartZones];
    // The session's restart state last logged: pending, key, restarting.
    int32_t m_iPending;
    float m_fPendingKey;
    int32_t m_iRestarting;
    // The pooled objects seen so far, their parents and whether they were
    // active when last logged.
    Ref<List<Ref<PooledBehaviour>>> m_hPooled;
    Ref<List<Ref<ZeruzEngine::Transform>>> m_hPooledParents;
    Ref<List<bool>> m_hPooledActive;
    // The pulse inputs and the judge's window last logged.
    float m_fPulseInputA;
    float m_fPulseInputB;
    int32_t m_iWindowType;
    float m_fWindowProgress;
    // The hand-over's state and prop A's place last logged.
    int32_t m_iHandedOver;
    ZeruzEngine::Vector3 m_vPropA;

    void Ctor();
    void OnSeek() override;
    void TickLast(float dt, float levelTime) override;
    ZERUZ_CLASS(DemoZoneProbe, LevelActor, "Game.dll", "Game", "DemoZoneProbe");

private:
    void LogAttached(int32_t kind, MarkerSet* set);
    void LogFired(int32_t kind, MarkerSet* set, float levelTime);
    void LogRestarts(float levelTime);
    void LogPooled(float levelTime);
    void LogPulse(float levelTime);
    void LogHandover(float levelTime);
};
}  // namespace Game
