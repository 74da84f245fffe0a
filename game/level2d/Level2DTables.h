// The 2D level mode's authored records and its per-kind tables: the spawn
// record of one element and the figure's shot cue, the per-kind
// configuration component on each element prefab, the prefab table a level
// or the tunables hold, and the configuration table filled from it while a
// 2D controller sets its level up.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct Effect2DDefinition;

// One element a 2D sequence creates: kind, timing, placement, motion and
// the parameters its kind reads.
struct Level2DSpawnRecord : System::Object
{
    int32_t m_iKind;
    // Level seconds at which the element starts leaving; -1 never.
    float m_fLeaveTime;
    // Level seconds at which the intro ends.
    float m_fHitTime;
    float m_fRotation;
    // Pixels of the 1920 x 1080 reference screen, origin at its centre, y up.
    int32_t m_iPositionX;
    int32_t m_iPositionY;
    int32_t m_iVelocityX;
    int32_t m_iVelocityY;
    Ref<ZeruzEngine::AnimationCurve> m_hPathCurveX;
    float m_fPathFrequency;
    Ref<ZeruzEngine::AnimationCurve> m_hPathCurveY;
    float m_fKindParamA;
    int32_t m_iKindParamB;
    float m_fKindParamC;
    float m_fKindParamD;
    float m_fSpeedFactor;
    uint32_t m_uSpawnFlag;
    // Used itself instead of the kind's prefab when set.
    Ref<ZeruzEngine::GameObject> m_hPrefab;

    void Ctor();
    ZERUZ_CLASS(Level2DSpawnRecord, System::Object, "Game.dll", "Game", "Level2DSpawnRecord");
};

// A level time at which the figure fires an automatic shot, its fan turned
// by the angle.
struct Level2DShotCue : System::Object
{
    float m_fTime;
    float m_fAngle;
    ZERUZ_CLASS(Level2DShotCue, System::Object, "Game.dll", "Game", "Level2DShotCue");
};

// A hit-box rectangle in pixels of the in-game size, x right and y down
// from the sprite's centre.
struct Level2DHitBox : System::Object
{
    float m_fX;
    float m_fY;
    float m_fWidth;
    float m_fHeight;
    ZERUZ_CLASS(Level2DHitBox, System::Object, "Game.dll", "Game", "Level2DHitBox");
};

// One phase of an element: its sprite-sheet cells, its length (1 / rate
// beats) and its colour ramp.
struct Level2DPhaseEntry : System::Object
{
    Ref<rt::Array<int32_t>> m_aFrames;
    float m_fRate;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;
    // Over the phase's normalized time: a factor on the authored scale,
    // Euler angles in degrees, a position in pixels under the root and an
    // alpha.  A missing curve leaves its value neutral.
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hRotYCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hRotXCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hRotZCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPosXCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPosYCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hColourCurve;

    void Ctor();
    ZERUZ_CLASS(Level2DPhaseEntry, System::Object, "Game.dll", "Game", "Level2DPhaseEntry");
};

