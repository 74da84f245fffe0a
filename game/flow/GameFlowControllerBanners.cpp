// Pieces of the session's set-up and their per-frame steps: the unlock and
// message banners (built under the letterbox camera, shown, held and hidden
// in unscaled time), the intro modes' overlay effect sets and the screen
// markers.
#include <cmath>

#include "game/flow/GameFlowController.h"
#include "game/flow/FlowRecords.h"
#include "game/camera/GameCamera.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/frontend/FrontEndController.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/GlyphTextMesh.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A curve the record leaves unset reads its neutral value.
float At(const Ref<Z::AnimationCurve>& curve, float t, float neutral) { return curve != nullptr ? curve->Evaluate(t) : neutral; }

// Colour slot k: its ramp cycling once a second when set, else its colour.
Z::Color Slot(const GameFlowController::Banner& b, Ref<BannerTunables> tun, int32_t k, float t)
{
    // Slots run 0 background, 1 bars, 2 sign, 3 text. A slot whose ramp texture was unset holds
    // null here and falls through to the flat colour. Subtracting the floor keeps the fraction, so
    // t = 2.3 reads the ramp at 0.3.
    if (Ref<CurveRGBA> ramp = (*b.ramps)[k]; ramp != nullptr)
        return ramp->Evaluate(t - std::floor(t));
    const Z::Color colours[4] = {tun->m_colour0, tun->m_colour1, tun->m_colour2, tun->m_colour3};
    return colours[k];
}

// Opacity and tint go to two separate properties, so each fade can run on its own curve while the
// slot's colour cycles independently.
void SetMaterial(Ref<Z::Material> m, float alpha, Z::Color colour)
{
    m->SetFloat(Z::Shader::PropertyToID(rt::NewString(GameFlowController::kBannerAlphaProperty)), alpha);
    m->SetColor(Z::Shader::PropertyToID(rt::NewString(GameFlowController::kBannerColourProperty)), colour);
}

// The look at time 0: every material and the text transparent in their
// slots' colours.
void StartLook(const GameFlowController::Banner& b, Ref<BannerTunables> tun)
{
    b.root->m_hGameObject->SetActive(true);
    SetMaterial((*b.materials)[0], 0.0f, Slot(b, tun, 0, 0.0f));
    // Material and slot numbers cross over here: the bars are material 2 but colour slot 1, the
    // sign is material 1 but colour slot 2. StepBanner uses the same pairing, and the two must
    // change together.
    SetMaterial((*b.materials)[2], 0.0f, Slot(b, tun, 1, 0.0f));
    // The sign is made transparent for both banners. The message banner's steps leave the sign
    // alone, so this zero is what keeps it unseen there.
    SetMaterial((*b.materials)[1], 0.0f, Slot(b, tun, 2, 0.0f));
    b.text->SetAlpha(0.0f);
    b.text->SetColour(Slot(b, tun, 3, 0.0f));
}

// A curve of its own with the source's keys (none for a missing source).
Ref<Z::AnimationCurve> CopyCurve(Ref<Z::AnimationCurve> source)
{
    // The copy is a separate object, so changing its keys leaves the tunables' curve as it was. A
    // missing source gives an empty curve, not null.
    Ref<Z::AnimationCurve> copy = rt::New<Z::AnimationCurve>();
    if (source != nullptr)
        copy->set_keys(source->get_keys());
    return copy;
}

