/*
 * Reads the game's data services one after another in Start and logs what each returns, so the
 * output can be compared between runs. It covers the tunables, the localized texts, the reaction
 * layers and the spawn table. The order matters within a section: a language is set before its
 * texts are read, a layer before the mixer's outputs, and the registry is loaded before it is
 * counted. The reaction section also changes shared state and undoes its own layers at the end.
 */
#include "game/demo/DemoGameTunables.h"

#include <cstdarg>

#include "game/demo/DemoLog.h"
#include "game/services/DataRegistry.h"
#include "game/services/PrefabPool.h"
#include "game/services/GameServices.h"
#include "game/services/ReactionMixer.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
__attribute__((format(printf, 1, 2))) void LogTunables(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DemoLogV(kGameTunablesLogPrefix, format, args);
    va_end(args);
}

// Widens a float for the log's %.9g; nine significant digits are enough to tell any two floats
// apart.
double D(float v)
{
    return static_cast<double>(v);
}
}  // namespace

void DemoGameTunables::Start()
{
    Ref<GameTunables> t = Services::GetTunables();
    // Each value is 1 when the record is there, or for loaded when the prefab settings have their
    // flag set.
    LogTunables("records actor=%d touch=%d source=%d loaded=%d", t->GetActorTunables() == nullptr ? 0 : 1, t->GetTouchTunables() == nullptr ? 0 : 1,
                Localization::GetSource() == nullptr ? 0 : 1, PrefabSettings::GetInstance()->m_bLoaded ? 1 : 0);
    LogTunables("action window=%.9g fast=%.9g pre=%.9g offset=%.9g prompt=%.9g pulse=%.9g", D(t->GetActionWindow()), D(t->GetActionWindowFast()),
                D(t->GetPreTime()), D(t->GetActionUiTimeOffset()), D(t->GetActionPromptFactor()), D(t->GetInputPulseValue()));
    LogTunables("cycle=%.9g runner=%.9g motion12=%.9g motion1=%.9g", D(t->GetCycleDuration()), D(t->GetRunnerFirstEntryValue()), D(t->GetMotion12()),
                D(t->GetMotion1()));
    LogTunables("sections=%.9g,%.9g,%.9g,%.9g duration=%.9g time=%.9g", D(t->GetSectionEntryDuration0()), D(t->GetSectionEntryDuration1()),
                D(t->GetSectionEntryDuration2()), D(t->GetSectionEntryDuration3()), D(t->GetSectionDuration()), D(t->GetSectionTime()));
    LogTunables("overlay=%.9g player=%.9g boat=%.9g fade=%.9g fadetime=%.9g", D(t->GetOverlayCurveDuration()), D(t->GetPlayerOverlayDuration()),
                D(t->GetBoatOverlayDuration()), D(t->GetFadeDuration()), D(t->GetFadeTime()));
    // The texts, from the tables of the bundle, in three languages; the
    // greeting refers to the hello of its own table.
    Ref<Localization> l = Services::GetLocalization();
    // Looks the key up in whichever language was set last, so each SetLanguage call below must
    // come before the texts it is meant for.
    auto text = [&](const char* key) { return rt::ToUtf8(l->LocalizeName(rt::NewString(key)).Get()); };
    l->SetLanguage(0, false);
    // The temporary strings live until the end of the whole call, so their c_str pointers are
    // still valid while the line is formatted.
    LogTunables("texts en hello=%s greeting=%s after=%s font=%s", text("TXT_HELLO").c_str(), text("TXT_GREETING").c_str(), text("TXT_AFTER_BLANK").c_str(),
                l->GetFont() == nullptr ? "none" : rt::ToUtf8(l->GetFont()->get_name().Get()).c_str());
    l->SetLanguage(5, false);
    LogTunables("texts fr hello=%s greeting=%s", text("TXT_HELLO").c_str(), text("TXT_GREETING").c_str());
    l->SetLanguage(18, false);
    LogTunables("texts ar hello=%s ownfont=%d font=%d", text("TXT_HELLO").c_str(), l->HasLanguageFont() ? 1 : 0, l->GetFont() == nullptr ? 0 : 1);
    // The reaction file of the bundle, its layer reactions bound to a running
    // mixer: layer 20 at a quarter wins over layer 18 at half.
    Ref<ReactionTable> reactions = Services::GetReactions();
    reactions->EnsureLoaded();
    // A mixer the game already runs is borrowed, its layers left as found.
    const bool ownMixer = !reactions->IsMixerRunning();
    if (ownMixer)
        reactions->StartMixer(nullptr);
    reactions->SetLayerLevel(18, 0.5f);
    ZeruzEngine::Vector4 mix;
    ReactionMixer::GetOutputs(&mix, nullptr, nullptr);
    // (Layer 18's frequency runs with the worker's time, so only its
    // amplitude is fixed here.)
    LogTunables("reactions count=%d layer18 amp=%.9g", reactions->GetCount(), D(mix.x));
    // Layer 18 is still set at this point, so the second reading shows which of the two layers the
    // mixer puts out, not just layer 20 alone.
    reactions->SetLayerLevel(20, 0.25f);
    ReactionMixer::GetOutputs(&mix, nullptr, nullptr);
    LogTunables("reactions layer20 amp=%.9g freq=%.9g", D(mix.x), D(mix.y));
    // Only a mixer started here is stopped. A borrowed one goes on running, so the two layers set
    // above are cleared from it one by one instead.
    if (ownMixer)
        reactions->StopMixer();
    else
    {
        reactions->ClearLayer(18);
        reactions->ClearLayer(20);
    }
    LogTunables("actor ocean=%.9g bike=%.9g", D(t->GetActorTunables()->m_fOceanMovementLerpStrength), D(t->GetActorTunables()->m_fBikeFirstPersonMovementScaler));
    // The spawn table of the bundle, each definition in file order with its
    // prefab, pool and state.
    Ref<DataRegistry> registry = Services::GetRegistry();
    registry->Load();
    LogTunables("spawn count=%d", registry->GetCount());
    for (int32_t i = 0; i < registry->GetCount(); ++i)
    {
        Ref<SpawnDefinition> d = registry->m_hRecords->get_Item(i);
        const int32_t pool = d->m_iPoolIndex;
        // Tells a definition without a pool (-1) from one whose pool has no free instance left
        // (0). Only free instances are counted, not those in use.
        const int32_t instances = pool >= 0 ? PrefabPool::GetPool(pool)->GetFreeCount() : -1;
        // A missing prefab is logged as "none". The last value is 1 only when the definition holds
        // a state and the registry's state table also has an entry under the same id, so a state
        // present on one side alone shows as 0.
        LogTunables("spawn id=%d name=%s prefab=%s pooled=%d tag=%s state=%s mask=%d durations=%.9g,%.9g,%.9g start=%d flag=%d attach=%d,%d bone=%s vector=%.9g,%.9g,%.9g "
                    "detach=%d usestate=%d hasstate=%d",
                    d->m_iId, rt::ToUtf8(d->m_hName.Get()).c_str(), d->m_hPrefab == nullptr ? "none" : rt::ToUtf8(d->m_hPrefab->get_name().Get()).c_str(), instances,
                    rt::ToUtf8(d->m_hTag.Get()).c_str(), rt::ToUtf8(d->m_hStateName.Get()).c_str(), d->m_iLayerMask, D((*d->m_hLayerDurations)[0]), D((*d->m_hLayerDurations)[1]),
                    D((*d->m_hLayerDurations)[2]), d->m_iStartFrame,
                    d->m_bFlagA ? 1 : 0, d->m_iAttachMode, d->m_iPlayerIndex, rt::ToUtf8(d->m_hBoneName.Get()).c_str(), D(d->m_vVector.x), D(d->m_vVector.y),
                    D(d->m_vVector.z), d->m_iDetachFrame, d->m_bUseState ? 1 : 0, d->m_hState != nullptr && registry->m_hStateTable->m_hStates->ContainsKey(d->m_iId) ? 1 : 0);
    }
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoGameTunables)
