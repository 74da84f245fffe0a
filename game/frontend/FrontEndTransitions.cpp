// The front end's screen transitions: how long each code lasts, the mask
// wipe of codes 1 to 4 on the screen quad's material, what every code sets
// up when it starts and puts to rest when code 0 finishes it, and the
// per-frame part of the running transition in the carousel state.
#include <algorithm>

#include "game/flow/GameSessionState.h"
#include "game/frontend/FrontEndController.h"
#include "game/frontend/FrontEndPauseWidgets.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/menu/MenuQuad.h"
#include "game/menu/MenuTile.h"
#include "game/menu/MenuTextLabel.h"
#include "game/menu/MenuGroup.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PlatformServices.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

const char* const FrontEndController::kWipeProperties[10] = {
    "_WipeAPosX", "_WipeAPosY", "_WipeASizeX", "_WipeASizeY", "_WipeAAngle", "_WipeBPosX", "_WipeBPosY", "_WipeBSizeX", "_WipeBSizeY", "_WipeBAngle",
};

namespace
{
// Save values: the campaign's level and counters, the start page's level,
// the unlock progress.
constexpr int32_t kCampaignLevel = 12, kCampaignScore = 13, kCampaignItems = 14, kStartLevel = 15, kUnlockProgress = 16;
// Sound entries: the wheel's two channels, the title music, the locked
// layer, the one-shots of the returns and of the submenus.
// Entries 12 and up hold sound ids, not channels: the cues below play by id.
constexpr int32_t kChWheelA = 3, kChWheelB = 4, kChLockedLayer = 8, kSndReturnToTitle = 28, kSndFromSubmenu = 30,
                  kSndToSubmenu = 31, kSndToWheel = 33, kSndReturnToMenu = 49, kSndReturnToMenuSpecial = 51, kSndChapterReveal = 52;
// The chapter screen and its title's and subtitle's item keys.
constexpr int32_t kChapterScreen = 8, kChapterTitleItem = 31, kChapterSubtitleItem = 32;
// The text of the first locked overlay.
constexpr int32_t kLockTextItem = 39;
// Screens the transitions hide.
constexpr int32_t kLevelStartScreens[] = {4, 1, 0, 2, 3, 19, 10, 9, 8, 11};

// The wipe's property ids, resolved once: a wipe writes eleven of them a
// frame.
enum WipeId : int32_t { kIdProgress = 10, kIdReverse, kIdRamp, kIdMaskA, kIdMaskB, kIdFade, kIdCount };
int32_t s_WipeIds[kIdCount];
bool s_WipeIdsResolved = false;

int32_t WipeId(int32_t which)
{
    if (!s_WipeIdsResolved)
    {
        for (int32_t i = 0; i < 10; ++i)
            s_WipeIds[i] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeProperties[i]));
        s_WipeIds[kIdProgress] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeProgress));
        s_WipeIds[kIdReverse] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeReverse));
        s_WipeIds[kIdRamp] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeRamp));
        s_WipeIds[kIdMaskA] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeMaskA));
        s_WipeIds[kIdMaskB] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kWipeMaskB));
        s_WipeIds[kIdFade] = Z::Shader::PropertyToID(rt::NewString(FrontEndController::kTransitionProperty));
        s_WipeIdsResolved = true;
    }
    return s_WipeIds[which];
}

// The wipe's progress, and the shader variant that reads the masks only
// while the progress runs between its ends (the shader's own test): at rest
// the full-screen quad shows its whole picture without them.
void SetWipeProgress(Z::Material* mat, float p)
{
    mat->SetFloat(WipeId(kIdProgress), p);
    const Ref<System::String> keyword = rt::NewString("MENU_WIPE_RUNNING");
    if (p >= 0.0001f && p <= 0.9999f)
        mat->EnableKeyword(keyword);
    else
        mat->DisableKeyword(keyword);
}

// The sign wheel's alternative screen, which takes its panel's tint.
constexpr int32_t kPlainPanel = 18;

bool HasObject(const Ref<SceneNode>& node)
{
    return node != nullptr && IsMenuObjectAlive(node->m_hGameObject.Get());
}

// A curve without keys stands for the constant the record leaves it at.
float Eval(const Ref<Z::AnimationCurve>& curve, float t, float otherwise)
{
    return curve != nullptr ? curve->Evaluate(t) : otherwise;
}

// The node shown at its rest position with x 0.
void ShowAtRest(const Ref<SceneNode>& node, bool shown)
{
    if (!HasObject(node))
        return;
    node->m_localPosition.x = 0.0f;
    node->m_hGameObject->get_transform()->set_localPosition(node->m_localPosition);
    node->m_hGameObject->SetActive(shown);
}

void SetNodeShown(const Ref<SceneNode>& node, bool shown)
{
    if (HasObject(node))
        node->m_hGameObject->SetActive(shown);
}
}  // namespace

float FrontEndController::OrthoSizeForScreen()
{
    const int32_t width = std::max(1, Z::Screen::get_width()), height = std::max(1, Z::Screen::get_height());
    return 540.0f * std::max(1.0f, static_cast<float>(height) / (static_cast<float>(width) / ScreenMetrics::kAspect));
}

bool FrontEndController::IsSessionBusy()
{
    Ref<GameSessionState> session = Session();
    return session != nullptr && (session->HasPendingWork() || session->IsLoading());
}

int32_t FrontEndController::FindPageOfLevel(int32_t level)
{
    for (int32_t p = 1; p < GetPageCount(); ++p)
        if (LevelNumberOf(p) == level)
            return p;
    return 1;
}

MaskWipeTuning* FrontEndController::WipeRecordFor(int32_t code)
{
    switch (code)
    {
    case 1:
        return m_FirstStart ? TitleScreenToProlog.Get() : TitleScreenStart.Get();
    case 2:
        return ReturnToTitleScreen.Get();
    case 3:
        return TitleScreenToSubmenu.Get();
    case 4:
        return TitleScreenFromSubmenu.Get();
    default:
        return nullptr;
    }
}

