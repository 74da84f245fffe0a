/*
 * Drives the shader values and transforms of two front-end widgets, the tile and the emblem, from
 * animation curves. Init wraps the widget's object as a node and swaps in material copies where it
 * can, so it has to run before Animate, which reads the node without a check. Animate writes
 * phase, progress and reveal vector to the material, then works out scale and height from the
 * node's recorded local values and passes them through the node's TransformState to its Transform.
 * Because it starts from the recorded values, frames do not build on one another.
 */
#include "game/menu/MenuTile.h"

#include <cmath>

#include <string>

#include "game/actors/TextureSheetLoader.h"
#include "game/menu/MenuWidgetUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
int32_t Id(const char* name) { return Z::Shader::PropertyToID(rt::NewString(name)); }
// A missing curve counts as 0, so the reveal vector then keeps its base value.
float At(Ref<Z::AnimationCurve> c, float t) { return c != nullptr ? c->Evaluate(t) : 0.0f; }
const Z::Vector4 kRevealBase(0.5f, 0.5f, 0.25f, 0.25f);

// The scale, bob and four reveal curves both widgets start with, empty.
void NewCurves(Ref<Z::AnimationCurve>* curves[6])
{
    for (int32_t i = 0; i < 6; ++i)
        *curves[i] = rt::New<Z::AnimationCurve>();
}
}  // namespace

Z::Vector4 MenuRevealShader::RevealVector(Z::Vector4 base, float progress, float k, Ref<Z::AnimationCurve> z1, Ref<Z::AnimationCurve> w1,
                                          Ref<Z::AnimationCurve> z2, Ref<Z::AnimationCurve> w2)
{
    // Each half of the progress is stretched to a full 0..1 run of its own curve pair. Progress
    // 0.5 still belongs to the first pair and reads its end, u = 1; progress 0.75 reads the second
    // pair at u = 0.5.
    const bool first = progress <= 0.5f;
    const float u = first ? 2.0f * progress : 2.0f * (progress - 0.5f);
    return Z::Vector4(base.x, base.y, base.z + At(first ? z1 : z2, u) * k, base.w + At(first ? w1 : w2, u) * k);
}

void MenuTile::Ctor()
{
    // The curves must exist from the start, since Animate evaluates the scale and bob curves
    // without a null check.
    Ref<Z::AnimationCurve>* curves[6] = {&m_hScaleCurve, &m_hBobCurve, &m_hRevealCurveZ1, &m_hRevealCurveW1, &m_hRevealCurveZ2, &m_hRevealCurveW2};
    NewCurves(curves);
    m_revealBase = kRevealBase;
}

Ref<Z::Material> MenuTile::GetMaterial()
{
    // Null before Init or without a renderer. Callers test the result, which is why the material
    // setters may run at any time.
    if (m_hNode == nullptr || Z::Object::op_Equality(m_hNode->m_hRenderer.Get(), nullptr))
        return nullptr;
    return m_hNode->m_hRenderer->get_sharedMaterial();
}

void MenuTile::Init()
{
    // The copy has to be in place before the first property write; otherwise the cell and texture
    // would land in a material that other renderers may share.
    m_hNode = MenuWidget::WrapOwn(this);
    MenuWidget::OwnMaterial(m_hNode->m_hRenderer);
    // C++'s remainder keeps the index's sign, as the cell rule asks.
    const int32_t c = m_index % kCellsPerPage;
    // Cells run left to right, with row 0 at the largest vertical offset. Index 10 is cell 1 of
    // page 1: column 1, row 0, scale 1/3 by 1/3, offset (680 / 2040, (2040 - 680) / 2040) = (1/3,
    // 2/3).
    const int32_t column = c % 3, row = c / 3;
    m_cellST = Z::Vector4(1.0f / 3.0f, 1.0f / 3.0f, float(column) * kCellSize / kPageSize, (kPageSize - float(row + 1) * kCellSize) / kPageSize);
    if (Ref<Z::Material> m = GetMaterial())
    {
        m->SetTexture(Id(MenuRevealShader::kTileTexture), m_hTexture);
        m->SetVector(Id(MenuRevealShader::kCell), m_cellST);
    }
}