// One frame of a running banner; true when it ended.
bool StepBanner(const GameFlowController::Banner& b, Ref<BannerTunables> tun, float* time, float idle, bool sign)
{
    // The clock belongs to the caller and is advanced in place. With S = 0.5, idle = 2 and D =
    // 0.5, the banner shows until 0.5, holds until 2.5 and hides until 3.
    const float t = *time += GameSessionState::GetUnscaledDeltaTime();
    const float S = tun->m_fShowDuration, D = tun->m_fHideDuration;
    // p is the progress of showing, q that of hiding; the values set here are the hold. Both curve
    // sets are evaluated in every phase, with alphas and scales multiplied and shifts added. A
    // hide curve that does not start at its neutral value therefore also alters the show and hold.
    float p = 1.0f, q = 0.0f;
    if (t <= S)
        p = t / S;
    else if (t >= S + idle)
        q = Z::Mathf::Clamp01((t - S - idle) / D);
    const float s = Services::GetScreenMetrics()->GetUiScale();

    const float bgAlpha = At(tun->m_hShowBgAlpha, p, 1.0f) * At(tun->m_hHideBgAlpha, q, 1.0f);
    SetMaterial((*b.materials)[0], bgAlpha, Slot(b, tun, 0, t));
    SetMaterial((*b.materials)[2], bgAlpha, Slot(b, tun, 1, t));
    const float scaleX = At(tun->m_hShowBgScaleX, p, 1.0f) * At(tun->m_hHideBgScaleX, q, 1.0f);
    const float moveX = At(tun->m_hShowBgTranslateX, p, 0.0f) + At(tun->m_hHideBgTranslateX, q, 0.0f);
    // Background and bars move as one; the sign has its own curves below. Each x is rebuilt from
    // the node's laid-out value, not from the current one, so nothing accumulates over frames. For
    // example, a shift of 40 on a laid-out 10 at UI scale 1.5 gives 75. y and z stay as
    // PlaceBanner left them.
    for (int32_t k = 0; k < 3; ++k)
    {
        Ref<SceneNode> part = (*b.parts)[k];
        Z::Vector3 scale = part->m_hTransform->get_localScale();
        scale.x = scaleX * part->m_localScale.x * s;
        part->m_hTransform->set_localScale(scale);
        Z::Vector3 position = part->m_hTransform->get_localPosition();
        position.x = (moveX + part->m_localPosition.x) * s;
        part->m_hTransform->set_localPosition(position);
    }

    b.text->SetAlpha(At(tun->m_hShowTextAlpha, p, 1.0f) * At(tun->m_hHideTextAlpha, q, 1.0f));
    b.text->SetColour(Slot(b, tun, 3, t));
    b.text->SetOffset((At(tun->m_hShowTextTranslateX, p, 0.0f) + At(tun->m_hHideTextTranslateX, q, 0.0f)) * s, 0.0f);
    b.text->Refresh();

    if (sign)
    {
        SetMaterial((*b.materials)[1], At(tun->m_hShowSignAlpha, p, 1.0f) * At(tun->m_hHideSignAlpha, q, 1.0f), Slot(b, tun, 2, t));
        // Left of the centred text.
        Ref<SceneNode> part = (*b.parts)[3];
        Z::Vector3 position = part->m_hTransform->get_localPosition();
        // The half width is taken off after scaling, so the sign follows the length of the text. A
        // laid-out -20 at scale 1.5 with a text 300 wide gives -30 - 150 = -180.
        position.x = (At(tun->m_hShowSignTranslateX, p, 0.0f) + At(tun->m_hHideSignTranslateX, q, 0.0f) + part->m_localPosition.x) * s -
                     b.text->GetWidth() * 0.5f;
        part->m_hTransform->set_localPosition(position);
    }

    // Tested after drawing, so the ending frame still applies the fully hidden look (q clamped to
    // 1) before the root is switched off. The clock is left as it is; the next start sets it to
    // zero.
    if (t <= S + idle + D)
        return false;
    b.root->m_hGameObject->SetActive(false);
    return true;
}
}  // namespace

// Sizes and offsets are computed from the nodes' laid-out values times the current UI scale, so a
// repeated call gives the same result instead of scaling twice.
void GameFlowController::PlaceBanner(Ref<SceneNode> root, Ref<rt::Array<Ref<SceneNode>>> parts, float y)
{
    const float s = Services::GetScreenMetrics()->GetUiScale();
    Z::Vector3 at = root->m_hTransform->get_localPosition();
    at.x = 0.0f, at.y = y;
    // The new place is written to the transform state and to the node's laid-out position as well
    // as to the live transform, so later code that reads either of those finds the new height. z
    // is kept.
    root->m_hTransformState->m_position = at;
    root->m_localPosition = at;
    root->m_hTransform->set_localPosition(at);
    for (int32_t k = 0; k < 4; ++k)
    {
        Ref<SceneNode> part = (*parts)[k];
        Z::Vector3 scale = part->m_hTransform->get_localScale();
        scale.x = part->m_localScale.x * s;
        // The bars between the ends keep their height.
        if (k == 0 || k == 3)
            scale.y = part->m_localScale.y * s;
        Z::Vector3 position = part->m_hTransform->get_localPosition();
        position.x = part->m_localPosition.x * s, position.y = part->m_localPosition.y * s;
        part->m_hTransform->set_localScale(scale);
        part->m_hTransform->set_localPosition(position);
    }
}

