// Flat textured quads drawn over the game: one pooled effect plays an
// authored kind for a while, its curves over the normalised age driving
// tint, alpha, scale, offset, rotation and sprite frame; up to eight child
// elements play with it.  A handle names one play of one pool entry and
// goes stale when the entry is reused.  The system owns the pool of 256,
// spawns into it, ticks the playing ones and keeps a global alpha.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct SceneNode;
struct CurveRGBA;
struct RampSetTunables;
struct GameSessionState;

// The frame's screen values, captured once per update of the system.
struct Effect2DFrame
{
    // The scales and the view size start at 1 and the delta at 0, so they hold usable numbers
    // before the first Capture(). Being static, they are shared by every effect;
    // Effect2DSystem::Update() and ApplyAlpha() both capture before they touch an effect.
    static inline float s_fUiScale = 1.0f;
    static inline float s_fHudZoom = 1.0f;
    static inline float s_fViewWidth = 1.0f;
    static inline float s_fViewHeight = 1.0f;
    static inline float s_fUnscaledDelta = 0.0f;
    static void Capture();
    // The session when one runs; the effects work without one.
    static GameSessionState* Session();
};

struct Effect2D : System::Object
{
    // SpawnInSlot() starts an effect on one of these three: the raw layer by default and when no
    // session runs, the UI layer when the session asks for it, and the overlay layer ahead of both
    // for an overlay definition if the session uses that layer.
    static constexpr int32_t kRawLayer = 14;
    static constexpr int32_t kUiLayer = 5;
    static constexpr int32_t kOverlayLayer = 19;
    // The one kind whose spawn size multiplier goes straight into the quad's scale; the other
    // kinds are laid out with 1 there and carry the multiplier only in m_fKindSizeScale.
    static constexpr int32_t kDriftKind = 23;
    // The seven shader values the effects write.
    static constexpr const char* kPropertyNames[7] = {"_TintColor", "_MainTex", "_MainTex_ST", "_Blend", "_Invert", "_MaskTex", "_RampColor"};
    // The enumerators follow the order of kPropertyNames: kTile is 2 and entry 2 is "_MainTex_ST".
    // A name and its enumerator have to be added or moved together.
    enum Property : int32_t
    {
        kTint,
        kMainTexture,
        kTile,
        kMaterialValue,
        kInvert,
        kSecondTexture,
        kRampColour,
    };
    static int32_t PropertyId(int32_t property);

    // The definition's index, or -1 for one found by name; m_hDefinitionName carries the name only
    // in the -1 case.
    int32_t m_iKind;
    Ref<System::String> m_hDefinitionName;
    Ref<ZeruzEngine::Transform> m_hActiveRoot, m_hStorageRoot;
    Ref<rt::Array<Ref<Effect2D>>> m_hChildren;
    // How many entries of m_hChildren the current play uses, filled from the front without gaps.
    // The array is longer than this when a definition has fewer children than the pool allows.
    int32_t m_iChildCount;
    bool m_bPersistent;
    bool m_bIgnoreFade;
    // Real time of the spawn plus its start offset. Zero or below marks the entry as free to
    // ChooseSlot(), and among playing entries the smallest stamp is taken over first.
    float m_fAgeStamp;
    Ref<ZeruzEngine::Transform> m_hFollowTarget;
    int32_t m_iSerial;
    // Set to -1 by a spawn that gives a position or a follow target.
    int32_t m_iPlacement;
    bool m_bDetachAfterPlacing;
    bool m_bUnscaledTime;
    bool m_bSecondFlag;
    Ref<SceneNode> m_hNode;
    Ref<ZeruzEngine::MaterialPropertyBlock> m_hPropertyBlock;
    Ref<CurveRGBA> m_hColourCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve, m_hOffsetXCurve, m_hOffsetYCurve, m_hRotationCurve, m_hAlphaCurve;
    // CopyLooks() keeps both at 1 or more, because the tile size is found by dividing by them.
    int32_t m_iTileRows, m_iTileColumns;
    Ref<rt::Array<int32_t>> m_hFrames;
    float m_fPeriod;
    float m_fTimeMultiplier;
    float m_fDefinitionDelay;
    bool m_bBeatSynced;
    float m_fLoopLength;
    bool m_bLooping;
    float m_fFadeInTime, m_fFadeOutTime;
    float m_fKindDurationScale;
    float m_fKindSizeScale;
    ZeruzEngine::Vector2 m_vDrift;
    float m_fLifeRemaining;
    // While this is 0 or more on a looping effect, the system rewinds it at the end of its life
    // instead of stopping it.
    float m_fLoopRemaining;
    float m_fDelayRemaining;
    // Holds 0 to 4, the number of the shader. The shift of 5 that GetMaterial() adds for
    // alpha-only textures is not stored here.
    int32_t m_iMaterialIndex;
    Ref<ZeruzEngine::AnimationCurve> m_hMaterialCurve;
    bool m_bRelative;
    bool m_bInvertMaterialCurve;
    bool m_bActive;
    bool m_bOverlay;
    bool m_bRawLayer;
    bool m_bHasPosition;
    ZeruzEngine::Vector2 m_vPosition;
    float m_fRotation;
    // Size and offset of one sprite frame as fractions of the texture: a sheet of 4 columns and 2
    // rows has a tile size of (0.25, 0.5).
    ZeruzEngine::Vector2 m_vTileSize, m_vTileOffset;

