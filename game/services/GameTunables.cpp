/*
 * Gathers the tuning records from a set of 34 prefabs and flattens the values read most into plain
 * members. A prefab set is either handed in through SetPrefabSettings or loaded on demand by the
 * GameTunables constructor, and it is shared by the process through one static reference. Loading
 * also builds a curve for the ramp textures of the records it finds, and the constructor passes
 * those curves to the object factory before it reads the records. Anything that needs the set,
 * such as GetRampCurve or SetLevel2DTable, therefore depends on one being in place. The rest
 * describes the record classes to the runtime.
 */
#include "game/services/GameTunables.h"

#include <algorithm>

#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
using PrefabMember = Ref<Z::GameObject> PrefabSettings::*;
// The member table and the name table below expand the same prefab list, so one index means the
// same prefab in both: index 1 gives m_hFlowPrefab and "Flow". A list longer than kPrefabs does
// not compile, but a shorter one would leave null entries at the end, so the constant and the list
// change together.
#define ZERUZ_PREFAB_POINTER(name) &PrefabSettings::m_h##name##Prefab,
constexpr PrefabMember kPrefabMembers[PrefabSettings::kPrefabs] = {ZERUZ_TUNING_PREFABS(ZERUZ_PREFAB_POINTER)};
#undef ZERUZ_PREFAB_POINTER
#define ZERUZ_PREFAB_NAME(name) #name,
constexpr const char* kPrefabNames[PrefabSettings::kPrefabs] = {ZERUZ_TUNING_PREFABS(ZERUZ_PREFAB_NAME)};
#undef ZERUZ_PREFAB_NAME

// Prefabs 9 to 12, 18 and 19 are the level runner's, in the order of its
// names.
int32_t RunnerNameIndex(int32_t prefab)
{
    // The cases are positions in ZERUZ_TUNING_PREFABS. A prefab inserted before one of these six
    // shifts them, and the numbers here must shift too. Index 10, Section, gives 1, which is
    // "Sections" in kRunnerNames.
    switch (prefab)
    {
    case 9: return 0;
    case 10: return 1;
    case 11: return 2;
    case 12: return 3;
    case 18: return 4;
    case 19: return 5;
    default: return -1;
    }
}

// The time of the curve's last key; a null curve raises the null-reference
// error and one without keys the index error, as the constructor's callers
// rely on.
float LastKeyTime(Ref<Z::AnimationCurve> curve)
{
    int32_t n = curve->get_length();
    // An empty curve would otherwise ask for key -1. With three keys, key 2 is read and its time
    // is the result.
    if (n < 1)
        rt::RaiseNamed("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return curve->GetKey(n - 1).m_Time;
}

// Gives the time at which the longest of an entry's eight curves ends. All eight must be present
// and have keys, since LastKeyTime raises for the others. Last keys at 0.4, 1.5 and 0.9 give 1.5,
// and the start value keeps the result from going below 0.
float SectionEntryDuration(Ref<List<Ref<SectionEntry>>> entries, int32_t i)
{
    Ref<SectionEntry> e = entries->get_Item(i);
    float d = 0.0f;
    // The seventh reference is not a curve.
    for (const Ref<Z::AnimationCurve>& c :
         {e->m_hCurve0, e->m_hCurve1, e->m_hCurve2, e->m_hCurve3, e->m_hCurve4, e->m_hCurve5, e->m_hCurve6, e->m_hCurve7})
        d = std::max(d, LastKeyTime(c));
    return d;
}

// For prefabs the game cannot do without: the prefab is used with no null check. PresentRecord is
// the form for optional ones.
template<class T>
Ref<T> RecordOn(Ref<Z::GameObject> prefab)
{
    return prefab->GetComponent<T>();
}

// The component when the prefab is there and carries one, else null.
template<class T>
Ref<T> PresentRecord(Ref<Z::GameObject> prefab)
{
    return prefab != nullptr ? prefab->GetComponent<T>() : nullptr;
}
}  // namespace

// --- the prefab set -------------------------------------------------------------

void PrefabSettings::Ctor()
{
    // The current and the default 2D table begin as two separate empty objects, so replacing the
    // current one leaves the default intact for ResetLevel2DPrefabs.
    m_hLevel2DPrefabs = rt::New<Level2DPrefabTable>();
    m_hDefaultLevel2DPrefabs = rt::New<Level2DPrefabTable>();
    m_hRampCurves = rt::New<RampCurveCache>();
}

// Null until a set has been handed in or a GameTunables has been constructed.
Ref<PrefabSettings> PrefabSettings::GetInstance()
{
    return GameTunables::s_hPrefabSettings;
}

// Builds each path on first request and keeps it in a static string. A filled string is not
// changed again, so the returned pointer stays valid for callers that hold on to it. An index
// outside 0 to 33 gives null.
const char* PrefabSettings::GetResourcePath(int32_t index)
{
    static std::string s_Paths[kPrefabs];
    if (index < 0 || index >= kPrefabs)
        return nullptr;
    std::string& path = s_Paths[index];
    // An empty string marks a path not built yet, which works because no finished path is empty.
    if (path.empty())
    {
        int32_t runner = RunnerNameIndex(index);
        // There are three sources for a path: index 10 becomes "Tunables/Runner/Sections", the
        // localization prefab takes the text service's own path, and the others use their list
        // name, so index 1 becomes "Tunables/Flow". The localization case is recognised by its
        // member, so it survives a reordering of the list.
        if (runner >= 0)
            path = std::string(kRunnerFolder) + kRunnerNames[runner];
        else if (kPrefabMembers[index] == &PrefabSettings::m_hLocalizationPrefab)
            // The prefab the text service itself would load.
            path = Localization::kSourcePath;
        else
            path = std::string("Tunables/") + kPrefabNames[index];
    }
    return path.c_str();
}