void MenuTile::SetPage(Ref<MenuTextureSet> pages)
{
    // Without a node or a page set the tile keeps the texture it has.
    if (m_hNode == nullptr || pages == nullptr)
        return;
    // Whole division picks the page: indices 0 to 8 use page 0, 9 to 17 page 1. The cell within
    // the page was already fixed by Init.
    m_hTexture = pages->m_hTextures->get_Item(m_index / kCellsPerPage);
    if (Ref<Z::Material> m = GetMaterial())
        m->SetTexture(Id(MenuRevealShader::kTileTexture), m_hTexture);
}

void MenuTile::SetAtlas(Ref<TextureSheetLoader> sheets)
{
    if (m_hNode == nullptr || sheets == nullptr)
        return;
    m_hTexture = sheets->GetTexture(m_index / kCellsPerPage);
    if (Ref<Z::Material> m = GetMaterial())
        m->SetTexture(Id(MenuRevealShader::kTileTexture), m_hTexture);
}

void MenuTile::ClearTexture()
{
    // The field is cleared even when there is no material yet, so a later Init does not bring the
    // old texture back.
    m_hTexture = nullptr;
    if (Ref<Z::Material> m = GetMaterial())
        m->SetTexture(Id(MenuRevealShader::kTileTexture), nullptr);
}

void MenuTile::SetScale(float k)
{
    // Multiplies the scale held in the record but does not store the product, so repeated calls do
    // not compound. Animate writes the Transform from the record, so a call made before it in the
    // same frame is lost.
    const Z::Vector3 s = m_hNode->m_hTransformState->m_scale;
    m_hNode->m_hTransform->set_localScale(Z::Vector3(s.x * k, s.y * k, s.z));
}

void MenuTile::SetOffset(float x, float y)
{
    // Works like SetScale: the offset is added to the record's position for this write only, and
    // the next Animate replaces it.
    const Z::Vector3 p = m_hNode->m_hTransformState->m_position;
    m_hNode->m_hTransform->set_localPosition(Z::Vector3(p.x + x, p.y + y, p.z));
}

void MenuTile::SetTint(float r, float g, float b, float a)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->SetColor(ShaderPropertyIds::Get(MenuRevealShader::kTintEntry), Z::Color(r, g, b, a));
}

void MenuTile::SetGlow(float v)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kGlowEntry), v);
}

void MenuTile::SetValue(float v)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kValueEntry), v);
}

void MenuTile::SetSwitch(bool on)
{
    if (Ref<Z::Material> m = GetMaterial())
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kSwitchEntry), on ? 1.0f : 0.0f);
}

bool MenuTile::GetScreenRect(Z::Rect* rect)
{
    // The rectangle is centred on the component's own position and uses m_size as it stands,
    // without the node's scale. It needs no node, so it also works before Init.
    const Z::Vector3 p = get_transform()->get_position();
    *rect = Z::Rect(p.x - m_size.x / 2.0f, p.y - m_size.y / 2.0f, m_size.x, m_size.y);
    return true;
}

