// The base of every object of the 2D level mode: the copied spawn values,
// the two nodes that carry the sprite, the kind's configuration, timing on
// the song's beat, straight-line and curve motion, sprite-sheet frames and
// the lifetime tests.  The world is measured in pixels of a 1920 x 1080
// reference screen, origin at its centre, y up; roots lie at z = 5.
#pragma once
#include <cstdint>

#include "game/level2d/Level2DTables.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
struct Level2DController;
struct Effect2DHandle;

// Bare templates of the pooled bullet kinds, cloned once per level set-up
// from the current 2D prefab table, so that bullets are made from memory.
struct Level2DPrefabCache : System::Object
{
    static constexpr int32_t kKinds[7] = {9, 20, 12, 13, 14, 22, 21};
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> m_hTemplates;

    void Ctor();
    // A clone of the prefab without its configuration; null for none.
    static Ref<ZeruzEngine::GameObject> CloneTemplate(Ref<ZeruzEngine::GameObject> prefab);
    Ref<ZeruzEngine::GameObject> Get(int32_t kind);
    static inline Ref<Level2DPrefabCache> s_hInstance;
    ZERUZ_CLASS(Level2DPrefabCache, System::Object, "Game.dll", "Game", "Level2DPrefabCache");
};

struct Level2DElement : System::Object
{
    // Phase numbers the base reads.
    static constexpr int32_t kIntroPhase = 0;
    static constexpr int32_t kLeavePhase = 1;
    static constexpr int32_t kMainPhase = 2;
    static constexpr int32_t kDiePhase = 9;
    static constexpr float kRootDepth = 5.0f;
    // The sprite shader's switch for single-channel alpha sheets.
    static constexpr const char kAlphaTextureKeyword[] = "_ALPHA_TEXTURE";

    int32_t m_iKind;
    float m_fLeaveTime;
    float m_fDieTime;
    float m_fStartTime;
    float m_fBeatAnchor;
    float m_fCycleBeats;
    int32_t m_iPositionX;
    int32_t m_iPositionY;
    int32_t m_iVelocityX;
    int32_t m_iVelocityY;
    Ref<ZeruzEngine::AnimationCurve> m_hPathCurveX;
    float m_fPathFrequency;
    Ref<ZeruzEngine::AnimationCurve> m_hPathCurveY;
    Ref<rt::Array<float>> m_aPathRangeX;
    Ref<rt::Array<float>> m_aPathRangeY;
    float m_fKindParamA;
    int32_t m_iKindParamB;
    float m_fKindParamC;
    float m_fKindParamD;
    uint32_t m_uSpawnFlag;
    float m_fSpeedFactor;
    float m_fRotation;
    bool m_bTouched;
    bool m_bLeaving;
    bool m_bDying;
    float m_fPhase3Timer;
    float m_fLeaveTimer;
    float m_fDieTimer;
    float m_fInitialStartTime;
    float m_fInitialLeaveTime;
    int32_t m_iInitialPositionX;
    int32_t m_iInitialPositionY;
    float m_fInitialRotation;
    float m_fKindValue;
    ZeruzEngine::Vector3 m_vLastPathOffset;
    float m_fPhaseProgress;
    bool m_bKindFlag;
    float m_fRestartTime;
    Ref<ZeruzEngine::Renderer> m_hRenderer;
    bool m_bVisible;
    Ref<SceneNode> m_hSpriteNode;
    Ref<SceneNode> m_hRootNode;
    Ref<SceneNode> m_hAuxNode;
    Ref<Level2DController> m_hController;
    Ref<Level2DElementConfig> m_hConfig;
    ZeruzEngine::Quaternion m_qBaseRotation;
    ZeruzEngine::Vector3 m_vLastRootPosition;
    ZeruzEngine::Vector3 m_vMoveDirection;
    // The colour ramp of each phase with a ramp texture.
    Ref<rt::Array<Ref<CurveRGBA>>> m_hRampCurves;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hHitRenderers;
    Ref<List<ZeruzEngine::Bounds>> m_hHitBounds;
    ZeruzEngine::Bounds m_Bounds;
    ZeruzEngine::Bounds m_MoveArea;
    float m_fRootLocalX;
    float m_fRootLocalY;
    ZeruzEngine::Vector2 m_vLimitsX;
    ZeruzEngine::Vector2 m_vLimitsY;
    // The renderer's own material and the cell it shows, so that a frame
    // that keeps its cell writes nothing.
    Ref<ZeruzEngine::Material> m_hMaterial;
    ZeruzEngine::Vector2 m_vShownCell;
    bool m_bCellShown;

