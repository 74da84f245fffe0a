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
    // [LABEL...]" and "rolloff TIME VALUE".  "reactions": lines "reaction ID
    // NAME CODE FRAMES GAIN1 GAIN2 RUMBLE_SECONDS STRENGTH1 STRENGTH2",
    // "curve amplitude1|frequency1|amplitude2|frequency2 TIME VALUE..." for
    // the reaction before, and "gains A0 A1 A2 B0 B1 B2".  "spawntable":
    // lines "spawn ID NAME PREFAB_PATH TAG STATE LAYER_MASK DURATION0..7
    // START_FRAME FLAG_A ATTACH_MODE PLAYER_INDEX BONE X Y Z DETACH_FRAME
    // USE_STATE", "-" for an empty text.  A line it cannot
    // read raises the argument error; an unknown kind answers null.
    static Ref<rt::Array<uint8_t>> Write(Ref<System::String> kind, Ref<System::String> text);
    ZERUZ_CLASS(GameDataWriter, System::Object, "Game.dll", "Game", "GameDataWriter")
    {
        b.Method<&GameDataWriter::Write>("Write");
    }
};
}  // namespace Game