// The index is not checked here and must lie in 0 to kPrefabs - 1.
Ref<Z::GameObject> PrefabSettings::GetPrefab(int32_t index)
{
    return this->*kPrefabMembers[index];
}

// Has the same index rule as GetPrefab. The loader uses it to put each prefab in the member that
// matches its path.
void PrefabSettings::SetPrefab(int32_t index, Ref<Z::GameObject> prefab)
{
    this->*kPrefabMembers[index] = prefab;
}

Ref<CurveRGBA> PrefabSettings::GetRampCurve(Ref<Z::Texture2D> texture)
{
    // A destroyed texture compares equal to null.
    if (texture == nullptr)
        return nullptr;
    // The cache belongs to this set, so asking again for the same texture gives the curve already
    // built.
    return m_hRampCurves->Get(texture);
}

// Passes on only the curves cached at the time of the call. One built later does not reach the
// factory through this call, which is why the loader asks for the ramps early.
void PrefabSettings::PublishRampCurves(Ref<ObjectFactory> factory)
{
    m_hRampCurves->m_hCurves->ForEach(
        [&](const Ref<Z::Texture>& texture, const Ref<CurveRGBA>& curve) { factory->SetRampCurve(texture, curve); });
}

// Loads the prefabs first, then walks the records for their ramp textures, and marks the set as
// loaded at the end. The walk throws the curves away, because its purpose is to fill the set's
// cache.
Ref<PrefabSettings> PrefabSettings::LoadFromResources()
{
    ++s_iResourceLoads;
    Ref<PrefabSettings> s = rt::New<PrefabSettings>();
    // The same index picks the path and the member, so the two cannot drift apart. A slot may stay
    // null, and the walk below tolerates that through PresentRecord.
    for (int32_t i = 0; i < kPrefabs; ++i)
        s->SetPrefab(i, Z::Resources::Load<Z::GameObject>(rt::NewString(GetResourcePath(i))));
    s->m_hLevel2DPrefabs = rt::New<Level2DPrefabTable>();

    // Every ramp texture of the records present, in the fixed order.
    auto ramp = [&](const Ref<Z::Texture2D>& texture) { s->GetRampCurve(texture); };
    if (Ref<SectionTunables> r = PresentRecord<SectionTunables>(s->m_hSectionPrefab))
        ramp(r->m_hRamp);
    // The comma joins the calls into one statement, so both depend on the record being present.
    if (Ref<OverlayTunables> r = PresentRecord<OverlayTunables>(s->m_hOverlayPrefab))
        ramp(r->m_hPlayerRamp), ramp(r->m_hBoatRamp);
    if (Ref<SectionFadeTunables> r = PresentRecord<SectionFadeTunables>(s->m_hSectionFadePrefab))
        ramp(r->m_hRamp);
    if (Ref<ActionTunables> r = PresentRecord<ActionTunables>(s->m_hActionPrefab))
        ramp(r->m_hHeartRamp), ramp(r->m_hLinesRamp);
    if (Ref<LevelColorTunables> r = PresentRecord<LevelColorTunables>(s->m_hLevelColorPrefab))
        for (const Ref<Z::Texture2D>& t : {r->m_hRamp0, r->m_hRamp1, r->m_hRamp2, r->m_hRamp3, r->m_hRamp4})
            ramp(t);
    if (Ref<InputVisualTunables> r = PresentRecord<InputVisualTunables>(s->m_hInputVisualPrefab))
        for (const Ref<Z::Texture2D>& t : {r->m_hRamp0, r->m_hRamp1, r->m_hRamp2})
            ramp(t);
    if (Ref<RunnerTunables> r = PresentRecord<RunnerTunables>(s->m_hRunnerPrefab))
        ramp(r->m_hRampA), ramp(r->m_hRampB), ramp(r->m_hRampC);
    // The list is tested for null before its count is read, on every pass. Null entries are
    // skipped, so a partly filled list still yields its other ramps.
    if (Ref<FlowTunables> r = PresentRecord<FlowTunables>(s->m_hFlowPrefab))
        for (int32_t i = 0; r->m_hEntries != nullptr && i < r->m_hEntries->get_Count(); ++i)
            if (Ref<FlowEntry> e = r->m_hEntries->get_Item(i))
                ramp(e->m_hRamp);
    if (Ref<PresentationTunables> r = PresentRecord<PresentationTunables>(s->m_hPresentationPrefab))
    {
        // The ramp array may be missing, yet the fade ramp after it is still asked for.
        for (int32_t i = 0; r->m_hRamps != nullptr && i < r->m_hRamps->get_Length(); ++i)
            ramp((*r->m_hRamps)[i]);
        ramp(r->m_hFadeRamp);
    }
    if (Ref<ActionPromptTunables> r = PresentRecord<ActionPromptTunables>(s->m_hActionPromptPrefab))
        ramp(r->m_hRampA), ramp(r->m_hRampB);
    // The 2D effect definitions come from two places, an indexed array and a named list. Either
    // can be null or contain null entries.
    if (Ref<RampSetTunables> r = PresentRecord<RampSetTunables>(s->m_hRampSetPrefab))
    {
        for (int32_t i = 0; r->m_hIndexed != nullptr && i < r->m_hIndexed->get_Length(); ++i)
            if (Ref<Effect2DDefinition> d = (*r->m_hIndexed)[i])
                ramp(d->m_hRampTexture);
        for (int32_t i = 0; r->m_hNamed != nullptr && i < r->m_hNamed->get_Count(); ++i)
            if (Ref<Effect2DDefinition> d = r->m_hNamed->get_Item(i))
                ramp(d->m_hRampTexture);
    }
    // The banner record is read from the presentation prefab, the same place the GameTunables
    // constructor looks for it.
    if (Ref<BannerTunables> r = PresentRecord<BannerTunables>(s->m_hPresentationPrefab))
        ramp(r->m_hRamp0), ramp(r->m_hRamp1), ramp(r->m_hRamp2), ramp(r->m_hRamp3);
    // Both HUD prefabs carry the same record class, so one loop covers them.
    for (const Ref<Z::GameObject>& prefab : {s->m_hHudAnimAPrefab, s->m_hHudAnimBPrefab})
        if (Ref<HudAnimTunables> r = PresentRecord<HudAnimTunables>(prefab))
            for (int32_t i = 0; r->m_hEntries != nullptr && i < r->m_hEntries->get_Count(); ++i)
                if (Ref<HudAnimEntry> e = r->m_hEntries->get_Item(i))
                    ramp(e->m_hRamp);
    // This flag decides whether the constructor reuses the set and whether SetPrefabSettings may
    // replace it, so it is raised only once the prefabs and curves are in place.
    s->m_bLoaded = true;
    return s;
}

