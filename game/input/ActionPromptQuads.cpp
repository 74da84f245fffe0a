// The timed-action prompts' quads: built once from the prompt and ring
// prefabs with their styles, placed each presentation frame around the
// player's place on screen (or at the prompt's fixed point), scaled, turned
// and coloured from the action tunables' curves and the styles' ramps, the
// button sprite stepping through its 8 x 2 sheet.
#include <algorithm>
#include <cmath>

#include "game/character/Character.h"
#include "game/flow/GameSessionState.h"
#include "game/input/ActionJudge.h"
#include "game/input/ActionPromptStyles.h"
#include "game/input/GameInput.h"
#include "game/input/InputVisualRecords.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/MaterialUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Local z passed in for each quad at creation; ShowQuads later rewrites only x and y of the stored
// position.
constexpr float kQuadDepth = 8.0f;
// Slots 0 and 1 of m_hNodes hold the button sprite and its companion quad, and the rings follow
// from slot 2. The placing methods index by this order.
constexpr int32_t kButtonQuads = 2;
constexpr int32_t kRings = 8;

Ref<System::String> Str(const char* s) { return rt::NewString(s); }

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

float Frac(float v) { return v - std::floor(v); }

Ref<SceneUtil> Util() { return InputVisualContent::SceneTools(); }

// A node whose object still lives (a scene change may take the parent).
bool Alive(SceneNode* node) { return node != nullptr && Z::Object::op_Implicit(node->m_hGameObject.Get()); }

// Gives null for a dead node or one without a renderer, so the colour and sheet setters below do
// nothing in that case.
Ref<Z::Material> MaterialOf(SceneNode* node)
{
    return Alive(node) && node->m_hRenderer != nullptr ? node->m_hRenderer->get_material() : nullptr;
}

void SetRenderer(SceneNode* node, bool on)
{
    if (Alive(node) && node->m_hRenderer != nullptr)
        node->m_hRenderer->set_enabled(on);
}

void SetColour(SceneNode* node, Z::Color c)
{
    if (Ref<Z::Material> m = MaterialOf(node))
        m->SetColor(Str(GameInput::kColourProperty), c);
}

// The scale is the share of the texture one frame covers and the offset is its lower left corner,
// so a single-frame texture takes (1, 1) and (0, 0).
void SetSheet(SceneNode* node, Ref<Z::Texture> texture, Z::Vector2 scale, Z::Vector2 offset)
{
    Ref<Z::Material> m = MaterialOf(node);
    if (m == nullptr)
        return;
    MaterialUtil::SetTexture(m, texture);
    m->set_mainTextureScale(scale);
    m->set_mainTextureOffset(offset);
}

Ref<CurveRGBA> Ramp(Ref<Z::Texture2D> texture)
{
    return texture != nullptr ? Services::GetObjectFactory()->GetRampCurve(texture, 0, 0) : Ref<CurveRGBA>();
}

// A missing or empty curve yields the fallback. Callers pass the neutral value, 1 for scales and
// alphas and 0 for turns, so an unset curve leaves the quad at base size and upright.
float Evaluate(const Ref<Z::AnimationCurve>& curve, float t, float fallback)
{
    return curve != nullptr && curve->get_length() > 0 ? curve->Evaluate(t) : fallback;
}

