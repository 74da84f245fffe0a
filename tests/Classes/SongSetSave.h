// A starting save for a player run of the game bundle that begins on a
// later page of the first song set: the record the game keeps for the
// default account (game/services/SaveData), with the songs of the pages
// before it done, each with a best score, and that page open and last
// chosen, as the save stands once the page before it has been played
// through.  So a run reaches page N without playing pages 1 .. N-1 first.
// The run takes it as one of its inputs (SongSetSaveInput), written into
// its sandbox before the player starts.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "game/services/SaveData.h"

namespace zeruz_test
{
// Where the player keeps the default account's save, below a run's folder.
inline constexpr const char kSongSetSavePath[] = "sandbox/Documents/save_%23local.dat";

// The first song set's songs, and their rank thresholds and clear score
// as the game's pages author them.
inline constexpr int32_t kSongSetSongs = 23;
inline constexpr int32_t kSongSetThresholds[3] = {3000, 2000, 1000};
inline constexpr int32_t kSongSetClearScore = 500;

// Song s's best score in such a save (s counted from 0, page s + 1's song):
// a value of its own for each song, so a case can tell the songs kept.
inline constexpr int32_t SongSetSavedBest(int32_t song) { return 300 + 10 * song; }

// The record: songs 0 .. page-2 done with their bests, page `page` (whose
// level number is its page number, as the game's carousel numbers them)
// the last chosen one, so the title opens the carousel on it, unlocked.
// The settings are a new save's, the two hint allowances granted, as the
// front end leaves a save it has started afresh.
inline std::string SongSetSaveRecord(int32_t page)
{
    using Game::SaveData;
    int32_t values[SaveData::kValueCount] = {};
    static const int32_t kNewSettings[11] = {0, 0, 0, 0, 0, 1, 2, 0, 1, -1, 0};
    for (int32_t i = 0; i < 11; ++i)
        values[i] = kNewSettings[i];
    values[12] = -1;  // no campaign level
    values[15] = page;
    values[16] = page - 1;
    values[17] = values[18] = 1;
    for (int32_t song = 0; song + 1 < page && song < SaveData::kSongCount; ++song)
        values[SaveData::kSongBase + SaveData::kSongStride * song] = SongSetSavedBest(song);
    // The songs' rank thresholds and clear scores as the front end seeded
    // them from the game's pages: a save without song 1's first threshold
    // is one the front end never built on, whose progress it resets.
    for (int32_t song = 0; song < kSongSetSongs; ++song)
    {
        for (int32_t k = 0; k < 3; ++k)
            values[SaveData::kSongBase + SaveData::kSongStride * song + 1 + k] = kSongSetThresholds[k];
        values[SaveData::kSongBase + SaveData::kSongStride * song + 6] = kSongSetClearScore;
    }

    // The version, a version hash (stored and never compared), the
    // achievement mask, then every value after its key.
    std::string record;
    auto put = [&record](int32_t v) {
        char bytes[4];
        std::memcpy(bytes, &v, 4);
        record.append(bytes, 4);
    };
    put(SaveData::kVersion);
    put(0);
    put(0);
    for (int32_t i = 0; i < SaveData::kValueCount; ++i)
    {
        put(SaveData::kKeyBase + i);
        put(values[i]);
    }
    return record;
}

// The save as a run's input (RunPlayerIn, RunSharedPlayer): its path below
// the run's folder and its bytes.
inline std::pair<std::string, std::string> SongSetSaveInput(int32_t page) { return {kSongSetSavePath, SongSetSaveRecord(page)}; }
}  // namespace zeruz_test
