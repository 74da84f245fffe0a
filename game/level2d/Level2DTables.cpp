/*
 * Maps each element kind to a slot and fills two tables by that slot: one with the kind prefabs,
 * one with the configuration components found on them. The path list, the prefab array and the
 * configuration array share one slot order, so an index from SlotOf fits all three. Prefabs come
 * in on demand through GetPrefab or ahead of time through LoadAll and LoadBulletPrefabs. FillFrom
 * loads nothing itself, so the prefabs must be in place before it runs. The constructors set the
 * authored defaults, and the rt_Describe functions make the fields known to the runtime by name.
 */
#include "game/level2d/Level2DTables.h"

#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// Slot i serves kSlotKinds[i].
constexpr int32_t kSlotKinds[Level2DKinds::kSlots] = {1, 11, 8, 0, 10, 15, 2, 9, 12, 13, 3, 4, 16, 17, 7, 6, 23, 14, 22, 20, 21};

// Parallel to kSlotKinds: entry i is the path for kind kSlotKinds[i], as slot 2 has kind 8 and
// Kind08. Moving or inserting an entry in one list needs the same change in the other. A list
// shorter than kSlots still compiles and leaves null paths at its end.
constexpr const char* kSlotPaths[Level2DKinds::kSlots] = {
    "Level2D/Elements/Kind01", "Level2D/Elements/Kind11", "Level2D/Elements/Kind08", "Level2D/Elements/Kind00",
    "Level2D/Elements/Kind10", "Level2D/Elements/Kind15", "Level2D/Elements/Kind02", "Level2D/Elements/Kind09",
    "Level2D/Elements/Kind12", "Level2D/Elements/Kind13", "Level2D/Elements/Kind03", "Level2D/Elements/Kind04",
    "Level2D/Elements/Kind16", "Level2D/Elements/Kind17", "Level2D/Elements/Kind07", "Level2D/Elements/Kind06",
    "Level2D/Elements/Kind23", "Level2D/Elements/Kind14", "Level2D/Elements/Kind22", "Level2D/Elements/Kind20",
    "Level2D/Elements/Kind21"};

// The pooled bullet kinds, loaded ahead of a level.
constexpr int32_t kBulletKinds[] = {9, 20, 12, 13, 14, 22, 21};
}  // namespace

// A linear search in which the first match wins. Kind 20 is found at i = 19; kind 5 is in no slot,
// so the loop runs out. The -1 is no valid index, and callers have to test for it before using the
// result, as GetPrefab does.
int32_t Level2DKinds::SlotOf(int32_t kind)
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (kSlotKinds[i] == kind)
            return i;
    return -1;
}

// Takes a slot, not a kind, and does no range check: the argument must lie in 0..kSlots - 1.
const char* Level2DKinds::GetResourcePath(int32_t slot)
{
    return kSlotPaths[slot];
}

// Sets just the defaults that are not zero. The leave time needs -1 for "never", because 0 is
// itself a level time.
void Level2DSpawnRecord::Ctor()
{
    m_fLeaveTime = -1.0f;
    m_fPathFrequency = 1.0f;
    m_fKindParamA = 1.0f;
    m_iKindParamB = 8;
    m_fKindParamC = 0.5f;
    m_fKindParamD = 500.0f;
    m_fSpeedFactor = 1.0f;
}

// The frame array starts empty instead of null, so its length can be read on a new entry. A phase
// lasts 1 / rate beats, so the default is one beat, a rate of 2 gives half a beat, and 0 would
// give no finite length.
void Level2DPhaseEntry::Ctor()
{
    m_aFrames = rt::NewArray<int32_t>(0);
    m_fRate = 1.0f;
}

// Lists and arrays exist from the start, so a component without authored data has empty ones
// instead of null. One column and one row make the whole texture a single cell.
void Level2DElementConfig::Ctor()
{
    m_hHitBoxes = rt::New<List<Ref<Level2DHitBox>>>();
    m_hPhases = rt::New<List<Ref<Level2DPhaseEntry>>>();
    m_iSheetColumns = 1;
    m_iSheetRows = 1;
    m_fFireFrequency = 1.0f;
    m_fHazardProgressLimit = 1.0f;
    m_fBulletLifetimeRate = 1.0f;
    m_fHomingSpeedFactor = 1.0f;
    // Three entries each, one per shot type: type 1 is at index 0 and type 3 at index 2. The three
    // arrays are read side by side and should keep the same length.
    m_aPatternSpeed = rt::NewArray<float>(3);
    m_aPatternSpread = rt::NewArray<float>(3);
    m_aPatternCount = rt::NewArray<int32_t>(3);
    m_aAttackFrames = rt::NewArray<int32_t>(0);
}

