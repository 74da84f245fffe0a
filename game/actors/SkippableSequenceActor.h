// The main actor of a section that plays as a sequence the player may
// leave for the title.  Its own rider is the session's default player.  Two
// seconds in, the first run of the section in the process is cut to black
// at once; later runs wait for the action button and fade to black over
// half a second with the game's audio groups; then the title is asked for.
// A first launch with no progress yet can neither skip nor be cut.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"

namespace Game
{
struct Character;
struct SceneNode;

struct SkippableSequenceActor : LevelActor
{
    // Nothing starts until the section has run longer than this.
    static constexpr float kSkipDelay = 2.0f;
    // The fade reaches black after this long (its level is twice the time).
    static constexpr float kFadeLength = 0.5f;
    static constexpr int32_t kCoverLayer = 5;
    // Level data: the cover prefab, where it goes, what it is called and
    // its material's properties.
    static constexpr const char kCoverParentName[] = "Camera";
    static constexpr const char kCoverPrefabName[] = "FadeCover";
    static constexpr const char kCoverObjectName[] = "SkipCover";
    static constexpr const char kFadeProperty[] = "_Fade";
    static constexpr const char kColourProperty[] = "_Color";

    Ref<Character> m_hSavedPlayer;
    float m_fFadeTime;
    bool m_bSkipDone;
    bool m_bFading;
    Ref<SceneNode> m_hCoverNode;
    // Times the section was left in this process.
    static inline int32_t s_iRunCount;

    void Init(Ref<LevelRunner> runner) override;
    // Restart: landscape auto-rotation, the default player rides.
    void OnSeek() override;
    // Left (deactivating): counts the run and gives the player back.
    void OnLevelReset(bool deactivating) override;
    void Tick(float dt, float) override { UpdateSkip(dt); }
    void TickLast(float, float) override { FinishSkip(); }
    void UpdateSkip(float dt);
    void FinishSkip();
    void DestroyCover();
    void OnDestroy() { DestroyCover(); }
    ZERUZ_CLASS(SkippableSequenceActor, LevelActor, "Game.dll", "Game", "SkippableSequenceActor");

private:
    void SetCoverShown(bool shown);
    void SetCoverFloat(const char* property, float value);
};
}  // namespace Game