    // Shared by pool entries and children, so a spawn with three children moves it on by four.
    static inline int32_t s_iSerialCounter;
    static inline Ref<CurveRGBA> s_hDefaultColourCurve;
    static inline Ref<ZeruzEngine::AnimationCurve> s_hDefaultCurve;
    static inline Ref<rt::Array<int32_t>> s_hDefaultFrames;

    // A pool entry (withChildren) or a child: its prefab instance parked
    // under the storage root.
    void Ctor(Ref<ZeruzEngine::Transform> activeRoot, Ref<ZeruzEngine::Transform> storageRoot, bool withChildren, int32_t maxChildren);

    // (duration, multiplier).
    ZeruzEngine::Vector2 GetDuration();
    // Not the opposite of IsAlive(): an effect can be finished and still alive, and that is the
    // state in which the system rewinds or stops it.
    bool IsFinished();
    // An entry whose own quad has stopped still counts as alive while its child count is above
    // zero, which keeps it in the active list until the children end.
    bool IsAlive() { return m_bActive || m_iChildCount > 0; }
    void SetPosition(float x, float y);
    int32_t GetKind() { return m_iKind; }
    float GetLifeRemaining() { return m_fLifeRemaining; }
    float GetLoopRemaining() { return m_fLoopRemaining; }
    float GetLoopLength() { return m_fLoopLength; }
    void SetRotation(float degrees) { m_fRotation = degrees; }
    // Counts up before assigning, so the first serial is 1 and the 0 of a default handle belongs
    // to no early play.
    void TakeSerial() { m_iSerial = ++s_iSerialCounter; }

    // The parent is null for a pool entry and the entry itself for a child; layer, offset,
    // position and delays are the same for both.
    void Start(int32_t layer, bool overlay, bool hasPosition, Ref<Effect2D> parent, ZeruzEngine::Vector2 offset, ZeruzEngine::Vector2 position,
               float delay, float startOffset);
    // The system multiplies this by the global alpha and hands the product to the entry and to its
    // children, so the children fade with their parent.
    float GetFadeFactor();
    void Update(float alpha);
    void UpdateFrame(float t);
    // Life back to a whole duration, for it and its children.
    void Rewind();
    void Stop();
    void Reset();
    void ApplyPropertyBlock();

    ZERUZ_CLASS(Effect2D, System::Object, "Game.dll", "Game", "Effect2D") {}
};

// One play of one pool entry.
struct Effect2DHandle
{
    // Slot 0 is a real pool index, so the slot alone does not tell an empty handle from a live
    // one.
    int32_t m_iSlot;
    int32_t m_iSerial;
    Ref<List<Ref<Effect2D>>> m_hEffect2DList;
    Effect2DHandle() : m_iSlot(0), m_iSerial(0) {}
    Effect2DHandle(int32_t slot, int32_t serial, Ref<List<Ref<Effect2D>>> list) : m_iSlot(slot), m_iSerial(serial), m_hEffect2DList(list) {}

    bool IsValid();
    bool HasName(Ref<System::String> name);
    bool IsAlive();
    float GetProgress();
    int32_t GetKind();
    ZeruzEngine::Vector2 GetDuration();
    ZeruzEngine::Vector3 GetScale();
    void SetPersistent();
    void SetIgnoreFade();
    void SetRotation(float degrees);
    void SetPosition(float x, float y);
    ZeruzEngine::Vector2 GetPosition();
    // The effect and its parts end at their next update.
    void EndNow();

    ZERUZ_STRUCT(Effect2DHandle, "Game.dll", "Game", "Effect2DHandle", true)
    {
        b.Field("m_iSlot", &Effect2DHandle::m_iSlot).Field("m_iSerial", &Effect2DHandle::m_iSerial).Field("m_hEffect2DList", &Effect2DHandle::m_hEffect2DList);
    }

private:
    Ref<Effect2D> Target();
};

