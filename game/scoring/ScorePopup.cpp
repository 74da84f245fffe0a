/*
 * Runs one floating score number from Spawn to Retire. Spawn picks the style, fills the digits and
 * lets KeepOnScreen shift the start point. Update then moves, turns, scales and colours the digits
 * from the style's curves until the duration has passed, when Retire hides them. The root holds
 * the start point and the holder carries the motion. The styles, the HUD roll and the digit buffer
 * are static and shared by the popups.
 */
#include "game/scoring/ScorePopup.h"

#include <limits>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/scoring/HudSession.h"
#include "game/scoring/HudTexts.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// The digits' atlas in the shader property table, offset per digit every
// counting frame: by id, so no name is made per frame.
constexpr int32_t kPopupAtlasEntry = 3;
// Without a session or a player the steer reads as 0.
float PlayerSteer()
{
    if (!Services::HasSession())
        return 0.0f;
    Ref<Character> player = Services::GetSession(false)->GetPlayer();
    return player != nullptr ? player->GetSteer() : 0.0f;
}
}  // namespace

// m_hTranslateX, the ramp and the texture stay null: no sideways motion, plain white and the atlas
// already on the digits.
void ScorePopupStyle::Ctor()
{
    m_fDuration = 1.0f;
    m_hScale = rt::New<Z::AnimationCurve>();
    m_hTranslate = rt::New<Z::AnimationCurve>();
    m_hTranslateY = rt::New<Z::AnimationCurve>();
}

// Creates the shared list on first use, so styles can be filled in before a popup exists.
Ref<List<Ref<ScorePopupStyle>>> ScorePopup::Styles()
{
    if (s_hStyles == nullptr)
        s_hStyles = rt::New<List<Ref<ScorePopupStyle>>>();
    return s_hStyles;
}

void ScorePopup::Ctor(Ref<Z::GameObject> hudRoot, Ref<Z::GameObject> digitPrefab, int32_t digitWidth, int32_t digitHeight, int32_t spacing)
{
    m_iStyle = -1;
    m_iKind = -1;
    m_fSpeed = 1.0f;
    m_fHorizontalSign = 1.0f;
    m_rootBase = Z::Vector3(0.0f, 0.0f, kRootZ);
    m_direction = Z::Vector3(0.0f, 1.0f, 0.0f);
    // Ten entries hold the longest int32_t value, 2147483647.
    if (s_hDigitBuffer == nullptr)
        s_hDigitBuffer = rt::NewArray<int32_t>(10);
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    m_hRoot = rt::New<Z::GameObject>(rt::NewString(kRootName));
    Ref<Z::Transform> root = m_hRoot->get_transform();
    root->SetParent(hudRoot->get_transform(), false);
    root->set_localScale(Z::Vector3(ui, ui, 1.0f));
    root->set_localPosition(m_rootBase);
    m_hHolder = rt::New<Z::GameObject>(rt::NewString(kHolderName));
    Ref<Z::Transform> holder = m_hHolder->get_transform();
    holder->SetParent(root, false);
    holder->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    holder->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    m_fSpacing = float(spacing);
    m_hDigits = MakeDigitRow(digitPrefab, m_hHolder, kDigits, m_fSpacing, digitWidth, digitHeight);
    m_hMaterials = rt::NewArray<Ref<Z::Material>>(kDigits);
    m_iShown = 0;
    // Update colours the digits through these stored materials, while Spawn and SetDigits go
    // through get_sharedMaterial, so both routes must lead to the same material. The tiling fits
    // an atlas of ten columns and one row.
    for (int32_t n = 0; n < kDigits; ++n)
        if (Ref<Z::Renderer> r = (*m_hDigits)[n]->m_hRenderer)
        {
            (*m_hMaterials)[n] = r->get_material();
            (*m_hMaterials)[n]->set_mainTextureScale(Z::Vector2(0.1f, 1.0f));
        }
    Ref<List<Ref<ScorePopupStyle>>> styles = Styles();
    // Adds defaults just to an empty list, so styles already there are kept and later popups add
    // no more.
    if (styles->get_Count() == 0)
        for (int32_t i = 0; i < kStyles; ++i)
            styles->Add(rt::New<ScorePopupStyle>());
}