// --- the service ------------------------------------------------------------------

void GameTunables::SetPrefabSettings(Ref<PrefabSettings> settings)
{
    // The first loaded set stays for the process. Once set A is loaded, a later offer of set B is
    // ignored, whereas a set not marked as loaded can still be replaced.
    if (s_hPrefabSettings != nullptr && s_hPrefabSettings->m_bLoaded)
        return;
    s_hPrefabSettings = settings;
}

// Static, so code without a GameTunables instance can ask too. It gives null while there is no
// set, and otherwise shares the set's cache.
Ref<CurveRGBA> GameTunables::GetRampCurve(Ref<Z::Texture2D> texture)
{
    if (s_hPrefabSettings == nullptr)
        return nullptr;
    return s_hPrefabSettings->GetRampCurve(texture);
}

void GameTunables::SetLevel2DTable(Ref<Level2DPrefabTable> table)
{
    // Needs a prefab set in place, which holds once a GameTunables has been constructed. The table
    // and the configurations change together so that lookups in either describe the same level.
    s_hPrefabSettings->m_hLevel2DPrefabs = table;
    m_hLevel2DConfigs->FillFrom(table);
}

void GameTunables::ResetLevel2DTable()
{
    // Undoes SetLevel2DTable: the set goes back to its default table, and the configurations made
    // from the other table are dropped.
    s_hPrefabSettings->ResetLevel2DPrefabs();
    m_hLevel2DConfigs->Clear();
}

