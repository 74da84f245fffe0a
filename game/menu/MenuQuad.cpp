/*
 * Keeps the state of an option list and of a textured menu quad, two components that can sit on
 * the same object. The selector holds distinct integers and two indices into them, a pending one
 * that steps move and a committed one that follows on request. The quad's Init wraps its object in
 * a node, prepares the material and looks for a selector, and has to come before the transform
 * calls. Colour and two alpha factors are stored in the quad and sent to the material together.
 */
#include "game/menu/MenuQuad.h"

#include "game/menu/MenuWidgetUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/MaterialUtil.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
// A committed index of -1 means that nothing is selected yet. The 4 given to the list is its
// capacity, so it starts without values. The slots lie 300 apart with slot 2 at the origin, so
// slot 0 is at -600; the two arrays are separate and only start out equal.
void OptionSelector::Ctor()
{
    m_switch0 = false, m_switch1 = true, m_switch2 = false, m_switch3 = true, m_switch4 = true;
    m_hValues = rt::New<List<int32_t>>(4);
    m_committed = -1;
    m_pending = 0;
    m_fSinceChange = 0.0f;
    m_settingId = 0;
    m_slotsA = rt::NewArray<Z::Vector3>(kSlots);
    m_slotsB = rt::NewArray<Z::Vector3>(kSlots);
    for (int32_t i = 0; i < kSlots; ++i)
        (*m_slotsA)[i] = (*m_slotsB)[i] = Z::Vector3(300.0f * float(i - 2), 0.0f, 0.0f);
}

int32_t OptionSelector::IndexOf(int32_t v)
{
    for (int32_t i = 0; i < m_hValues->get_Count(); ++i)
        if (m_hValues->get_Item(i) == v)
            return i;
    return -1;
}

// Duplicates are ignored, so IndexOf has at most one match. The first value added becomes both
// committed and pending. The same reset to index 0 happens when a new value arrives after
// SelectValue has left the index at -1.
void OptionSelector::AddValue(int32_t v)
{
    if (IndexOf(v) >= 0)
        return;
    m_hValues->Add(v);
    if (m_committed < 0)
        m_committed = m_pending = 0;
}

// A value that is not in the list sets both indices to -1, which clears the selection. The time
// since the last change is not restarted.
void OptionSelector::SelectValue(int32_t v) { m_committed = m_pending = IndexOf(v); }

void OptionSelector::Next(bool commit)
{
    if (Count() >= 3)
    {
        StepForward(commit);
        return;
    }
    // With two values this toggles away from the committed one, not the pending one. Repeated
    // calls without commit therefore stay on the same alternative.
    m_pending = m_committed == 1 ? 0 : 1;
    m_fSinceChange = 0.0f;
    if (commit)
        m_committed = m_pending;
}

// Lists of more than two values wrap, while shorter ones stop at their ends. With four values,
// stepping 1 from index 3 gives 0; with two values, stepping 1 from index 1 changes nothing and
// returns false. Overshooting lands on the opposite end whatever the distance: with five values, 3
// plus 3 gives 0, not 1.
bool OptionSelector::Step(int32_t delta, bool commit)
{
    const int32_t n = Count();
    const int32_t to = m_pending + delta;
    bool moved = true;
    if (to >= 0 && to < n)
        m_pending = to;
    else if (n > 2)
        m_pending = to < 0 ? n - 1 : 0;
    else
        moved = false;
    if (moved)
        m_fSinceChange = 0.0f;
    // Commits even when the step was stopped at an end, so an earlier uncommitted choice is still
    // taken over.
    if (commit)
        m_committed = m_pending;
    return moved;
}

bool OptionSelector::StepForward(bool commit) { return Step(1, commit); }
bool OptionSelector::StepBack(bool commit) { return Step(-1, commit); }

// Handles an index just past either end and is not a modulo: anything below 0 becomes the last
// index, and anything from n upward becomes 0.
int32_t OptionSelector::Wrap(int32_t i)
{
    const int32_t n = Count();
    return i < 0 ? n - 1 : (i >= n ? 0 : i);
}

bool OptionSelector::IsNearCommitted(int32_t v) { return v == CommittedValue() || v == ValueBeforeCommitted() || v == ValueAfterCommitted(); }

void OptionSelector::rt_Describe(rt::ClassBuilder<OptionSelector>& b)
{
    b.Ctor<&OptionSelector::Ctor>()
        .Field("m_switch0", &OptionSelector::m_switch0)
        .Field("m_switch1", &OptionSelector::m_switch1)
        .Field("m_switch2", &OptionSelector::m_switch2)
        .Field("m_switch3", &OptionSelector::m_switch3)
        .Field("m_switch4", &OptionSelector::m_switch4)
        .Field("m_settingId", &OptionSelector::m_settingId);
}

void MenuQuad::Ctor()
{
    m_textureOffset = Z::Vector2(0.0f, 0.0f);
    m_textureScale = Z::Vector2(1.0f, 1.0f);
    m_size = Z::Vector2(0.0f, 0.0f);
    m_fAlphaA = m_fAlphaB = 1.0f;
    m_color = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_fProgress = 0.0f;
    m_menuIndex = -1;
}

// Returns null before Init or without a renderer. The colour setters then still store their values
// but have no material to write to.
Ref<Z::Material> MenuQuad::GetMaterial()
{
    if (m_hNode == nullptr || Z::Object::op_Equality(m_hNode->m_hRenderer.Get(), nullptr))
        return nullptr;
    return m_hNode->m_hRenderer->get_sharedMaterial();
}