// With four authored entries, phase 3 gives the last one and phase 4 gives null. A missing list
// and a negative phase also give null, so callers must test the result.
Ref<Level2DPhaseEntry> Level2DElementConfig::GetPhase(int32_t phase)
{
    if (m_hPhases == nullptr || phase < 0 || phase >= m_hPhases->get_Count())
        return nullptr;
    return m_hPhases->get_Item(phase);
}

// The slot is taken by reference, so a loaded prefab stays in the table and the next call returns
// it without loading. After a failed load the slot is still null, and the next call tries again.
Ref<Z::GameObject> Level2DPrefabTable::LoadIfMissing(Ref<Z::GameObject>& slot, const char* path)
{
    // A destroyed object compares equal to null.
    if (slot == nullptr)
        slot = Z::Resources::Load<Z::GameObject>(rt::NewString(path));
    return slot;
}

// The slot is tested before the array is indexed, so a kind without a slot gives null. Kind 22,
// for example, goes to slot 18 and loads Level2D/Elements/Kind22 on first use.
Ref<Z::GameObject> Level2DPrefabTable::GetPrefab(int32_t kind)
{
    int32_t slot = Level2DKinds::SlotOf(kind);
    if (slot < 0)
        return nullptr;
    return LoadIfMissing((*m_hPrefabs)[slot], Level2DKinds::GetResourcePath(slot));
}

// Overwrites each slot without looking at it, unlike GetPrefab, so a prefab put in through SetSlot
// is replaced by the one at the slot's path.
void Level2DPrefabTable::LoadAll()
{
    for (int32_t i = 0; i < Level2DKinds::kSlots; ++i)
        (*m_hPrefabs)[i] = Z::Resources::Load<Z::GameObject>(rt::NewString(Level2DKinds::GetResourcePath(i)));
    m_hHitBoxMarker = Z::Resources::Load<Z::GameObject>(rt::NewString(Level2DKinds::kHitBoxMarkerPath));
}

// The marker is loaded anew on each call, while the bullet kinds go through GetPrefab and keep a
// prefab that is already there. The returned prefabs are dropped because the call is made for its
// effect on the table.
void Level2DPrefabTable::LoadBulletPrefabs()
{
    m_hHitBoxMarker = Z::Resources::Load<Z::GameObject>(rt::NewString(Level2DKinds::kHitBoxMarkerPath));
    for (int32_t kind : kBulletKinds)
        GetPrefab(kind);
}

// The same i serves both arrays, which works because they share the slot order and length. A slot
// not loaded yet is skipped, so an entry of an earlier fill survives unless Clear ran first. The
// entries refer to the components on the prefabs themselves, so a write through one changes what
// other readers of that prefab see. The source must not be null.
void Level2DConfigTable::FillFrom(Ref<Level2DPrefabTable> source)
{
    for (int32_t i = 0; i < Level2DKinds::kSlots; ++i)
        if (Ref<Z::GameObject> prefab = (*source->m_hPrefabs)[i]; prefab != nullptr)
            (*m_hConfigs)[i] = prefab->GetComponent<Level2DElementConfig>();
}

// Empties the entries but keeps the array, so GetSlot then gives null and FillFrom can fill the
// table again.
void Level2DConfigTable::Clear()
{
    for (int32_t i = 0; i < Level2DKinds::kSlots; ++i)
        (*m_hConfigs)[i] = nullptr;
}
}  // namespace Game

