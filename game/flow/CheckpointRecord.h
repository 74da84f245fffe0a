// The record a run starts from: the level time, and for every recorded
// player slot its track and its state at that time.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
// One player slot at the record's time: where on its track, how fast, the
// animator states it is in and how far, and whether it is shown or fading.
struct PlayerCheckpointState : System::Object
{
    float distance;
    float distanceRate;
    bool followsMainPlayer;
    bool secondFlag;
    ZeruzEngine::Vector3 startOffset;
    // The slot's rail side (slots other than the main player).
    int32_t slotValue;
    bool shown;
    int32_t baseStateHash;
    float baseStateTime;
    bool fadeVisible;
    int32_t secondStateHash;
    float secondStateTime;
    bool fading;
    bool fadeTarget;
    float fadeProgress;
    void Ctor() { Reset(); }
    void Reset()
    {
        distance = distanceRate = 0.0f;
        followsMainPlayer = secondFlag = false;
        startOffset = ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
        slotValue = 0;
        shown = false;
        baseStateHash = secondStateHash = -1;
        baseStateTime = secondStateTime = 0.0f;
        fadeVisible = fading = fadeTarget = false;
        fadeProgress = 0.0f;
    }
    ZERUZ_CLASS(PlayerCheckpointState, System::Object, "Game.dll", "Game", "PlayerCheckpointState")
    {
        b.Ctor<&PlayerCheckpointState::Ctor>()
            .Field("distance", &PlayerCheckpointState::distance)
            .Field("distanceRate", &PlayerCheckpointState::distanceRate)
            .Field("followsMainPlayer", &PlayerCheckpointState::followsMainPlayer)
            .Field("secondFlag", &PlayerCheckpointState::secondFlag)
            .Field("startOffset", &PlayerCheckpointState::startOffset)
            .Field("slotValue", &PlayerCheckpointState::slotValue)
            .Field("shown", &PlayerCheckpointState::shown)
            .Field("baseStateHash", &PlayerCheckpointState::baseStateHash)
            .Field("baseStateTime", &PlayerCheckpointState::baseStateTime)
            .Field("fadeVisible", &PlayerCheckpointState::fadeVisible)
            .Field("secondStateHash", &PlayerCheckpointState::secondStateHash)
            .Field("secondStateTime", &PlayerCheckpointState::secondStateTime)
            .Field("fading", &PlayerCheckpointState::fading)
            .Field("fadeTarget", &PlayerCheckpointState::fadeTarget)
            .Field("fadeProgress", &PlayerCheckpointState::fadeProgress);
    }
};
// The level-object and character code's names for the two records.
using PlayerRestore = PlayerCheckpointState;

// The moment a run starts from, with every recorded slot's track and state.
struct CheckpointRecord : System::Object
{
    int32_t levelId;
    int32_t trackMode;
    float time;
    float stopTime;
    Ref<Dictionary<int32_t, Ref<LevelTrack>>> playerTracks;
    float riderDistance;
    Ref<List<int32_t>> playerSlots;
    Ref<Dictionary<int32_t, Ref<PlayerCheckpointState>>> playerStates;
    bool atCheckpoint;
    bool fromNextCheckpoint;
    Ref<CheckpointMarker> marker;
    void Ctor()
    {
        playerTracks = rt::New<Dictionary<int32_t, Ref<LevelTrack>>>();
        playerSlots = rt::New<List<int32_t>>();
        playerStates = rt::New<Dictionary<int32_t, Ref<PlayerCheckpointState>>>();
    }
    ZERUZ_CLASS(CheckpointRecord, System::Object, "Game.dll", "Game", "CheckpointRecord")
    {
        b.Ctor<&CheckpointRecord::Ctor>()
            .Field("levelId", &CheckpointRecord::levelId)
            .Field("trackMode", &CheckpointRecord::trackMode)
            .Field("time", &CheckpointRecord::time)
            .Field("stopTime", &CheckpointRecord::stopTime)
            .Field("playerTracks", &CheckpointRecord::playerTracks)
            .Field("riderDistance", &CheckpointRecord::riderDistance)
            .Field("playerSlots", &CheckpointRecord::playerSlots)
            .Field("playerStates", &CheckpointRecord::playerStates)
            .Field("atCheckpoint", &CheckpointRecord::atCheckpoint)
            .Field("fromNextCheckpoint", &CheckpointRecord::fromNextCheckpoint)
            .Field("marker", &CheckpointRecord::marker);
    }
};
using LevelCheckpoint = CheckpointRecord;
}  // namespace Game
