// The character classes as the session sees them: five operations it calls
// on every character in its slots, neutral until the character's own
// issues build the characters.
#pragma once
#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;
struct CheckpointRecord;

struct Character : System::Object
{
    virtual void OnLevelRefresh() {}
    virtual void Release() {}
    virtual void ResetForRestart(bool) {}
    virtual void BeginRun(Ref<CheckpointRecord>, bool) {}
    virtual void SetActive(bool, bool) {}
    ZERUZ_CLASS(Character, System::Object, "Game.dll", "Game", "Character") {}
};

// The controlled player.
struct Player : Character
{
    bool m_bAlternateSession;
    bool m_bDefaultModel;
    void Ctor(bool alternateSession, bool defaultModel)
    {
        m_bAlternateSession = alternateSession;
        m_bDefaultModel = defaultModel;
    }
    ZERUZ_CLASS(Player, Character, "Game.dll", "Game", "Player")
    {
        b.Field("m_bAlternateSession", &Player::m_bAlternateSession, rt::kFieldPrivate)
            .Field("m_bDefaultModel", &Player::m_bDefaultModel, rt::kFieldPrivate);
    }
};

// The characters of slots 1 to 17.
struct ExtraCharacter : Character
{
    ZERUZ_CLASS(ExtraCharacter, Character, "Game.dll", "Game", "ExtraCharacter") {}
};
}  // namespace Game
