// Keeps an object of the level on one of the session's players: on its
// track pose, or on its rig, its model or one of the model's named
// children, with an offset in that space.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct Character;
struct CharacterModel;

struct CharacterFollower : LevelObject
{
    int32_t m_iPlayerIndex;
    bool m_bFollowPose;
    bool m_bPositionOnly;
    bool m_bUseRig;
    Ref<ZeruzEngine::Transform> m_hTarget;
    ZeruzEngine::Vector3 m_vOffset;
    ZeruzEngine::Vector3 m_vLocalPosition;
    ZeruzEngine::Vector3 m_vLocalEuler;
    Ref<CharacterModel> m_hModel;
    // 1-based entry of the model's named children; 0 keeps the rig or model.
    int32_t m_iAttachIndex;
    Ref<System::String> m_hLabel;
    Ref<Character> m_hPlayer;
    Ref<ZeruzEngine::Transform> m_hTransform;

    void Init(Ref<LevelRunner> runner) override;
    void OnSetup() override;
    void Tick(float dt, float levelTime) override;
    void OnSeek() override {}

    Ref<CharacterModel> GetModel() { return m_hModel; }
    void SetModel(Ref<CharacterModel> model) { m_hModel = model; }

    ZERUZ_CLASS(CharacterFollower, LevelObject, "Game.dll", "Game", "CharacterFollower");

private:
    // Picks the rig or model of the followed player, or the named child.
    void ResolveTarget();
    void Place();
};
}  // namespace Game
