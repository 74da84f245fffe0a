// The element of the 2D kinds that fly along authored curves on the beat
// clock: it waits for its start, plays its intro, loops its main animation
// on the beat, then leaves or dies and ends hidden.  The root node carries
// the motion; the sprite node the phase animation.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DElement.h"

namespace Game
{
struct Level2DStandardElement : Level2DElement
{
    static constexpr const char kRootNodeName[] = "Level2DElement";
    static constexpr const char kSoundName[] = "Level2DDestroyed";
    static constexpr int32_t kDestroyedReaction = 25;
    // The session's effects of the table an element shows: as its intro
    // starts (on the sprite), as its main phase first begins, and kind 3's
    // muzzle flash.
    static constexpr int32_t kIntroEffect = 15;
    static constexpr int32_t kAppearEffect = 13;
    static constexpr int32_t kFlashEffect = 18;

    Ref<List<Ref<Level2DElement>>> m_hChildren;
    bool m_bAppearPending;
    bool m_bIntroPending;
    float m_fLastFirePhase;
    ZeruzEngine::Vector3 m_vFollowVelocity;
    int32_t m_iSoundId;

    void Ctor();
    void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) override;
    void Reset() override;
    void Update(float dt, float levelTime) override;
    bool TouchedBy(Ref<Level2DElement> other) override;
    virtual void StepIntro(float dt, float levelTime);
    virtual void StepMain(float dt, float levelTime);
    virtual bool KeepsOffScreen() { return false; }
    // The kind's own nodes, between building the nodes and Init.
    virtual void SetUpKind(Ref<Level2DSpawnRecord>) {}
    // Whether the element may show once started; the bullets hold back.
    virtual bool MayShow() { return true; }
    // The root motion of the homing kinds in the main step (p the life
    // progress) and in the leave and die steps.
    virtual void StepHoming(float dt, float levelTime, float lifeProgress);
    virtual void StepHomingExit(float) {}
    // A further move of the root in the main step after its own velocity's
    // (a ship's bullet following its ship); whether it keeps its facing.
    virtual void AddFollowStep(float) {}
    virtual bool FacesItsMotion() { return true; }
    bool IsHomingKind() { return m_iKind == 20 || m_iKind == 22; }

    void StepExit(int32_t phase, float dt);
    // The life cycle of the shooters and the ring: the leave and the die
    // triggers tested apart, and leaving played before dying.
    void UpdateLeavingFirst(float dt, float levelTime);
    // When the leave time is reached, with the seconds the frame is late.
    virtual void OnLeaveTriggered(float) {}
    void CheckOffScreen();
    bool IsApproaching();
    // Kind 3's flash and fire effects at its two muzzle points.
    void FireMuzzleEffects();
    // A muzzle point: the root's whole pixels plus the offset turned with
    // the sprite, in pixels of the 16:9 view.
    ZeruzEngine::Vector2 MuzzlePoint(ZeruzEngine::Vector3 offset);
    // The destruction effect of the configuration at the element's point.
    void SpawnDestructionEffect();
    void SetChildren(Ref<List<Ref<Level2DElement>>> children) { m_hChildren = children; }
    bool IsEnded() { return m_fLeaveTimer > GetLeaveDuration() || m_fDieTimer > GetDieDuration(); }

    ZERUZ_CLASS(Level2DStandardElement, Level2DElement, "Game.dll", "Game", "Level2DStandardElement");

protected:
    // The logical root position plus the beat-looped path offset.
    void PlaceRootWithPath();
    // The turn toward the motion.
    void Face();

private:
    bool KeepsMovingWhileExiting() { return m_iKind == 9 || m_iKind == 12 || m_iKind == 13 || m_iKind == 21; }
};
}  // namespace Game
