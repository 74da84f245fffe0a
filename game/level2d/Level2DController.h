// The level component of a 2D level: it builds the 2D world under the
// scene's 2D camera object from the spawn records the runner hands it,
// steps and sorts its elements every frame, fades the world, moves and
// switches the backgrounds, and, when asked, draws the 2D camera into a
// texture shown on a screen object of the 3D level.  The world is measured
// in pixels of a 1920 x 1080 reference screen, origin at its centre.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/camera/GameViewEffects.h"
#include "game/level2d/Level2DAvatar.h"
#include "game/level2d/Level2DBackground.h"
#include "game/level2d/Level2DElement.h"
#include "game/level2d/Level2DTables.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/services/Effect2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"

namespace Game
{
struct Level2DStandardElement;
struct RenderFxSettings;
struct Level2DRecord;
struct Level2DController : LevelActor
{
    // Names the level assets and the screen shader give these objects.
    static constexpr const char k2DCameraName[] = "2DCamera";
    static constexpr const char kRootName[] = "Level2DRoot";
    static constexpr const char kScreenChildName[] = "Screen";
    static constexpr const char kUiObjectName[] = "UI";
    static constexpr const char kTextureName[] = "Level2DTexture";
    static constexpr const char kOverlayCameraName[] = "Level2DOverlayCamera";
    static constexpr const char kOffsetAProperty[] = "_ScreenOffsetA";
    static constexpr const char kOffsetBProperty[] = "_ScreenOffsetB";
    static constexpr const char kOffsetKeyword[] = "_SCREEN_OFFSET";
    static constexpr const char kEffectKeyword[] = "_SCREEN_EFFECT";
    static constexpr const char kEffectProperty[] = "_ScreenEffect";
    static constexpr int32_t kOverlayLayer = 19;
    static constexpr int32_t kUiLayer = 5;
    static constexpr int32_t kMinTextureSize = 64;
    static constexpr float kReferenceWidth = 1920.0f;
    static constexpr float kReferenceHeight = 1080.0f;

    // Settings, in the order the level designer sees them.
    bool m_bFirstFlag;
    bool m_bAltTexture;
    ZeruzEngine::Vector2 m_vCannonDirection;
    int32_t m_iCannonBulletCount;
    int32_t m_iShipBulletCount;
    ZeruzEngine::Vector2 m_vBossCannonDirection;
    int32_t m_iBossBulletCount;
    float m_fGlobalFadeSpeed;
    float m_fMoveSpeed;
    float m_fMoveLerpStrength;
    Ref<ZeruzEngine::AnimationCurve> m_hAdditiveMoveSpeed;
    float m_fInvincibleTime;
    bool m_bDirectionalAttack;
    int32_t m_iHomingAttackFrame;
    Ref<ZeruzEngine::AnimationCurve> m_hFollowX;
    Ref<ZeruzEngine::AnimationCurve> m_hFollowY;
    ZeruzEngine::Vector2 m_vBgParallax;
    float m_fHidingCutoff;
    float m_fSpawningCutoff;
    float m_fRumbleCooldown;
    Ref<ZeruzEngine::AnimationCurve> m_hStrengthFalloff;
    Ref<ZeruzEngine::AnimationCurve> m_hHdStrengthFalloff;
    Ref<ZeruzEngine::AnimationCurve> m_hVolumeFalloff;
    Ref<ZeruzEngine::GameObject> m_hScreenObject;
    bool m_bRenderToTexture;
    int32_t m_iTextureWidth;
    int32_t m_iTextureHeight;
    ZeruzEngine::Color m_BackgroundColour;
    ZeruzEngine::Vector2 m_vScreenOffsetA;
    ZeruzEngine::Vector2 m_vScreenOffsetB;
    bool m_bScaleTextureWithView;
    bool m_bUseBgTransitions;
    ZeruzEngine::Color m_TransitionColour;
    float m_fTransitionDuration;
    Ref<rt::Array<int32_t>> m_aBackgroundFrames;
    Ref<rt::Array<Ref<Level2DBackground>>> m_aBackgroundLayers;
    int32_t m_iEffectStartFrame;
    Ref<Level2DPrefabTable> m_hPrefabTable;

