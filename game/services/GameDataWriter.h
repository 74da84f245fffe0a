// The game's data tables made from description lines at build time: the
// data builder hands each table's lines to Write, which fills the game's
// own records and answers the bytes their writer makes.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"

namespace Game
{
struct GameDataWriter : System::Object
{
    // "soundtable": lines "sound ID NAME GROUP CLIP FACTOR_A FACTOR_B
    // [LABEL...]" and "rolloff TIME VALUE".  A line it cannot read raises the
    // argument error; an unknown kind answers null.
    static Ref<rt::Array<uint8_t>> Write(Ref<System::String> kind, Ref<System::String> text);
    ZERUZ_CLASS(GameDataWriter, System::Object, "Game.dll", "Game", "GameDataWriter")
    {
        b.Method<&GameDataWriter::Write>("Write");
    }
};
}  // namespace Game
