// The main actor of a section that plays two authored sequences of cues,
// firing level event 13 at each; at frame 808 a player riding far off the
// centre is blended to its place and from then on kept out of the centre
// band.  Leaving any of the runner's zones starts a named reaction.
// Also the actor that turns the first extra player's body around whenever
// the session resets its players.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct CueSequenceActor : LevelActor
{
    static constexpr int32_t kCueEvent = 13;
    static constexpr int32_t kCheckFrame = 808;
    static constexpr float kFarOffset = 2.0f;
    static constexpr float kBand = 2.4f;
    static constexpr float kBlendSeconds = 5.0f;
    static constexpr int32_t kBlendMode = 1;
    static constexpr const char kLeaveReaction[] = "ZoneLeave";

    Ref<rt::Array<int32_t>> m_iFirstCues;
    Ref<rt::Array<int32_t>> m_iSecondCues;
    bool m_bCheckPending;
    bool m_bKeepOut;
    int32_t m_iCueIndex;
    int32_t m_iCueCount;
    int32_t m_iMode;

    void Ctor();
    void OnSeek() override;
    void Tick(float dt, float levelTime) override;
    void OnZoneChanged(int32_t zoneId, bool inside) override;
    // kind 1 the first sequence, 2 the second.
    void AdvanceCue(int32_t kind);

    ZERUZ_CLASS(CueSequenceActor, LevelActor, "Game.dll", "Game", "CueSequenceActor");
};

struct ReversedPartnerActor : LevelActor
{
    static constexpr int32_t kPartnerIndex = 1;
    void OnPlayersReset() override;
    ZERUZ_CLASS(ReversedPartnerActor, LevelActor, "Game.dll", "Game", "ReversedPartnerActor") {}
};
}  // namespace Game