    void Ctor();
    virtual ~Level2DElement() = default;

    virtual void Update(float dt, float levelTime) = 0;
    virtual bool TouchedBy(Ref<Level2DElement> other) = 0;
    virtual void OnLevelReset(bool reset);
    virtual void Reset();
    virtual void SeekTo(float levelTime);
    virtual void SetVisible(bool visible);
    // Builds the root node under the parent and the sprite node under it,
    // then calls Init.
    virtual void Setup(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, Ref<Level2DController> controller) = 0;

    void Init(Ref<Level2DSpawnRecord> record, Ref<Level2DController> controller);
    // The root node under the parent and the sprite node wrapping the
    // record's object or a new instance of the kind's prefab.
    void BuildNodes(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, const char* rootName);
    // The root at the spawn position, at z 5: authored, recorded and applied.
    void PlaceAuthoredRoot();
    // The kind's entry of the tunables' configuration table: null for kinds
    // without a slot and outside a 2D controller's set-up.
    static Ref<Level2DElementConfig> GetConfigForKind(int32_t kind);
    // Smallest and largest key value; a null or key-less curve leaves the
    // range as it was.
    static void GetCurveRange(Ref<ZeruzEngine::AnimationCurve> curve, Ref<rt::Array<float>> range);
    // The frame moved to the nearest point of the beat grid whose period is
    // cycleBeats beats; the frame itself without a tempo (bpm -1).
    static int32_t SnapFrameToBeatGrid(int32_t bpm, int32_t offsetFrames, int32_t frame, float cycleBeats);
    // The texture offset that shows the frame list's cell at t (0..1) of a
    // sheet, row 0 at the top.
    static ZeruzEngine::Vector2 SpriteFrameOffset(Ref<rt::Array<int32_t>> frames, float t, int32_t columns, int32_t rows);
    static bool IsStandardKind(int32_t kind);
    // A new instance of the kind's template (bullet kinds, from the cache)
    // or of its prefab from the resources; null when there is neither.
    static Ref<ZeruzEngine::GameObject> InstantiatePrefab(int32_t kind);
    // The kind's template or resource prefab, not instantiated: null when the
    // bundle has none.
    static Ref<ZeruzEngine::GameObject> PrefabOf(int32_t kind);
    static void BuildPrefabCache();
    static void ReleasePrefabCache();
    // One marker of the current table's hit-box prefab per rectangle,
    // covering it in pixels under the parent scaled to the in-game size, on
    // the marker layer: measured every frame, drawn by no camera.
    static constexpr int32_t kHitBoxLayer = 30;
    static void CreateHitBoxes(Ref<ZeruzEngine::Transform> parent, Ref<Level2DElementConfig> config);
    void UpdateHitBounds();
    ZeruzEngine::Bounds GetBounds() { return m_Bounds; }
    Ref<List<ZeruzEngine::Bounds>> GetHitBounds() { return m_hHitBounds; }
    Ref<List<Ref<ZeruzEngine::Renderer>>> GetHitRenderers() { return m_hHitRenderers; }