void MenuTile::Animate(bool still, float dt, float offsetY, float weight, float t, float progress)
{
    if (Ref<Z::Material> m = GetMaterial())
    {
        // The cell is written again on each call, along with the values that change, so the
        // material keeps showing this tile's part of the page.
        m->SetVector(Id(MenuRevealShader::kCell), m_cellST);
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kPhaseEntry), t);
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kProgressEntry), progress);
        m->SetVector(Id(MenuRevealShader::kReveal), MenuRevealShader::RevealVector(m_revealBase, progress, weight, m_hRevealCurveZ1, m_hRevealCurveW1,
                                                                                  m_hRevealCurveZ2, m_hRevealCurveW2));
    }
    Ref<TransformState> state = m_hNode->m_hTransformState;
    // The weight blends between rest size and the curve: a curve value of 1.2 at weight 0.5 gives
    // 1.1. A still tile uses weight 0 and stays at 1.
    const float s = Z::Mathf::Lerp(1.0f, m_hScaleCurve->Evaluate(t), still ? 0.0f : weight);
    state->m_scale.x = m_hNode->m_localScale.x * s;
    state->m_scale.y = m_hNode->m_localScale.y * s;
    // Only the bob is dropped for a still tile; offsetY applies either way. x and z keep what the
    // record already holds.
    state->m_position.y = m_hNode->m_localPosition.y + offsetY + (still ? 0.0f : m_hBobCurve->Evaluate(t) * weight);
    m_hNode->m_hTransform->set_localScale(state->m_scale);
    m_hNode->m_hTransform->set_localPosition(state->m_position);
    // With speed 0 the angle, the shader value and the rotation are all left as they were.
    if (m_fSpinSpeed != 0.0f)
    {
        // The angle runs downwards while the shader receives its negative. Speed 90 with dt 0.5
        // from angle 0 turns the node to -45 and writes 45.
        m_fAngle -= m_fSpinSpeed * dt;
        if (Ref<Z::Material> m = GetMaterial())
            m->SetFloat(Id(MenuRevealShader::kTurn), -m_fAngle);
        m_hNode->m_hTransform->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, m_fAngle));
    }
}

void MenuEmblem::Ctor()
{
    Ref<Z::AnimationCurve>* curves[6] = {&m_hScaleCurve, &m_hBobCurve, &m_hRevealCurveZ1, &m_hRevealCurveW1, &m_hRevealCurveZ2, &m_hRevealCurveW2};
    NewCurves(curves);
    // One slot per part number, filled by Init. Slots without a matching renderer stay null and
    // Animate passes over them.
    m_hMaterials = rt::NewArray<Ref<Z::Material>>(kParts);
    m_revealBase = kRevealBase;
}

void MenuEmblem::Init()
{
    m_hNode = MenuWidget::WrapOwn(this);
    // Without a texture no copies are made and the renderers keep their materials, but the node
    // exists, so Animate can still scale and move the emblem.
    if (Z::Object::op_Equality(m_hTexture.Get(), nullptr))
        return;
    // The argument true takes in renderers on inactive children too, so parts switched on later
    // already have their copy.
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = get_gameObject()->GetComponentsInChildren<Z::Renderer>(true);
    const int32_t textureId = Id(MenuRevealShader::kEmblemTexture);
    for (int32_t r = 0; r < renderers->get_Length(); ++r)
    {
        Ref<Z::Renderer> renderer = (*renderers)[r];
        const std::string name = rt::ToUtf8(renderer->get_gameObject()->get_name().Get());
        for (int32_t n = 1; n <= kParts; ++n)
        {
            // The number may stand anywhere in the name, and the lowest one that matches wins:
            // "Left Part3" goes to slot 2.
            if (name.find(std::string(kPartPrefix) + std::to_string(n)) == std::string::npos)
                continue;
            // A reference into the array, so the assignment below fills the slot itself.
            Ref<Z::Material>& copy = (*m_hMaterials)[n - 1];
            // The first renderer found for a number supplies the material to copy. Later ones with
            // that number take over the same copy, so a single write per part reaches them all.
            if (copy == nullptr)
            {
                copy = Z::Object::Instantiate<Z::Material>(renderer->get_sharedMaterial().Get());
                copy->SetTexture(textureId, m_hTexture);
            }
            renderer->set_sharedMaterial(copy);
            break;
        }
    }
}