// The text name and the member pointer are written separately, so renaming a field means changing
// both. A field added to the struct also has to be added here to be known to the runtime.
void Game::Level2DSpawnRecord::rt_Describe(rt::ClassBuilder<Level2DSpawnRecord>& b)
{
    b.Ctor<&Level2DSpawnRecord::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_iKind", &Level2DSpawnRecord::m_iKind)
        .Field("m_fLeaveTime", &Level2DSpawnRecord::m_fLeaveTime)
        .Field("m_fHitTime", &Level2DSpawnRecord::m_fHitTime)
        .Field("m_fRotation", &Level2DSpawnRecord::m_fRotation)
        .Field("m_iPositionX", &Level2DSpawnRecord::m_iPositionX)
        .Field("m_iPositionY", &Level2DSpawnRecord::m_iPositionY)
        .Field("m_iVelocityX", &Level2DSpawnRecord::m_iVelocityX)
        .Field("m_iVelocityY", &Level2DSpawnRecord::m_iVelocityY)
        .Field("m_hPathCurveX", &Level2DSpawnRecord::m_hPathCurveX)
        .Field("m_fPathFrequency", &Level2DSpawnRecord::m_fPathFrequency)
        .Field("m_hPathCurveY", &Level2DSpawnRecord::m_hPathCurveY)
        .Field("m_fKindParamA", &Level2DSpawnRecord::m_fKindParamA)
        .Field("m_iKindParamB", &Level2DSpawnRecord::m_iKindParamB)
        .Field("m_fKindParamC", &Level2DSpawnRecord::m_fKindParamC)
        .Field("m_fKindParamD", &Level2DSpawnRecord::m_fKindParamD)
        .Field("m_fSpeedFactor", &Level2DSpawnRecord::m_fSpeedFactor)
        .Field("m_uSpawnFlag", &Level2DSpawnRecord::m_uSpawnFlag)
        .Field("m_hPrefab", &Level2DSpawnRecord::m_hPrefab);
}

// No constructor is named here, because a shot cue has no defaults to set.
void Game::Level2DShotCue::rt_Describe(rt::ClassBuilder<Level2DShotCue>& b)
{
    b.Flags(rt::kClassSerializable).Field("m_fTime", &Level2DShotCue::m_fTime).Field("m_fAngle", &Level2DShotCue::m_fAngle);
}

void Game::Level2DHitBox::rt_Describe(rt::ClassBuilder<Level2DHitBox>& b)
{
    b.Flags(rt::kClassSerializable)
        .Field("m_fX", &Level2DHitBox::m_fX)
        .Field("m_fY", &Level2DHitBox::m_fY)
        .Field("m_fWidth", &Level2DHitBox::m_fWidth)
        .Field("m_fHeight", &Level2DHitBox::m_fHeight);
}

void Game::Level2DPhaseEntry::rt_Describe(rt::ClassBuilder<Level2DPhaseEntry>& b)
{
    b.Ctor<&Level2DPhaseEntry::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_aFrames", &Level2DPhaseEntry::m_aFrames)
        .Field("m_fRate", &Level2DPhaseEntry::m_fRate)
        .Field("m_hRampTexture", &Level2DPhaseEntry::m_hRampTexture)
        .Field("m_hScaleCurve", &Level2DPhaseEntry::m_hScaleCurve)
        .Field("m_hRotYCurve", &Level2DPhaseEntry::m_hRotYCurve)
        .Field("m_hRotXCurve", &Level2DPhaseEntry::m_hRotXCurve)
        .Field("m_hRotZCurve", &Level2DPhaseEntry::m_hRotZCurve)
        .Field("m_hPosXCurve", &Level2DPhaseEntry::m_hPosXCurve)
        .Field("m_hPosYCurve", &Level2DPhaseEntry::m_hPosYCurve)
        .Field("m_hColourCurve", &Level2DPhaseEntry::m_hColourCurve);
}