// A slot past the end, a null ramp or one without keys counts as opaque white, so a style without
// a ramp texture still draws its quad.
Z::Color RampAt(List<Ref<CurveRGBA>>* ramps, int32_t i, float t)
{
    CurveRGBA* c = i < ramps->get_Count() ? ramps->get_Item(i).Get() : nullptr;
    return c != nullptr && c->HasKeys() ? c->Evaluate(t) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// Half the ramp's colour (the quads' shader doubles it), its alpha times a.
Z::Color Half(Z::Color c, float a) { return Z::Color(0.5f * c.r, 0.5f * c.g, 0.5f * c.b, 0.5f * c.a * a); }

// One quad of a prefab under the parent at its base pose, hidden and
// transparent.
Ref<SceneNode> MakeQuad(Ref<Z::GameObject> prefab, Ref<Z::GameObject> parent, float scale)
{
    Ref<SceneNode> node = Util()->InstantiatePrefab(prefab, parent, Z::Vector3(0.0f, 0.0f, kQuadDepth), Z::Vector3(scale, scale, 1.0f),
                                                    Z::Vector3(0.0f, 0.0f, 0.0f));
    SetRenderer(node.Get(), false);
    SetColour(node.Get(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    return node;
}

// Pose a quad: the local position, its base scale times s (and the UI
// scale), the turn about z in degrees.
void Pose(SceneNode* node, float x, float y, float s, float turn)
{
    if (!Alive(node))
        return;
    // Built from the node's stored base position and scale, not from its present transform, so
    // posing again each frame does not accumulate.
    TransformState* t = node->m_hTransformState.Get();
    t->m_position = Z::Vector3(x, y, node->m_localPosition.z);
    t->m_scale = Z::Vector3(node->m_localScale.x * s, node->m_localScale.y * s, node->m_localScale.z);
    t->m_rotation = Z::Quaternion::Euler(0.0f, 0.0f, turn);
    t->ApplyTo(node->m_hTransform);
}

Ref<GameTunables> Tunables() { return Services::m_hTunables; }
}  // namespace

// The result is null when neither object is found; BuildQuads then stops before creating anything.
Ref<Z::GameObject> ActionJudgeHost::GetPromptParent()
{
    if (Ref<Z::GameObject> hud = Z::GameObject::Find(Str(ActionPromptContent::kHudParent).Get()))
        return hud;
    return Z::GameObject::Find(Str(ActionPromptContent::kLevelParent).Get());
}

// Without a session x and y are zero, which AnchorPixels turns into the centre of the view.
Z::Vector3 ActionJudgeHost::GetPlayerViewportOffset()
{
    // The player's body over the level camera's viewport, as the session
    // places its characters.
    if (!Services::HasSession())
        return Z::Vector3(0.0f, 0.0f, -1.0f);
    return Services::GetSession(false)->GetCharacterViewportOffset(0);
}

float ActionJudgeHost::RollAgainst(Z::Vector3 pivotUp, Z::Vector3 pivotForward, Z::Vector3 playerUp)
{
    // Dropping the part of the player's up that lies along the view leaves only the roll. With
    // forward (0, 0, 1), a player up of (0, 1, 1) becomes (0, 1, 0), which is 0 degrees from a
    // pivot up of (0, 1, 0).
    const Z::Vector3 across = playerUp - Z::Vector3::Project(playerUp, pivotForward);
    return Z::Vector3::SignedAngle(pivotUp, across, pivotForward);
}

// Gives 0 degrees whenever the session, pivot or player root is missing, so a tilting prompt then
// keeps its lift straight up.
float ActionJudgeHost::GetCameraRoll()
{
    if (!Services::HasSession())
        return 0.0f;
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Z::Transform> pivot = session->GetCameraPivot();
    Ref<Character> player = session->GetPlayer();
    Ref<SceneNode> root = player != nullptr ? player->GetRootNode() : nullptr;
    if (pivot == nullptr || root == nullptr || root->m_hTransform == nullptr)
        return 0.0f;
    return RollAgainst(pivot->get_up(), pivot->get_forward(), root->m_hTransform->get_up());
}

// Everything that can be missing is checked before m_hNodes is allocated, so a failed build leaves
// no partial set and the other methods skip a null array. Ramps are appended, and the placing
// methods read them by fixed slot, so the list has to be empty on entry.
void ActionPrompt::BuildQuads()
{
    Ref<Z::GameObject> parent = m_pHost->GetPromptParent();
    if (parent == nullptr)
        return;
    Ref<SceneUtil> util = Util();
    Ref<Z::GameObject> prefab = util->LoadPrefab(Str(ActionPromptContent::kPromptPrefab));
    if (prefab == nullptr)
        return;
    Ref<ActionPromptStyle> style = rt::Cast<ActionPromptStyle>(prefab->GetComponent(Str("ActionPromptStyle").Get()));
    if (style == nullptr)
        return;
    Ref<ActionRingStyle> ringStyle;
    Ref<Z::GameObject> ringPrefab;
    if (m_iKind == 2)
    {
        ringPrefab = util->LoadPrefab(Str(ActionPromptContent::kRingPrefab));
        if (ringPrefab != nullptr)
            ringStyle = rt::Cast<ActionRingStyle>(ringPrefab->GetComponent(Str("ActionRingStyle").Get()));
        if (ringStyle == nullptr)
            return;
    }
    // Kind 2 gets ten nodes, two button quads and eight rings; other kinds get two.
    const int32_t count = m_iKind == 2 ? kButtonQuads + kRings : kButtonQuads;
    m_hNodes = rt::NewArray<Ref<SceneNode>>(count);
    for (int32_t i = 0; i < kButtonQuads; ++i)
    {
        Ref<SceneNode> q = MakeQuad(prefab, parent, i == 0 ? style->m_fScaleA : style->m_fScaleB);
        // Added even when the ramp is null, because skipping it would shift the slots of those
        // that follow.
        m_hRamps->Add(Ramp(i == 0 ? style->m_hRampA : style->m_hRampB));
        // The button's sprite is an 8 x 2 sheet, its first frame top left.
        if (i == 0)
            SetSheet(q.Get(), style->m_hSpriteTexture, Z::Vector2(0.125f, 0.5f), Z::Vector2(0.0f, 0.5f));
        else
            SetSheet(q.Get(), style->m_hTexture, Z::Vector2(1.0f, 1.0f), Z::Vector2(0.0f, 0.0f));
        // The style was read from the prefab itself, so the copy's component is no longer needed.
        if (Ref<Z::Component> c = q->m_hGameObject->GetComponent(Str("ActionPromptStyle").Get()))
            Z::Object::Destroy(c.Get());
        (*m_hNodes)[i] = q;
    }
    if (m_iKind != 2)
        return;
    // These land in slots 2 and 3: PlaceScreenQuads colours both button quads from slot 2 once the
    // intro is over, and the rings from slot 3.
    m_hRamps->Add(Ramp(ringStyle->m_hRampA));
    m_hRamps->Add(Ramp(ringStyle->m_hRampB));
    for (int32_t k = 0; k < kRings; ++k)
    {
        Ref<SceneNode> q = MakeQuad(ringPrefab, parent, ringStyle->m_fScale);
        SetSheet(q.Get(), ringStyle->m_hTexture, Z::Vector2(1.0f, 1.0f), Z::Vector2(0.0f, 0.0f));
        if (Ref<Z::Component> c = q->m_hGameObject->GetComponent(Str("ActionRingStyle").Get()))
            Z::Object::Destroy(c.Get());
        (*m_hNodes)[kButtonQuads + k] = q;
    }
}

void ActionPrompt::ShowQuads(float offsetX, float offsetY)
{
    // Taken before the null check, so the anchor is set even for a prompt that has no quads.
    const Z::Vector3 a = m_pHost->GetPlayerViewportOffset();
    m_vAnchor = Z::Vector2(a.x, a.y);
    if (m_hNodes == nullptr)
        return;
    // Only kind 2 stores the lift in the node's position. PlaceButtonQuads adds its own lift each
    // frame, turned with the camera, so storing it for the other kinds too would count it twice.
    const float lift = m_iKind == 2 && Tunables() != nullptr ? Tunables()->GetActionOffsetY() : 0.0f;
    for (int32_t i = 0; i < m_hNodes->get_Length(); ++i)
    {
        SceneNode* node = (*m_hNodes)[i].Get();
        if (!Alive(node))
            continue;
        SetRenderer(node, true);
        SetColour(node, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        // Assigned rather than added, so repeated shows do not drift. A fixed-point prompt ignores
        // the caller's offset but keeps the lift.
        node->m_localPosition.x = m_bFixedPoint ? 0.0f : offsetX;
        node->m_localPosition.y = (m_bFixedPoint ? 0.0f : offsetY) + lift;
    }
    // Placed once at once, still transparent, so the first visible frame
    // does not start from the last show's place.
    if (m_iKind != 2)
        PlaceButtonQuads(GetProgress(false), 0.0f, 0.0f);
    else
        PlaceScreenQuads(0.0f, 0.0f);
}

void ActionPrompt::HideQuads()
{
    // Only the renderers go off; the nodes stay for the next ShowQuads.
    for (int32_t i = 0; m_hNodes != nullptr && i < m_hNodes->get_Length(); ++i)
        SetRenderer((*m_hNodes)[i].Get(), false);
}

namespace
{
// The player's place in view pixels from the centre.
Z::Vector2 AnchorPixels(ActionJudgeHost* host)
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const Z::Vector3 o = host->GetPlayerViewportOffset();
    // The offset is a share of the screen from its centre: (0.25, -0.1) on 1920 x 1080 gives (480,
    // -108).
    Z::Vector2 a(o.x * static_cast<float>(m->GetScreenWidth()), o.y * static_cast<float>(m->GetScreenHeight()));
    if (host->IsPresentationModeA())
    {
        a.x /= m->GetAspectFactor();
        // Rescales y from screen lines to view lines: 108 on a 1080-line screen becomes 72 in a
        // 720-line view. The max keeps a zero screen height from dividing by zero.
        a.y *= static_cast<float>(m->GetViewHeight()) / static_cast<float>(std::max(m->GetScreenHeight(), 1));
    }
    return a;
}
}  // namespace

void ActionPrompt::PlaceButtonQuads(float p, float fade, float level)
{
    if (m_hNodes == nullptr)
        return;
    Ref<GameTunables> t = Tunables();
    const Z::Vector2 a = AnchorPixels(m_pHost);
    // The UI scale applies to the local offset and the quad's size, while k multiplies the whole
    // position, anchor included.
    const float ui = Services::GetScreenMetrics()->GetUiScale(), k = m_pHost->GetUiPointScale();
    const float lift = t != nullptr ? t->GetActionOffsetY() : 0.0f;
    // The lift turns with the camera's roll when the prompt tilts.
    const float theta = m_bTilt ? m_pHost->GetCameraRoll() * 0.017453292f : 0.0f;
    // This is the vector (0, lift) rotated by theta: a lift of 100 at 90 degrees becomes (-100,
    // 0).
    const float liftX = -std::sin(theta) * lift, liftY = std::cos(theta) * lift;
    for (int32_t i = 0; i < kButtonQuads && i < m_hNodes->get_Length(); ++i)
    {
        SceneNode* node = (*m_hNodes)[i].Get();
        if (!Alive(node))
            continue;
        const float s = Evaluate(t != nullptr ? (i == 0 ? t->GetHeartScale() : t->GetLinesScale()) : nullptr, p, 1.0f);
        const float r = Evaluate(t != nullptr ? (i == 0 ? t->GetHeartRotation() : t->GetLinesRotation()) : nullptr, p, 0.0f);
        float x = (a.x + (node->m_localPosition.x + liftX) * ui) * k;
        float y = (a.y + (node->m_localPosition.y + liftY) * ui) * k;
        float alpha = fade * level * Evaluate(t != nullptr ? (i == 0 ? t->GetHeartAlpha() : t->GetLinesAlpha()) : nullptr, p, 1.0f);
        if (i == 0)
        {
            // Emphasis dims or strengthens the button sprite alone; the second quad keeps the
            // plain fade.
            alpha *= m_fEmphasis;
            if (Ref<Z::Material> m = MaterialOf(node))
                m->set_mainTextureOffset(m_vSpriteOffset);
            m_vPoint = Z::Vector2(x, y);
        }
        else
        {
            // Both quads share the same base position, so this factor slides the second along the
            // line from the view's centre: 1 puts it on the button, 0.5 halfway to the centre.
            const float o = Evaluate(t != nullptr ? t->GetTargetPosAdjust() : nullptr, p, 1.0f);
            x *= o, y *= o;
        }
        // Turns the renderer back on at each call, so placing after HideQuads undoes the hiding.
        // PlaceScreenQuads does not do this and relies on ShowQuads.
        SetRenderer(node, true);
        SetColour(node, Half(RampAt(m_hRamps.Get(), i, m_fPhase), alpha));
        // The rotation curves count whole turns, so 0.25 becomes 90 degrees.
        Pose(node, x, y, s * ui, r * 360.0f);
    }
}

void ActionPrompt::PlaceScreenQuads(float fade, float level)
{
    if (m_hNodes == nullptr)
        return;
    Ref<GameTunables> t = Tunables();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float ui = m->GetUiScale();
    // Both branches give pixels from the view's centre; a share of (0.25, 0) in a view 1920 wide
    // is (480, 0).
    const Z::Vector2 b = m_bFixedPoint ? Z::Vector2(m_vScreenShare.x * static_cast<float>(m->GetViewWidth()),
                                                    m_vScreenShare.y * static_cast<float>(m->GetViewHeight()))
                                       : AnchorPixels(m_pHost);
    const float s2 = m_fSpan, ta = m_Timing.screenAppear, tr = m_Timing.screenLead;
    const bool intro = m_fTimeLeft > s2 - ta;
    // The intro plays only the first half of the button curves, q running from 0 to 0.5. With a
    // span of 3, an appear time of 0.4 and 2.8 left, 0.2 has passed and q is 0.25. The max guards
    // against a zero appear time.
    const float q = Clamp01((s2 - m_fTimeLeft) / std::max(ta, 1e-6f)) * 0.5f;
    // A beat repeating every 0.15 of the time left, counted back from the end so that the last
    // beat finishes as time runs out. At 0.33 left the quotient 2.2 wraps to 0.2, and the curve is
    // read at 0.8.
    float pulse = m_fTimeLeft / 0.15f;
    if (pulse > 1.0f)
        pulse = Frac(pulse);
    for (int32_t i = 0; i < kButtonQuads && i < m_hNodes->get_Length(); ++i)
    {
        SceneNode* node = (*m_hNodes)[i].Get();
        if (!Alive(node))
            continue;
        const float x = b.x + node->m_localPosition.x * ui, y = b.y + node->m_localPosition.y * ui;
        if (intro)
        {
            const float s = Evaluate(t != nullptr ? (i == 0 ? t->GetHeartScale() : t->GetLinesScale()) : nullptr, q, 1.0f);
            const float r = Evaluate(t != nullptr ? (i == 0 ? t->GetHeartRotation() : t->GetLinesRotation()) : nullptr, q, 0.0f);
            SetColour(node, Half(RampAt(m_hRamps.Get(), i, m_fPhase), fade * level));
            Pose(node, x, y, s * ui, r * 360.0f);
        }
        else
        {
            // After the intro only the button sprite beats; the second quad rests at its base
            // size.
            const float s = i == 0 ? Evaluate(t != nullptr ? t->GetPromptCurve0() : nullptr, 1.0f - pulse, 1.0f) : 1.0f;
            SetColour(node, Half(RampAt(m_hRamps.Get(), 2, m_fPhase * 0.5f), fade * level));
            Pose(node, x, y, s * ui, 0.0f);
        }
        if (i == 0)
            m_vPoint = Z::Vector2(x, y);
    }
    // Rings start screenLead before the intro ends: with a span of 3, an appear time of 0.4 and a
    // lead of 0.1, once less than 2.7 is left.
    const bool rings = m_fTimeLeft < s2 - ta + tr;
    for (int32_t k = 0; k < kRings && kButtonQuads + k < m_hNodes->get_Length(); ++k)
    {
        SceneNode* node = (*m_hNodes)[kButtonQuads + k].Get();
        if (!Alive(node))
            continue;
        if (!rings)
        {
            // Hidden by colour, since the renderer is already on from ShowQuads.
            SetColour(node, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
            continue;
        }
        // Neighbouring rings are 0.15 apart in a cycle of 1.2, so the eight spread evenly over it.
        // At 1.5 left, ring 0 has f = 0.5 and ring 6 has 1.25, wrapped to 0.25. Values below zero
        // are not wrapped, so a ring that has finished its last cycle does not start again.
        float f = (m_fTimeLeft - 0.15f * static_cast<float>(6 - k)) / 1.2f;
        if (f > 1.0f)
            f = Frac(f);
        const float s = Evaluate(t != nullptr ? t->GetPromptCurve1() : nullptr, 1.0f - f, 1.0f);
        // Within a cycle the colour runs through the first half of the ramp only, and emphasis
        // applies to the rings here, not to the button quads.
        SetColour(node, Half(RampAt(m_hRamps.Get(), 3, (1.0f - f) * 0.5f), m_fEmphasis * fade * level));
        Pose(node, b.x + node->m_localPosition.x * ui, b.y + node->m_localPosition.y * ui, s * ui, 0.0f);
    }
}
}  // namespace Game

// BuildQuads asks for these components by name, so a renamed class needs its strings there changed
// too.
ZERUZ_REGISTER(Game::ActionPromptStyle)
ZERUZ_REGISTER(Game::ActionRingStyle)
