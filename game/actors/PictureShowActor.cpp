/*
 * Drives a set of Level2DBackground elements against the level time. Init gathers and hides them
 * and, if the scene has the camera, makes the render texture view, so it comes before Restart and
 * Update, which hide and step what it collected. Restart puts the state for the current time in
 * place directly, while Update moves from m_iCurrent to m_iTarget over several calls. Both walk
 * the switch frames from the last entry down and turn an index into an element through Picture,
 * where null stands for an entry that cannot be shown.
 */
#include "game/actors/PictureShowActor.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Null is accepted, so the result of Picture can be passed straight in. The whole game object is
// switched, not just the background component.
void PictureSetShown(Ref<Level2DBackground> e, bool shown)
{
    if (e != nullptr)
        e->get_gameObject()->SetActive(shown);
}

// With alpha 0 the overlay leaves the picture's own colours alone. Between this and the default
// opaque black a lerp changes alpha only, as red, green and blue are zero in both.
const Z::Color kPictureClear(0.0f, 0.0f, 0.0f, 0.0f);
}  // namespace

void PictureShowActor::Ctor()
{
    m_hElements = rt::New<List<Ref<Level2DBackground>>>();
    m_hViewSettings = rt::New<RenderTextureSettings>();
    m_bUseFrames = true;
    m_cFadeColor = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_fFadeDuration = 1.0f;
    m_aSwitchFrames = rt::NewArray<int32_t>(0);
    m_aPictures = rt::NewArray<Ref<Level2DBackground>>(0);
    m_iCurrent = 0;
    m_iTarget = -1;
    m_fSwitchElapsed = 0.0f;
    m_bSwitching = false;
}

Ref<Level2DBackground> PictureShowActor::Picture(int32_t i)
{
    // An entry past either list, or an empty one, is no picture.
    if (m_aPictures == nullptr || i < 0 || i >= m_aPictures->get_Length())
        return nullptr;
    // A reference can outlive its engine object; m_CachedPtr is null then, and the entry counts as
    // no picture.
    Ref<Level2DBackground> p = (*m_aPictures)[i];
    return p != nullptr && p->m_CachedPtr != nullptr ? p : nullptr;
}

void PictureShowActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    // The test on m_hView keeps a repeated Init from making a second view over the first.
    if (Ref<Z::GameObject> camera = Z::GameObject::Find(rt::NewString(kCameraName)); camera != nullptr && m_hView == nullptr)
    {
        m_hView = rt::New<RenderTextureView>(m_hViewSettings != nullptr ? m_hViewSettings : rt::New<RenderTextureSettings>());
        m_hView->Bind(this, ScreenChild(kScreenChild), camera->GetComponent<Z::Camera>());
    }
    m_hElements = rt::New<List<Ref<Level2DBackground>>>();
    // The search starts at the top of the hierarchy, so backgrounds that are not in m_aPictures
    // are collected, hidden and stepped as well.
    Ref<Z::Transform> root = runner != nullptr ? runner->get_transform()->get_root() : get_transform()->get_root();
    Ref<rt::Array<Ref<Level2DBackground>>> found = root->get_gameObject()->GetComponentsInChildren<Level2DBackground>(true);
    for (int32_t i = 0; found != nullptr && i < found->get_Length(); ++i)
    {
        Ref<Level2DBackground> e = (*found)[i];
        m_hElements->Add(e);
        e->Init();
        PictureSetShown(e, false);
    }
}

Ref<Z::GameObject> PictureShowActor::ScreenChild(const char* name)
{
    Ref<Character> owner = GetSession()->GetPlayerByIndex(kScreenOwner);
    Ref<CharacterModel> model = owner ? owner->GetModel() : nullptr;
    return model ? SceneUtil::FindChildByName(model->get_gameObject(), rt::NewString(name), true) : nullptr;
}

void PictureShowActor::RefreshView()
{
    if (m_hView != nullptr)
        m_hView->UpdateSize();
}

void PictureShowActor::ReleaseView()
{
    if (m_hView != nullptr)
        m_hView->Release();
}

void PictureShowActor::OnLevelReset(bool deactivating)
{
    LevelActor::OnLevelReset(deactivating);
    // Restart activates the view again, so a deactivated level needs it before the pictures are
    // drawn anew.
    if (deactivating && m_hView != nullptr)
        m_hView->Deactivate();
}

