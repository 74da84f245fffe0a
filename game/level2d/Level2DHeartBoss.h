// The boss of the 2D mode (kind 16): at authored frames it fires a
// two-sided fan of homing bullets from its centre, aimed by an emitter
// node that follows the level's angle.  Satellites around it belong to the
// fan's directions; a destroyed one silences its direction.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DStandardElement.h"

namespace Game
{
struct Level2DBullet;

struct Level2DHeartBoss : Level2DStandardElement
{
    static constexpr const char kEmitterName[] = "Level2DEmitter";
    static constexpr const char kVolleySoundName[] = "Level2DVolley";
    static constexpr int32_t kGroups = 8;
    static constexpr int32_t kGroupSize = 22;
    static constexpr int32_t kAttackPhase = 8;

    Ref<rt::Array<Ref<List<Ref<Level2DBullet>>>>> m_hVolleyGroups;
    int32_t m_iNextGroup;
    // Row g holds the directions of group g before aiming.
    Ref<rt::Array<Ref<rt::Array<ZeruzEngine::Vector3>>>> m_hVolleyDirections;
    float m_fAttackTimer;
    float m_fAttackProgress;
    ZeruzEngine::Vector3 m_vLevelOffset;
    Ref<List<float>> m_hAttackTimes;
    int32_t m_iVolleySoundId;
    // Volleys fired (their sound played); set when the fan did not fit a row.
    int32_t m_iVolleyCount;
    bool m_bFanRefused;

    void Ctor();
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override;
    void Reset() override;
    void SeekTo(float levelTime) override;
    void Update(float dt, float levelTime) override { UpdateLeavingFirst(dt, levelTime); }
    void StepIntro(float dt, float levelTime) override;
    void StepMain(float dt, float levelTime) override;
    bool KeepsOffScreen() override;
    void SetVolleyGroup(int32_t g, Ref<List<Ref<Level2DBullet>>> list) { (*m_hVolleyGroups)[g] = list; }
    ZeruzEngine::Vector3 GetVolleyDirection(int32_t g, int32_t i) { return (*(*m_hVolleyDirections)[g])[i]; }
    Ref<rt::Array<ZeruzEngine::Vector3>> GetVolleyRow(int32_t g) { return (*m_hVolleyDirections)[g]; }
    float GetRadius() { return m_hConfig->m_fRadius; }
    // Directions a side of a volley; 0 when the fan was refused.
    int32_t GetFanCount();
    int32_t FindLiveSatellite();
    void AdvanceAttack(float dt);
    void FireDueVolleys(float levelTime);
    void FireVolley(float angle);
    static void FillVolleyDirections(int32_t row, Ref<rt::Array<Ref<rt::Array<ZeruzEngine::Vector3>>>> table, int32_t n, float step);

    ZERUZ_CLASS(Level2DHeartBoss, Level2DStandardElement, "Game.dll", "Game", "Level2DHeartBoss");
};
}  // namespace Game