void MenuEmblem::Animate(float scale, float t, float phase, float gap)
{
    // The reveal vector is computed once at full weight from the unwrapped phase, because it is
    // the same for all parts.
    const Z::Vector4 reveal =
        MenuRevealShader::RevealVector(m_revealBase, phase, 1.0f, m_hRevealCurveZ1, m_hRevealCurveW1, m_hRevealCurveZ2, m_hRevealCurveW2);
    const int32_t revealId = Id(MenuRevealShader::kReveal);
    for (int32_t i = 0; i < kParts; ++i)
    {
        Ref<Z::Material> m = (*m_hMaterials)[i];
        if (m == nullptr)
            continue;
        // Each part runs a gap's share behind the one before it, wrapped
        // into 0..1 in one step (a far phase would otherwise loop for ever);
        // a phase that is no number starts at 0.
        float p = phase - gap / float(kParts) * float(i);
        // With phase 0.2 and gap 0.8 each step is 0.1: part index 2 gets 0.0, and index 4 gets
        // -0.2, which wraps to 0.8.
        p = std::isfinite(p) ? p - std::floor(p) : 0.0f;
        m->SetVector(revealId, reveal);
        // Progress stays the common phase; only the phase entry is staggered.
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kProgressEntry), phase);
        m->SetFloat(ShaderPropertyIds::Get(MenuRevealShader::kPhaseEntry), p);
    }
    // A curve left without keys leaves the node at its own scale and place.
    const auto at = [](const Ref<Z::AnimationCurve>& c, float x, float rest) { return c != nullptr && c->get_length() > 0 ? c->Evaluate(x) : rest; };
    Ref<TransformState> state = m_hNode->m_hTransformState;
    // The caller's scale multiplies the curve, so an empty scale curve still leaves the widget
    // sized by that argument.
    const float s = scale * at(m_hScaleCurve, t, 1.0f);
    state->m_scale.x = m_hNode->m_localScale.x * s;
    state->m_scale.y = m_hNode->m_localScale.y * s;
    state->m_position.y = m_hNode->m_localPosition.y + at(m_hBobCurve, t, 0.0f);
    m_hNode->m_hTransform->set_localScale(state->m_scale);
    m_hNode->m_hTransform->set_localPosition(state->m_position);
}

void MenuTextureSet::rt_Describe(rt::ClassBuilder<MenuTextureSet>& b) { b.Ctor<&MenuTextureSet::Ctor>().Field("m_hTextures", &MenuTextureSet::m_hTextures); }

// Registers the constructor, the named fields and Init with the runtime. The node, cell, angle and
// reveal base are not listed; they are working values set by the code above.
void MenuTile::rt_Describe(rt::ClassBuilder<MenuTile>& b)
{
    b.Ctor<&MenuTile::Ctor>()
        .Field("m_index", &MenuTile::m_index)
        .Field("m_hScaleCurve", &MenuTile::m_hScaleCurve)
        .Field("m_hBobCurve", &MenuTile::m_hBobCurve)
        .Field("m_fSpinSpeed", &MenuTile::m_fSpinSpeed)
        .Field("m_hRevealCurveZ1", &MenuTile::m_hRevealCurveZ1)
        .Field("m_hRevealCurveW1", &MenuTile::m_hRevealCurveW1)
        .Field("m_hRevealCurveZ2", &MenuTile::m_hRevealCurveZ2)
        .Field("m_hRevealCurveW2", &MenuTile::m_hRevealCurveW2)
        .Field("m_hTexture", &MenuTile::m_hTexture)
        .Field("m_size", &MenuTile::m_size)
        .Method<&MenuTile::Init>("Init");
}

void MenuEmblem::rt_Describe(rt::ClassBuilder<MenuEmblem>& b)
{
    b.Ctor<&MenuEmblem::Ctor>()
        .Field("m_hTexture", &MenuEmblem::m_hTexture)
        .Field("m_hScaleCurve", &MenuEmblem::m_hScaleCurve)
        .Field("m_hBobCurve", &MenuEmblem::m_hBobCurve)
        .Field("m_hRevealCurveZ1", &MenuEmblem::m_hRevealCurveZ1)
        .Field("m_hRevealCurveW1", &MenuEmblem::m_hRevealCurveW1)
        .Field("m_hRevealCurveZ2", &MenuEmblem::m_hRevealCurveZ2)
        .Field("m_hRevealCurveW2", &MenuEmblem::m_hRevealCurveW2)
        .Method<&MenuEmblem::Init>("Init");
}
}  // namespace Game

ZERUZ_REGISTER(Game::MenuTextureSet)
ZERUZ_REGISTER(Game::MenuTile)
ZERUZ_REGISTER(Game::MenuEmblem)