    // Durations in seconds of the phases' lengths in beats.
    float GetPhaseDuration(int32_t phase);
    float GetIntroDuration() { return GetPhaseDuration(kIntroPhase); }
    float GetLeaveDuration() { return GetPhaseDuration(kLeavePhase); }
    float GetDieDuration() { return GetPhaseDuration(kDiePhase); }
    void UpdateBeatAlignment();

    ZeruzEngine::Vector3 GetPathOffset(float timeOffset);
    ZeruzEngine::Vector3 EvaluatePath(float t);
    void ApplySpriteFrame(int32_t phase, float t);
    // Tints the sprite with the phase's ramp at t, the alpha and the
    // controller's fade; a phase without a ramp leaves the tint alone.
    void ApplyColour(int32_t phase, float t, float alpha);
    // The tint a ramp colour gives: white towards the ramp's rgb by its
    // alpha, with the given alpha, halved for the sprite shader's doubling,
    // then faded.
    static ZeruzEngine::Color RampTint(ZeruzEngine::Color ramp, float alpha, float fade);
    // The sheet the sprite shows: the alternate one for the figure and its
    // burst while the controller asks for it.
    static Ref<ZeruzEngine::Texture> PickTexture(Ref<Level2DElementConfig> config, int32_t kind, bool alternate);

    int32_t GetKind() { return m_iKind; }
    ZeruzEngine::Vector3 GetLocalPosition();
    // The sprite's world position.
    ZeruzEngine::Vector3 GetPosition();
    bool HasVelocity() { return m_iVelocityX != 0 || m_iVelocityY != 0; }
    bool IsSpinKind() { return m_iKind == 3 || m_iKind == 6 || m_iKind == 23; }
    bool IsBulletKind() { return m_iKind == 9 || m_iKind == 12 || m_iKind == 13 || m_iKind == 20 || m_iKind == 21; }
    bool IsKind16() { return m_iKind == 16; }
    float GetEffectiveStartTime() { return m_fRestartTime > m_fStartTime ? m_fRestartTime : m_fStartTime; }
    bool HasStarted();
    bool IsIntroDone();
    bool IsTouchable() { return !m_bLeaving && !m_bDying && IsIntroDone(); }
    bool IsLeaving() { return m_bLeaving; }
    bool IsDying() { return m_bDying; }
    bool IsExpired();
    bool IsOffScreen();
    // The curve at u, or the neutral value without a curve.
    static float CurveAt(Ref<ZeruzEngine::AnimationCurve> curve, float u, float neutral)
    {
        return curve != nullptr ? curve->Evaluate(u) : neutral;
    }
    // The sprite node posed by the phase's curves at u: position recorded
    // and applied, scale over the authored one, rotation, frame and colour.
    void ApplyPhasePose(int32_t phase, float u);
    // The logical root e seconds into an intro of I: the authored place, or
    // for a kind that accelerates through its intro, at rest for the first
    // half and then speeding up to its velocity.
    void PlaceIntroRoot(float e, float I);
    // The root turned up toward its motion since the last call, then by
    // minus the rotation; a root that has not moved keeps its heading.
    void FaceMotion();
    // The session's 2D effect of the table at the element's point in
    // pixels of the 16:9 view; and a configured one there or at (x, y):
    // the 1-based number n when it is not 0, else the definition.
    Effect2DHandle SpawnEffectHere(int32_t index);
    Effect2DHandle SpawnConfiguredEffect(int32_t n, Ref<Effect2DDefinition> definition);
    Effect2DHandle SpawnConfiguredEffectAt(int32_t n, Ref<Effect2DDefinition> definition, float x, float y);

    ZERUZ_CLASS(Level2DElement, System::Object, "Game.dll", "Game", "Level2DElement");

private:
    // v x tau^2 / (4 I) when the kind accelerates through its intro.
    ZeruzEngine::Vector3 IntroDisplacement(float tau, float intro);
    void PlaceRoot(ZeruzEngine::Vector3 position, bool withPath);
};
}  // namespace Game
