// The front end's tuning prefabs, loaded and baked once by Build, and the
// title page's first colours before its opening.
#include "game/frontend/FrontEndController.h"
#include "game/frontend/MenuSettings.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/menu/LayeredMenuItem.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include <utility>

namespace Game
{
namespace
{
namespace Z = ZeruzEngine;

Ref<CurveRGBA> TuningRampOf(Ref<Z::Texture2D> texture)
{
    return texture != nullptr && !Z::Object::op_Equality(texture.Get(), nullptr) ? Services::GetObjectFactory()->GetRampCurve(texture, 0, 0)
                                                                                  : Ref<CurveRGBA>();
}

// A curve the prefab authored replaces the default; one it left without
// keys keeps it.
void TuningTakeCurve(Ref<Z::AnimationCurve>& into, const Ref<Z::AnimationCurve>& from)
{
    if (from != nullptr && from->get_length() > 0)
        into = from;
}
}  // namespace

bool FrontEndController::LoadTuningPrefabs()
{
    m_hMenuSettings = rt::Cast<MenuSettings>(SceneUtil::GetPrefabComponent(rt::NewString(MenuSettings::kPrefab), rt::NewString(MenuSettings::kComponent)));
    if (m_hMenuSettings == nullptr || Z::Object::op_Equality(m_hMenuSettings.Get(), nullptr))
    {
        ReportMissing("sign wheel tuning prefab", rt::NewString(MenuSettings::kPrefab));
        return false;
    }
    m_hUnlockSettings = rt::Cast<Game::UnlockTuning>(SceneUtil::GetPrefabComponent(rt::NewString(Game::UnlockTuning::kPrefab), rt::NewString(Game::UnlockTuning::kComponent)));
    if (m_hUnlockSettings == nullptr || Z::Object::op_Equality(m_hUnlockSettings.Get(), nullptr) || m_hUnlockSettings->m_hValues == nullptr)
    {
        ReportMissing("song unlock tuning prefab", rt::NewString(Game::UnlockTuning::kPrefab));
        return false;
    }
    m_hMenuRamps = rt::NewArray<Ref<CurveRGBA>>(MenuSettings::kRampCount);
    for (int32_t i = 0; i < MenuSettings::kRampCount; ++i)
        (*m_hMenuRamps)[i] = TuningRampOf(m_hMenuSettings->RampTexture(i));

    // The song unlock reads its working record: the prefab's values go
    // there, its four ramps baked.
    const UnlockTuningValues& v = *m_hUnlockSettings->m_hValues;
    UnlockTuningRecord& u = UnlockTuning;
    u.CameraTime = v.CameraTime;
    u.TileScaleTime = v.TileScaleTime;
    u.StartTime = v.StartTime;
    u.MoveTime = v.MoveTime;
    u.OpenTime = v.OpenTime;
    u.RevealTime = v.RevealTime;
    const std::pair<Ref<Z::AnimationCurve>*, const Ref<Z::AnimationCurve>*> curves[] = {
        {&u.CameraOrthoOffset, &v.CameraOrthoOffset}, {&u.TileScale, &v.TileScale},
        {&u.StartChannelVolume, &v.StartChannelVolume}, {&u.StartBackdropFade, &v.StartBackdropFade},
        {&u.ChannelVolume, &v.ChannelVolume},         {&u.MusicPitch, &v.MusicPitch},
        {&u.MusicVolume, &v.MusicVolume},             {&u.EmblemOffsetX, &v.EmblemOffsetX},
        {&u.EmblemOffsetY, &v.EmblemOffsetY},         {&u.EmblemScale, &v.EmblemScale},
        {&u.PageFade, &v.PageFade},                   {&u.TitleAlpha, &v.TitleAlpha},
        {&u.TitleScale, &v.TitleScale},               {&u.EmblemShade, &v.EmblemShade},
        {&u.EmblemRevealOffsetX, &v.EmblemRevealOffsetX}, {&u.EmblemRevealOffsetY, &v.EmblemRevealOffsetY},
        {&u.EmblemRevealScale, &v.EmblemRevealScale}, {&u.TileShade, &v.TileShade},
        {&u.TileOffsetX, &v.TileOffsetX},             {&u.TileOffsetY, &v.TileOffsetY},
        {&u.TileScaleReveal, &v.TileScaleReveal}};
    for (const auto& c : curves)
        TuningTakeCurve(*c.first, *c.second);
    u.RampA = TuningRampOf(v.RampA);
    u.RampB = TuningRampOf(v.RampB);
    u.RampC = TuningRampOf(v.RampC);
    u.RampD = TuningRampOf(v.RampD);

    m_hOpeningRamp = TuningRampOf(OpeningRampTexture);
    m_hRevealRamp = TuningRampOf(RevealRampTexture);
    TakeLevelRecords();
    return true;
}

void FrontEndController::TakeLevelRecords()
{
    const std::pair<LevelTransitionTuning*, LevelTransitionRecord*> records[] = {
        {&LevelStart, m_hLevelStartRecord.Get()}, {&ReturnToMenu, m_hReturnToMenuRecord.Get()}, {&ReturnWithUnlock, m_hReturnWithUnlockRecord.Get()}};
    for (const auto& [into, from] : records)
    {
        if (from == nullptr)
            continue;
        into->Duration = from->Duration;
        into->EmblemDissolveReverse = from->EmblemDissolveReverse;
        const std::pair<Ref<Z::AnimationCurve>*, const Ref<Z::AnimationCurve>*> curves[] = {
            {&into->MusicVolume, &from->MusicVolume},
            {&into->BeatScaleMultiplied, &from->BeatScaleMultiplied},
            {&into->BGAlpha, &from->BGAlpha},
            {&into->TextAlpha, &from->TextAlpha},
            {&into->CamOrthoOffset, &from->CamOrthoOffset},
            {&into->EmblemAlpha, &from->EmblemAlpha},
            {&into->EmblemDissolve, &from->EmblemDissolve},
            {&into->EmblemOffsetY, &from->EmblemOffsetY},
            {&into->EmblemScaleMultiplied, &from->EmblemScaleMultiplied},
            {&into->LockedEmblemAlpha, &from->LockedEmblemAlpha},
            {&into->LockedEmblemScaleMultiplied, &from->LockedEmblemScaleMultiplied}};
        for (const auto& c : curves)
            TuningTakeCurve(*c.first, *c.second);
        if (Ref<CurveRGBA> r = TuningRampOf(from->BGOverlayRamp))
            into->BGOverlayRamp = r;
        if (Ref<CurveRGBA> r = TuningRampOf(from->EmblemColorRamp))
            into->EmblemColour = r;
    }
}

void FrontEndController::ColourTitlePage()
{
    MenuPage* title = GetPageCount() > 0 ? m_hPages->get_Item(0).Get() : nullptr;
    if (title == nullptr)
        return;
    if (m_hOpeningRamp != nullptr && title->m_hLayeredItems != nullptr)
    {
        const Z::Color c = m_hOpeningRamp->Evaluate(0.0f);
        for (int32_t i = 0; i < title->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* b = title->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                b->SetTint(c.r, c.g, c.b, c.a);
    }
    if (m_hRevealRamp != nullptr && m_hSplashRenderers != nullptr)
    {
        const Z::Color c = m_hRevealRamp->Evaluate(0.0f);
        for (int32_t i = 0; i < m_hSplashRenderers->get_Count(); ++i)
            if (Z::Renderer* r = m_hSplashRenderers->get_Item(i).Get(); IsMenuObjectAlive(r))
                if (Ref<Z::Material> m = r->get_sharedMaterial(); m != nullptr)
                    m->SetColor(rt::NewString(kSplashColour), c);
    }
    // The opening's reveal brings the page's sprites in from nothing.
    if (title->m_hQuads != nullptr)
        for (int32_t i = 0; i < title->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = title->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(0.0f);
}
}  // namespace Game
