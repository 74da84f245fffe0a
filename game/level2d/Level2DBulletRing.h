// A ring of bullets (kind 7): its bullets sit on a circle around an anchor
// node that turns with the ring's main animation, and fly straight out
// from the centre at the leave time or as soon as the ring or one of its
// bullets is touched.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DStandardElement.h"

namespace Game
{
struct Level2DBulletRing : Level2DStandardElement
{
    static constexpr const char kAnchorName[] = "Level2DRingAnchor";
    static constexpr int32_t kBurstEffect = 12;
    static constexpr int32_t kBurstReaction = 26;

    // One unit direction per bullet, counter-clockwise from straight up.
    Ref<rt::Array<ZeruzEngine::Vector3>> m_aBulletDirections;

    void Ctor() { Level2DStandardElement::Ctor(); }
    void SetUpKind(Ref<Level2DSpawnRecord> record) override { BuildRing(record); }
    void BuildRing(Ref<Level2DSpawnRecord> record);
    static void FillCircleDirections(Ref<rt::Array<ZeruzEngine::Vector3>> directions);
    void Reset() override;
    void Update(float dt, float levelTime) override;
    void OnLeaveTriggered(float late) override;
    void StepIntro(float dt, float levelTime) override;
    void StepMain(float dt, float levelTime) override;
    bool TouchedBy(Ref<Level2DElement> other) override;
    void ReleaseBullets(bool silent);
    // After a seek: bullets released before the time are put on their flight.
    void SeekBullets(float levelTime);
    ZeruzEngine::Vector3 GetBulletDirection(int32_t i);
    float GetRingRadius() { return m_hConfig->m_fRadius; }
    bool KeepsOffScreen() override;
    float GetSpin() { return m_fKindParamC; }
    float GetBulletSpeed() { return m_fKindParamD; }

    ZERUZ_CLASS(Level2DBulletRing, Level2DStandardElement, "Game.dll", "Game", "Level2DBulletRing");

private:
    // The anchor's pose at the leave time, seen late by the given seconds.
    void FreezeAnchor(float late);
};
}  // namespace Game
