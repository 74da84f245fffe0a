// State actions placed on a character's animators: besides the actions
// that need only the animator and the game's services, they drive the
// character's model (its IK effectors, its effect, its attachment point)
// and may act on the rig's animator instead of the state's own.
#pragma once
#include <cstdint>

#include "game/flow/AnimatorStateActions.h"

namespace Game
{
struct Character;
struct CharacterModel;
struct CharacterRig;

struct CharacterStateActions : AnimatorStateActions
{
    Ref<CharacterRig> m_hRig;
    Ref<CharacterModel> m_hModel;

    void Init(Ref<ZeruzEngine::Animator> animator) override;
    void Fire(Ref<ZeruzEngine::Animator> animator, int32_t index, float late) override;

private:
    // The actions that set one of the owning character's values; false for
    // a type it does not take.
    bool FireOnCharacter(Ref<Character> character, int32_t index);

public:
    ZERUZ_CLASS(CharacterStateActions, AnimatorStateActions, "Game.dll", "Game", "CharacterStateActions");
};
}  // namespace Game