// Restarts the popup even if it is still running. style must be an index into Styles(); x and y
// are measured from the screen's centre, and a layer of -1 means the default layer.
void ScorePopup::Spawn(int32_t value, int32_t style, float angle, int32_t layer, float x, float y)
{
    m_bActive = true;
    m_iStyle = m_iKind = style;
    m_fElapsed = 0.0f;
    // The speed scales the elapsed time: at 1.2 a style lasting 1 s ends after about 0.83 s.
    m_fSpeed = style == kRandomSpeedStyle ? Z::Random::Range(0.8f, 1.2f) : 1.0f;
    // Read once, so steering during the run does not turn the popup round.
    m_fHorizontalSign = style == kSteeredStyle ? Z::Mathf::Sign(PlayerSteer()) : 1.0f;
    Ref<ScorePopupStyle> s = Styles()->get_Item(style);
    const int32_t shownLayer = layer == -1 ? kDefaultLayer : layer;
    for (int32_t n = 0; n < kDigits; ++n)
    {
        SceneNode* d = (*m_hDigits)[n].Get();
        if (d->m_hRenderer != nullptr && s->m_hNumberTexture != nullptr)
            d->m_hRenderer->get_sharedMaterial()->set_mainTexture(s->m_hNumberTexture);
        d->m_hGameObject->set_layer(shownLayer);
    }
    // KeepOnScreen measures the digits as placed here and follows m_direction, so both must be set
    // before it is called.
    SetDigits(value);
    // An angle of 0 goes straight up.
    m_direction = Z::Quaternion::Euler(0.0f, 0.0f, angle) * Z::Vector3(0.0f, 1.0f, 0.0f);
    KeepOnScreen(x, y);
    m_hRoot->get_transform()->set_localPosition(Z::Vector3(x, y, m_rootBase.z));
    m_hHolder->get_transform()->set_localPosition(m_holderBase);
}

// Moves the start point so that the whole run stays on screen: it measures the shown digits,
// follows that box along the path and clamps x and y by the extent found.
void ScorePopup::KeepOnScreen(float& x, float& y)
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float half[2] = {0.5f * float(screen->GetScreenWidth()), 0.5f * float(screen->GetScreenHeight())};
    if (m_iShown == 0 || half[0] <= 0.0f || half[1] <= 0.0f)
        return;  // nothing shown, or no screen measured yet
    // The shown digits' box on the holder: each quad's mesh bounds through
    // its place and size.
    Z::Vector2 low(0.0f, 0.0f), high(0.0f, 0.0f);
    for (int32_t i = 0; i < m_iShown; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        const Z::Vector3 at = d->m_hTransform->get_localPosition();
        const Z::Vector3 size = d->m_hTransform->get_localScale();
        // The corners are sorted afterwards because a negative scale would swap the smaller and
        // the larger one.
        const Z::Vector2 a(at.x + d->m_boundsMin.x * size.x, at.y + d->m_boundsMin.y * size.y);
        const Z::Vector2 b(at.x + d->m_boundsMax.x * size.x, at.y + d->m_boundsMax.y * size.y);
        const Z::Vector2 lo(Z::Mathf::Min(a.x, b.x), Z::Mathf::Min(a.y, b.y)), hi(Z::Mathf::Max(a.x, b.x), Z::Mathf::Max(a.y, b.y));
        low = i == 0 ? lo : Z::Vector2(Z::Mathf::Min(low.x, lo.x), Z::Mathf::Min(low.y, lo.y));
        high = i == 0 ? hi : Z::Vector2(Z::Mathf::Max(high.x, hi.x), Z::Mathf::Max(high.y, hi.y));
    }
    // The box's corners through the holder's path, turn and scale over the
    // whole run (as Update places it), in the root's parent's units: pixels
    // from the screen's centre, the root scaled by the UI scale.
    Ref<ScorePopupStyle> s = Styles()->get_Item(m_iStyle);
    // The root's own scale is the UI scale, so the sampled extent must be multiplied by it to
    // compare with half the screen in pixels.
    const float ui = Z::Mathf::Abs(m_hRoot->get_transform()->get_localScale().x);
    const bool sideways = (m_iKind == kSteeredStyle || m_iKind == kSidewaysStyle) && s->m_hTranslateX != nullptr;
    constexpr int32_t kSamples = 64;
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    for (int32_t k = 0; k <= kSamples; ++k)
    {
        const float t = float(k) / float(kSamples);
        const float scale = s->m_hScale->Evaluate(t);
        // Repeats the placement in Update, so a change to the motion there has to be made here
        // too, or the box no longer matches the run.
        const Z::Vector3 p = m_holderBase + m_direction * s->m_hTranslate->Evaluate(t);
        const Z::Vector2 offset =
            ObjectFactory::Rotate2D(sideways ? s->m_hTranslateX->Evaluate(t) * m_fHorizontalSign : 0.0f, s->m_hTranslateY->Evaluate(t), s_fHudRoll);
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            // Bit 0 of corner picks the x side and bit 1 the y side: corner 2 is low x, high y.
            // All four are needed because the roll can make any of them the outermost.
            const Z::Vector2 c = ObjectFactory::Rotate2D((corner & 1 ? high.x : low.x) * scale, (corner & 2 ? high.y : low.y) * scale, s_fHudRoll);
            const float point[2] = {ui * (p.x + offset.x + c.x), ui * (p.y + offset.y + c.y)};
            for (int32_t axis = 0; axis < 2; ++axis)
            {
                // The first point starts the extent; starting from 0 would count the root's origin
                // as part of the run.
                const bool first = k == 0 && corner == 0;
                lo[axis] = first ? point[axis] : Z::Mathf::Min(lo[axis], point[axis]);
                hi[axis] = first ? point[axis] : Z::Mathf::Max(hi[axis], point[axis]);
            }
        }
    }
    // The least move that keeps the run inside; a run wider than the screen
    // is centred on it.
    float* at[2] = {&x, &y};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        // first and last are the smallest and largest start that fit. With half 960 and an extent
        // of -50 to 200 they are -910 and 760, so a start of 900 becomes 760. With an extent of
        // -1000 to 1200 they are 40 and -240, and the start becomes -100, leaving the run equally
        // far out on both sides.
        const float first = -half[axis] - lo[axis], last = half[axis] - hi[axis];
        *at[axis] = first > last ? 0.5f * (first + last) : Z::Mathf::Clamp(*at[axis], first, last);
    }
}