// Fills every field of the given Banner and leaves the object inactive until StartLook switches it
// on. The position comes before the animation: StepBanner later rewrites x from the laid-out
// values but relies on the y set here.
void GameFlowController::CreateBanner(const char* prefab, const char* name, float y, Banner* out)
{
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    Ref<BannerTunables> tun = Services::GetTunables()->GetBannerTunables();
    Ref<SceneNode> root = util->InstantiateNamedPrefab(rt::NewString(prefab));
    root->m_hGameObject->set_name(rt::NewString(name));
    // False keeps the prefab's local pose instead of its world pose, so the y given to PlaceBanner
    // is measured from the letterbox camera.
    root->m_hTransform->SetParent(m_hLetterboxCamera->get_transform(), false);
    out->root = root;

    out->parts = rt::NewArray<Ref<SceneNode>>(4);
    for (int32_t k = 0; k < 4; ++k)
        (*out->parts)[k] = util->FindNode(root->m_hGameObject, rt::NewString(kBannerPartNames[k]), true);
    PlaceBanner(root, out->parts, y);
    // Background, sign, and the two bars' one material.
    out->materials = rt::NewArray<Ref<Z::Material>>(3);
    // Indexed by material, giving the part it is taken from: 0 from part 0, 1 from part 3, 2 from
    // part 1. Part 2 then shares part 1's copy, so one write fades both bars.
    const int32_t sources[3] = {0, 3, 1};
    for (int32_t m = 0; m < 3; ++m)
    {
        Ref<Z::Renderer> renderer = (*out->parts)[sources[m]]->m_hRenderer;
        (*out->materials)[m] = Z::Object::Instantiate<Z::Material>(renderer->get_sharedMaterial().Get());
        // The clone replaces the prefab's material, so fading one banner does not touch the asset
        // or the other banner. Setting it as the shared material keeps the renderer on the very
        // object stored in the array, which the later writes go to.
        renderer->set_sharedMaterial((*out->materials)[m]);
    }
    (*out->parts)[2]->m_hRenderer->set_sharedMaterial((*out->materials)[2]);
    Ref<Z::GameObject> textObject = SceneUtil::FindChildByName(root->m_hGameObject, rt::NewString(kBannerTextName), true);
    out->text = textObject->GetComponent<MeshTextLabel>();
    out->text->Initialise();
    root->m_hGameObject->SetActive(false);

    // Entries without a texture stay null, which Slot takes as the sign to use the flat colour.
    out->ramps = rt::NewArray<Ref<CurveRGBA>>(4);
    const Ref<Z::Texture2D> textures[4] = {tun->m_hRamp0, tun->m_hRamp1, tun->m_hRamp2, tun->m_hRamp3};
    for (int32_t k = 0; k < 4; ++k)
        if (textures[k] != nullptr)
            (*out->ramps)[k] = Services::GetObjectFactory()->GetRampCurve(textures[k], 0, 0);
}

// Picks a quarter-sized cell, four to a row, with rows counted down from the top. Id 0 gives c = 3
// and (0.75, 0.75); id 1 gives c = 4 and (0, 0.5). Ids twelve apart share a cell, and an id below
// -3 would make c negative.
Z::Vector2 GameFlowController::UnlockIconOffset(int32_t id)
{
    const int32_t c = (id + 3) % 12;
    return Z::Vector2(float(c % 4) * 0.25f, 0.75f - float(c / 4) * 0.25f);
}