void FrontEndController::SetUpMaskWipe(const MaskWipeTuning& r)
{
    MaskTransitionState& m = *m_hMaskTransition;
    m.ReverseMode = r.ReverseMode;
    m.RampTexture = r.RampTexture;
    m.Transition = r.Transition;
    m.MaskATexture = r.MaskATexture;
    m.MaskBTexture = r.MaskBTexture;
    // Positions are authored in reference pixels; the shader takes screen
    // fractions.
    const auto toUnits = [](Z::Vector2 v) { return Z::Vector2(v.x / ScreenMetrics::kReferenceWidth, v.y / ScreenMetrics::kReferenceHeight); };
    m.MaskAPosBegin = toUnits(r.MaskAPosBegin);
    m.MaskAPosEnd = toUnits(r.MaskAPosEnd);
    m.MaskBPosBegin = toUnits(r.MaskBPosBegin);
    m.MaskBPosEnd = toUnits(r.MaskBPosEnd);
    m.MaskASizeBegin = r.MaskASizeBegin;
    m.MaskASizeEnd = r.MaskASizeEnd;
    m.MaskBSizeBegin = r.MaskBSizeBegin;
    m.MaskBSizeEnd = r.MaskBSizeEnd;
    m.MaskAAngleBegin = r.MaskAAngleBegin;
    m.MaskAAngleEnd = r.MaskAAngleEnd;
    m.MaskBAngleBegin = r.MaskBAngleBegin;
    m.MaskBAngleEnd = r.MaskBAngleEnd;

    ResetDisplayCamera(false);
    if (m_hTransitionMaterial == nullptr)
        return;
    Z::Material* mat = m_hTransitionMaterial.Get();
    SetWipeProgress(mat, Eval(m.Transition, 0.0f, 0.0f));
    mat->SetTexture(WipeId(kIdRamp), m.RampTexture);
    mat->SetFloat(WipeId(kIdReverse), m.ReverseMode ? 1.0f : 0.0f);
    mat->SetTexture(WipeId(kIdMaskA), m.MaskATexture);
    mat->SetTexture(WipeId(kIdMaskB), m.MaskBTexture);
    const float begin[10] = {m.MaskAPosBegin.x, m.MaskAPosBegin.y, m.MaskASizeBegin.x, m.MaskASizeBegin.y, m.MaskAAngleBegin,
                             m.MaskBPosBegin.x, m.MaskBPosBegin.y, m.MaskBSizeBegin.x, m.MaskBSizeBegin.y, m.MaskBAngleBegin};
    for (int32_t i = 0; i < 10; ++i)
        mat->SetFloat(WipeId(i), begin[i]);
}

void FrontEndController::ResetDisplayCamera(bool renderCameraToo)
{
    const float size = OrthoSizeForScreen();
    if (renderCameraToo && m_hRenderCamera != nullptr)
        m_hRenderCamera->set_orthographicSize(size);
    if (m_hCamera != nullptr)
        m_hCamera->set_orthographicSize(size);
    if (m_hCameraNode != nullptr && m_hCameraNode->m_hTransform != nullptr)
        m_hCameraNode->m_hTransform->set_localRotation(Z::Quaternion::get_identity());
}

void FrontEndController::SetWipeShown(bool shown)
{
    if (m_hWipeRenderer != nullptr)
        m_hWipeRenderer->set_enabled(shown);
}

void FrontEndController::ShowWholeWipe()
{
    SetWipeShown(true);
    if (m_hTransitionMaterial == nullptr)
        return;
    SetWipeProgress(m_hTransitionMaterial.Get(), 1.0f);
    m_hTransitionMaterial->SetTexture(WipeId(kIdRamp), nullptr);
    m_hTransitionMaterial->SetFloat(WipeId(kIdReverse), 0.0f);
}

void FrontEndController::SetWipeFade(float fade)
{
    if (m_hTransitionMaterial != nullptr)
        m_hTransitionMaterial->SetFloat(WipeId(kIdFade), fade);
}

void FrontEndController::TickMaskWipe(float t)
{
    const MaskWipeTuning* record = WipeRecordFor(m_TransitionKind);
    if (record == nullptr)
        return;
    const MaskTransitionState& m = *m_hMaskTransition;
    const float d = record->Duration;
    const float p = Eval(m.Transition, d > 0.0f ? t / d : 1.0f, 0.0f);
    const float c = Z::Mathf::Clamp01(p);
    if (m_hTransitionMaterial != nullptr)
        WriteWipeValues(p, c);
    // The title music leaves over the first tenth of a wipe away from the
    // title page and comes back over the first tenth of one towards it.
    const float T = m_fTransitionDuration;
    const float in = T > 0.0f ? Z::Mathf::Clamp01(t / (0.1f * T)) : 1.0f;
    m_fTitleMusicVolume = m_TransitionKind == 1 || m_TransitionKind == 3 ? 1.0f - in : in;
}

void FrontEndController::WriteWipeValues(float p, float c)
{
    const MaskTransitionState& m = *m_hMaskTransition;
    Z::Material* mat = m_hTransitionMaterial.Get();
    SetWipeProgress(mat, p);
    const float values[10] = {
        Z::Mathf::Lerp(m.MaskAPosBegin.x, m.MaskAPosEnd.x, c),   Z::Mathf::Lerp(m.MaskAPosBegin.y, m.MaskAPosEnd.y, c),
        Z::Mathf::Lerp(m.MaskASizeBegin.x, m.MaskASizeEnd.x, c), Z::Mathf::Lerp(m.MaskASizeBegin.y, m.MaskASizeEnd.y, c),
        Z::Mathf::Lerp(m.MaskAAngleBegin, m.MaskAAngleEnd, c),   Z::Mathf::Lerp(m.MaskBPosBegin.x, m.MaskBPosEnd.x, c),
        Z::Mathf::Lerp(m.MaskBPosBegin.y, m.MaskBPosEnd.y, c),   Z::Mathf::Lerp(m.MaskBSizeBegin.x, m.MaskBSizeEnd.x, c),
        Z::Mathf::Lerp(m.MaskBSizeBegin.y, m.MaskBSizeEnd.y, c), Z::Mathf::Lerp(m.MaskBAngleBegin, m.MaskBAngleEnd, c),
    };
    for (int32_t i = 0; i < 10; ++i)
        mat->SetFloat(WipeId(i), values[i]);
}

void FrontEndController::ClearMaskTextures()
{
    if (m_hTransitionMaterial == nullptr)
        return;
    m_hTransitionMaterial->SetTexture(WipeId(kIdMaskA), nullptr);
    m_hTransitionMaterial->SetTexture(WipeId(kIdMaskB), nullptr);
    m_hTransitionMaterial->SetTexture(WipeId(kIdRamp), nullptr);
}

void FrontEndController::SetPageWidgetsShown(int32_t p, bool shown)
{
    SetPageWidgetAlpha(p, shown ? 1.0f : 0.0f);
}

