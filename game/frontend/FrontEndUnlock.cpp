// The unlock announcement: the dialog for the head of the unlock queue,
// prepared with its kind's texts, icon and jingle, and the kind's effect
// on the save data.
#include <algorithm>

#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace Z = ZeruzEngine;

const char* const FrontEndController::kUnlockEntryNames[kUnlockKinds] = {"Unlock Zodiac", "Unlock Album", "Unlock Hardcore Album",
                                                                        "Unlock Zodiac B-Side", "Yolo Completed"};

namespace
{
// Save values: the sign wheel, its second side, the post-game flag.
constexpr int32_t kSignWheelValue = 17, kWheelSideValue = 18, kPostGameValue = 19;
// The album pages: the last of the first set and the hardcore album's.
constexpr int32_t kAlbumProgress = 23, kHardcoreProgress = 24;
// Channel entries: the wheel ambience and the dialog's jingle.
constexpr int32_t kWheelChannelEntry = 3, kJingleChannelEntry = 9;
constexpr int32_t kDialogScreen = 19;
// Each kind's icon sprite item and jingle (A, B or C).
constexpr int32_t kIcons[FrontEndController::kUnlockKinds] = {41, 42, 43, 41, 44};
constexpr char kJingles[FrontEndController::kUnlockKinds] = {'A', 'B', 'B', 'A', 'C'};
constexpr const char kJinglePrefix[] = "FrontEnd/UnlockJingle";
constexpr const char kWheelAmbience[] = "FrontEnd/Sound03";
constexpr int32_t kUnlockFadeEntry = 1;

Ref<MenuQuad> SpriteItem(FrontEndController* fe, int32_t key)
{
    Ref<MenuQuad> q;
    return fe->m_hSpriteItems->TryGetValue(key, &q) && IsMenuObjectAlive(q.Get()) ? q : nullptr;
}

Ref<MenuTextLabel> TextItem(FrontEndController* fe, int32_t key)
{
    Ref<MenuTextLabel> t;
    return fe->m_hTextItems->TryGetValue(key, &t) && IsMenuObjectAlive(t.Get()) ? t : nullptr;
}

int32_t SoundIdOf(const std::string& name)
{
    Ref<GameAudioManager> audio = Services::m_hAudio;
    return audio != nullptr ? audio->GetSoundId(rt::NewString(name.c_str())) : 0;
}

void Bind(FrontEndController* fe, int32_t entry, int32_t soundId)
{
    Ref<SoundChannelManager> channels = Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
    if (channels != nullptr && (*fe->m_Sounds)[entry] >= 0 && soundId != 0)
        channels->AssignChannel((*fe->m_Sounds)[entry], soundId);
}
}  // namespace

void FrontEndController::ApplyUnlockEffect(int32_t kind)
{
    Ref<SaveData> save = Services::GetSaveData();
    switch (kind)
    {
    case 0:
        save->SetValue(kSignWheelValue, 1);
        if (m_hWheelOption != nullptr)
            m_hWheelOption->m_hGameObject->SetActive(true);
        Bind(this, kWheelChannelEntry, SoundIdOf(kWheelAmbience));
        break;
    case 1:
        // The album never takes back a later unlock.
        save->SetUnlockProgress(std::max(save->GetUnlockProgress(), kAlbumProgress));
        break;
    case 2:
        save->SetUnlockProgress(kHardcoreProgress);
        break;
    case 3:
        save->SetValue(kWheelSideValue, 1);
        break;
    case 4:
        // Every level page's targets again from its level record.
        save->SetValue(kPostGameValue, 1);
        RefreshSongProgress();
        break;
    default:
        return;
    }
    save->SaveAndSync();
}

void FrontEndController::ShowUnlockDialog()
{
    m_UnlockDialogShown = true;
    for (int32_t key : {42, 41, 43, 44})
        if (Ref<MenuQuad> icon = SpriteItem(this, key))
            icon->SetAlphaB(0.0f);
    if (m_UnlockQueue == nullptr || m_UnlockQueue->get_Count() == 0)
        return;
    const int32_t kind = m_UnlockQueue->get_Item(0);
    Z::Color textColour(1.0f, 1.0f, 1.0f, 1.0f);
    if (kind >= 0 && kind < kUnlockKinds)
    {
        const UnlockEntry& entry = m_UnlockEntries[kind];
        textColour = entry.TextColor;
        m_UnlockIcon = kIcons[kind];
        m_hUnlockIconRamp = entry.IconRamp;
        if (Ref<MenuTextLabel> header = TextItem(this, 41))
            header->SetText(entry.Header != nullptr ? entry.Header : rt::NewString(""));
        if (Ref<MenuTextLabel> text = TextItem(this, 42))
            text->SetText(entry.Description != nullptr ? entry.Description : rt::NewString(""));
        ApplyUnlockEffect(kind);
        m_UnlockJingleSound = SoundIdOf(std::string(kJinglePrefix) + kJingles[kind]);
        Bind(this, kJingleChannelEntry, m_UnlockJingleSound);
    }
    RefreshPageLocks();
    for (int32_t key : {40, 39})
        if (Ref<MenuQuad> frame = SpriteItem(this, key))
            frame->ResetTransform();
    if (Ref<MenuQuad> icon = SpriteItem(this, m_UnlockIcon))
    {
        icon->SetAlphaB(1.0f);
        const Z::Color c = CurveRGBA::IsNullOrEmpty(m_hUnlockIconRamp) ? Z::Color(1.0f, 1.0f, 1.0f, 1.0f) : m_hUnlockIconRamp->Evaluate(0.0f);
        icon->SetColor(c.r, c.g, c.b, c.a);
    }
    // The dialog: one backdrop per kind (the last one for any later kind),
    // texts and sprites hidden until the show phase brings them in.
    Ref<MenuGroup> dialog;
    if (m_hPanels == nullptr || !m_hPanels->TryGetValue(kDialogScreen, &dialog) || dialog == nullptr)
        return;
    const int32_t backdrops = dialog->m_hLayeredItems->get_Count();
    const int32_t shown = std::clamp(kind, 0, std::max(backdrops - 1, 0));
    for (int32_t i = 0; i < backdrops; ++i)
        if (LayeredMenuItem* b = dialog->m_hLayeredItems->get_Item(i).Get(); IsMenuObjectAlive(b))
        {
            if (Ref<Z::Material> m = b->GetMaterial())
                m->SetFloat(ShaderPropertyIds::Get(kUnlockFadeEntry), 0.0f);
            b->get_gameObject()->SetActive(i == shown);
        }
    for (int32_t i = 0; i < dialog->m_hLabels->get_Count(); ++i)
        if (MenuTextLabel* t = dialog->m_hLabels->get_Item(i).Get(); IsMenuObjectAlive(t))
        {
            t->SetColor(textColour.r, textColour.g, textColour.b, textColour.a);
            t->SetAlpha(0.0f);
        }
    for (int32_t i = 0; i < dialog->m_hQuads->get_Count(); ++i)
        if (MenuQuad* q = dialog->m_hQuads->get_Item(i).Get(); IsMenuObjectAlive(q))
            q->SetAlphaA(0.0f);
}
}  // namespace Game