// Runs one announcement at a time: a running banner is stepped and the method returns, so the next
// queued id starts on a later call at the earliest.
void GameFlowController::UpdateUnlockBanner()
{
    Ref<BannerTunables> tun = Services::GetTunables()->GetBannerTunables();
    // Only a bundle of handles, rebuilt on each call. The clock and the shown flag stay in the
    // controller, which is why they are passed or set separately.
    const Banner b{m_hUnlockBanner, m_hUnlockBannerParts, m_hUnlockBannerMaterials, m_hUnlockBannerText, m_hUnlockBannerRamps};
    if (m_bUnlockBannerShown)
    {
        if (StepBanner(b, tun, &m_fUnlockBannerTime, tun->m_fIdleDuration, true))
            m_bUnlockBannerShown = false;
        return;
    }
    // The upper banner goes first.
    if (m_hUnlockQueue->get_Count() == 0 || m_bMessageBannerShown || m_hMessageQueue->get_Count() > 0)
        return;
    const int32_t id = m_hUnlockQueue->get_Item(0);
    m_fUnlockBannerTime = 0.0f;
    m_bUnlockBannerShown = true;
    StartLook(b, tun);
    b.text->Refresh();
    // A level played without the front end has no list to mark.
    if (m_hFrontEnd != nullptr)
        m_hFrontEnd->MarkUnlocked(id);
    (*b.materials)[1]->set_mainTextureOffset(UnlockIconOffset(id));
    // What the banner announces is kept: in the record and on disk.
    Ref<SaveData> save = Services::GetSaveData();
    // Saved as the banner starts, not when it ends, so leaving the game while it is still on
    // screen does not lose the unlock.
    save->SetAchievement(id, true);
    save->SaveAndSync();
    // Without an object factory or its sound channels the banner still runs, just silently.
    if (Services::m_hObjectFactory != nullptr)
        if (Ref<SoundChannelManager> channels = Services::m_hObjectFactory->GetSoundChannels(); channels != nullptr)
            channels->PlaySound(m_iSounds[12], false, nullptr, false, 0.0f, 0.0f);
    m_hUnlockQueue->RemoveAt(0);
}

// Does not look at the unlock banner, so a message may start while an unlock is still on screen.
// The waiting is on the unlock's side alone.
void GameFlowController::UpdateMessageBanner()
{
    Ref<BannerTunables> tun = Services::GetTunables()->GetBannerTunables();
    const Banner b{m_hMessageBanner, m_hMessageBannerParts, m_hMessageBannerMaterials, m_hMessageBannerText, m_hMessageBannerRamps};
    if (m_bMessageBannerShown)
    {
        if (StepBanner(b, tun, &m_fMessageBannerTime, kMessageIdleSeconds, false))
            m_bMessageBannerShown = false;
        return;
    }
    if (m_hMessageQueue->get_Count() == 0)
        return;
    m_fMessageBannerTime = 0.0f;
    m_bMessageBannerShown = true;
    StartLook(b, tun);
    // The text is set before Refresh, so the label is rebuilt once with both the new words and the
    // starting look.
    b.text->SetText(m_hMessageQueue->get_Item(0));
    b.text->Refresh();
    m_hMessageQueue->RemoveAt(0);
}
// The sets are keyed by intro mode. Key 0 holds one variant per flow entry, and ArmSpot and
// StepSpot index it by the crash kind; keys 1 to 3 hold a single variant each.
void GameFlowController::CreateOverlayFx()
{
    Ref<FlowTunables> f = Services::GetTunables()->GetFlowTunables();
    m_hOverlayFx = rt::New<Dictionary<int32_t, Ref<OverlayFxSet>>>();
    const int32_t n = f->m_hEntries->get_Count();
    Ref<OverlayFxSet> variants = rt::New<OverlayFxSet>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        Ref<FlowEntry> e = f->m_hEntries->get_Item(i);
        variants->SetDuration(i, e->m_fDuration);
        variants->SetCurveA(i, e->m_hCurveA);
        variants->SetCurveB(i, e->m_hCurveB);
        // Of the curves, the camera's is the one copied; the others are handed over as the
        // tunables' own objects.
        variants->SetCameraCurve(i, CopyCurve(e->m_hCameraCurve));
        variants->SetTexture(i, e->m_hTexture);
        variants->SetSize(i, e->m_fSize);
        variants->SetSizeCurve(i, e->m_hSizeCurve);
        variants->SetColourRamp(i, Services::GetObjectFactory()->GetRampCurve(e->m_hRamp, 0, 0));
    }
    m_hOverlayFx->Add(0, variants);
    const float durations[3] = {f->m_fDuration1, f->m_fDuration2, f->m_fDuration3};
    const Ref<Z::AnimationCurve> curves[3] = {f->m_hCameraCurve1, f->m_hCameraCurve2, f->m_hCameraCurve3};
    for (int32_t key = 1; key <= 3; ++key)
    {
        Ref<OverlayFxSet> set = rt::New<OverlayFxSet>(1);
        // The arrays start at 0 and the keys at 1, so key 2 reads durations[1]. These sets receive
        // just a duration and a camera curve.
        set->SetDuration(0, durations[key - 1]);
        set->SetCameraCurve(0, CopyCurve(curves[key - 1]));
        m_hOverlayFx->Add(key, set);
    }
}
namespace
{
Ref<ScreenMarker> NewMarker() { return rt::New<ScreenMarker>(); }
// A marker back in the pool follows nothing.
void ResetMarker(Ref<ScreenMarker> m) { m->m_hTarget = nullptr; }
}  // namespace

