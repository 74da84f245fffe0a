/*
 * Shows a whole number as a centred row of textured digit quads, with selectable atlas row,
 * colour, scale and offset. The constructor builds a root node, a holder and the hidden quads;
 * SetValue and SetRow then go through Render, which picks the atlas cells and recentres the row.
 * Colour and alpha are stored apart and combined in ApplyColor. The settings and the digit buffer
 * are static and shared by all displays, so the buffer's content counts only within one Render
 * call.
 */
#include "game/scoring/LevelSelectScoreDisplay.h"

#include "game/menu/MenuWidgetUtil.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/HudTexts.h"
#include "game/scoring/ScoreSystem.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameTunables.h"
#include "game/services/MaterialUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// The null test uses the engine's own equality operator, so the engine decides what counts as a
// missing renderer.
bool HasRenderer(SceneNode* d) { return d != nullptr && !Z::Object::op_Equality(d->m_hRenderer.Get(), nullptr); }
}  // namespace

Ref<MenuDigitSettings> LevelSelectScoreDisplay::GetSettings()
{
    // Read once and cached, so the tunables must be in place before the first display is built;
    // later calls return the same object.
    if (s_hSettings == nullptr)
    {
        s_hSettings = rt::New<MenuDigitSettings>();
        if (Services::m_hTunables != nullptr)
            if (Ref<MenuScoreTunables> p = Services::GetTunables()->GetLevelSelectDigits(); p != nullptr)
                s_hSettings->ReadLevelSelect(p.Get());
    }
    return s_hSettings;
}

void LevelSelectScoreDisplay::Ctor(Ref<Z::GameObject> parent)
{
    if (s_digits == nullptr)
        s_digits = rt::NewArray<int32_t>(16);
    m_fAlpha = 1.0f;
    m_color = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    m_hRoot = util->CreateNode(rt::NewString(kRootName), parent);
    m_hDigitHolder = util->CreateNode(rt::NewString(kHolderName), m_hRoot->m_hGameObject);
    Ref<MenuDigitSettings> settings = GetSettings();
    m_fSpacing = settings->m_fSpacing;
    // The quads come back disabled, so nothing shows until Render runs.
    m_hDigits = MakeDigitRow(ScoreSystem::GetHudPrefab(), m_hDigitHolder->m_hGameObject, kDigits, m_fSpacing, settings->m_digitWidth,
                             settings->m_digitHeight);
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        if (!HasRenderer(d))
            continue;
        // MakeDigitRow gave each quad its own material, so the shared one belongs to this quad
        // alone.
        Ref<Z::Material> m = d->m_hRenderer->get_sharedMaterial();
        MaterialUtil::SetTexture(m, settings->m_hTexture);
        // The atlas's scale and offset are the main texture's.
        m->set_mainTextureScale(Z::Vector2(0.1f, 1.0f / float(kRows)));
    }
}

void LevelSelectScoreDisplay::SetActive(bool active) { m_hRoot->m_hGameObject->SetActive(active); }
bool LevelSelectScoreDisplay::IsActive() { return m_hRoot->m_hGameObject->get_activeSelf(); }

// Renders even when the value is unchanged, unlike SetRow, which returns early for the same row.
void LevelSelectScoreDisplay::SetValue(int32_t value)
{
    m_value = value;
    Render(value);
}

void LevelSelectScoreDisplay::Render(int32_t value)
{
    // Returns the number of digits and fills the buffer with the units first, matching the order
    // of the quads.
    const int32_t n = ObjectFactory::SplitDigits(value, s_digits);
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        if (!HasRenderer(d))
            continue;
        // Quads beyond the number's length are switched off, so no leading zeros appear.
        d->m_hRenderer->set_enabled(i < n);
        // Each digit is a tenth of the atlas wide: a 7 starts at offset 0.7, and the row picks the
        // vertical band.
        if (i < n)
            d->m_hRenderer->get_sharedMaterial()->set_mainTextureOffset(
                Z::Vector2(float((*s_digits)[i]) * 0.1f, float(m_row) / float(kRows)));
    }
    // Moves the row right by half its length. With a spacing of 30 and three digits the shift is
    // 30, so the quads at 0, -30 and -60 land on 30, 0 and -30.
    const float shift = m_fSpacing * float(n - 1) * 0.5f;
    for (int32_t i = 0; i < kDigits; ++i)
        if (SceneNode* d = (*m_hDigits)[i].Get())
        {
            d->m_hTransformState->m_position.x = shift + d->m_localPosition.x;
            // Only the position is written, so a scale set through SetScale is kept.
            d->m_hTransform->set_localPosition(d->m_hTransformState->m_position);
        }
}