void FrontEndController::SetPageWidgetAlpha(int32_t p, float a)
{
    if (p < 0 || p >= GetPageCount())
        return;
    MenuPage* page = m_hPages->get_Item(p).Get();
    if (page == nullptr)
        return;
    for (MenuDigitCounter* d : {page->m_hBestDisplay.Get(), page->m_hClearDisplay.Get()})
        if (d != nullptr)
            d->SetAlpha(a);
    if (page->m_hThresholdDisplays != nullptr)
        for (int32_t i = 0; i < page->m_hThresholdDisplays->get_Length(); ++i)
            if (MenuDigitCounter* d = (*page->m_hThresholdDisplays)[i].Get())
                d->SetAlpha(a);
    if (page->m_hQuads != nullptr)
        for (int32_t i = 0; i < page->m_hQuads->get_Count(); ++i)
            if (Ref<MenuQuad> q = page->m_hQuads->get_Item(i); IsMenuObjectAlive(q.Get()))
                q->SetAlphaA(a);
    if (page->m_hLabels != nullptr)
        for (int32_t i = 0; i < page->m_hLabels->get_Count(); ++i)
            if (Ref<MenuTextLabel> t = page->m_hLabels->get_Item(i); IsMenuObjectAlive(t.Get()))
                t->SetAlpha(a);
    if (page->m_hItemIcons != nullptr)
        for (int32_t i = 0; i < page->m_hItemIcons->get_Length(); ++i)
            if (Ref<MenuQuad> q = (*page->m_hItemIcons)[i]; IsMenuObjectAlive(q.Get()))
                q->SetAlphaA(a);
}

void FrontEndController::RestorePageWidgets(int32_t p)
{
    SetPageWidgetAlpha(p, 1.0f);
    MenuPage* page = p >= 0 && p < GetPageCount() ? m_hPages->get_Item(p).Get() : nullptr;
    if (page == nullptr)
        return;
    // Backdrops and tiles lose what the transitions' looks gave them.
    if (page->m_hLayeredItems != nullptr)
        for (int32_t i = 0; i < page->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* b = page->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                if (Ref<Z::Material> m = b->GetMaterial())
                {
                    m->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), 1.0f);
                    m->SetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry), MenuScreens::kClear);
                }
    if (page->m_hTiles != nullptr)
        for (int32_t i = 0; i < page->m_hTiles->get_Count(); ++i)
            if (MenuTile* tile = page->m_hTiles->get_Item(i).Get(); IsMenuObjectAlive(tile))
            {
                tile->SetGlow(1.0f);
                tile->SetValue(0.0f);
                tile->SetSwitch(false);
                tile->SetTint(0.0f, 0.0f, 0.0f, 0.0f);
            }
}

MenuTile* FrontEndController::FirstTileOf(int32_t p)
{
    if (p < 0 || p >= GetPageCount())
        return nullptr;
    MenuPage* page = m_hPages->get_Item(p).Get();
    if (page == nullptr || page->m_hTiles == nullptr || page->m_hTiles->get_Count() == 0)
        return nullptr;
    MenuTile* tile = page->m_hTiles->get_Item(0).Get();
    return IsMenuObjectAlive(tile) ? tile : nullptr;
}

void FrontEndController::ResetLevelStartTile(int32_t p)
{
    MenuTile* tile = FirstTileOf(p);
    if (tile == nullptr)
        return;
    // The carousel's shade and highlight are dropped; a run through the
    // carousel leaves the tile uncoloured.
    tile->SetValue(0.0f);
    tile->SetSwitch(false);
    const Z::Color c = m_CampaignMode ? MenuScreens::kClear : MenuScreens::Ramp(LevelStart.EmblemColour, 0.0f, MenuScreens::kClear);
    tile->SetTint(c.r, c.g, c.b, c.a);
}

void FrontEndController::ResetReturnTile(int32_t p, const LevelTransitionTuning& r)
{
    MenuTile* tile = FirstTileOf(p);
    if (tile == nullptr)
        return;
    // The return's first frame shows the tile as its record starts it.
    if (r.EmblemScaleMultiplied != nullptr && r.EmblemScaleMultiplied->get_length() > 0)
        tile->SetScale(r.EmblemScaleMultiplied->Evaluate(0.0f));
    if (!CurveRGBA::IsNullOrEmpty(r.EmblemColour))
    {
        const Z::Color c = r.EmblemColour->Evaluate(0.0f);
        tile->SetTint(c.r, c.g, c.b, c.a);
    }
}

