// The shooting enemies of the 2D mode: the spinning cannons (kinds 6 and
// 23) fire along the controller's cannon direction turned by their spin,
// the ships (kind 4) from two gun points along their heading.  Each shot
// takes the next bullet of a pool built with the level, on a clock tied
// to the beat, and sets off a recoil and a muzzle flash.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DStandardElement.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct Level2DBullet;

struct Level2DCannon : Level2DStandardElement
{
    static constexpr const char kFireSoundName[] = "Level2DCannonShot";
    static constexpr const char kGunSoundName[] = "Level2DShipShot";
    static constexpr int32_t kRecoilPhase = 10;
    static constexpr int32_t kShipReaction = 27;
    static constexpr int32_t kCannonReaction = 28;
    // The flashes of the session's effect table on a ship's gun point and a
    // cannon's muzzle.
    static constexpr int32_t kGunFlashEffect = 16;
    static constexpr int32_t kMuzzleFlashEffect = 17;

    float m_fLastShotPhase;
    int32_t m_iNextBullet;
    float m_fRecoilTimer;
    float m_fRecoilDelay;
    float m_fRecoilProgress;
    Ref<ZeruzEngine::Transform> m_hMuzzle;
    Ref<ZeruzEngine::Transform> m_hGunRig;
    int32_t m_iFireSoundId;
    int32_t m_iGunSoundId;
    // How many shot sounds were played.
    int32_t m_iShotSoundCount;

    void Ctor();
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override;
    void SetUpKind(Ref<Level2DSpawnRecord> record) override { AttachMuzzle(record); }
    void AttachMuzzle(Ref<Level2DSpawnRecord> record);
    void Reset() override;
    void Update(float dt, float levelTime) override;
    void StepMain(float dt, float levelTime) override;
    bool KeepsOffScreen() override;
    void AdvanceRecoil(float dt);
    void Fire(int32_t kind, bool firstGun, float levelTime, float angle, float dirX, float dirY);
    void PlayMuzzleEffects(int32_t kind, bool firstGun);
    int32_t GetPoolSize() { return m_hChildren != nullptr ? m_hChildren->get_Count() : 0; }
    Ref<Level2DBullet> GetPooled(int32_t i);

    ZERUZ_CLASS(Level2DCannon, Level2DStandardElement, "Game.dll", "Game", "Level2DCannon");

private:
    void PoseSprite(float u);
};
}  // namespace Game
