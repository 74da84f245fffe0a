// Shows a sequence of full-screen pictures on a screen of the level, one
// at a time, chosen by authored switch frames.  A switch fades the shown
// picture's overlay to the fade colour, swaps pictures half way and fades
// the new one back to clear; a restart shows the latest passed picture at
// once.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/level2d/Level2DBackground.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace Game
{
struct PictureShowActor : LevelActor
{
    // The child of player 12's model whose renderer the show turns off.
    static constexpr const char kHiddenChild[] = "ScreenCover";
    static constexpr int32_t kScreenOwner = 12;

    Ref<List<Ref<Level2DBackground>>> m_hElements;
    bool m_bUseFrames;
    ZeruzEngine::Color m_cFadeColor;
    float m_fFadeDuration;
    Ref<rt::Array<int32_t>> m_aSwitchFrames;
    Ref<rt::Array<Ref<Level2DBackground>>> m_aPictures;
    int32_t m_iCurrent;
    int32_t m_iTarget;
    float m_fSwitchElapsed;
    bool m_bSwitching;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void Tick(float dt, float levelTime) override { Update(dt, levelTime); }
    void Restart();
    void Update(float dt, float levelTime);

    ZERUZ_CLASS(PictureShowActor, LevelActor, "Game.dll", "Game", "PictureShowActor");

private:
    Ref<Level2DBackground> Picture(int32_t i);
    void Swap();
};
}  // namespace Game