void MenuQuad::Init()
{
    m_hNode = MenuWidget::WrapOwn(this);
    Ref<Z::Material> m = MenuWidget::OwnMaterial(m_hNode->m_hRenderer);
    if (m != nullptr)
    {
        MaterialUtil::SetTexture(m, m_hTexture);
        m->set_mainTextureScale(m_textureScale);
        m->set_mainTextureOffset(m_textureOffset);
    }
    // Has to follow the node setup, or GetMaterial would find nothing. The tint goes back to
    // white, while both alpha factors keep their values.
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_hSelector = get_gameObject()->GetComponent<OptionSelector>();
    // Stored as a real nullptr so that the plain check in EnsureSelector can tell that a selector
    // must be added.
    if (Z::Object::op_Equality(m_hSelector.Get(), nullptr))
        m_hSelector = nullptr;
    m_fProgress = 0.0f;
}

// The shader's alpha is the product of the two factors, so 0.5 and 0.5 give 0.25. The a argument
// travels only inside the colour.
void MenuQuad::SetColor(float r, float g, float b, float a)
{
    m_color = Z::Color(r, g, b, a);
    if (Ref<Z::Material> m = GetMaterial())
    {
        m->SetColor(ShaderPropertyIds::Get(kColorEntry), m_color);
        m->SetFloat(ShaderPropertyIds::Get(kAlphaEntry), m_fAlphaA * m_fAlphaB);
    }
}

// Two separate factors let two fades run at once without overwriting each other. Resending the
// stored colour is what pushes the new product to the material.
void MenuQuad::SetAlphaA(float a)
{
    m_fAlphaA = a;
    SetColor(m_color.r, m_color.g, m_color.b, m_color.a);
}

void MenuQuad::SetAlphaB(float a)
{
    m_fAlphaB = a;
    SetColor(m_color.r, m_color.g, m_color.b, m_color.a);
}

Z::Vector3 MenuQuad::GetLocalScale() { return get_transform()->get_localScale(); }

// Changes the material only. m_hTexture keeps the configured texture, which another Init would put
// back.
void MenuQuad::SetTexture(Ref<Z::Texture> texture) { MaterialUtil::SetTexture(GetMaterial(), texture); }

// Writes the recorded scale and position to both the state and the transform so that they agree;
// MenuGroup::ScaleQuad, for one, starts from the state.
void MenuQuad::ResetTransform()
{
    Ref<TransformState> state = m_hNode->m_hTransformState;
    state->m_scale = m_hNode->m_localScale;
    state->m_position = m_hNode->m_localPosition;
    m_hNode->m_hTransform->set_localScale(state->m_scale);
    m_hNode->m_hTransform->set_localPosition(state->m_position);
    // The configured angle is in degrees and is negated: 90 turns the quad by -90 about z.
    m_hNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, -float(m_rotation)));
    m_fProgress = 0.0f;
}

void MenuQuad::SetScale(float k) { MenuWidget::ScaleFromRecorded(m_hNode, k); }
void MenuQuad::SetOffset(float x, float y) { MenuWidget::OffsetFromRecorded(m_hNode, x, y); }
void MenuQuad::SetBasePosition(float x, float y) { MenuWidget::SetRecordedPosition(m_hNode, x, y); }

// Added to the configured offset rather than the current one, so passing 0, 0 restores the
// configured view.
void MenuQuad::SetTextureOffset(float dx, float dy)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->set_mainTextureOffset(Z::Vector2(m_textureOffset.x + dx, m_textureOffset.y + dy));
}

// The result stays between 0 and 1: 0.9 plus 0.2 gives 1, and a negative step runs back no further
// than 0.
float MenuQuad::AdvanceProgress(float dt)
{
    m_fProgress = Z::Mathf::Clamp01(m_fProgress + dt);
    return m_fProgress;
}

// Turns a centre and size into a corner and size: centre 100, 50 with size 40 by 20 gives a corner
// at 80, 40. It uses the local position and the configured m_size, so parent transforms and the
// current scale are not included.
bool MenuQuad::GetScreenRect(Z::Rect* rect)
{
    const Z::Vector3 p = m_hNode->m_hTransform->get_localPosition();
    *rect = Z::Rect(p.x - m_size.x / 2.0f, p.y - m_size.y / 2.0f, m_size.x, m_size.y);
    return true;
}

// Reuses a selector that Init found or an earlier call added, but overwrites its setting id either
// way.
void MenuQuad::EnsureSelector(int32_t settingId)
{
    if (m_hSelector == nullptr)
        m_hSelector = get_gameObject()->AddComponent<OptionSelector>();
    m_hSelector->m_settingId = settingId;
}

void MenuQuad::rt_Describe(rt::ClassBuilder<MenuQuad>& b)
{
    b.Ctor<&MenuQuad::Ctor>()
        .Field("m_hTexture", &MenuQuad::m_hTexture)
        .Field("m_textureOffset", &MenuQuad::m_textureOffset)
        .Field("m_textureScale", &MenuQuad::m_textureScale)
        .Field("m_rotation", &MenuQuad::m_rotation)
        .Field("m_fixedScale", &MenuQuad::m_fixedScale)
        .Field("m_size", &MenuQuad::m_size)
        .Method<&MenuQuad::Init>("Init");
}
}  // namespace Game

ZERUZ_REGISTER(Game::OptionSelector)
ZERUZ_REGISTER(Game::MenuQuad)
