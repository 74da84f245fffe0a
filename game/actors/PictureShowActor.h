// Shows a sequence of full-screen pictures on a screen of the level, one
// at a time, chosen by authored switch frames.  A switch fades the shown
// picture's overlay to the fade colour, swaps pictures half way and fades
// the new one back to clear; a restart shows the latest passed picture at
// once.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/actors/RenderTextureView.h"
#include "game/level2d/Level2DBackground.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace Game
{
struct PictureShowActor : LevelActor
{
    // The child of player 12's model whose renderer the show turns off.
    static constexpr const char kHiddenChild[] = "ScreenCover";
    static constexpr int32_t kScreenOwner = 12;
    // The scene's camera that draws the pictures into the view's texture,
    // and the child of player 12's model that shows the texture.
    static constexpr const char kCameraName[] = "PictureCamera";
    static constexpr const char kScreenChild[] = "PictureScreen";

    Ref<List<Ref<Level2DBackground>>> m_hElements;
    Ref<RenderTextureSettings> m_hViewSettings;
    bool m_bUseFrames;
    ZeruzEngine::Color m_cFadeColor;
    float m_fFadeDuration;
    Ref<rt::Array<int32_t>> m_aSwitchFrames;
    Ref<rt::Array<Ref<Level2DBackground>>> m_aPictures;
    int32_t m_iCurrent;
    int32_t m_iTarget;
    float m_fSwitchElapsed;
    bool m_bSwitching;
    // Made by Init when the scene has the camera.
    Ref<RenderTextureView> m_hView;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    void OnLevelReset(bool deactivating) override;
    void OnScreenLayout() override { RefreshView(); }
    void Tick(float dt, float levelTime) override { Update(dt, levelTime); }
    void Restart();
    void Update(float dt, float levelTime);
    void RefreshView();
    // The view's texture goes with the actor.
    void ReleaseView();
    void OnDestroy() { ReleaseView(); }

    ZERUZ_CLASS(PictureShowActor, LevelActor, "Game.dll", "Game", "PictureShowActor");

private:
    Ref<Level2DBackground> Picture(int32_t i);
    Ref<ZeruzEngine::GameObject> ScreenChild(const char* name);
    void Swap();
};
}  // namespace Game