// Shows the value's digits, units first, and switches off the remaining quads.
void ScorePopup::SetDigits(int32_t value)
{
    const int32_t n = ObjectFactory::SplitDigits(value, s_hDigitBuffer);
    const int32_t id = ShaderPropertyIds::Get(kDigitColorEntry);
    m_iShown = n < kDigits ? n : kDigits;
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        const bool on = i < n;
        if (d->m_hRenderer != nullptr)
        {
            d->m_hRenderer->set_enabled(on);
            if (on)
            {
                Ref<Z::Material> m = d->m_hRenderer->get_sharedMaterial();
                // Transparent until Update writes the first ramp colour, so the new number is not
                // seen before its animation begins.
                m->SetColor(id, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
                m->SetTextureOffset(ShaderPropertyIds::Get(kPopupAtlasEntry), Z::Vector2(float((*s_hDigitBuffer)[i]) * 0.1f, 0.0f));
            }
        }
        // Centred on the holder as a number of n digits.
        d->m_hTransformState->m_position.x = m_fSpacing * float(n - 1) * 0.5f + d->m_localPosition.x;
        // Writes the transform at once, since KeepOnScreen reads the position back from it within
        // the same Spawn.
        d->m_hTransformState->ApplyTo(d->m_hTransform);
    }
}