    // Runtime state.
    Ref<SceneNode> m_hRoot;
    Ref<List<Ref<Level2DElement>>> m_hAllElements;
    Ref<List<Ref<Level2DElement>>> m_hHostiles;
    Ref<List<Ref<Level2DElement>>> m_hPlayerShots;
    Ref<List<Ref<Level2DElement>>> m_hPickups;
    Ref<List<Ref<Level2DElement>>> m_hTouchableHostiles;
    Ref<List<Ref<Level2DElement>>> m_hActivePickups;
    Ref<List<Ref<Level2DElement>>> m_hTouchablePlayerShots;
    Ref<Level2DAvatar> m_hPlayer;
    Ref<Level2DElement> m_hBoss;
    Ref<List<Ref<Level2DSpawnRecord>>> m_hSpawnRecords;
    Ref<List<Ref<Level2DShotCue>>> m_hShotCues;
    Ref<rt::Array<Ref<Level2DBackground>>> m_hFoundBackgrounds;
    float m_fFade;
    // Impact effects that hurt the figure while they play, and those
    // found finished in this frame's pass.
    Ref<List<Game::Effect2DHandle>> m_hHazardEffects;
    Ref<List<Game::Effect2DHandle>> m_hExpiredEffects;
    // Kind-13 bullets already counted in a near miss since the last seek.
    Ref<List<Ref<Level2DElement>>> m_hHintedBullets;
    // The touchable hostiles' overall bounds side by side for the shot
    // passes, as min x, y, z then max x, y, z each, refilled each frame in
    // place.
    Ref<rt::Array<float>> m_aHostileBoxes;
    int32_t m_iNearMisses;
    ZeruzEngine::Vector2 m_vSmoothedFigurePosition;
    int32_t m_iKind8Counter;
    int32_t m_iCurrentBackground;
    int32_t m_iTargetBackground;
    bool m_bTransitionRunning;
    float m_fTransitionTime;
    float m_fRumbleTimer;
    // The level's animated settings, whose 2D record the controller reads
    // and adds to; none outside a song level.
    Ref<RenderFxSettings> m_hLevelComponent;
    Ref<ZeruzEngine::Material> m_hTwoDCharacterMaterial;
    Ref<Level2DElementConfig> m_hConfigOfKind20;
    bool m_bEffectStarted;
    // The presentation.
    Ref<ZeruzEngine::Camera> m_h2DCamera;
    float m_fSavedDepth;
    ZeruzEngine::Color m_SavedBackground;
    int32_t m_iSavedClearFlags;
    Ref<ZeruzEngine::Camera> m_hOverlayCamera;
    Ref<ZeruzEngine::Material> m_hScreenMaterial;
    Ref<ZeruzEngine::RenderTexture> m_hRenderTexture;
    Ref<ZeruzEngine::GameObject> m_hUiObject;
    bool m_bPostEffectHooked;
    int32_t m_iOffsetKeywordState;
    int32_t m_iEffectKeywordState;
    Ref<GameViewCallback> m_hRenderCallback;

    // At most one heart-boss impact a second: the bullets read and clear it.
    static inline float s_fImpactThrottle;
    // The playfield's turn, copied from the level each frame for the
    // figure and the 2D screen effects.
    static inline float s_fPlayfieldAngle;

    void Ctor();

    // Filled by the runner's set-up before Init.
    void AddRunnerCue(Ref<LevelEvent> event);
    void AddSpawnRecord(Ref<LevelEvent> event);

    // The runner's hooks.
    void Init(Ref<LevelRunner> runner) override;
    void OnSeekCompleted() override;
    void OnLevelReset(bool reset) override;
    void OnScreenLayout() override;
    void OnPause(bool paused) override;
    // A judged timed action: the figure shoots, the grade as its shot type
    // and the action's value as the fan's angle in degrees.
    void OnSessionEvent(int32_t grade, int32_t actionId, int32_t value) override;
    // The main step and the camera-follow step.
    void Tick(float dt, float levelTime) override;
    void TickLate(float dt, float levelTime) override;
    void OnDestroy();