void LevelSelectScoreDisplay::SetRow(int32_t row)
{
    // Clamped to 0..kRows - 1, which keeps the vertical offset in Render below 1.
    row = row < 0 ? 0 : (row > kRows - 1 ? kRows - 1 : row);
    if (row == m_row)
        return;
    m_row = row;
    Render(m_value);
}

void LevelSelectScoreDisplay::SetColor(float r, float g, float b, float a)
{
    m_color = Z::Color(r, g, b, a);
    ApplyColor();
}

void LevelSelectScoreDisplay::SetAlpha(float a)
{
    m_fAlpha = a;
    ApplyColor();
}

void LevelSelectScoreDisplay::ApplyColor()
{
    // All channels are halved, and the separate alpha multiplies on top: opaque white at alpha 0.5
    // gives 0.5, 0.5, 0.5, 0.25.
    const Z::Color c(m_color.r * 0.5f, m_color.g * 0.5f, m_color.b * 0.5f, m_color.a * 0.5f * m_fAlpha);
    const int32_t id = ShaderPropertyIds::Get(kColorEntry);
    // Disabled quads are coloured too, so a longer number shown later already has the right
    // colour.
    for (int32_t i = 0; i < kDigits; ++i)
        if (SceneNode* d = (*m_hDigits)[i].Get(); HasRenderer(d))
            d->m_hRenderer->get_sharedMaterial()->SetColor(id, c);
}

void LevelSelectScoreDisplay::SetScale(float s)
{
    for (int32_t i = 0; i < kDigits; ++i)
        if (Ref<SceneNode> d = (*m_hDigits)[i])
            MenuWidget::ScaleFromRecorded(d, s);
}

void LevelSelectScoreDisplay::SetOffset(float dx, float dy) { MenuWidget::OffsetFromRecorded(m_hRoot, dx, dy); }

Z::Vector3 LevelSelectScoreDisplay::GetLeadingDigitPosition(float dx, float dy)
{
    // Searches from the highest place down, so the first enabled quad is the leading digit: index
    // 2 for a three-digit number. It relies on the flags set by Render. With no digit showing the
    // result is plain zero, without dx and dy.
    for (int32_t i = kDigits - 1; i >= 0; --i)
        if (SceneNode* d = (*m_hDigits)[i].Get(); HasRenderer(d) && d->m_hRenderer->get_enabled())
            return d->m_hTransform->get_position() + Z::Vector3(dx, dy, 0.0f);
    return Z::Vector3(0.0f, 0.0f, 0.0f);
}

Z::Vector3 LevelSelectScoreDisplay::GetUnitsDigitPosition(float dx, float dy)
{
    // Entry 0 is the units digit whatever the length of the number; this is a world position that
    // includes the centring shift.
    return (*m_hDigits)[0]->m_hTransform->get_position() + Z::Vector3(dx, dy, 0.0f);
}

void LevelSelectScoreDisplay::rt_Describe(rt::ClassBuilder<LevelSelectScoreDisplay>& b)
{
    b.Ctor<&LevelSelectScoreDisplay::Ctor>()
        .Field("m_value", &LevelSelectScoreDisplay::m_value)
        .Field("m_row", &LevelSelectScoreDisplay::m_row)
        .StaticField("s_digits", &s_digits)
        .Method<&LevelSelectScoreDisplay::SetValue>("SetValue")
        .Method<&LevelSelectScoreDisplay::SetRow>("SetRow");
}
}  // namespace Game

ZERUZ_REGISTER(Game::LevelSelectScoreDisplay)