// Unlike the plain records, this class carries no serializable flag; it is a component that sits
// on a prefab.
void Game::Level2DElementConfig::rt_Describe(rt::ClassBuilder<Level2DElementConfig>& b)
{
    b.Ctor<&Level2DElementConfig::Ctor>()
        .Field("m_hTexture", &Level2DElementConfig::m_hTexture)
        .Field("m_hAltTexture", &Level2DElementConfig::m_hAltTexture)
        .Field("m_hHitBoxes", &Level2DElementConfig::m_hHitBoxes)
        .Field("m_vInGameSize", &Level2DElementConfig::m_vInGameSize)
        .Field("m_iSheetColumns", &Level2DElementConfig::m_iSheetColumns)
        .Field("m_iSheetRows", &Level2DElementConfig::m_iSheetRows)
        .Field("m_bFaceVelocity", &Level2DElementConfig::m_bFaceVelocity)
        .Field("m_bAccelerateIntro", &Level2DElementConfig::m_bAccelerateIntro)
        .Field("m_hPhases", &Level2DElementConfig::m_hPhases)
        .Field("m_bDestructible", &Level2DElementConfig::m_bDestructible)
        .Field("m_iDestructionEffectIndex", &Level2DElementConfig::m_iDestructionEffectIndex)
        .Field("m_hDestructionEffectTemplate", &Level2DElementConfig::m_hDestructionEffectTemplate)
        .Field("m_iFireEffectIndex", &Level2DElementConfig::m_iFireEffectIndex)
        .Field("m_hFireEffectTemplate", &Level2DElementConfig::m_hFireEffectTemplate)
        .Field("m_iContactEffectIndex", &Level2DElementConfig::m_iContactEffectIndex)
        .Field("m_hContactEffectTemplate", &Level2DElementConfig::m_hContactEffectTemplate)
        .Field("m_iChargeEffectIndex", &Level2DElementConfig::m_iChargeEffectIndex)
        .Field("m_hChargeEffectTemplate", &Level2DElementConfig::m_hChargeEffectTemplate)
        .Field("m_vFireEffectOffset", &Level2DElementConfig::m_vFireEffectOffset)
        .Field("m_vFlashEffectOffset", &Level2DElementConfig::m_vFlashEffectOffset)
        .Field("m_hSizeOverLife", &Level2DElementConfig::m_hSizeOverLife)
        .Field("m_fFireFrequency", &Level2DElementConfig::m_fFireFrequency)
        .Field("m_fMoveEffectThreshold", &Level2DElementConfig::m_fMoveEffectThreshold)
        .Field("m_fHazardProgressLimit", &Level2DElementConfig::m_fHazardProgressLimit)
        .Field("m_aPatternSpeed", &Level2DElementConfig::m_aPatternSpeed)
        .Field("m_aPatternSpread", &Level2DElementConfig::m_aPatternSpread)
        .Field("m_aPatternCount", &Level2DElementConfig::m_aPatternCount)
        .Field("m_fRadius", &Level2DElementConfig::m_fRadius)
        .Field("m_fBulletLifetimeRate", &Level2DElementConfig::m_fBulletLifetimeRate)
        .Field("m_fHomingStart", &Level2DElementConfig::m_fHomingStart)
        .Field("m_fHomingLockEnd", &Level2DElementConfig::m_fHomingLockEnd)
        .Field("m_fHomingVelocityBlend", &Level2DElementConfig::m_fHomingVelocityBlend)
        .Field("m_fHomingSpeedBlend", &Level2DElementConfig::m_fHomingSpeedBlend)
        .Field("m_fHomingSpeedFactor", &Level2DElementConfig::m_fHomingSpeedFactor)
        .Field("m_bHomingEndsAtTarget", &Level2DElementConfig::m_bHomingEndsAtTarget)
        .Field("m_fBurstDelayPerTurn", &Level2DElementConfig::m_fBurstDelayPerTurn)
        .Field("m_bBurstDelayShortensLife", &Level2DElementConfig::m_bBurstDelayShortensLife)
        .Field("m_fMuzzleDistance", &Level2DElementConfig::m_fMuzzleDistance)
        .Field("m_vGunPointA", &Level2DElementConfig::m_vGunPointA)
        .Field("m_vGunPointB", &Level2DElementConfig::m_vGunPointB)
        .Field("m_aAttackFrames", &Level2DElementConfig::m_aAttackFrames)
        .Field("m_iSatelliteDelayFrames", &Level2DElementConfig::m_iSatelliteDelayFrames)
        .Field("m_fSatelliteSweepTime", &Level2DElementConfig::m_fSatelliteSweepTime);
}

// Serializable, so a holder can carry prefabs that are already set; GetPrefab then loads just the
// gaps.
void Game::Level2DPrefabTable::rt_Describe(rt::ClassBuilder<Level2DPrefabTable>& b)
{
    b.Ctor<&Level2DPrefabTable::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_hPrefabs", &Level2DPrefabTable::m_hPrefabs)
        .Field("m_hHitBoxMarker", &Level2DPrefabTable::m_hHitBoxMarker);
}

// The array is marked private, as its content is gathered at run time by FillFrom.
void Game::Level2DConfigTable::rt_Describe(rt::ClassBuilder<Level2DConfigTable>& b)
{
    b.Ctor<&Level2DConfigTable::Ctor>().Field("m_hConfigs", &Level2DConfigTable::m_hConfigs, rt::kFieldPrivate);
}

// Each class described above needs its own line here. Level2DKinds has none, being a plain holder
// of static functions and constants.
ZERUZ_REGISTER(Game::Level2DSpawnRecord)
ZERUZ_REGISTER(Game::Level2DShotCue)
ZERUZ_REGISTER(Game::Level2DHitBox)
ZERUZ_REGISTER(Game::Level2DPhaseEntry)
ZERUZ_REGISTER(Game::Level2DElementConfig)
ZERUZ_REGISTER(Game::Level2DPrefabTable)
ZERUZ_REGISTER(Game::Level2DConfigTable)
