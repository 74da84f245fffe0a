/*
 * Draws an on-screen touch marker as one textured quad that fades in, follows the level's beat,
 * drifts through a colour ramp and fades out. Build creates the holder and quad from the tunables,
 * and Update does nothing until Show sets the visible flag. Show and Hide only switch flags and
 * the renderer, while Update advances the progress values and turns them into scale, position and
 * colour. The quad, renderer, tunables and ramp may each be missing, and the code then skips the
 * write or uses a default.
 */
#include "game/services/TouchIndicator.h"

#include <algorithm>

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A phase curve at t, or its stand-in when the tunables have none.
float CurveAt(Z::AnimationCurve* curve, float t, float fallback)
{
    return curve != nullptr ? curve->Evaluate(t) : fallback;
}

// Yields 0 without a session or a runner, which Update turns into a beat position of 1, the end of
// the beat curves.
float BeatPulse(float span)
{
    if (!Services::HasSession())
        return 0.0f;
    Ref<GameSessionState> s = Services::GetSession(false);
    return s->m_hRunner != nullptr ? s->m_hRunner->GetBeatPulse(span) : 0.0f;
}
}

// The pulse multiplies the alpha in Update, so it starts at 1 to let the marker appear at full
// strength.
void TouchIndicator::Ctor()
{
    m_fPulse = 1.0f;
    m_cColor = Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// Returns null when the tunables, their phase array or the entry is absent. Only the upper bound
// is tested, so index must not be negative; Update asks for 0 (show), 1 (hide) and 2 (beat).
Ref<InputVisualPhase> TouchIndicator::Phase(int32_t index)
{
    if (m_hTunables == nullptr || m_hTunables->m_hPhases == nullptr || index >= m_hTunables->m_hPhases->get_Length())
        return nullptr;
    return (*m_hTunables->m_hPhases)[index];
}

void TouchIndicator::SetRendererEnabled(bool enabled)
{
    if (m_hQuad != nullptr && m_hQuad->m_hRenderer != nullptr)
        m_hQuad->m_hRenderer->set_enabled(enabled);
}

// Visibility and progress are left alone, so a rebuild in the middle of a fade carries on from the
// same point.
void TouchIndicator::Build(bool rebuild)
{
    Ref<SceneUtil> scene = Services::GetObjectFactory()->GetSceneUtil();
    Ref<Z::GameObject> parent;
    if (rebuild && m_hHolder != nullptr && m_hHolder->m_hTransform != nullptr)
    {
        // The parent has to be read from the old holder before that holder is destroyed. A first
        // build, or a rebuild with no holder, looks the parent up by name instead.
        Ref<Z::Transform> up = m_hHolder->m_hTransform->get_parent();
        parent = up != nullptr ? up->get_gameObject() : nullptr;
        if (m_hQuad != nullptr)
            m_hQuad->Destroy();
        m_hHolder->Destroy();
    }
    else
        parent = Z::GameObject::Find(rt::NewString(kParentName));
    // Cleared ahead of the early returns below, so a build that stops short leaves no reference to
    // the destroyed quad.
    m_hQuad = nullptr;
    m_hTunables = Services::m_hTunables != nullptr ? Services::m_hTunables->GetInputVisualTunables() : nullptr;
    m_hHolder = scene->CreateNode(rt::NewString(kHolderName), parent);
    if (m_hHolder == nullptr)
        return;
    m_hHolder->m_hTransform->set_localPosition(Z::Vector3(0.0f, 0.0f, 6.0f));
    // The node keeps its own local position beside the transform's, so both get the same value.
    m_hHolder->m_localPosition = Z::Vector3(0.0f, 0.0f, 6.0f);
    if (m_hTunables == nullptr)
        return;
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    Ref<Z::GameObject> prefab = PrefabSettings::GetInstance()->GetPrefab(4);
    if (prefab != nullptr)
    {
        // This scale holds only until the first visible Update, which replaces x and y with the
        // animated, mirrored values and keeps z.
        m_hQuad = scene->InstantiatePrefab(prefab, m_hHolder->m_hGameObject, Z::Vector3(0.0f, 0.0f, 0.0f),
                                           Z::Vector3(ui * m_hTunables->m_fMarkerScaleX, ui * m_hTunables->m_fMarkerScaleY, 1.0f),
                                           Z::Vector3(0.0f, 0.0f, 0.0f));
    }
    if (m_hQuad != nullptr && m_hQuad->m_hGameObject != nullptr)
    {
        m_hQuad->m_hGameObject->set_name(rt::NewString(kQuadName));
        // A new quad starts with its renderer off; Rebuild turns it on again if the marker was
        // visible, and otherwise Show does.
        SetRendererEnabled(false);
        if (m_hQuad->m_hRenderer != nullptr)
        {
            Ref<Z::Material> m = m_hQuad->m_hRenderer->get_material();
            m->SetColor(rt::NewString(kColorProperty), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
            m->SetTexture(rt::NewString("_MainTex"), m_hTunables->m_hMarkerTexture);
            m->SetTextureScale(rt::NewString("_MainTex"), Z::Vector2(1.0f, 1.0f));
            m->SetTextureOffset(rt::NewString("_MainTex"), Z::Vector2(0.0f, 0.0f));
        }
        // The copy carries the tunables component of its prefab; it is not wanted.
        if (Ref<InputVisualTunables> copy = m_hQuad->m_hGameObject->GetComponent<InputVisualTunables>())
            Z::Object::Destroy(copy.Get());
    }
    if (m_hTunables->m_hMarkerRampTexture != nullptr)
        m_hRamp = Services::GetObjectFactory()->GetRampCurve(m_hTunables->m_hMarkerRampTexture, 0, 0);
}

void TouchIndicator::Rebuild(bool rebuild)
{
    Build(rebuild);
    if (m_bVisible)
        SetRendererEnabled(true);
}

// Calling this during a hide cancels it, and the show goes on from the progress it had when the
// hide began, since hiding leaves m_fShowProgress untouched.
void TouchIndicator::Show()
{
    if (m_hQuad != nullptr && m_hQuad->m_hRenderer != nullptr && !m_hQuad->m_hRenderer->get_enabled())
        SetRendererEnabled(true);
    m_bVisible = true;
    m_bHiding = false;
}

void TouchIndicator::Hide()
{
    if (!m_bVisible || m_bHiding)
        return;
    // Starts the hide at the mirror of the show, so a half-shown marker does not jump to full.
    // With show progress 0.25 the hide begins at 0.75, and the default alphas agree: p gives 0.25
    // and 1 - p gives 0.25.
    m_fHideProgress = 1.0f - m_fShowProgress;
    m_bHiding = true;
}

void TouchIndicator::NotifyTouch()
{
    // While latched, further touches are ignored, so the latch time is not reset by them.
    if (m_bLatched)
        return;
    m_bLatched = true;
    m_fLatchTime = 0.0f;
}

void TouchIndicator::Update(bool touching, float deltaTime, float touchTime, float idleValue)
{
    if (!m_bVisible)
        return;
    Ref<InputVisualPhase> show = Phase(0), hide = Phase(1), beat = Phase(2);
    // A missing phase or a duration of zero or less counts as 0.25 seconds, which keeps the
    // divisions below valid.
    auto duration = [](InputVisualPhase* p) { return p != nullptr && p->m_fDuration > 0.0f ? p->m_fDuration : 0.25f; };
    if (m_bHiding)
    {
        m_fHideProgress += deltaTime / duration(hide.Get());
        // Once past the end, both progress values return to 0 so the next Show starts afresh, and
        // the frame stops before touching the quad.
        if (m_fHideProgress > 1.0f)
        {
            m_bVisible = m_bHiding = false;
            m_fShowProgress = m_fHideProgress = 0.0f;
            SetRendererEnabled(false);
            return;
        }
        m_fHideProgress = std::clamp(m_fHideProgress, 0.0f, 1.0f);
    }
    else
        m_fShowProgress = std::clamp(m_fShowProgress + deltaTime / duration(show.Get()), 0.0f, 1.0f);

    // Inverts the pulse, so a pulse of 1 samples the beat curves at 0 and a fading pulse moves
    // towards 1.
    m_fBeat = 1.0f - BeatPulse(1.0f / duration(beat.Get()));

    float scale, alpha, dx, dy;
    if (m_bHiding)
    {
        const float p = m_fHideProgress;
        InputVisualPhase* h = hide.Get();
        scale = CurveAt(h != nullptr ? h->m_hScaleCurve.Get() : nullptr, p, 1.0f);
        alpha = CurveAt(h != nullptr ? h->m_hAlphaCurve.Get() : nullptr, p, 1.0f - p);
        dx = CurveAt(h != nullptr ? h->m_hOffsetXCurve.Get() : nullptr, p, 0.0f);
        dy = CurveAt(h != nullptr ? h->m_hOffsetYCurve.Get() : nullptr, p, 0.0f);
    }
    else
    {
        const float p = m_fShowProgress;
        InputVisualPhase* s = show.Get();
        InputVisualPhase* b = beat.Get();
        const float beatScale = CurveAt(b != nullptr ? b->m_hScaleCurve.Get() : nullptr, m_fBeat, 1.0f);
        const float beatAlpha = CurveAt(b != nullptr ? b->m_hAlphaCurve.Get() : nullptr, m_fBeat, 1.0f);
        // The beat is blended in by show progress, so it has no effect at the start and full
        // effect once shown. With p at 0.5 and a beat scale of 1.2 the factor is 1.1. The hide
        // branch applies no beat.
        scale = CurveAt(s != nullptr ? s->m_hScaleCurve.Get() : nullptr, p, 1.0f) * Z::Mathf::Lerp(1.0f, beatScale, p);
        alpha = CurveAt(s != nullptr ? s->m_hAlphaCurve.Get() : nullptr, p, p) * Z::Mathf::Lerp(1.0f, beatAlpha, p);
        dx = CurveAt(s != nullptr ? s->m_hOffsetXCurve.Get() : nullptr, p, 0.0f);
        dy = CurveAt(s != nullptr ? s->m_hOffsetYCurve.Get() : nullptr, p, 0.0f);
    }

    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float ui = screen->GetUiScale();
    const float sx = m_hTunables != nullptr ? m_hTunables->m_fMarkerScaleX : 1.0f;
    const float sy = m_hTunables != nullptr ? m_hTunables->m_fMarkerScaleY : 1.0f;
    const float ox = m_hTunables != nullptr ? m_hTunables->m_fMarkerOffsetX : 0.0f;
    const float oy = m_hTunables != nullptr ? m_hTunables->m_fMarkerOffsetY : 0.0f;
    // The quad is mirrored horizontally.
    m_vScale = Z::Vector2(scale * -sx * ui, scale * sy * ui);
    // Offsets are in UI units, scaled from the screen centre; the tunable offset is subtracted and
    // the curve offset added. For a width of 1080, ui 2, ox 100 and dx 10, x is 540 - 200 + 20 =
    // 360.
    m_vPosition = Z::Vector2(static_cast<float>(screen->GetScreenWidth()) * 0.5f - ox * ui + dx * ui,
                             static_cast<float>(screen->GetScreenHeight()) * 0.5f - screen->GetLetterboxOffset() - oy * ui + dy * ui);
    if (m_hQuad != nullptr && m_hQuad->m_hTransform != nullptr)
    {
        const Z::Vector3 s = m_hQuad->m_hTransform->get_localScale();
        m_hQuad->m_hTransform->set_localScale(Z::Vector3(m_vScale.x, m_vScale.y, s.z));
        // Reads the position back to keep the quad's z, as only x and y are animated.
        const Z::Vector3 at = m_hQuad->m_hTransform->get_localPosition();
        m_hQuad->m_hTransform->set_localPosition(Z::Vector3(m_vPosition.x, m_vPosition.y, at.z));
    }

    const float period = m_hTunables != nullptr && m_hTunables->m_fRampPeriod > 0.0f ? m_hTunables->m_fRampPeriod : 1.0f;
    m_fPhase += deltaTime / period;
    // Loops because a long frame can span several periods: 0.9 plus 2.5 gives 3.4, which wraps to
    // 0.4.
    while (m_fPhase > 1.0f)
        m_fPhase -= 1.0f;

    // The pulse refills in two seconds while idleValue is above 4 and drains in a quarter second
    // once a touch has lasted over 0.25. The idle test wins if both hold, and otherwise the pulse
    // keeps its value.
    if (idleValue > 4.0f)
        m_fPulse += 0.5f * deltaTime;
    else if (touching && touchTime > 0.25f)
        m_fPulse -= 4.0f * deltaTime;
    m_fPulse = std::clamp(m_fPulse, 0.0f, 1.0f);

    Z::Color c = m_hRamp != nullptr ? m_hRamp->Evaluate(m_fPhase) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Only the halved red, green and blue reach the material; alpha comes from the phase and
    // pulse, so 0.8 with a pulse of 0.5 gives 0.4.
    c = Z::Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
    // The session's display factor is 1 here: it has no dimming of its own.
    m_cColor = Z::Color(c.r, c.g, c.b, alpha * m_fPulse);
    if (m_hQuad != nullptr && m_hQuad->m_hRenderer != nullptr)
        m_hQuad->m_hRenderer->get_material()->SetColor(rt::NewString(kColorProperty), m_cColor);
}
}  // namespace Game

// Lists the fields for the runtime under string names, each paired with its member pointer, so
// renaming a member means looking at both halves of its entry.
void Game::TouchIndicator::rt_Describe(rt::ClassBuilder<TouchIndicator>& b)
{
    b.Field("m_hHolder", &TouchIndicator::m_hHolder, rt::kFieldPrivate)
        .Field("m_hQuad", &TouchIndicator::m_hQuad, rt::kFieldPrivate)
        .Field("m_fPhase", &TouchIndicator::m_fPhase, rt::kFieldPrivate)
        .Field("m_fPulse", &TouchIndicator::m_fPulse, rt::kFieldPrivate)
        .Field("m_hRamp", &TouchIndicator::m_hRamp, rt::kFieldPrivate)
        .Field("m_bLatched", &TouchIndicator::m_bLatched, rt::kFieldPrivate)
        .Field("m_bFlag", &TouchIndicator::m_bFlag, rt::kFieldPrivate)
        .Field("m_fLatchTime", &TouchIndicator::m_fLatchTime, rt::kFieldPrivate)
        .Field("m_fShowProgress", &TouchIndicator::m_fShowProgress, rt::kFieldPrivate)
        .Field("m_fHideProgress", &TouchIndicator::m_fHideProgress, rt::kFieldPrivate)
        .Field("m_fBeat", &TouchIndicator::m_fBeat, rt::kFieldPrivate)
        .Field("m_bVisible", &TouchIndicator::m_bVisible, rt::kFieldPrivate)
        .Field("m_bHiding", &TouchIndicator::m_bHiding, rt::kFieldPrivate)
        .Field("m_hTunables", &TouchIndicator::m_hTunables, rt::kFieldPrivate)
        .Field("m_vScale", &TouchIndicator::m_vScale, rt::kFieldPrivate)
        .Field("m_vPosition", &TouchIndicator::m_vPosition, rt::kFieldPrivate)
        .Field("m_cColor", &TouchIndicator::m_cColor, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::TouchIndicator)
ZERUZ_REGISTER(Game::InputVisualPhase)