// Advances the run and places the holder afresh from the curves at t, the elapsed share of the
// duration, so frame length does not affect the path.
void ScorePopup::Update(float dt)
{
    if (!m_bActive)
        return;
    Ref<ScorePopupStyle> s = Styles()->get_Item(m_iStyle);
    m_fElapsed += m_fSpeed * dt;
    // Tested before the style's curves are read, so the frame that passes the end draws nothing
    // more.
    if (m_fElapsed > s->m_fDuration)
    {
        Retire();
        return;
    }
    // With no time passed, the digits keep the transparent colour from SetDigits.
    if (m_fElapsed <= 0.0f)
        return;
    const float t = Z::Mathf::Clamp01(m_fElapsed / (s->m_fDuration + std::numeric_limits<float>::denorm_min()));
    const float scale = s->m_hScale->Evaluate(t);
    const Z::Vector3 p = m_holderBase + m_direction * s->m_hTranslate->Evaluate(t);
    // This offset follows the screen's axes and turns with the HUD roll, unlike the travel along
    // m_direction, which is added unturned.
    Z::Vector2 offset(0.0f, s->m_hTranslateY->Evaluate(t));
    if ((m_iKind == kSteeredStyle || m_iKind == kSidewaysStyle) && s->m_hTranslateX != nullptr)
        offset.x = s->m_hTranslateX->Evaluate(t) * m_fHorizontalSign;
    offset = ObjectFactory::Rotate2D(offset.x, offset.y, s_fHudRoll);
    Ref<Z::Transform> holder = m_hHolder->get_transform();
    holder->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, s_fHudRoll));
    holder->set_localPosition(Z::Vector3(p.x + offset.x, p.y + offset.y, p.z));
    holder->set_localScale(Z::Vector3(scale, scale, 1.0f));
    Z::Color c = s->m_hRamp != nullptr ? s->m_hRamp->Evaluate(t) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    c = Z::Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
    // A pause hides the digits by alpha alone; the elapsed time still moves on by whatever dt is
    // passed in.
    if (HudSessionPaused())
        c.a = 0.0f;
    const int32_t id = ShaderPropertyIds::Get(kDigitColorEntry);
    for (int32_t i = 0; i < m_iShown; ++i)
        if (Z::Material* m = (*m_hMaterials)[i].Get())
            m->SetColor(id, c);
}

// Ends the run and hides the digits. The root and holder stay where they were, because Spawn sets
// their positions again.
void ScorePopup::Retire()
{
    // -1 is no valid style index, so Update must not read the style after this; m_bActive turns it
    // away first.
    m_iStyle = -1;
    m_bActive = false;
    m_fSpeed = 1.0f;
    m_fElapsed = 0.0f;
    m_fHorizontalSign = 1.0f;
    m_iShown = 0;
    for (int32_t i = 0; i < kDigits; ++i)
        if (Ref<Z::Renderer> r = (*m_hDigits)[i]->m_hRenderer)
            r->set_enabled(false);
}
}  // namespace Game

void Game::ScorePopupStyle::rt_Describe(rt::ClassBuilder<ScorePopupStyle>& b)
{
    b.Ctor<&ScorePopupStyle::Ctor>()
        .Field("m_fDuration", &ScorePopupStyle::m_fDuration)
        .Field("m_hNumberTexture", &ScorePopupStyle::m_hNumberTexture)
        .Field("m_hScale", &ScorePopupStyle::m_hScale)
        .Field("m_hTranslate", &ScorePopupStyle::m_hTranslate)
        .Field("m_hTranslateX", &ScorePopupStyle::m_hTranslateX)
        .Field("m_hTranslateY", &ScorePopupStyle::m_hTranslateY)
        .Field("m_hRamp", &ScorePopupStyle::m_hRamp);
}

// Statics go through StaticField, instance members through Field. The strings are separate from
// the member names, so a rename has to be made in both.
void Game::ScorePopup::rt_Describe(rt::ClassBuilder<ScorePopup>& b)
{
    b.Ctor<&ScorePopup::Ctor>()
        .Field("m_bActive", &ScorePopup::m_bActive)
        .Field("m_iStyle", &ScorePopup::m_iStyle)
        .Field("m_iKind", &ScorePopup::m_iKind)
        .Field("m_fSpeed", &ScorePopup::m_fSpeed)
        .Field("m_fElapsed", &ScorePopup::m_fElapsed)
        .Field("m_fHorizontalSign", &ScorePopup::m_fHorizontalSign)
        .Field("m_hRoot", &ScorePopup::m_hRoot)
        .Field("m_hHolder", &ScorePopup::m_hHolder)
        .Field("m_rootBase", &ScorePopup::m_rootBase)
        .Field("m_holderBase", &ScorePopup::m_holderBase)
        .Field("m_direction", &ScorePopup::m_direction)
        .Field("m_fSpacing", &ScorePopup::m_fSpacing)
        .Field("m_hDigits", &ScorePopup::m_hDigits)
        .Field("m_hMaterials", &ScorePopup::m_hMaterials)
        .Field("m_iShown", &ScorePopup::m_iShown)
        .StaticField("s_hStyles", &s_hStyles)
        .StaticField("s_fHudRoll", &s_fHudRoll)
        .StaticField("s_hDigitBuffer", &s_hDigitBuffer);
}

ZERUZ_REGISTER(Game::ScorePopupStyle)
ZERUZ_REGISTER(Game::ScorePopup)
