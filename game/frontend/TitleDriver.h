// The title scene's per-frame driver, standing where the front end will:
// at start it sets the boot flow's frame rate when it has one and loads the save as the boot flow does (a first run stores the
// device's language and saves); while no level runner drives the session
// it runs the session's frame flow; a tap launches the bundle's song level
// as the level select would (a music track player with the song's clip
// and the level's sections (one, or two where the link or the driver names a
// second), its launch step run every frame until the
// level has started), and a level confirmed on a built carousel launches
// the level its page's song record names (its link's scene and song); the flow's screen and HUD are set up as the front
// end's start sets them up (the front end attached, the HUD made from the
// bundle's font, digits and presentation record); at the level's end it
// (or when the session is asked to leave it) raises the launched song's
// best score from the score system, saves, and leaves back to the title through the
// session's unload, once the flow's leave at the song's end has played out
// (its last second hides the result).  A launch that cannot start leaves
// the same way.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct AudioClip;
struct AudioSource;
struct Camera;
}

namespace Game
{
struct FrontEndController;
struct MusicTrackPlayer;
struct ScoreHudSetup;

// Every line it logs starts with this.
inline constexpr const char kTitleDriverLogPrefix[] = "[TitleDriver] ";
// The front end's song unlock previews it logs, on lines of their own.
inline constexpr const char kSongUnlockLogPrefix[] = "[SongUnlock] ";
// The front end's transitions as each starts, on lines of their own.
inline constexpr const char kTransitionLogPrefix[] = "[Transition] ";
// The session's score while its level plays, each new total once, on lines
// of their own: what the flow's HUD counts to.
inline constexpr const char kLevelScoreLogPrefix[] = "[LevelScore] ";

// One song level the carousel starts: the level number of the pages that
// launch it (their song record's), its scene, the section id its runner
// answers to and the song it plays; and, for a level whose song goes on
// in a second scene, that scene, the id its runner answers to and the
// song's frame it takes over from (0: one section).
struct TitleLevelLink : ZeruzEngine::MonoBehaviour
{
    int32_t m_iLevelNumber;
    rt::Ref<System::String> m_hSceneName;
    int32_t m_iSectionId;
    rt::Ref<ZeruzEngine::AudioClip> m_hSongClip;
    rt::Ref<System::String> m_hSecondSceneName;
    int32_t m_iSecondSectionId;
    int32_t m_iSecondSectionFrame;

    void Ctor();
    ZERUZ_CLASS(TitleLevelLink, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TitleLevelLink");
};

struct TitleDriver : ZeruzEngine::MonoBehaviour
{
    // Where the driver stands: on the title, launching, playing, leaving.
    enum Phase : int32_t { kTitle = 0, kLaunching = 1, kPlaying = 2, kLeaving = 3 };
    static constexpr int32_t kBestScoreSong = 0;

    // Authored: the song, the level's section id and scene, its music fades;
    // what a page whose level number no link names (or a title without a
    // built front end) launches.
    rt::Ref<ZeruzEngine::AudioClip> m_hSongClip;
    int32_t m_iSectionId;
    rt::Ref<System::String> m_hSceneName;
    float m_fMusicFadeIn;
    float m_fMusicFadeOut;
    // The levels of the song set by their pages' level numbers.
    rt::Ref<rt::Array<rt::Ref<TitleLevelLink>>> m_hLevelLinks;
    // The boot flow's target frame rate; 0 leaves the engine's.
    int32_t m_iTargetFrameRate;
    // The title's cameras, off while the level plays (the level's own
    // camera shows it).
    rt::Ref<rt::Array<rt::Ref<ZeruzEngine::Camera>>> m_hMenuCameras;
    // The title's music, silent while the level plays its own; let go
    // where a front end built from the scene plays the menu's music.
    rt::Ref<ZeruzEngine::AudioSource> m_hTitleMusic;
    // The frame at which the level's scene plays a second section of the
    // song; 0 launches the level as one section.
    int32_t m_iSecondSectionFrame;
    // State.
    int32_t m_iPhase;
    rt::Ref<MusicTrackPlayer> m_hPlayer;
    int32_t m_iLoadResult;
    // The front end it attached; a tap launches only while it shows the
    // carousel (state 1), which it stands in on page 1.
    rt::Ref<FrontEndController> m_hFrontEnd;
    // Which of the title's cameras were on when the level took the screen
    // (bit i for camera i): only those come back.
    uint32_t m_CamerasOn;
    // What the log last told of the front end's pause menu: shown, and the
    // choice its close carries out (0 none).
    bool m_bPauseShown;
    int32_t m_iPauseChoiceLogged;
    // Whether the front end's skip dialog was shown when last told, and
    // the choice told (0 none).
    bool m_bSkipShown;
    int32_t m_iSkipChoiceLogged;
    // The song unlock previews the front end had scheduled when last told.
    int32_t m_iPreviewsLogged;
    // The front end's transition when last told (0 none).
    int32_t m_iTransitionLogged;
    // The level's end has come and the flow's leave still plays out: the
    // level is left once it is over.
    bool m_bLevelEnding;
    // The frame the flow's leave at the song's end started (-1 none) and
    // its length in seconds, told when the level is complete.
    int32_t m_iLeaveFrame;
    float m_fLeaveDuration;
    // The session's score when last told (-1 none since the launch).
    int32_t m_iScoreLogged;
    // The song whose best score the launched level raises (its page less
    // one; song 0 without a built front end).
    int32_t m_iLaunchedSong;

    // What the score HUD is built from: the bundle's font by its resource
    // name, the HUD's digit prefab, and the layout, styles and texts of the
    // presentation record (the running tunables' once they exist, else the
    // record's prefab); a bundle without the record keeps the defaults.
    static constexpr const char kHudFont[] = "fonts/dejavusans";
    static constexpr const char kPresentationPrefab[] = "Tunables/Presentation";
    static rt::Ref<ScoreHudSetup> LoadHudSetup();

    void Ctor();
    void Start();
    void Update();
    ZERUZ_CLASS(TitleDriver, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TitleDriver");

private:
    bool TappedThisFrame();
    // The link of the level the carousel's page starts, null for none.
    rt::Ref<TitleLevelLink> LinkOfPage(int32_t page);
    void Launch();
    void Leave(bool completed);
    void ShowMenuCameras(bool shown);
    void LogPauseMenu();
    void LogSkipDialog();
    void LogSongUnlockPreview();
    void LogTransition();
    void LogScore();
};
}  // namespace Game