    // Services of the elements.
    float BeatsToSeconds(float beats);
    ZeruzEngine::Vector3 GetRootScale();
    ZeruzEngine::Vector3 GetFigureScreenPosition();
    ZeruzEngine::Vector3 GetFigureLocalPosition();
    ZeruzEngine::Vector3 GetFigureWorldPosition();
    ZeruzEngine::Vector3 GetBossWorldPosition();
    bool HasBoss() { return m_hBoss != nullptr; }
    ZeruzEngine::Vector3 WorldToScreen(Ref<ZeruzEngine::Transform> transform);
    ZeruzEngine::Vector2 PixelsToScreen(float x, float y);
    ZeruzEngine::Vector3 GetScreenPixelPosition(Ref<Level2DElement> element);
    bool IsFigureInHudCorner();
    float GetFade() { return m_fFade; }
    Ref<RenderFxSettings> GetLevelComponent() { return m_hLevelComponent; }
    // The level's offset and angle (degrees), as its settings animate them;
    // 0 without settings.
    float GetLevelOffsetX();
    float GetLevelOffsetY();
    float GetLevelAngle();
    // The 2D record of the level's settings; null without settings.
    Level2DRecord* LevelRecord();
    void TriggerRumble(int32_t reactionId, bool force, float x, float y, float z);
    // The volume a sound at the position plays with.
    float GetFalloffVolume(float volume, ZeruzEngine::Vector3 position);
    void PlaySound(int32_t soundId, bool loop, Ref<ZeruzEngine::Transform> follow, float startTime, float volume, float pitch, float fadeIn,
                   float fadeOut, float duration, ZeruzEngine::Vector3 position);
    void PlaySoundAt(int32_t soundId, float x, float y, float z);

    // The contacts of the frame, after every element has moved: pickups,
    // hostiles, hazard effects, then each player shot.
    void AddHazardEffect(Game::Effect2DHandle handle) { m_hHazardEffects->Add(handle); }
    void RunContactPasses();
    // Overall bounds first, then the hit boxes, a's in the outer loop.
    static bool Touches(Ref<Level2DElement> a, Ref<Level2DElement> b);
    void PickupPass();
    void HostilePass();
    void HazardPass();
    void ShotPass(Ref<Level2DElement> shot);
    // Refills m_aHostileBoxes from the touchable hostiles.
    void GatherHostileBounds();

    // The presentation.
    float GetRenderTextureOrthoSize();
    // The texture size the settings and the render scale ask for.
    void GetWantedTextureSize(int32_t* width, int32_t* height);
    void SetPostEffectHook(bool on);
    void OnRenderScreen();
    static void SetKeyword(int32_t* cached, int32_t state, const char* keyword, Ref<ZeruzEngine::Material> material);
    void SetEffectKeyword(bool on);
    void SetUpPresentation(Ref<ZeruzEngine::GameObject> cameraObject);
    void StartPresentation();
    void StopPresentation();
    void UpdatePresentation();
    void ReleasePresentation();

    // The background transitions.
    void SortBackgrounds();
    // The element of one spawn record, by its kind, in the lists its kind
    // belongs to.
    void CreateElement(Ref<Level2DSpawnRecord> record);
    // 22 bullets of the kind owned by the element, group number group,
    // each also a player shot.
    Ref<List<Ref<Level2DBullet>>> CreatePool(Ref<Level2DElement> owner, int32_t kind, int32_t group, bool hostile = false);
    // count bullets of the kind owned by a cannon or a ring, each a
    // hostile; a ring's sit radius along their direction of places.
    Ref<List<Ref<Level2DElement>>> CreateOwnedBullets(Ref<Level2DStandardElement> owner, int32_t kind, int32_t count, uint32_t flag, int32_t vx,
                                                       int32_t vy, Ref<rt::Array<ZeruzEngine::Vector3>> places, float radius);
    void SeekBackgrounds(float levelTime);
    void StepBackgrounds(float dt, float levelTime);

    ZERUZ_CLASS(Level2DController, LevelActor, "Game.dll", "Game", "Level2DController");

private:
    void ShotPassOverGathered(Level2DElement* shot);
    void MoveUiRenderers(int32_t layer);
    void RestoreCamera();
    void SwitchBackground(int32_t index);
    static float ScreenHeight();
};
}  // namespace Game