// What a spawn gives besides the definition.
struct Effect2DSpawn
{
    // Without this flag SpawnInSlot() passes (0, 0) and ignores the position field.
    bool hasPosition = false;
    ZeruzEngine::Vector2 position = ZeruzEngine::Vector2(0.0f, 0.0f);
    ZeruzEngine::Vector2 offset = ZeruzEngine::Vector2(0.0f, 0.0f);
    Ref<ZeruzEngine::Transform> follow;
    bool looping = false;
    // Read only when a follow target is given.
    bool detachAfterPlacing = false;
    float delay = 0.0f;
    float timeMultiplier = 1.0f;
    float loopLength = 0.0f;
    // Handed to Start() and also added to the age stamp, so a negative offset makes the play count
    // as older when slots run short.
    float startOffset = 0.0f;
    float fadeIn = 0.0f, fadeOut = 0.0f;
    float sizeMultiplier = 1.0f, durationMultiplier = 1.0f;
    ZeruzEngine::Vector2 drift = ZeruzEngine::Vector2(0.0f, 0.0f);
};

struct Effect2DSystem : System::Object
{
    static constexpr int32_t kPoolSize = 256;
    static constexpr int32_t kIndexedCount = 27;
    // Two sets of the five shaders: 0 to 4 plain, 5 to 9 with the alpha keyword.
    static constexpr int32_t kMaterialCount = 10;
    // The position in this list is the material index of the definitions; index 4, the ramp
    // shader, is the one that gets the extra block values at spawn.
    static constexpr const char* kShaderNames[5] = {"Game/Effect2D", "Game/Effect2DAdd", "Game/Effect2DMultiply", "Game/Effect2DScreen", "Game/Effect2DRamp"};
    static constexpr const char kActiveRootName[] = "Effects2D";
    static constexpr const char kStorageRootName[] = "Effects2DStorage";
    static constexpr const char kHolderName[] = "HudCamera";
    static constexpr const char kMaterialSeparator[] = "#";
    static constexpr const char kAlphaKeyword[] = "ALPHA_TEXTURE";

    Ref<List<Ref<Effect2D>>> m_hPool;
    // The pool entries being ticked. They are the same objects as in m_hPool, where each keeps its
    // slot.
    Ref<List<Ref<Effect2D>>> m_hActive;
    float m_fAlpha;
    // Time that FadeIn() has to use up before the alpha starts to rise.
    float m_fAlphaHold;
    Ref<ZeruzEngine::Transform> m_hActiveRoot;
    Ref<ZeruzEngine::Transform> m_hStorageRoot;
    Ref<rt::Array<Ref<ZeruzEngine::Shader>>> m_hShaders;
    Ref<rt::Array<Ref<ZeruzEngine::Material>>> m_hMaterials;

    // Both the length of each entry's child array and the cap on children at spawn. Changing it
    // after the pool is built would let the two drift apart.
    static inline int32_t s_iMaxChildren = 8;
    static inline Ref<RampSetTunables> s_hDefinitions;

    void Ctor();
    static void RefreshDefinitionCurves();
    void CreateMaterials();
    Ref<ZeruzEngine::Material> GetMaterial(int32_t index, Ref<ZeruzEngine::Texture> texture);

    void Init(bool startHidden, bool keepPersistent);
    void Update();
    void SetAlpha(float alpha) { m_fAlpha = alpha; }
    void SetAlphaHold(float hold) { m_fAlphaHold = hold; }
    float GetAlpha() { return m_fAlpha; }
    void FadeIn(float dt);
    void FadeOut(float dt);
    void ApplyAlpha(float alpha);
    int32_t GetActiveCount() { return m_hActive->get_Count(); }

    Effect2DHandle Spawn(int32_t index, const Effect2DSpawn& spawn);
    Effect2DHandle SpawnWithOffset(int32_t index, float x, float y, Effect2DSpawn spawn);
    Effect2DHandle SpawnFollowing(int32_t index, Ref<ZeruzEngine::Transform> follow, Effect2DSpawn spawn);
    Effect2DHandle SpawnNamed(Ref<System::String> name, const Effect2DSpawn& spawn);
    Effect2DHandle SpawnNamedWithOffset(Ref<System::String> name, float x, float y, Effect2DSpawn spawn);
    Effect2DHandle SpawnNamedFollowing(Ref<System::String> name, Ref<ZeruzEngine::Transform> follow, Effect2DSpawn spawn);
    Effect2DHandle SpawnDefinition(Ref<Effect2DDefinition> definition, const Effect2DSpawn& spawn);

    int32_t ChooseSlot();

    ZERUZ_CLASS(Effect2DSystem, System::Object, "Game.dll", "Game", "Effect2DSystem") {}

private:
    Effect2DHandle SpawnInSlot(Ref<Effect2DDefinition> definition, const Effect2DSpawn& spawn);
    Ref<Effect2DDefinition> FindIndexed(int32_t index);
    Ref<Effect2DDefinition> FindNamed(Ref<System::String> name);
};
}  // namespace Game