// A factory already installed is kept. AddMarker calls this for every marker, so it has to stay
// cheap and harmless to repeat.
void GameFlowController::CreateMarkerPool()
{
    if (s_fnMarkerFactory == nullptr)
        s_fnMarkerFactory = &NewMarker;
    ObjectPools::CreatePool<ScreenMarker>(kMarkerPoolCount, s_fnMarkerFactory, &ResetMarker);
}

void GameFlowController::AddMarker(int32_t kind, int32_t id, float delay, Z::Vector3 position, Ref<Z::Transform> target)
{
    if (m_hPromptMarkers == nullptr)
        m_hPromptMarkers = rt::New<List<Ref<ScreenMarker>>>(kMarkerCapacity);
    // A session never set up still takes its markers from their own pool.
    CreateMarkerPool();
    Ref<ScreenMarker> m = ObjectPools::Get<ScreenMarker>();
    // A pooled marker may carry an earlier use's values, since its reset clears the target alone.
    // Every field is therefore written here; a new field needs its own assignment.
    m->m_iKind = kind, m->m_iId = id, m->m_fDelay = delay, m->m_vPosition = position, m->m_hTarget = target;
    m_hPromptMarkers->Add(m);
}

// Works in two passes: the first counts down and sends the events that are due, the second removes
// those markers in the same call, so each one fires once.
void GameFlowController::UpdateMarkers(float dt)
{
    if (m_hPromptMarkers == nullptr)
        return;
    for (int32_t i = 0; i < m_hPromptMarkers->get_Count(); ++i)
    {
        Ref<ScreenMarker> m = m_hPromptMarkers->get_Item(i);
        // The countdown goes on after the level has ended, but the event is then skipped and the
        // second pass drops the marker unseen. In play, a delay of 0.05 at steps of 0.016 reaches
        // -0.014 on the fourth step and fires there.
        m->m_fDelay -= dt;
        if (m_bLevelEnded || m->m_fDelay > 0.0f)
            continue;
        Z::Vector3 at = m->m_vPosition;
        // A followed object shows where the level's camera sees it; one
        // gone, or off the view, leaves the stored position.
        if (m->m_hTarget != nullptr && m_hRunner != nullptr && m_hRunner->m_hCamera != nullptr)
        {
            Ref<Z::Camera> cam = m_hRunner->m_hCamera->GetCamera();
            Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
            Z::Vector2 hud;
            if (cam != nullptr && ViewportToHud(cam->WorldToViewportPoint(m->m_hTarget->get_position()), cam->get_farClipPlane(),
                                                float(metrics->GetViewWidth()), float(metrics->GetViewHeight()), &hud))
                at = Z::Vector3(hud.x, hud.y, 0.0f);
        }
        SendScoreEventAt(m->m_iKind, m->m_iId, at.x, at.y, at.z);
    }
    // Goes backwards because RemoveAt shifts the later entries down: removing index 1 of three
    // moves the last to 1, and that one has already been visited.
    for (int32_t i = m_hPromptMarkers->get_Count() - 1; i >= 0; --i)
        if (Ref<ScreenMarker> m = m_hPromptMarkers->get_Item(i); m->m_fDelay <= 0.0f)
        {
            // Taken off the list before its release, so the list does not hold a marker the pool
            // may hand out again.
            m_hPromptMarkers->RemoveAt(i);
            ObjectPools::Release(m);
        }
}
}  // namespace Game