// Takes or loads the prefab set, publishes its ramp curves, fetches the records, then copies out
// the values read often. The order matters: later steps read records fetched earlier, and the
// static GetRampCurve works on the set chosen at the top. Numbers are copied, so a later change to
// a record's number does not show in the flat member, while curves are shared references.
void GameTunables::Ctor()
{
    m_hLevel2DConfigs = rt::New<Level2DConfigTable>();
    // A set offered beforehand is used only if it is marked as loaded. Otherwise it is replaced by
    // one from the resources.
    if (s_hPrefabSettings == nullptr || !s_hPrefabSettings->m_bLoaded)
        s_hPrefabSettings = PrefabSettings::LoadFromResources();
    Ref<PrefabSettings> s = s_hPrefabSettings;
    // The object factory must already be available from the services here. For a set handed in
    // from outside, this passes on whatever its own cache holds.
    s->PublishRampCurves(Services::GetObjectFactory());

    m_hPropTunablesA = RecordOn<PropTunables>(s->m_hPropAPrefab);
    m_hPropTunablesB = RecordOn<PropTunables>(s->m_hPropBPrefab);
    m_hPropTunablesC = RecordOn<PropTunables>(s->m_hPropCPrefab);
    m_hPropTunablesD = RecordOn<PropTunables>(s->m_hPropDPrefab);
    // Read from the D prefab, which therefore carries two records. The Z record likewise shares
    // the A prefab.
    m_hPropTunablesX = RecordOn<PropTunablesX>(s->m_hPropDPrefab);
    m_hPropTunablesY = RecordOn<PropTunablesY>(s->m_hPropYPrefab);
    m_hPropTunablesZ = RecordOn<PropTunablesZ>(s->m_hPropAPrefab);
    m_hFlowTunables = RecordOn<FlowTunables>(s->m_hFlowPrefab);
    m_hSessionStartTunables = RecordOn<SessionStartTunables>(s->m_hSessionStartPrefab);
    m_hRampSetTunables = RecordOn<RampSetTunables>(s->m_hRampSetPrefab);
    m_hElementTunables = RecordOn<ElementTunables>(s->m_hElementPrefab);
    // Optional, unlike the element record on the same prefab, so users of the hold record must
    // expect null.
    m_hHoldTunables = PresentRecord<HoldTunables>(s->m_hElementPrefab);
    m_hScreenWaveLibrary = PresentRecord<ScreenWaveLibrary>(s->m_hPresentationPrefab);
    m_hPresentationTunables = RecordOn<PresentationTunables>(s->m_hPresentationPrefab);
    // The banners' record sits beside the presentation's.
    m_hBannerTunables = RecordOn<BannerTunables>(s->m_hPresentationPrefab);
    m_hHudAnimTunablesA = RecordOn<HudAnimTunables>(s->m_hHudAnimAPrefab);
    m_hHudAnimTunablesB = RecordOn<HudAnimTunables>(s->m_hHudAnimBPrefab);
    m_hMountTunables = RecordOn<MountTunables>(s->m_hMountPrefab);
    m_hScoreHudTunables = RecordOn<ScoreHudTunables>(s->m_hScoreHudPrefab);
    m_hStreamingTunables = RecordOn<StreamingTunables>(s->m_hStreamingPrefab);
    m_hMenuScoreTunables = RecordOn<MenuScoreTunables>(s->m_hMenuScorePrefab);
    m_hMenuTunables = RecordOn<MenuTunables>(s->m_hMenuPrefab);
    // The results screen's record sits beside the menu's; without one the
    // screen keeps its own timings.
    m_hResultsTunables = PresentRecord<ResultsTunables>(s->m_hMenuPrefab);
    m_hFlowTimingTunables = RecordOn<FlowTimingTunables>(s->m_hFlowTimingPrefab);
    m_hTransitionTunables = RecordOn<TransitionTunables>(s->m_hTransitionPrefab);
    m_hTitleTunables = RecordOn<TitleTunables>(s->m_hTitlePrefab);
    m_hLocalizationSource = RecordOn<LocalizationSource>(s->m_hLocalizationPrefab);
    // The track objects' hit records and the picking radii share one
    // prefab found by its path; a game without it plays hits without
    // effects and accepts no pick.
    Ref<Z::GameObject> hits = Z::Resources::Load<Z::GameObject>(rt::NewString(kHitPrefab));
    m_hSwitchEffects = PresentRecord<SwitchEffectTunables>(hits);
    m_hSpeedEffects = PresentRecord<SpeedEffectTunables>(hits);
    // The entry and exit curve getters read through this record and give null when it is missing.
    m_hHitTunables = PresentRecord<HitTunables>(hits);
    m_hTargetingTunables = PresentRecord<TargetingTunables>(hits);
    // The text service gets its source here, so this has to follow the fetch of the localization
    // record.
    Localization::SetSource(m_hLocalizationSource);

    // The curve is written back into the record itself, so code holding the record finds it ready.
    // A missing texture leaves it null.
    m_hRampSetTunables->m_hRampCurve = s->GetRampCurve(m_hRampSetTunables->m_hRampTexture);
    m_hGlobalCurveTexture = RecordOn<GlobalCurveTexture>(s->m_hGlobalCurveTexturePrefab);
    // Bakes the ramp on the record that GetPresetLibrary hands out, before the constructor
    // finishes.
    m_hGlobalCurveTexture->BakeRamp();

    // Found by name; a component of another class counts as none.
    m_hActorTunables = Z::Api::Cast<ActorTunables>(
        SceneUtil::GetPrefabComponent(rt::NewString(kActorPrefab), rt::NewString(kActorComponent)).Get());
    m_hTouchTunables = Z::Api::Cast<TouchTunables>(
        SceneUtil::GetPrefabComponent(rt::NewString(kTouchPrefab), rt::NewString(kTouchComponent)).Get());

    // Only the duration is kept, not the record. A curve whose last key is at 2.0 gives a cycle of
    // 2.0.
    m_CycleDuration = LastKeyTime(RecordOn<CycleTunables>(s->m_hCyclePrefab)->m_hCycleCurve);
    m_hLevelColorTunables = RecordOn<LevelColorTunables>(s->m_hLevelColorPrefab);
    m_hInputVisualTunables = RecordOn<InputVisualTunables>(s->m_hInputVisualPrefab);

    Ref<ActionTunables> a = RecordOn<ActionTunables>(s->m_hActionPrefab);
    m_hActionTunables = a;
    m_ActionBasicsA = a->m_iBasicsA;
    m_ActionBasicsB = a->m_iBasicsB;
    m_ActionCurve0 = a->m_hActionCurve0;
    m_ActionCurve1 = a->m_hActionCurve1;
    m_ActionCurve2 = a->m_hActionCurve2;
    m_ActionCurve3 = a->m_hActionCurve3;
    m_ActionCurve4 = a->m_hActionCurve4;
    m_ActionCurve5 = a->m_hActionCurve5;
    m_ActionCurve6 = a->m_hActionCurve6;
    m_ActionCurve7 = a->m_hActionCurve7;
    m_ActionOffsetY = a->m_fOffsetY;
    // The window spans the time before and after the action: 0.2 before and 0.3 after give 0.5.
    // The fast variant below is summed the same way from its own pair.
    m_ActionWindow = a->m_fPreTime + a->m_fPostTime;
    m_ActionUiTimeOffset = FrameTime::ToSeconds(a->m_iUiTimeOffsetFrames);
    m_PreTime = a->m_fPreTime;
    m_PostTime = a->m_fPostTime;
    m_ActionWindowFast = a->m_fPreTimeFast + a->m_fPostTimeFast;
    m_PreTimeFast = a->m_fPreTimeFast;
    m_PostTimeFast = a->m_fPostTimeFast;
    m_HeartAlpha = a->m_hHeartAlpha;
    m_LinesAlpha = a->m_hLinesAlpha;
    m_HeartScale = a->m_hHeartScale;
    m_LinesScale = a->m_hLinesScale;
    m_HeartRotation = a->m_hHeartRotation;
    m_LinesRotation = a->m_hLinesRotation;
    m_PlayerOverlay = a->m_hPlayerOverlay;
    m_TargetPosAdjust = a->m_hTargetPosAdjust;
    m_InputPulseValue = a->m_fInputPulse;
    m_InputPulseCurve0 = a->m_hInputPulseCurve0;
    m_InputPulseCurve1 = a->m_hInputPulseCurve1;

    // This factor is a constant of the class and cannot be tuned through the prompt record.
    m_ActionPromptFactor = kActionPromptFactor;
    Ref<ActionPromptTunables> p = RecordOn<ActionPromptTunables>(s->m_hActionPromptPrefab);
    m_hActionPromptTunables = p;
    m_PromptValue = p->m_fValue;
    m_PromptCurve0 = p->m_hCurve0;
    m_PromptCurve1 = p->m_hCurve1;
    m_PromptCurve2 = p->m_hCurve2;
    m_PromptCurve3 = p->m_hCurve3;
    m_PromptCurve4 = p->m_hCurve4;

    Ref<RunnerTunables> r = RecordOn<RunnerTunables>(s->m_hRunnerPrefab);
    m_hRunnerTunables = r;
    m_RunnerValue = r->m_fValue;
    // GetTextLead and GetCameraLead both return this value. The list needs at least one entry, and
    // later entries do not affect it.
    m_RunnerFirstEntryValue = r->m_hEntries->get_Item(0)->m_fValue;

    Ref<FalloffSettings> f = RecordOn<FalloffSettings>(s->m_hFalloffSettingsPrefab);
    // From here the falloff record's values are copied under their flat names. The copies follow
    // the order of the flat table rather than the numbering, so match them by name when adding
    // one.
    m_MotionFlag = f->m_bMotionFlag;
    m_Motion2 = f->m_fMotion2;
    m_Motion3 = f->m_fMotion3;
    m_Motion1 = f->m_fMotion1;
    m_MotionCurve1 = f->m_hMotionCurve1;
    m_Motion4 = f->m_fMotion4;
    m_Motion5 = f->m_fMotion5;
    m_MotionInt1 = f->m_iMotion1;
    m_Motion6 = f->m_fMotion6;
    m_Motion7 = f->m_fMotion7;
    m_Motion8 = f->m_fMotion8;
    m_MotionInt2 = f->m_iMotion2;
    m_MotionCurve2 = f->m_hMotionCurve2;
    m_MotionCurve3 = f->m_hMotionCurve3;
    m_MotionCurve4 = f->m_hMotionCurve4;
    m_Motion9 = f->m_fMotion9;
    m_Motion10 = f->m_fMotion10;
    // The one value here that changes type and number: the record's integer m_iMotion3 becomes the
    // float m_Motion12, so 3 is stored as 3.0.
    m_Motion12 = float(f->m_iMotion3);
    m_MotionCurve5 = f->m_hMotionCurve5;
    m_MotionCurve6 = f->m_hMotionCurve6;
    m_MotionCurve7 = f->m_hMotionCurve7;
    m_MotionCurve8 = f->m_hMotionCurve8;
    m_MotionCurve9 = f->m_hMotionCurve9;
    m_MotionCurve10 = f->m_hMotionCurve10;
    m_Motion11 = f->m_fMotion11;

    Ref<RunnerCurveTunables> rc = RecordOn<RunnerCurveTunables>(s->m_hRunnerCurvePrefab);
    m_hRunnerCurveTunables = rc;
    m_RunnerCurve0 = rc->m_hCurve0;
    m_RunnerCurve1 = rc->m_hCurve1;
    m_RunnerCurve2 = rc->m_hCurve2;
    m_RunnerCurve3 = rc->m_hCurve3;
    m_RunnerCurve4 = rc->m_hCurve4;

    Ref<SectionTunables> sec = RecordOn<SectionTunables>(s->m_hSectionPrefab);
    m_hSectionTunables = sec;
    // The section list must hold at least four entries, since each is read by a fixed index.
    // Further entries get no duration here.
    m_SectionEntryDuration0 = SectionEntryDuration(sec->m_hEntries, 0);
    m_SectionEntryDuration1 = SectionEntryDuration(sec->m_hEntries, 1);
    m_SectionEntryDuration2 = SectionEntryDuration(sec->m_hEntries, 2);
    m_SectionEntryDuration3 = SectionEntryDuration(sec->m_hEntries, 3);
    // The frame count is made a float before dividing, so 90 frames give 1.5 seconds where an
    // integer division would give 1.
    m_SectionDuration = float(sec->m_iDurationFrames) / 60.0f;
    // Goes through the static lookup, which reads the set chosen at the start of the constructor,
    // so the curve is the one already cached for this texture.
    m_SectionRamp = GetRampCurve(sec->m_hRamp);
    m_SectionTime = FrameTime::ToSeconds(sec->m_iTimeFrames);

    Ref<OverlayTunables> o = RecordOn<OverlayTunables>(s->m_hOverlayPrefab);
    m_hOverlayTunables = o;
    // The longer of the two curves counts, and never less than 0: last keys at 0.8 and 1.2 give
    // 1.2.
    m_OverlayCurveDuration = std::max(std::max(0.0f, LastKeyTime(o->m_hCurveA)), LastKeyTime(o->m_hCurveB));
    // The record stores these durations as whole frames at 60 per second, so 45 becomes 0.75. The
    // boat's duration is converted alike.
    m_PlayerOverlayDuration = float(o->m_iPlayerDuration) / 60.0f;
    m_PlayerOverlayRamp = GetRampCurve(o->m_hPlayerRamp);
    m_BoatOverlayDuration = float(o->m_iBoatDuration) / 60.0f;
    m_BoatOverlayRamp = GetRampCurve(o->m_hBoatRamp);

    Ref<SectionFadeTunables> fade = RecordOn<SectionFadeTunables>(s->m_hSectionFadePrefab);
    m_hSectionFadeTunables = fade;
    // Same conversion as for the section: 30 frames become 0.5 seconds.
    m_FadeDuration = float(fade->m_iDurationFrames) / 60.0f;
    m_FadeRamp = GetRampCurve(fade->m_hRamp);
    m_FadeTime = FrameTime::ToSeconds(fade->m_iTimeFrames);
}