void PictureShowActor::Restart()
{
    const int32_t f = FrameTime::ToFrames(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : GetSession()->GetLevelTime());
    if (m_hView != nullptr)
    {
        m_hView->Activate();
        m_hView->MarkDirty();
    }
    for (int32_t i = 0; i < m_hElements->get_Count(); ++i)
        PictureSetShown(m_hElements->get_Item(i), false);
    if (m_bUseFrames)
    {
        // A fade under way is dropped, because the picture chosen below is shown in its final
        // state.
        m_iTarget = -1, m_fSwitchElapsed = 0.0f, m_bSwitching = false;
        const int32_t n = m_aSwitchFrames != nullptr ? m_aSwitchFrames->get_Length() : 0;
        // Counting down finds the latest passed entry that has a picture. With switch frames {0,
        // 120, 240} and f = 150, entry 2 is still ahead and entry 1 is taken.
        for (int32_t j = n - 1; j >= 0; --j)
        {
            Ref<Level2DBackground> p = Picture(j);
            if (f < (*m_aSwitchFrames)[j] || p == nullptr)
                continue;
            m_iCurrent = j;
            PictureSetShown(p, true);
            // An interrupted fade may have left its overlay on this picture.
            p->SetTint(kPictureClear);
            break;
        }
    }
    Ref<Z::GameObject> cover = ScreenChild(kHiddenChild);
    if (Ref<Z::Renderer> r = cover ? cover->GetComponent<Z::Renderer>() : nullptr)
        r->set_enabled(false);
}

void PictureShowActor::Swap()
{
    // Update calls this on each step in the second half of a fade; the first call swaps and the
    // later ones end here.
    if (m_iCurrent == m_iTarget)
        return;
    PictureSetShown(Picture(m_iCurrent), false);
    PictureSetShown(Picture(m_iTarget), true);
    // Set last, since hiding the old picture still needs the old index.
    m_iCurrent = m_iTarget;
}

void PictureShowActor::Update(float dt, float levelTime)
{
    if (m_hView != nullptr)
        m_hView->Update();
    const float beat = m_hRunner != nullptr ? m_hRunner->GetBeatPulseValue() : 0.0f;
    // Hidden elements are stepped too, not just the shown picture.
    for (int32_t i = 0; i < m_hElements->get_Count(); ++i)
        m_hElements->get_Item(i)->Step(dt, 1.0f, beat);
    if (m_bSwitching)
    {
        m_fSwitchElapsed += dt;
        // Each half of the fade has its own 0 to 1 ramp. With a duration of 1.0, h is 0.5: at 0.25
        // the overlay is half way to the fade colour, at 0.75 it is half way back to clear.
        const float h = m_fFadeDuration / 2.0f;
        // Tested before the half-way case, so a long step that jumps over the second half still
        // swaps and leaves the new picture clear.
        if (m_fSwitchElapsed > m_fFadeDuration)
        {
            m_bSwitching = false;
            Swap();
            if (Ref<Level2DBackground> p = Picture(m_iCurrent))
                p->SetTint(kPictureClear);
        }
        else if (m_fSwitchElapsed >= h)
        {
            const Z::Color overlay = Z::Color::Lerp(m_cFadeColor, kPictureClear, (m_fSwitchElapsed - h) / h);
            Swap();
            if (Ref<Level2DBackground> p = Picture(m_iCurrent))
                p->SetTint(overlay);
        }
        else if (Ref<Level2DBackground> p = Picture(m_iCurrent))
            p->SetTint(Z::Color::Lerp(kPictureClear, m_cFadeColor, m_fSwitchElapsed / h));
        // No new switch starts during a fade. A switch frame passed meanwhile is not lost, as the
        // scan below compares against the current time on a later call.
        return;
    }
    if (!m_bUseFrames || m_aSwitchFrames == nullptr)
        return;
    const int32_t f = FrameTime::ToFrames(levelTime);
    // Stopping above m_iCurrent makes this move forward only; going back is left to Restart. With
    // frames {0, 100, 200}, picture 0 shown and f = 210, the scan picks 2 and picture 1 is never
    // shown.
    for (int32_t j = m_aSwitchFrames->get_Length() - 1; j > m_iCurrent; --j)
    {
        if (f >= (*m_aSwitchFrames)[j] && j != m_iCurrent && Picture(j) != nullptr)
        {
            m_iTarget = j, m_fSwitchElapsed = 0.0f, m_bSwitching = true;
            break;
        }
    }
}
}  // namespace Game

void Game::PictureShowActor::rt_Describe(rt::ClassBuilder<PictureShowActor>& b)
{
    using A = PictureShowActor;
    // Fields with these flags are runtime state and are not saved; the fields without them carry
    // the authored settings.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hElements", &A::m_hElements, run)
        .Field("m_hViewSettings", &A::m_hViewSettings)
        .Field("m_bUseFrames", &A::m_bUseFrames)
        .Field("m_cFadeColor", &A::m_cFadeColor)
        .Field("m_fFadeDuration", &A::m_fFadeDuration)
        .Field("m_aSwitchFrames", &A::m_aSwitchFrames)
        .Field("m_aPictures", &A::m_aPictures)
        .Field("m_iCurrent", &A::m_iCurrent, run)
        .Field("m_iTarget", &A::m_iTarget, run)
        .Field("m_fSwitchElapsed", &A::m_fSwitchElapsed, run)
        .Field("m_bSwitching", &A::m_bSwitching, run)
        .Field("m_hView", &A::m_hView, run)
        .Method<&A::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::PictureShowActor)