void FrontEndController::ApplyLevelRecordLook(int32_t p, const LevelTransitionTuning& r, float x, float textAlpha, bool firstTile)
{
    if (p < 0 || p >= GetPageCount())
        return;
    MenuPage* page = m_hPages->get_Item(p).Get();
    if (page == nullptr)
        return;
    const auto authored = [](const Ref<Z::AnimationCurve>& c) { return c != nullptr && c->get_length() > 0; };
    // The backdrops fade and take the overlay ramp's colour.
    const bool overlay = !CurveRGBA::IsNullOrEmpty(r.BGOverlayRamp);
    if (page->m_hLayeredItems != nullptr && (authored(r.BGAlpha) || overlay))
    {
        const Z::Color c = overlay ? r.BGOverlayRamp->Evaluate(x) : MenuScreens::kClear;
        for (int32_t i = 0; i < page->m_hLayeredItems->get_Count(); ++i)
            if (LayeredMenuItem* b = page->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
                if (Ref<Z::Material> m = b->GetMaterial())
                {
                    if (authored(r.BGAlpha))
                        m->SetFloat(ShaderPropertyIds::Get(MenuScreens::kFadeEntry), r.BGAlpha->Evaluate(x));
                    if (overlay)
                        m->SetColor(ShaderPropertyIds::Get(MenuScreens::kTintEntry), c);
                }
    }
    if (textAlpha >= 0.0f)
        SetPageWidgetAlpha(p, textAlpha);
    // The emblems dissolve, scale, fade and take the emblem ramp's colour.
    if (page->m_hTiles == nullptr)
        return;
    for (int32_t i = 0; i < (firstTile ? std::min<int32_t>(1, page->m_hTiles->get_Count()) : page->m_hTiles->get_Count()); ++i)
    {
        MenuTile* tile = page->m_hTiles->get_Item(i).Get();
        if (!IsMenuObjectAlive(tile))
            continue;
        if (authored(r.EmblemDissolve))
        {
            tile->SetSwitch(r.EmblemDissolveReverse);
            tile->SetValue(r.EmblemDissolve->Evaluate(x));
        }
        if (authored(r.EmblemScaleMultiplied))
            tile->SetScale(r.EmblemScaleMultiplied->Evaluate(x));
        if (authored(r.EmblemAlpha))
            tile->SetGlow(r.EmblemAlpha->Evaluate(x));
        if (!CurveRGBA::IsNullOrEmpty(r.EmblemColour))
        {
            const Z::Color c = r.EmblemColour->Evaluate(x);
            tile->SetTint(c.r, c.g, c.b, c.a);
        }
    }
}

void FrontEndController::ApplyLockedOverlayLook(int32_t p, float x, float a)
{
    Ref<MenuGroup> group = MenuScreens::PanelOf(this, LockedOverlayOf(p));
    if (group == nullptr)
        return;
    for (List<Ref<MenuQuad>>* quads : {group->m_hQuads.Get(), group->m_hExtraQuads.Get()})
        if (quads != nullptr)
            for (int32_t i = 0; i < quads->get_Count(); ++i)
                if (MenuQuad* q = quads->get_Item(i).Get(); IsMenuObjectAlive(q))
                    q->SetAlphaA(a);
    if (group->m_hLabels != nullptr)
        for (int32_t i = 0; i < group->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = group->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
                t->SetAlpha(a);
    // The locked emblems fade and scale on the return record's own curves.
    if (group->m_hTiles != nullptr)
        for (int32_t i = 0; i < group->m_hTiles->get_Count(); ++i)
            if (MenuTile* tile = group->m_hTiles->get_Item(i).Get(); IsMenuObjectAlive(tile))
            {
                if (ReturnToMenu.LockedEmblemAlpha != nullptr && ReturnToMenu.LockedEmblemAlpha->get_length() > 0)
                    tile->SetGlow(ReturnToMenu.LockedEmblemAlpha->Evaluate(x));
                if (ReturnToMenu.LockedEmblemScaleMultiplied != nullptr && ReturnToMenu.LockedEmblemScaleMultiplied->get_length() > 0)
                    tile->SetScale(ReturnToMenu.LockedEmblemScaleMultiplied->Evaluate(x));
            }
}

void FrontEndController::ShowTitleMenuPage()
{
    m_TitleMenuPage = m_TitleMenuHomePage;
    m_TitleMenuPreviousPage = 8;
    if (m_hTitleMenuPages != nullptr && m_TitleMenuHomePage >= 0 && m_TitleMenuHomePage < m_hTitleMenuPages->get_Length())
        if (MenuSlot* slot = (*m_hTitleMenuPages)[m_TitleMenuHomePage].Get(); slot != nullptr && IsMenuObjectAlive(slot->m_hRoot.Get()))
            slot->m_hRoot->get_gameObject()->SetActive(true);
}

void FrontEndController::RefreshTitleMenu(int32_t code)
{
    if (code == 9)
        m_TitleMenuCursor[0] = m_TitleMenuCursor[1] = m_SavedCursor = 1;
    if (m_hTitleMenuPages == nullptr)
        return;
    for (int32_t i = 0; i < m_hTitleMenuPages->get_Length(); ++i)
        if (MenuSlot* slot = (*m_hTitleMenuPages)[i].Get(); slot != nullptr && IsMenuObjectAlive(slot->m_hSpareText.Get()))
            slot->m_hSpareText->SetText(rt::NewString(""));
}

// A submenu's panel under the wipe: the display camera shows its
// background, it stands at its rest place, and the plain panel takes its
// tint (texts that keep their own colour keep it).
void FrontEndController::ShowSubmenuScreen(int32_t key)
{
    Ref<MenuGroup> group;
    if (m_hPanels == nullptr || !m_hPanels->TryGetValue(key, &group) || group == nullptr)
    {
        ShowScreen(key, true);
        return;
    }
    const bool colours = !Z::Object::op_Equality(group->m_hColorSource.Get(), nullptr);
    if (colours)
        SetBackgroundColour(group->m_hColorSource->m_backgroundColor);
    ShowAtRest(group->m_hNode, true);
    if (key != kPlainPanel || !colours)
        return;
    const Z::Color tint = group->m_hColorSource->m_tintColor;
    for (int32_t i = 0; i < group->m_hQuads->get_Count(); ++i)
        if (Ref<MenuQuad> q = group->m_hQuads->get_Item(i); !Z::Object::op_Equality(q.Get(), nullptr))
            q->SetColor(tint.r, tint.g, tint.b, tint.a);
    for (int32_t i = 0; i < group->m_hLabels->get_Count(); ++i)
        if (Ref<MenuTextLabel> t = group->m_hLabels->get_Item(i); !Z::Object::op_Equality(t.Get(), nullptr))
        {
            const Z::Color c = t->m_overrideColor ? t->m_fixedColor : tint;
            t->SetColor(c.r, c.g, c.b, c.a);
        }
}

// A wipe back onto the title page: its music held to start over, its
// page shown under the wipe.
void FrontEndController::StartWipeToTitle(const MaskWipeTuning& record)
{
    m_fTransitionDuration = record.Duration;
    SetUpMaskWipe(record);
    SetWipeShown(true);
    m_fTitleMusicTime = 0.0f;
    m_TitleMusicHeld = true;
    if (GetPageCount() > 0)
        SetNodeShown(m_hPages->get_Item(0)->m_hNode, true);
}

// The start page of a title start: the first page on a new save, the
// campaign's level, or the last level chosen lowered to an open page.
int32_t FrontEndController::ChooseStartPage()
{
    Ref<SaveData> save = Services::GetSaveData();
    if (m_FirstStart)
        return 1;
    if (m_CampaignMode)
        return FindPageOfLevel(save->GetValue(kCampaignLevel));
    if (m_SecondSet)
        return kLastFirstSetPage + 1;
    int32_t p = FindPageOfLevel(save->GetValue(kStartLevel));
    while (p > 1 && (p > kLastFirstSetPage || IsPageLocked(p)))
        --p;
    return p;
}

// The second set opens on its first page: a locked one stands under its
// overlay at rest, in the overlay's tint and with the level's lock text,
// its emblems as a return starts them and its music muffled.
void FrontEndController::PrepareSecondSetStart()
{
    using namespace MenuScreens;
    const int32_t p = kLastFirstSetPage + 1;
    const bool locked = IsPageLocked(p);
    SetPageLowPass(p, locked);
    if (!locked)
        return;
    const int32_t key = LockedOverlayOf(p);
    ShowScreen(key, true);
    Ref<MenuGroup> group = PanelOf(this, key);
    if (group == nullptr)
        return;
    if (Ref<MenuTextLabel> text = LabelOf(this, kLockTextItem); text != nullptr && p < GetPageCount())
        if (MenuPage* page = m_hPages->get_Item(p).Get(); page != nullptr && IsMenuObjectAlive(page->m_hSettings.Get()) &&
                                                          page->m_hSettings->m_hLockTextKey != nullptr)
            text->SetText(page->m_hSettings->m_hLockTextKey);
    if (!Z::Object::op_Equality(group->m_hColorSource.Get(), nullptr))
    {
        const Z::Color tint = group->m_hColorSource->m_tintColor;
        for (int32_t i = 0; group->m_hQuads != nullptr && i < group->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = group->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetColor(tint.r, tint.g, tint.b, tint.a);
        for (int32_t i = 0; group->m_hLabels != nullptr && i < group->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = group->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
            {
                const Z::Color c = t->m_overrideColor ? t->m_fixedColor : tint;
                t->SetColor(c.r, c.g, c.b, c.a);
            }
    }
    for (int32_t i = 0; group->m_hTiles != nullptr && i < group->m_hTiles->get_Count(); ++i)
        if (MenuTile* tile = group->m_hTiles->get_Item(i).Get(); IsMenuObjectAlive(tile))
        {
            if (ReturnToMenu.LockedEmblemAlpha != nullptr && ReturnToMenu.LockedEmblemAlpha->get_length() > 0)
                tile->SetGlow(ReturnToMenu.LockedEmblemAlpha->Evaluate(0.0f));
            if (ReturnToMenu.LockedEmblemScaleMultiplied != nullptr && ReturnToMenu.LockedEmblemScaleMultiplied->get_length() > 0)
                tile->SetScale(ReturnToMenu.LockedEmblemScaleMultiplied->Evaluate(0.0f));
        }
    ShowAtRest(group->m_hNode, true);
}

// The chapter screen of a first start, at its beginning: backdrops and
// texts out, the level's chapter lines set, every heart shown unfaded;
// the page waits for the screen's page start.
void FrontEndController::ShowChapterScreen(const MenuSongSettings& level)
{
    using namespace MenuScreens;
    m_fUnlockQueueLimit = ChapterUnlock != nullptr ? ChapterUnlock->PageStart : 0.0f;
    ShowScreen(kChapterScreen, true);
    if (Ref<MenuGroup> panel = PanelOf(this, kChapterScreen); panel != nullptr)
        SetBackdrops(panel.Get(), 0.0f, nullptr, nullptr);
    for (int32_t key : {kChapterTitleItem, kChapterSubtitleItem})
    {
        if (Ref<MenuQuad> sprite = SpriteOf(this, key))
            sprite->ResetTransform();
        if (Ref<MenuTextLabel> text = LabelOf(this, key))
        {
            text->SetAlpha(0.0f);
            text->SetText(key == kChapterTitleItem ? level.m_hChapterTitleKey : level.m_hChapterSubtitleKey);
        }
    }
    if (m_hChapterHearts != nullptr)
        for (int32_t i = 0; i < m_hChapterHearts->get_Count(); ++i)
            if (SceneNode* heart = m_hChapterHearts->get_Item(i).Get(); heart != nullptr && IsMenuObjectAlive(heart->m_hRenderer.Get()))
            {
                heart->m_hRenderer->set_enabled(true);
                if (Ref<Z::Material> m = heart->m_hRenderer->get_sharedMaterial())
                    m->SetFloat(ShaderPropertyIds::Get(kFadeEntry), 0.0f);
            }
    PlaySoundId(kSndChapterReveal);
}

// A copy of the save written on another device and waiting in the cloud
// joins the save before a title start or a submenu shows what it holds.
void FrontEndController::MergeCloudSave()
{
    PlatformServices& platform = PlatformServices::GetInstance();
    CloudComponent* cloud = platform.IsStarted() ? platform.GetCloud() : nullptr;
    if (cloud == nullptr || !cloud->HasIncoming())
        return;
    cloud->MergeInto(Services::GetSaveData().Get());
    RefreshSongProgress();
}

void FrontEndController::StartTransitionScreens(int32_t code)
{
    Ref<SaveData> save = Services::GetSaveData();
    switch (code)
    {
    case 1:
    {
        MergeCloudSave();
        m_FirstStart = !m_CampaignMode && !m_SecondSet && save->GetValue(kUnlockProgress) < 0;
        const MaskWipeTuning& record = *WipeRecordFor(1);
        m_fTransitionDuration = std::max(record.Duration, m_FirstStart ? ReturnWithUnlock.Duration : ReturnToMenu.Duration);
        SetUpMaskWipe(record);
        m_StartPage = ChooseStartPage();
        if (m_SecondSet)
            PrepareSecondSetStart();
        if (m_StartPage >= GetPageCount())
        {
            // A remembered page this carousel does not have starts it over
            // on page 1, and the save stops naming it.
            m_StartPage = 1;
            if (m_CampaignMode)
            {
                save->SetValue(kCampaignScore, 0);
                save->SetValue(kCampaignItems, 0);
                save->SetValue(kCampaignLevel, LevelNumberOf(1));
            }
            else
                save->SetValue(kStartLevel, LevelNumberOf(1));
            save->SaveAndSync();
        }
        if (m_StartPage < GetPageCount())
        {
            MenuPage* start = m_hPages->get_Item(m_StartPage).Get();
            // The wipe opens onto the start page's own background.
            if (start != nullptr && start->m_hSettings != nullptr)
                SetBackgroundColour(m_CampaignMode || m_UseSecondColours ? start->m_hSettings->m_backgroundColorB
                                                                         : start->m_hSettings->m_backgroundColor);
            if (start != nullptr)
                ShowAtRest(start->m_hNode, true);
            SetPageWidgetsShown(m_StartPage, false);
        }
        MenuSongSettings* level = m_StartPage < GetPageCount() && m_hPages->get_Item(m_StartPage) != nullptr
                                      ? m_hPages->get_Item(m_StartPage)->m_hSettings.Get()
                                      : nullptr;
        if (m_CampaignMode)
        {
            // A campaign opens under its level's preview, silent until the
            // level start brings it up.
            if (level != nullptr && level->m_hPreviewClip != nullptr && IsMenuObjectAlive(m_hMusicSource.Get()))
                StartSilentPreview(*level, m_hMusicSource);
            break;
        }
        if (!m_FirstStart)
        {
            ResetReturnTile(m_StartPage, ReturnToMenu);
            break;
        }
        // The first level opens and its presentation runs inside the wipe:
        // the chapter screen when the level opens a chapter.
        save->SetValue(kUnlockProgress, 0);
        save->SaveAndSync();
        m_fUnlockQueueTimer = 0.0f;
        m_UnlockQueuePending = m_UnlockPageRelease = true;
        m_fUnlockQueueLimit = 0.0f;
        if (level != nullptr && level->OpensChapter())
            ShowChapterScreen(*level);
        ResetReturnTile(m_StartPage, ReturnWithUnlock);
        break;
    }
    case 2:
        StartWipeToTitle(*ReturnToTitleScreen);
        RestartSoundId(kSndReturnToTitle);
        // A title start cut short left its page part faded in; the way
        // back fades it out from there.
        if (m_TitleSkipped)
            SetPageWidgetAlpha(m_CurrentPage, m_fTitleSkipAlpha);
        RefreshTitleMenu(2);
        break;
    case 3:
        MergeCloudSave();
        m_fTransitionDuration = TitleScreenToSubmenu->Duration;
        SetUpMaskWipe(*TitleScreenToSubmenu);
        ShowSubmenuScreen(m_Submenu);
        if (m_Submenu == 5)
            OpenSettingsPage(5);
        else if (m_Submenu == 7)
            OpenExtraSettingsPage();
        if (m_Submenu == 13)
            PrepareSignWheel();
        RestartSoundId(m_Submenu == 13 || m_Submenu == 18 ? kSndToWheel : kSndToSubmenu);
        break;
    case 4:
        StartWipeToTitle(*TitleScreenFromSubmenu);
        if (m_OpenSubmenu != 13 && m_OpenSubmenu != 18)
            RestartSoundId(kSndFromSubmenu);
        RefreshTitleMenu(4);
        break;
    case 5:
    case 6:
        m_fTransitionDuration =
            Z::Mathf::Lerp(LevelSelectTransition->TransitionTimeSec, LevelSelectTransition->FastTransitionTimeSec, GetFastMoveFactor());
        break;
    case 7:
        m_fTransitionDuration = LevelStart.Duration;
        m_fLevelStartTime = m_fLevelStartRunTime = 0.0f;
        m_LevelStarted = false;
        m_LevelStartInit = m_LevelStartPending = true;
        ResetLevelStartTile(m_CurrentPage);
        // A page of the second set stands for a run through the carousel:
        // it is remembered as the page to return to, and the run starts on
        // page 1 (the special last page plays its own level). Any other
        // level outside a run has no page to return to.
        if (IsCarouselLevelPage(m_CurrentPage))
        {
            m_ReturnPage = m_CurrentPage;
            if (m_CurrentPage != kSpecialPage)
                m_TargetPage = m_CurrentPage = 1;
            else if (!m_CampaignMode)
                // The special last page's level starts on its own colour.
                if (Ref<LevelSelectTunables> special = SpecialPageMusic(); special != nullptr)
                    SetBackgroundColour(special->m_levelColor);
        }
        else if (!m_CampaignMode)
            m_ReturnPage = -1;
        break;
    case 8:
        m_ReturnFrames = 0;
        m_SessionIdleFrames = 0;
        // A song unlock's return lasts its start and the move to the
        // unlocked page.
        m_fTransitionDuration = m_ShowUnlock            ? UnlockTuning.StartTime + UnlockTuning.MoveTime
                                : m_UnlockQueuePending ? ReturnWithUnlock.Duration
                                                       : ReturnToMenu.Duration;
        m_fMusicDelay = 0.0f;
        // The level start left the camera at its offset.
        ResetDisplayCamera(false);
        SetPageWidgetsShown(m_CurrentPage, false);
        ShowScreen(1, false);
        if (!m_CampaignMode)
            ResetReturnTile(LevelTransitionPage(), m_UnlockQueuePending ? ReturnWithUnlock : ReturnToMenu);
        if (!m_CampaignMode && !m_UnlockQueuePending)
            PlaySoundId(m_ShowUnlock ? kSndReturnToMenuSpecial : kSndReturnToMenu);
        break;
    case 9:
        m_fTransitionDuration = OpeningLogoTime + OpeningFadeTime;
        ShowScreen(1, false);
        for (int32_t p = 0; p < GetPageCount(); ++p)
        {
            if (MenuPage* page = m_hPages->get_Item(p).Get())
                SetNodeShown(page->m_hNode, false);
            RestorePageWidgets(p);
        }
        m_TargetPage = m_CurrentPage = 0;
        m_fMusicDelay = OpeningLogoTime;
        SetWipeShown(true);
        ResetDisplayCamera(false);
        RefreshTitleMenu(9);
        break;
    default:
        break;
    }
}

void FrontEndController::FinishTransitionScreens(int32_t code)
{
    switch (code)
    {
    case 1:
        m_fUnlockQueueTimer = 0.0f;
        m_UnlockQueuePending = m_UnlockPageRelease = false;
        for (int32_t key : {10, 9, 8})
            ShowScreen(key, false);
        // The carousel's pages are drawn by the display camera itself; the
        // title's picture goes.
        SetWipeShown(false);
        SetWipeFade(0.0f);
        m_TargetPage = m_CurrentPage = m_StartPage;
        if (GetPageCount() > 0)
            SetNodeShown(m_hPages->get_Item(0)->m_hNode, false);
        StopSound(FrontEndController::kTitleMusicChannel);
        ShowTitleMenuPage();
        ClearMaskTextures();
        break;
    case 2:
        if (m_CurrentPage > 0 && m_CurrentPage < GetPageCount())
        {
            MenuPage* page = m_hPages->get_Item(m_CurrentPage).Get();
            if (page != nullptr)
            {
                SetNodeShown(page->m_hNode, false);
                if (IsMenuObjectAlive(page->m_hPreviewSource.Get()))
                    page->m_hPreviewSource->Stop();
            }
            if (IsPageLocked(m_CurrentPage))
                ShowScreen(LockedOverlayOf(m_CurrentPage), false);
        }
        m_TargetPage = m_CurrentPage = 0;
        m_TitleSkipped = false;
        StopSound(kChLockedLayer);
        ClearMaskTextures();
        break;
    case 3:
        SetWipeShown(false);
        SetWipeFade(0.0f);
        m_OpenSubmenu = m_Submenu;
        if (GetPageCount() > 0)
            SetNodeShown(m_hPages->get_Item(0)->m_hNode, false);
        StopSound(FrontEndController::kTitleMusicChannel);
        if (m_Submenu == 5)
            SetState(7);
        else if (m_Submenu == 7)
            SetState(9);
        else if (m_Submenu == 13 || m_Submenu == 18)
            SetState(10);
        ClearMaskTextures();
        break;
    case 4:
        if (m_OpenSubmenu == 13 || m_OpenSubmenu == 18)
        {
            StopSound(kChWheelA);
            StopSound(kChWheelB);
        }
        ShowScreen(m_OpenSubmenu, false);
        m_Submenu = m_OpenSubmenu;
        m_OpenSubmenu = -1;
        ClearMaskTextures();
        break;
    case 7:
    case 8:
        if (!m_CampaignMode)
            for (int32_t p = 1; p < GetPageCount(); ++p)
                RestorePageWidgets(p);
        if (code == 8)
        {
            m_fUnlockQueueTimer = 0.0f;
            m_UnlockQueuePending = m_UnlockPageRelease = false;
            for (int32_t key : kLevelStartScreens)
                ShowScreen(key, false);
            // The carousel stands on its page's own background again.
            if (m_ReturnPage != kSpecialPage && m_CurrentPage >= 0 && m_CurrentPage < GetPageCount())
                if (MenuPage* page = m_hPages->get_Item(m_CurrentPage).Get(); page != nullptr && IsMenuObjectAlive(page->m_hSettings.Get()))
                    SetBackgroundColour(m_CampaignMode || m_UseSecondColours ? page->m_hSettings->m_backgroundColorB : page->m_hSettings->m_backgroundColor);
            if (!m_CampaignMode && m_UseSecondColours && IsMenuObjectAlive(m_hMusicSource.Get()))
                m_hMusicSource->Stop();
        }
        break;
    default:
        break;
    }
}

// The submenu being opened runs its own step under the wipe, so its
// music, beat and rows are live as it slides in; the state takes over at
// the wipe's end.
void FrontEndController::StepSubmenuSlideIn(float dt)
{
    using namespace MenuScreens;
    const float d = TitleScreenToSubmenu->Duration;
    const float x = d > 0.0f ? Z::Mathf::Clamp01(m_fTransitionTime / d) : 1.0f;
    switch (m_Submenu)
    {
    case 5:
        UpdateSettingsPage(5, dt);
        AnimateSubmenuIn(5, x);
        break;
    case 7:
        UpdateExtraSettingsPage(dt);
        AnimateSubmenuIn(7, x);
        break;
    case 13:
    case 18:
    {
        UpdateSignWheel(dt);
        MenuGroup* panel = PanelOf(this, m_Submenu).Get();
        if (panel == nullptr)
            break;
        const Z::Color overlay = Ramp(m_hSubmenuOverlayRamp, x, kClear);
        SetBackdrops(panel, Curve(SettingsBasics->GoToSubmenuBGAlpha, x, x), &overlay, nullptr);
        const float a = Curve(SettingsBasics->GoToSubmenuTextAlpha, x, x);
        for (int32_t i = 0; panel->m_hQuads != nullptr && i < panel->m_hQuads->get_Count(); ++i)
            if (MenuQuad* q = panel->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
                q->SetAlphaA(a);
        for (int32_t i = 0; panel->m_hLabels != nullptr && i < panel->m_hLabels->get_Count(); ++i)
            if (MenuTextLabel* t = panel->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
                t->SetAlpha(a);
        // The wheel grows and rises into its place with the wipe.
        if (m_Submenu == 13 && m_hWheelAnchor != nullptr && m_hWheelAnchor->m_hTransform != nullptr && m_hMenuSettings != nullptr)
        {
            const MenuSettingsWheelMove* in = m_hMenuSettings->TitlescreenToZodiac.Get();
            const float k = Curve(in->WheelScaleUniform, x, 1.0f), dy = Curve(in->WheelOffsetY, x, 0.0f);
            Z::Transform* wheel = m_hWheelAnchor->m_hTransform.Get();
            const Z::Vector3 base = m_hWheelAnchor->m_localPosition, scale = m_hWheelAnchor->m_localScale;
            wheel->set_localPosition(Z::Vector3(base.x, base.y + dy, base.z));
            wheel->set_localScale(Z::Vector3(scale.x * k, scale.y * k, wheel->get_localScale().z));
        }
        break;
    }
    default:
        break;
    }
}

void FrontEndController::RunTransition(int32_t code)
{
    if (code == 0)
    {
        m_FirstStart = false;
        ResetDisplayCamera(true);
        FinishTransitionScreens(m_TransitionKind);
    }
    else if (code >= 1 && code <= 9)
        StartTransitionScreens(code);
    m_TransitionKind = code;
    m_fTransitionTime = 0.0f;
}

void FrontEndController::StepTransition(float dt)
{
    const int32_t kind = m_TransitionKind;
    switch (kind)
    {
    case 1:
        if (m_UnlockQueuePending)
        {
            // A first start's presentation (its chapter screen, if any)
            // runs on its own clock and brings the first page in itself;
            // the wipe and the title music follow that clock.
            UpdateUnlockPresentation(dt, m_Beat.phase4, m_fBeatValue, MenuScreens::Ramp(m_hBeatRamp, m_Beat.phase4, MenuScreens::kClear));
            TickMaskWipe(m_fUnlockQueueTimer);
        }
        else
        {
            TickMaskWipe(m_fTransitionTime);
            if (m_CampaignMode)
                SetSessionFade(ObjectFactory::SineEase(1.0f - (m_fTransitionDuration > 0.0f ? m_fTransitionTime / m_fTransitionDuration : 1.0f)));
            else if (m_ShowUnlock)
                StepSongUnlockStart();
            else
            {
                const float d = ReturnToMenu.Duration;
                const float x = d > 0.0f ? Z::Mathf::Clamp01(m_fTransitionTime / d) : 1.0f;
                if (IsPageLocked(m_StartPage))
                    ApplyLockedOverlayLook(m_StartPage, x, m_TitleSkipped ? m_fTitleSkipAlpha : Z::Mathf::Clamp01((m_fTransitionTime - 0.3f) * 2.0f));
                ApplyLevelRecordLook(m_StartPage, ReturnToMenu, x, m_TitleSkipped ? m_fTitleSkipAlpha : Eval(ReturnToMenu.TextAlpha, x, x));
            }
        }
        break;
    case 2:
    {
        TickMaskWipe(m_fTransitionTime);
        const float T = m_fTransitionDuration;
        const float x = T > 0.0f ? m_fTransitionTime / T : 1.0f;
        const float a = Eval(ReturnToTitleScreen->TextAlpha, x, Z::Mathf::Clamp01(x));
        if (m_TitleSkipped)
            SetPageWidgetAlpha(m_CurrentPage, (1.0f - a) * m_fTitleSkipAlpha);
        break;
    }
    case 3:
        TickMaskWipe(m_fTransitionTime);
        StepSubmenuSlideIn(dt);
        break;
    case 4:
        TickMaskWipe(m_fTransitionTime);
        // The wheel's screens fade their music out with their own step.
        if (m_OpenSubmenu == 13 || m_OpenSubmenu == 18)
            UpdateSignWheel(dt);
        break;
    case 7:
        if (m_LevelStartInit)
            PrepareLevelStartMusic();
        m_LevelStartInit = false;
        // The page's preview comes up under the level start; the special
        // last page's random track on its record's curves.
        if (!m_LevelStarted && !m_CampaignMode && m_PreviewActive && IsMenuObjectAlive(m_hMusicSource.Get()))
        {
            const float d = LevelStart.Duration;
            const float x = d > 0.0f ? Z::Mathf::Clamp01(m_fTransitionTime / d) : 1.0f;
            if (Ref<LevelSelectTunables> special = SpecialPageMusic(); special != nullptr)
                FollowSpecialCurves(m_hMusicSource.Get(), special->m_hIntroPitch, special->m_hIntroVolume, x);
            else if (m_UseSecondColours)
                GameUtil::SetAudioVolume(m_hMusicSource, x * m_fPreviewVolume);
        }
        // Until the hand-over the level's sounds stay silent, its music
        // comes up on the record's curve and the page takes the record's
        // look.
        if (!m_LevelStarted && !m_CampaignMode)
        {
            const float d = LevelStart.Duration;
            const float x = d > 0.0f ? Z::Mathf::Clamp01(m_fTransitionTime / d) : 1.0f;
            if (Ref<GameAudioManager> audio = Services::GetAudio())
            {
                audio->SetGroupScale1And9(false, 0.0f);
                audio->SetGroupScale8(false, 0.0f);
                if (LevelStart.MusicVolume != nullptr && LevelStart.MusicVolume->get_length() > 0)
                    audio->SetGroupScale0(false, LevelStart.MusicVolume->Evaluate(x));
            }
            SetSessionFade(ObjectFactory::SineEase(1.0f - x));
            ApplyLevelRecordLook(LevelTransitionPage(), LevelStart, x,
                                 LevelStart.TextAlpha != nullptr && LevelStart.TextAlpha->get_length() > 0 ? LevelStart.TextAlpha->Evaluate(x) : -1.0f);
            if (LevelStart.CamOrthoOffset != nullptr && LevelStart.CamOrthoOffset->get_length() > 0 && IsMenuObjectAlive(m_hCamera.Get()))
                m_hCamera->set_orthographicSize(OrthoSizeForScreen() + LevelStart.CamOrthoOffset->Evaluate(x));
        }
        // The level is handed over once the wipe has run and the session
        // has finished what it was doing.
        if (!m_LevelStarted && m_fTransitionTime > LevelStart.Duration && !IsSessionBusy())
        {
            m_LevelStarted = true;
            // The level takes the screen: its page would otherwise show over
            // it whenever the display camera draws over the level (pause,
            // results).  A run from the second set plays from page 1 while
            // the page it was started from is still the one shown.
            for (int32_t shown : {m_CurrentPage, m_ReturnPage})
                if (shown > 0 && shown < GetPageCount())
                    if (MenuPage* page = m_hPages->get_Item(shown).Get())
                        SetNodeShown(page->m_hNode, false);
            // No page shows while the level plays: its images make room.
            ReleasePageImages();
            // The camera's offset closed in on the page; what the display
            // camera draws over the level keeps its own size.
            ResetDisplayCamera(false);
            // The special last page's level plays a track drawn from its
            // record's list.
            HandOverSpecialPageMusic();
            if (Ref<SaveData> save = Services::GetSaveData(); save != nullptr)
                save->SaveAndSync();
        }
        if (m_LevelStarted)
            m_fLevelStartTime += dt;
        break;
    case 8:
        // The return waits for five idle frames of the session.
        if (IsSessionBusy())
            m_SessionIdleFrames = 0;
        else if (++m_SessionIdleFrames == 2 && !m_CampaignMode)
            LoadPageImages();
        if (m_SessionIdleFrames < 5)
            m_fTransitionTime = 0.0f;
        // Queued unlocks present themselves before the page comes back.
        else if (m_UnlockQueuePending)
            UpdateUnlockPresentation(dt, m_Beat.phase4, m_fBeatValue, MenuScreens::Ramp(m_hBeatRamp, m_Beat.phase4, MenuScreens::kClear));
        else
        {
            // The menu uncovers the screen over the return (the unlock's
            // start when a song unlocks): the level's preview fades out,
            // its music follows the record and the page comes back in the
            // record's look, its texts fading in.
            const float d = m_ShowUnlock ? UnlockTuning.StartTime : ReturnToMenu.Duration;
            const float x = d > 0.0f ? Z::Mathf::Clamp01(m_fTransitionTime / d) : 1.0f;
            SetSessionFade(ObjectFactory::SineEase(x));
            if (IsMenuObjectAlive(m_hMusicSource.Get()) && m_hMusicSource->get_isPlaying())
                GameUtil::SetAudioVolume(m_hMusicSource, (1.0f - x) * m_fPreviewVolume);
            if (ReturnToMenu.MusicVolume != nullptr && ReturnToMenu.MusicVolume->get_length() > 0)
                if (Ref<GameAudioManager> audio = Services::GetAudio())
                    audio->SetGroupScale0(false, ReturnToMenu.MusicVolume->Evaluate(x));
            if (m_ShowUnlock)
                StepSongUnlockStart();
            else
                ApplyLevelRecordLook(LevelTransitionPage(), ReturnToMenu, x, Eval(ReturnToMenu.TextAlpha, x, x));
        }
        if (m_TransitionKind != kind)
            return;
        break;
    case 9:
        if (IsSessionBusy())
        {
            m_CampaignMode = false;
            m_fTransitionTime = 0.0f;
            m_fTitleMusicVolume = 0.0f;
        }
        else if (!m_OpeningPending && GetPageCount() > 0 && HasObject(m_hPages->get_Item(0)->m_hNode) &&
                 !m_hPages->get_Item(0)->m_hNode->m_hGameObject->get_activeSelf())
        {
            m_fTransitionTime = 0.0f;
            StartTitleIntro(true, false);
        }
        break;
    default:
        break;
    }
    SetChannelVolume(FrontEndController::kTitleMusicChannel, m_fTitleMusicVolume);
    if (kind != 0 && kind != 7 && m_fTransitionTime > m_fTransitionDuration)
        RunTransition(0);
}

void MaskTransitionState::rt_Describe(rt::ClassBuilder<MaskTransitionState>& b)
{
    b.Field("ReverseMode", &MaskTransitionState::ReverseMode);
}
}  // namespace Game

ZERUZ_REGISTER(Game::MaskTransitionState)
