// The 2D fixture bundle's driver: it stands in for the level runner of a 2D
// level, giving the session a runner at 120 BPM, handing the controller one
// spawn record of a sprite-sheet element and one of the figure, firing
// the figure's shot once, and stepping the controller with
// the frame's time, so that the 2D camera draws into the texture the screen
// object shows.  In a level of the game (scene 3) it drives nothing: it
// watches the controller the level's runner owns and logs, with the
// runner's level time, each change of the elements' contact flags, each
// shot of the figure, each change of the background shown and each pixel
// its parallax moves it.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DController.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace Game
{
struct Level2DDemo : ZeruzEngine::MonoBehaviour
{
    // The element: kind 2's prefab of the bundle's resources at (300, -150)
    // of the reference screen, a 256-pixel square showing cell 5 of a 4 x 2
    // sheet, tinted by its main phase's ramp; the main phase begins at 0.5 s.
    static constexpr int32_t kKind = 2;
    static constexpr int32_t kX = 300;
    static constexpr int32_t kY = -150;
    static constexpr float kSize = 256.0f;
    static constexpr int32_t kColumns = 4;
    static constexpr int32_t kRows = 2;
    static constexpr int32_t kCell = 5;
    static constexpr float kHitTime = 0.5f;
    // The figure: a 96-pixel yellow square at (-500, 200); at kShotTime it
    // fires a type-2 shot, one 32-pixel orange bullet each way along x,
    // 80 pixels out, resting through a 0.125-s intro, then 600 px/s.
    static constexpr int32_t kFigureX = -500;
    static constexpr int32_t kFigureY = 200;
    static constexpr float kFigureSize = 96.0f;
    static constexpr float kShotTime = 0.5f;
    static constexpr float kShotRadius = 80.0f;
    static constexpr float kShotSize = 32.0f;
    static constexpr float kShotSpeed = 600.0f;
    static constexpr float kShotIntro = 0.125f;
    // Scene 1: the heart boss, a 160-pixel red square at (-100, 150) whose
    // main phase begins at 0.25 s, with its two 48-pixel green satellites
    // 130 pixels along +x and -x; at frame 30 its volley sends one
    // 32-pixel magenta bullet each way from 170 pixels out, resting
    // through a 0.125-s intro, then 250 px/s.  A 64-pixel blue pickup
    // rests at (-400, -200).  A 96-pixel cyan ship at (400, -250), its
    // main phase from 0.125 s, fires on every half second of the song two
    // 24-pixel yellow bullets from 30 pixels either side and 70 above its
    // centre, resting through a 0.125-s intro, then 500 px/s up.
    static constexpr int32_t kBossX = -100;
    static constexpr int32_t kBossY = 150;
    static constexpr float kBossHitTime = 0.25f;
    static constexpr float kBossSize = 160.0f;
    static constexpr float kSatelliteRadius = 130.0f;
    static constexpr float kSatelliteSize = 48.0f;
    static constexpr int32_t kVolleyFrame = 30;
    static constexpr float kVolleyReach = 170.0f;
    static constexpr float kVolleySize = 32.0f;
    static constexpr float kVolleySpeed = 250.0f;
    static constexpr float kVolleyIntro = 0.125f;
    static constexpr int32_t kPickupX = -400;
    static constexpr int32_t kPickupY = -200;
    static constexpr float kPickupSize = 64.0f;
    static constexpr int32_t kShipX = 400;
    static constexpr int32_t kShipY = -250;
    static constexpr float kShipHitTime = 0.125f;
    static constexpr float kShipSize = 96.0f;
    static constexpr float kShipShotPeriod = 0.5f;
    static constexpr float kGunX = 30.0f;
    static constexpr float kGunY = 70.0f;
    static constexpr float kShipShotSize = 24.0f;
    static constexpr float kShipShotSpeed = 500.0f;
    static constexpr float kShipShotIntro = 0.125f;
    // Scene 2, the play fixture, inside the part of the reference screen
    // a 1280 x 720 texture shows at full scale: the figure at (-480, 0)
    // from 0.5 s, shot cues (type 3) on the beats at 1 s and 2 s, the
    // spinning cannons of kinds 6 and 23 at (100, 260) and (100, -260)
    // firing one bullet a beat along -x at 300 px/s, the ship at (450,
    // -230), a ring of eight bullets at (-100, 0) turning once a cycle and
    // leaving at 2.5 s, the boss at (400, 180), and pickups of kinds 1, 8
    // and 11 on and beside the figure's way.  The figure's grace after a
    // shot is 0.2 s here.  The fixture's driver stores the level time at
    // kPlayStoreAt of its clock and seeks back to it at kPlaySeekAt.
    static constexpr int32_t kPlayFigureX = -480;
    static constexpr float kPlayStoreAt = 0.25f;
    static constexpr float kPlaySeekAt = 3.25f;
    static constexpr float kPlayHitTime = 0.5f;
    static constexpr int32_t kPlayCueCount = 2;
    static constexpr float kPlayGrace = 0.2f;
    // The driver's log lines of the play fixture, after this prefix.
    static constexpr const char kPlayLogPrefix[] = "level2d-play ";
    static constexpr int32_t kTextureWidth = 1280;
    static constexpr int32_t kTextureHeight = 720;
    // The screen quad's size in the main camera's units: 16:9 as the
    // texture, inside the view of any screen from 4:3 to 16:9.
    static constexpr float kScreenWidth = 2.4f;
    static constexpr float kScreenHeight = 1.35f;

    // The log lines of a level's watch (scene 3), after this prefix.
    static constexpr const char kLevelLogPrefix[] = "level2d-level ";
    static constexpr int32_t kLevelScene = 3;

    Ref<ZeruzEngine::GameObject> m_hScreen;
    // 0: the element and the figure; 1: the boss and the pickup; 2: the
    // play fixture, steered by the pad; 3: a level's watch.
    int32_t m_iScene;
    Ref<Level2DController> m_hController;
    Ref<LevelRunner> m_hRunner;
    float m_fTime;
    bool m_bShot;
    float m_fStoredTime;
    int32_t m_iPass;
    bool m_bInputSetUp;
    // Per element of the controller, its touched, dying, leaving and
    // kind flags (the figure's: killed) as last logged; the near misses and engine objects
    // last logged, the figure's shot pool and its charge timer.
    Ref<rt::Array<int32_t>> m_aLogged;
    int32_t m_iLoggedNearMisses;
    int32_t m_iLoggedCursor;
    float m_fLoggedChargeTimer;
    int32_t m_iObjects;

    void Start();
    Ref<Level2DSpawnRecord> AddRecord(int32_t kind, float hitTime, int32_t x, int32_t y);
    void StartPlay();
    void Update();
    // Scene 2's frame: the pad's stick moves the figure, its button shoots,
    // the seek comes once, and every change of an element's contact flags
    // is logged with the clock's time.
    void UpdatePlay(float dt);
    void LogChanges();
    // Scene 3's frame: the level's own controller, once its runner has set
    // it up, logged as it changes.
    void UpdateLevelWatch();
    // The background last logged (-2 before the first) and its place.
    int32_t m_iLoggedBackground;
    ZeruzEngine::Vector3 m_vLoggedBackgroundAt;
    ZERUZ_CLASS(Level2DDemo, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Level2DDemo");
};
}  // namespace Game