// The configuration of one element kind, on that kind's prefab.
struct Level2DElementConfig : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kPhases = 12;
    Ref<ZeruzEngine::Texture> m_hTexture;
    Ref<ZeruzEngine::Texture> m_hAltTexture;
    Ref<List<Ref<Level2DHitBox>>> m_hHitBoxes;
    ZeruzEngine::Vector2 m_vInGameSize;
    int32_t m_iSheetColumns;
    int32_t m_iSheetRows;
    bool m_bFaceVelocity;
    bool m_bAccelerateIntro;
    Ref<List<Ref<Level2DPhaseEntry>>> m_hPhases;
    // A touch destroys the element.
    bool m_bDestructible;
    // The effects an element shows, each a 1-based number of the session's
    // effect table, or 0 for the definition beside it: on its destruction;
    // the trail (of kind 3: the fire effect at its muzzle point); the
    // contact and impact of the homing bullets; the figure's charge (read
    // from the shot bullets' kind).
    int32_t m_iDestructionEffectIndex;
    Ref<Effect2DDefinition> m_hDestructionEffectTemplate;
    int32_t m_iFireEffectIndex;
    Ref<Effect2DDefinition> m_hFireEffectTemplate;
    int32_t m_iContactEffectIndex;
    Ref<Effect2DDefinition> m_hContactEffectTemplate;
    int32_t m_iChargeEffectIndex;
    Ref<Effect2DDefinition> m_hChargeEffectTemplate;
    // Kind 3's muzzle points in pixels from the root, turned with the
    // sprite: where its fire effect and its flash appear.
    ZeruzEngine::Vector3 m_vFireEffectOffset;
    ZeruzEngine::Vector3 m_vFlashEffectOffset;
    // Of the homing bullets: a factor on the sprite's scale over their life.
    Ref<ZeruzEngine::AnimationCurve> m_hSizeOverLife;
    // Cycles per beat of kind 3's muzzle clock, and of the trails of the
    // figure and its and the boss's bullets.
    float m_fFireFrequency;
    // Of the figure: the squared step (pixels per frame) above which its
    // trail appears.
    float m_fMoveEffectThreshold;
    // Of the boss bullets' kind: the progress up to which their impact
    // effects hurt the figure.
    float m_fHazardProgressLimit;
    // Per shot type 1, 2 and 3: bullet speed in pixels per second, degrees
    // between neighbouring bullets of a fan, and bullets per fan side.
    Ref<rt::Array<float>> m_aPatternSpeed;
    Ref<rt::Array<float>> m_aPatternSpread;
    Ref<rt::Array<int32_t>> m_aPatternCount;
    // Of a bullet kind: pixels from the shooter where it is placed, and
    // its lifetime in cycles per beat (-0.001 or less: no leave time).
    float m_fRadius;
    float m_fBulletLifetimeRate;
    // Of the homing bullets (kinds 20 and 22): the life progress from which
    // they home and up to which they re-read their target, how far their
    // velocity and speed blend toward the target's, and the speed factor.
    float m_fHomingStart;
    float m_fHomingLockEnd;
    float m_fHomingVelocityBlend;
    float m_fHomingSpeedBlend;
    float m_fHomingSpeedFactor;
    // Of an owner of homing bullets: its bullets end at their target.
    bool m_bHomingEndsAtTarget;
    // Of the figure: seconds a burst bullet starts later per full turn of
    // its direction, and whether that delay shortens its life.
    float m_fBurstDelayPerTurn;
    bool m_bBurstDelayShortensLife;
    // Of the spinning cannons: pixels from the centre to the muzzle along
    // the shot; of the ships: their two gun points in local pixels.
    float m_fMuzzleDistance;
    ZeruzEngine::Vector3 m_vGunPointA;
    ZeruzEngine::Vector3 m_vGunPointB;
    // Of the heart boss: the level frames (60 a second) of its volleys;
    // the frames its satellites start after it, and the seconds their
    // starts take to go once round the circle from straight up.
    Ref<rt::Array<int32_t>> m_aAttackFrames;
    int32_t m_iSatelliteDelayFrames;
    float m_fSatelliteSweepTime;

    void Ctor();
    // The phase's entry; null when the list is shorter.
    Ref<Level2DPhaseEntry> GetPhase(int32_t phase);
    ZERUZ_CLASS(Level2DElementConfig, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Level2DElementConfig");
};

// The fixed map of element kinds to table slots, shared by both tables and
// the elements' resource fallback.
struct Level2DKinds
{
    static constexpr int32_t kSlots = 21;
    static constexpr int32_t kKinds = 24;
    // The slot (0-based) of a kind; -1 for kinds 5, 18, 19 and values
    // outside 0..23.
    static int32_t SlotOf(int32_t kind);
    // The resource path of slot i's prefab.
    static const char* GetResourcePath(int32_t slot);
    static constexpr const char kHitBoxMarkerPath[] = "Level2D/HitBoxMarker";
};

// The prefabs of the element kinds, plus the hit-box marker.  The table
// owns no objects: the prefabs are assets.
struct Level2DPrefabTable : System::Object
{
    Ref<rt::Array<Ref<ZeruzEngine::GameObject>>> m_hPrefabs;
    Ref<ZeruzEngine::GameObject> m_hHitBoxMarker;

    void Ctor() { m_hPrefabs = rt::NewArray<Ref<ZeruzEngine::GameObject>>(Level2DKinds::kSlots); }
    // Loads the slot from the path when it is empty or its object was
    // destroyed; a resource of another class leaves it null.
    static Ref<ZeruzEngine::GameObject> LoadIfMissing(Ref<ZeruzEngine::GameObject>& slot, const char* path);
    Ref<ZeruzEngine::GameObject> GetPrefab(int32_t kind);
    void LoadAll();
    void LoadBulletPrefabs();
    Ref<ZeruzEngine::GameObject> GetSlot(int32_t slot) { return (*m_hPrefabs)[slot]; }
    void SetSlot(int32_t slot, Ref<ZeruzEngine::GameObject> prefab) { (*m_hPrefabs)[slot] = prefab; }
    ZERUZ_CLASS(Level2DPrefabTable, System::Object, "Game.dll", "Game", "Level2DPrefabTable");
};

// Per kind slot, the configuration component of that kind's prefab.
struct Level2DConfigTable : System::Object
{
    Ref<rt::Array<Ref<Level2DElementConfig>>> m_hConfigs;

    void Ctor() { m_hConfigs = rt::NewArray<Ref<Level2DElementConfig>>(Level2DKinds::kSlots); }
    Ref<Level2DElementConfig> GetSlot(int32_t slot) { return (*m_hConfigs)[slot]; }
    void SetSlot(int32_t slot, Ref<Level2DElementConfig> config) { (*m_hConfigs)[slot] = config; }
    // Each slot whose prefab is set (and alive) takes that prefab's
    // configuration, null when it has none; the others keep theirs.
    void FillFrom(Ref<Level2DPrefabTable> source);
    void Clear();
    ZERUZ_CLASS(Level2DConfigTable, System::Object, "Game.dll", "Game", "Level2DConfigTable");
};
}  // namespace Game