// --- records with defaults beyond their tables ---------------------------------

void ActorTunables::Ctor()
{
    // The table's defaults run first, so they cannot overwrite the curves built after them.
    ZERUZ_ACTOR_TUNABLES(ZERUZ_TUNABLE_DEFAULT)
    m_hHInputCurve = rt::New<Z::AnimationCurve>();
    // Two keys with slope 1 at both ends make a straight line from (0, 0) to (1, 1), so an input
    // of 0.25 gives 0.25 until data replaces the curve.
    m_hHInputCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    m_hHInputCurve->AddKey(Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    // The car's speed sound rises with the speed ratio.
    m_hSportCarSpeedSoundCurve = rt::New<Z::AnimationCurve>();
    m_hSportCarSpeedSoundCurve->AddKey(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    m_hSportCarSpeedSoundCurve->AddKey(Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
}

// Applies the table's defaults, then builds the one curve that must not start out empty.
void FalloffSettings::Ctor()
{
    ZERUZ_FALLOFF_SETTINGS(ZERUZ_TUNABLE_DEFAULT)
    m_hMotionCurve5 = rt::New<Z::AnimationCurve>();
    // A straight line falling from 1 at time 0 to 0 at time 1. The slope of -1 on both keys keeps
    // it from easing, so 0.25 gives 0.75.
    m_hMotionCurve5->AddKey(Z::Keyframe(0.0f, 1.0f, -1.0f, -1.0f));
    m_hMotionCurve5->AddKey(Z::Keyframe(1.0f, 0.0f, -1.0f, -1.0f));
}

void RampSetTunables::Ctor()
{
    // The named list starts empty rather than null. The indexed array gets no default here, so
    // readers have to test it for null, as the loader does.
    m_hNamed = rt::New<List<Ref<Effect2DDefinition>>>();
    m_bFlagA = true;
    m_bFlagB = true;
}
}  // namespace Game

void Game::ActorTunables::rt_Describe(rt::ClassBuilder<ActorTunables>& b)
{
    // Expands the same table as the constructor, so a field added to the table gets both its
    // default and its description.
    b.Ctor<&ActorTunables::Ctor>() ZERUZ_ACTOR_TUNABLES(ZERUZ_TUNABLE_FIELD);
}

void Game::FalloffSettings::rt_Describe(rt::ClassBuilder<FalloffSettings>& b)
{
    b.Ctor<&FalloffSettings::Ctor>() ZERUZ_FALLOFF_SETTINGS(ZERUZ_TUNABLE_FIELD);
}

// This list is written by hand, so a new member of the record needs its own line here. The strings
// are separate from the C++ names and do not follow a rename by themselves.
void Game::RunnerTunables::rt_Describe(rt::ClassBuilder<RunnerTunables>& b)
{
    b.Ctor<&RunnerTunables::Ctor>()
        .Field("m_fValue", &RunnerTunables::m_fValue)
        .Field("m_hRampA", &RunnerTunables::m_hRampA)
        .Field("m_hRampB", &RunnerTunables::m_hRampB)
        .Field("m_hRampC", &RunnerTunables::m_hRampC)
        .Field("m_hEntries", &RunnerTunables::m_hEntries);
}

void Game::SectionTunables::rt_Describe(rt::ClassBuilder<SectionTunables>& b)
{
    b.Ctor<&SectionTunables::Ctor>()
        .Field("m_hEntries", &SectionTunables::m_hEntries)
        .Field("m_iDurationFrames", &SectionTunables::m_iDurationFrames)
        .Field("m_hRamp", &SectionTunables::m_hRamp)
        .Field("m_iTimeFrames", &SectionTunables::m_iTimeFrames);
}

void Game::FlowTunables::rt_Describe(rt::ClassBuilder<FlowTunables>& b)
{
    b.Ctor<&FlowTunables::Ctor>()
        .Field("m_hEntries", &FlowTunables::m_hEntries)
        .Field("m_fDuration1", &FlowTunables::m_fDuration1)
        .Field("m_hCameraCurve1", &FlowTunables::m_hCameraCurve1)
        .Field("m_fDuration2", &FlowTunables::m_fDuration2)
        .Field("m_hCameraCurve2", &FlowTunables::m_hCameraCurve2)
        .Field("m_fDuration3", &FlowTunables::m_fDuration3)
        .Field("m_hCameraCurve3", &FlowTunables::m_hCameraCurve3)
        .Field("m_hTimeScaleCurveA", &FlowTunables::m_hTimeScaleCurveA)
        .Field("m_hTimeScaleCurveB", &FlowTunables::m_hTimeScaleCurveB);
}

void Game::HudAnimTunables::rt_Describe(rt::ClassBuilder<HudAnimTunables>& b)
{
    b.Ctor<&HudAnimTunables::Ctor>()
        .Field("m_hEntries", &HudAnimTunables::m_hEntries);
}

// The ramp curve is described like the other fields, but the GameTunables constructor overwrites
// it with the curve built from the ramp texture.
void Game::RampSetTunables::rt_Describe(rt::ClassBuilder<RampSetTunables>& b)
{
    b.Ctor<&RampSetTunables::Ctor>()
        .Field("m_hRampTexture", &RampSetTunables::m_hRampTexture)
        .Field("m_hRampCurve", &RampSetTunables::m_hRampCurve)
        .Field("m_hIndexed", &RampSetTunables::m_hIndexed)
        .Field("m_hNamed", &RampSetTunables::m_hNamed)
        .Field("m_bFlagA", &RampSetTunables::m_bFlagA)
        .Field("m_bFlagB", &RampSetTunables::m_bFlagB);
}

void Game::PrefabSettings::rt_Describe(rt::ClassBuilder<PrefabSettings>& b)
{
// Builds the field name by joining literals around the list name, so Flow is described as
// "m_hFlowPrefab". Renaming a list entry changes this name and, for most prefabs, the resource
// path as well.
#define ZERUZ_PREFAB_FIELD(name) .Field("m_h" #name "Prefab", &PrefabSettings::m_h##name##Prefab)
    b.Ctor<&PrefabSettings::Ctor>().Flags(rt::kClassSerializable) ZERUZ_TUNING_PREFABS(ZERUZ_PREFAB_FIELD)
        .Field("m_hLevel2DPrefabs", &PrefabSettings::m_hLevel2DPrefabs)
        .Field("m_hDefaultLevel2DPrefabs", &PrefabSettings::m_hDefaultLevel2DPrefabs)
        .Field("m_bLoaded", &PrefabSettings::m_bLoaded)
        .Field("m_hRampCurves", &PrefabSettings::m_hRampCurves);
#undef ZERUZ_PREFAB_FIELD
}

void Game::GameTunables::rt_Describe(rt::ClassBuilder<GameTunables>& b)
{
// Flat values are named "m_" plus the property and records "m_h" plus the property, as in
// "m_CycleDuration" and "m_hFlowTunables". Both follow their tables, while the members declared
// outside the tables are listed by hand below.
#define ZERUZ_FLAT_FIELD(T, name) .Field("m_" #name, &GameTunables::m_##name, rt::kFieldPrivate)
#define ZERUZ_RECORD_FIELD(Class, name) .Field("m_h" #name, &GameTunables::m_h##name, rt::kFieldPrivate)
    b.Ctor<&GameTunables::Ctor>() ZERUZ_FLAT_TUNABLES(ZERUZ_FLAT_FIELD) ZERUZ_TUNING_RECORDS(ZERUZ_RECORD_FIELD)
        .Field("m_hLevel2DConfigs", &GameTunables::m_hLevel2DConfigs, rt::kFieldPrivate)
        .Field("m_hSwitchEffects", &GameTunables::m_hSwitchEffects, rt::kFieldPrivate)
        .Field("m_hSpeedEffects", &GameTunables::m_hSpeedEffects, rt::kFieldPrivate)
        .Field("m_hHitTunables", &GameTunables::m_hHitTunables, rt::kFieldPrivate)
        .Field("m_hTargetingTunables", &GameTunables::m_hTargetingTunables, rt::kFieldPrivate)
        .Field("m_hHoldTunables", &GameTunables::m_hHoldTunables, rt::kFieldPrivate)
        .Field("m_hScreenWaveLibrary", &GameTunables::m_hScreenWaveLibrary, rt::kFieldPrivate)
        .StaticField("s_hPrefabSettings", &s_hPrefabSettings, rt::kFieldPrivate)
        .Method<&GameTunables::GetActionWindow>("get_ActionWindow")
        .Method<&GameTunables::GetCycleDuration>("get_CycleDuration");
#undef ZERUZ_FLAT_FIELD
#undef ZERUZ_RECORD_FIELD
}

// Describing a class and registering it are separate steps, so a new record class in this group
// needs a line here besides its description.
ZERUZ_REGISTER(Game::ActionTunables)
ZERUZ_REGISTER(Game::CycleTunables)
ZERUZ_REGISTER(Game::ActionPromptTunables)
ZERUZ_REGISTER(Game::RunnerCurveTunables)
ZERUZ_REGISTER(Game::SectionFadeTunables)
ZERUZ_REGISTER(Game::OverlayTunables)
ZERUZ_REGISTER(Game::LevelColorTunables)
ZERUZ_REGISTER(Game::InputVisualTunables)
ZERUZ_REGISTER(Game::CrashFeedback)
ZERUZ_REGISTER(Game::PresentationTunables)
ZERUZ_REGISTER(Game::SectionEntry)
ZERUZ_REGISTER(Game::RunnerEntry)
ZERUZ_REGISTER(Game::FlowEntry)
ZERUZ_REGISTER(Game::HudAnimEntry)
ZERUZ_REGISTER(Game::StreakThreshold)
ZERUZ_REGISTER(Game::ScoreCounterGroup)
ZERUZ_REGISTER(Game::ScorePopupGroup)
ZERUZ_REGISTER(Game::TextPopupGroup)
ZERUZ_REGISTER(Game::Effect2DDefinition)
ZERUZ_REGISTER(Game::Effect2DChildDefinition)
ZERUZ_REGISTER(Game::ActorTunables)
ZERUZ_REGISTER(Game::FalloffSettings)
ZERUZ_REGISTER(Game::RunnerTunables)
ZERUZ_REGISTER(Game::SectionTunables)
ZERUZ_REGISTER(Game::FlowTunables)
ZERUZ_REGISTER(Game::HudAnimTunables)
ZERUZ_REGISTER(Game::RampSetTunables)
ZERUZ_REGISTER(Game::TouchTunables)
ZERUZ_REGISTER(Game::BannerTunables)
ZERUZ_REGISTER(Game::ResultsTunables)
ZERUZ_REGISTER(Game::SessionStartTunables)
ZERUZ_REGISTER(Game::ElementTunables)
ZERUZ_REGISTER(Game::HoldTunables)
ZERUZ_REGISTER(Game::MountTunables)
ZERUZ_REGISTER(Game::PropTunables)
ZERUZ_REGISTER(Game::PropTunablesX)
ZERUZ_REGISTER(Game::PropTunablesY)
ZERUZ_REGISTER(Game::PropTunablesZ)
ZERUZ_REGISTER(Game::HudIntPair)
ZERUZ_REGISTER(Game::HudCurveGroup)
ZERUZ_REGISTER(Game::ScoreHudTunables)
ZERUZ_REGISTER(Game::StreamingTunables)
ZERUZ_REGISTER(Game::MenuScoreTunables)
ZERUZ_REGISTER(Game::MenuTunables)
ZERUZ_REGISTER(Game::FlowTimingTunables)
ZERUZ_REGISTER(Game::TransitionTunables)
ZERUZ_REGISTER(Game::TitleTunables)
ZERUZ_REGISTER(Game::PrefabSettings)
ZERUZ_REGISTER(Game::GameTunables)

void Game::LevelSelectTunables::rt_Describe(rt::ClassBuilder<LevelSelectTunables>& b)
{
    // This class declares no Ctor, so only the serializable flag and the fields are described. The
    // clips, curves and colours have no defaults of their own here.
    b.Flags(rt::kClassSerializable)
        .Field("m_hIntroPitch", &LevelSelectTunables::m_hIntroPitch)
        .Field("m_hIntroVolume", &LevelSelectTunables::m_hIntroVolume)
        .Field("m_hOutroPitch", &LevelSelectTunables::m_hOutroPitch)
        .Field("m_hOutroVolume", &LevelSelectTunables::m_hOutroVolume)
        .Field("m_hRandomTrackClip", &LevelSelectTunables::m_hRandomTrackClip)
        .Field("m_fRandomTrackLength", &LevelSelectTunables::m_fRandomTrackLength)
        .Field("m_hNextClip", &LevelSelectTunables::m_hNextClip)
        .Field("m_fNextVolume", &LevelSelectTunables::m_fNextVolume)
        .Field("m_levelColor", &LevelSelectTunables::m_levelColor)
        .Field("m_hMenuColours", &LevelSelectTunables::m_hMenuColours)
        .Field("m_iSpeedUpInterval", &LevelSelectTunables::m_iSpeedUpInterval)
        .Field("m_fSpeedUpStep", &LevelSelectTunables::m_fSpeedUpStep)
        .Field("m_fMaxTimeScale", &LevelSelectTunables::m_fMaxTimeScale)
        .Field("m_hRandomTracks", &LevelSelectTunables::m_hRandomTracks);
}

ZERUZ_REGISTER(Game::LevelSelectTunables)
