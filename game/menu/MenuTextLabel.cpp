/*
 * Lays out a localized text as one draw item per glyph, animates the items and draws them. Init
 * takes font, size, anchor and material from a TextMesh or from the preset fields, fetches a glyph
 * builder and a material pool, and has Rebuild turn the text into items placed in label units.
 * SetText, a font change or a new pixel size runs Rebuild again. Animate moves the items around
 * the base positions that Rebuild stored and queues an active label, and Draw turns the items'
 * state into matrices. These steps share m_hGlyphs, whose materials go back to the pool before the
 * list is refilled.
 */
#include "game/menu/MenuTextLabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/frontend/FrontEndController.h"
#include "game/menu/MenuWidgetUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Localization.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// The texts that always use the label's own font: the language names and
// the titles drawn in the logo face.
const char* const kFixedKeys[MenuTextLabel::kFixedKeyCount] = {
    "TXT_LANG_EN", "TXT_LANG_FR", "TXT_LANG_DE", "TXT_LANG_ES", "TXT_LANG_IT", "TXT_LANG_PT", "TXT_LANG_NL",
    "TXT_LANG_SV", "TXT_LANG_DA", "TXT_LANG_JA", "TXT_LANG_KO", "TXT_LANG_ZH_S", "TXT_LANG_ZH_T", "TXT_LANG_RU",
    "TXT_LANG_PL", "TXT_LANG_TR", "TXT_LANG_FI", "TXT_LANG_NO", "TXT_LANG_AR", "TXT_TITLE"};

// The nine anchors' columns (left, centre, right) and rows (upper,
// middle, lower); any other anchor is centre and middle.
int32_t Horizontal(int32_t anchor) { return anchor >= 0 && anchor < 9 ? anchor % 3 : 1; }
// Anchors run row by row, so anchor 5 is row 5 / 3 = 1 and column 5 % 3 = 2: middle right.
int32_t Vertical(int32_t anchor) { return anchor >= 0 && anchor < 9 ? anchor / 3 : 1; }

// Null and empty texts count as unmarked, so the first character is read only when there is one.
bool StartsWithMarker(Ref<System::String> s) { return s != nullptr && s->get_Length() > 0 && s->Chars()[0] == Localization::kPlainMarker; }

// The fractional part, negative below zero, as the ramps are read.
float Fraction(float u) { return u - std::trunc(u); }
}  // namespace

void MenuTextLabel::Ctor()
{
    m_fLineSpacing = 1.0f;
    m_size = Z::Vector2(0.0f, 0.0f);
    m_baseColor = m_fixedColor = m_color = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_fWaveStep = 0.05f;
    m_waveFrequency = Z::Vector2(2.0f, 2.0f);
    m_waveAmplitude = Z::Vector2(1.0f, 1.5f);
    m_hText = rt::NewString("");
    m_fAlpha = 1.0f;
    m_tint = Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
    m_fInDuration = 0.2f;
    m_fInDelay = 0.025f;
    m_fOutDuration = 0.2f;
    m_fOutDelay = 0.0f;
    // -1 stands until Init has read a size from the TextMesh or the preset.
    m_fontSize = -1;
    // The lowest float lets the first finished line win the Max in Rebuild, even at width 0.
    m_fMaxLineWidth = std::numeric_limits<float>::lowest();
    m_anchor = 4;
    m_hGlyphs = rt::New<List<Ref<GlyphDrawItem>>>(16);
    // -1 means no preset: Init then reads the object's TextMesh and renderer instead of the preset
    // fields.
    m_presetSize = -1;
    m_useLanguageFont = true;
    m_fGlyphScale = 1.0f;
    m_fPixelsPerUnit = 1.0f;
}

bool MenuTextLabel::IsFixedKey(Ref<System::String> key)
{
    if (key == nullptr)
        return false;
    // The managed strings are made on the first call and shared by the labels after that, so later
    // calls only compare.
    if (s_hFixedKeys == nullptr)
    {
        s_hFixedKeys = rt::NewArray<Ref<System::String>>(kFixedKeyCount);
        for (int32_t i = 0; i < kFixedKeyCount; ++i)
            (*s_hFixedKeys)[i] = rt::NewString(kFixedKeys[i]);
    }
    for (int32_t i = 0; i < kFixedKeyCount; ++i)
        if (key->Equals((*s_hFixedKeys)[i].Get()))
            return true;
    return false;
}

void MenuTextLabel::Init()
{
    // The key is kept here unlocalized; Rebuild looks the translation up each time, so the text
    // follows the language in force when it runs.
    m_hText = m_hSourceText != nullptr ? m_hSourceText : rt::NewString("");
    m_hNode = MenuWidget::WrapOwn(this);
    Ref<Z::Material> material;
    Ref<Z::TextMesh> mesh;
    if (m_presetSize == -1)
    {
        mesh = get_gameObject()->GetComponent<Z::TextMesh>();
        if (!Z::Object::op_Equality(mesh.Get(), nullptr))
        {
            m_hFont = mesh->get_font();
            m_fontSize = mesh->get_fontSize();
            m_anchor = int32_t(mesh->get_anchor());
        }
        if (Ref<Z::Renderer> r = get_gameObject()->GetComponent<Z::Renderer>(); !Z::Object::op_Equality(r.Get(), nullptr))
            material = r->get_sharedMaterial();
    }
    else
    {
        m_hFont = m_hPresetFont;
        m_fontSize = m_presetSize;
        m_anchor = m_presetAnchor;
        material = m_hPresetMaterial;
    }
    // Decided once, from the source text: a language name or title keeps the label's own font.
    // SetText leaves the flag as it is.
    if (IsFixedKey(m_hSourceText))
        m_useLanguageFont = false;
    // Without a font both the pool and the builder stay null, and Rebuild stops before it makes a
    // glyph.
    if (!Z::Object::op_Equality(m_hFont.Get(), nullptr))
    {
        const bool fixed = !m_hFont->get_dynamic();
        m_hPool = GlyphMaterialPool::Get(material, fixed ? 1 : 0);
        m_hBuilder = GlyphTextBuilder::GetShared(m_hFont, fixed ? 1 : 0, false);
        if (fixed)
            m_hBuilder->SetScale(0.75f);
    }
    // The unit scale is written to the node's record, to its state and to the transform, so the
    // three agree before Rebuild reads the world scale through PixelsPerUnit.
    const Z::Vector3 one(1.0f, 1.0f, 1.0f);
    m_hNode->m_localScale = one;
    m_hNode->m_hTransformState->m_scale = one;
    m_hNode->m_hTransform->set_localScale(one);
    // The handler is kept in a field because OnDestroy has to hand the same one back to
    // unsubscribe.
    m_hOnFontsChanged = FontsChangedHandler::Bind<&MenuTextLabel::OnFontsChanged>(this);
    GlyphTextBuilder::add_FontsChanged(m_hOnFontsChanged);
    Rebuild();
    // SetColor returns at once in ramp mode, so the starting white has to be written before the
    // mode is set below.
    SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_rampMode = m_wave && !Z::Object::op_Equality(m_hRampTexture.Get(), nullptr);
    if (m_rampMode)
        m_hRamp = Services::GetObjectFactory()->GetRampCurve(m_hRampTexture, 0, 0);
    if (m_presetSize == -1)
    {
        // The TextMesh and its renderer served as the source of the settings. They go last, once
        // font and material have been read; left in place they would keep drawing their own text
        // beside the glyph items.
        if (!Z::Object::op_Equality(mesh.Get(), nullptr))
            Z::Object::Destroy(mesh.Get());
        if (Ref<Z::MeshRenderer> r = get_gameObject()->GetComponent<Z::MeshRenderer>(); !Z::Object::op_Equality(r.Get(), nullptr))
            Z::Object::Destroy(r.Get());
    }
}

void MenuTextLabel::SetText(Ref<System::String> key)
{
    m_hText = key;
    if (m_hPool != nullptr)
    {
        // The pool is sized before Rebuild acquires from it. The length is an upper bound, since
        // spaces and line breaks take no item; the 4 covers the dash and space at either end, so
        // "ABC" with dashes reserves 7.
        Ref<System::String> shown = Services::GetLocalization()->LocalizeName(key);
        m_hPool->EnsureCapacity((shown != nullptr ? shown->get_Length() : 0) + (m_dashes ? 4 : 0));
    }
    Rebuild();
}

void MenuTextLabel::WriteGlyphColor(GlyphDrawItem* g, Z::Color c)
{
    if (g->m_hMaterial != nullptr)
        g->m_hMaterial->SetColor(ShaderPropertyIds::Get(kColorEntry), c);
}

void MenuTextLabel::WriteGlyphAlpha(GlyphDrawItem* g, float a)
{
    if (g->m_hMaterial != nullptr)
        g->m_hMaterial->SetFloat(ShaderPropertyIds::Get(kAlphaEntry), a);
}

// Stores the untinted colour and writes the tinted one, so repeated calls never mix the tint in
// twice. In ramp mode nothing is stored or written.
void MenuTextLabel::SetColor(float r, float g, float b, float a)
{
    if (m_rampMode)
        return;
    m_color = Z::Color(r, g, b, a);
    Z::Color written = m_color;
    if (m_tintOn)
    {
        // The tint's alpha is the mixing share and the caller's alpha is kept: white with tint (1,
        // 0, 0, 0.25) is written as (1, 0.75, 0.75).
        const Z::Color mixed = Z::Color::Lerp(m_color, m_tint, m_tint.a);
        written = Z::Color(mixed.r, mixed.g, mixed.b, a);
    }
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphDrawItem* item = m_hGlyphs->get_Item(i).Get();
        WriteGlyphColor(item, written);
        WriteGlyphAlpha(item, m_fAlpha);
    }
}

// Applies at once by sending the stored colour through SetColor again; in ramp mode the tint is
// stored but not shown.
void MenuTextLabel::SetTint(float r, float g, float b, float a)
{
    m_tint = Z::Color(r, g, b, a);
    m_tintOn = true;
    SetColor(m_color.r, m_color.g, m_color.b, m_color.a);
}

void MenuTextLabel::SetAlpha(float a)
{
    m_fAlpha = a;
    if (!m_rampMode)
    {
        SetColor(m_color.r, m_color.g, m_color.b, m_color.a);
        return;
    }
    // SetColor would return early in ramp mode, so the alpha is written to the glyphs directly.
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
        WriteGlyphAlpha(m_hGlyphs->get_Item(i).Get(), m_fAlpha);
}

void MenuTextLabel::SetBasePosition(float x, float y) { MenuWidget::SetRecordedPosition(m_hNode, x, y); }
void MenuTextLabel::SetOffset(float x, float y) { MenuWidget::OffsetFromRecorded(m_hNode, x, y); }

// Gives a rectangle of the configured m_size, not of the laid-out text, around the label or an
// ancestor up to two levels above it; the climb stays put where there is no parent. ax and ay
// shift it by shares of its size: ax = 0.5 puts the right edge on the position, ax = -0.5 the left
// edge.
bool MenuTextLabel::GetScreenRect(Z::Rect* rect, int32_t level, float ax, float ay)
{
    Ref<Z::Transform> t = get_transform();
    for (int32_t i = 0; i < level && i < 2; ++i)
        if (Ref<Z::Transform> up = t->get_parent(); !Z::Object::op_Equality(up.Get(), nullptr))
            t = up;
    const Z::Vector3 p = t->get_position();
    const float w = m_size.x, h = m_size.y;
    *rect = Z::Rect(p.x - w / 2.0f - w * ax, p.y - h / 2.0f - h * ay, w, h);
    return true;
}

float MenuTextLabel::PixelsPerUnit(float glyphScale)
{
    // The front end's cameras show UI-scale pixels per world unit; the
    // label's own scale and its group's glyph scale multiply that.
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    const float world = std::fabs(get_transform()->get_lossyScale().y);
    const float k = ui * world * glyphScale;
    // A label scaled to zero would give 0 here, and Rebuild and FitGlyphs divide by the result, so
    // 1 stands in for any unusable value.
    return k > 0.0f && std::isfinite(k) ? k : 1.0f;
}

// Rounds to the whole size asked of the font: size 32 at 1.5 pixels per unit gives 48. The clamp
// keeps the request within 2 to 1000 whatever the scale.
int32_t MenuTextLabel::PixelSize(float pixelsPerUnit) { return std::clamp(int32_t(std::lround(float(m_fontSize) * pixelsPerUnit)), 2, 1000); }

void MenuTextLabel::ReleaseGlyphs()
{
    // Last first: the pool finds each material at the end of its in-use
    // set, so a long label is released in linear time.
    if (m_hPool != nullptr)
        for (int32_t i = m_hGlyphs->get_Count() - 1; i >= 0; --i)
            m_hPool->Release(m_hGlyphs->get_Item(i));
    // Cleared even without a pool, so Rebuild can rely on starting from an empty list.
    m_hGlyphs->Clear();
}

// Walks the characters with a pen, closing a line at each break and at the last character. Closing
// shifts the line for its horizontal anchor; the vertical offset has to wait until the number of
// lines is known.
void MenuTextLabel::Rebuild()
{
    ReleaseGlyphs();
    m_fMaxLineWidth = std::numeric_limits<float>::lowest();
    Ref<System::String> text = Services::GetLocalization()->LocalizeName(m_hText);
    if (text == nullptr)
        text = rt::NewString("");
    // Set before the early return because Animate reads it too, to choose the reveal's direction.
    m_markedText = StartsWithMarker(text);
    if (m_hBuilder == nullptr || m_hPool == nullptr)
        return;
    const bool useFallback = !m_dashes && m_useLanguageFont && !m_markedText;
    // The glyphs come at the size they cover on the screen and are drawn
    // one texel a pixel; their metrics are taken back to label units, so
    // the layout is the same whatever the screen.
    const float k = m_fPixelsPerUnit = PixelsPerUnit(m_fGlyphScale);
    // The size is remembered so that Animate can tell when another whole pixel size calls for new
    // glyphs.
    const int32_t pixelSize = m_iPixelSize = PixelSize(k);
    const float toUnits = 1.0f / k;
    const float F = float(m_hBuilder->ScaledSize(m_fontSize, useFallback));
    const float H = float(m_hBuilder->UiScaledSize(m_fontSize, useFallback));
    const float m = m_fLineSpacing * H;
    const int32_t horizontal = Horizontal(m_anchor), vertical = Vertical(m_anchor);
    const int32_t layer = get_gameObject()->get_layer();
    const int32_t length = text->get_Length();
    const int32_t count = m_dashes ? length + 4 : length;
    // Presents the dashes as if they were part of the text: "AB" is read as "- AB -", six
    // characters, with text index i - 2. An empty text still gives a dash, two spaces and a dash.
    auto charAt = [&](int32_t i) -> char16_t {
        if (!m_dashes)
            return text->Chars()[i];
        if (i == 0 || i == count - 1)
            return u'-';
        if (i == 1 || i == count - 2)
            return u' ';
        return text->Chars()[i - 2];
    };
    // The items' world matrices are made when they are drawn: the lines'
    // alignment and the block's vertical offset still move them below.
    float pen = 0.0f, extent = 0.0f;
    int32_t line = 0, lineFirst = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t c = charAt(i);
        // The marker ends a line just as a newline does, so a text that begins with it opens with
        // a line without glyphs.
        const bool breaks = c == Localization::kPlainMarker || c == u'\n';
        if (!breaks)
        {
            // A character the builder has no glyph for takes no room, but if it is the last one it
            // still goes on to close the line below.
            if (Ref<GlyphEntry> glyph = m_hBuilder->GetGlyph(pixelSize, uint16_t(c), useFallback))
            {
                const Z::CharacterInfo& info = glyph->m_Info;
                // A space moves the pen without taking an item. Glyph indices therefore skip
                // spaces, and so do the delays in Animate that count by them.
                if (c != u' ')
                {
                    Ref<GlyphDrawItem> item = m_hPool->Acquire(useFallback);
                    item->SetTransform(Z::Vector3(pen, -m * float(line), 0.0f), Z::Quaternion::get_identity(), Z::Vector3(toUnits, toUnits, 1.0f));
                    // The pivot turns the mesh about its centre in texels;
                    // the item moves by it in label units.
                    item->SetPivot(float(info.get_minX() - info.get_maxX()) / 2.0f, float(info.get_maxY() - info.get_minY()) / 2.0f);
                    item->m_pivot = item->m_pivot * toUnits;
                    item->m_hGlyph = glyph;
                    item->m_line = line;
                    m_hGlyphs->Add(item);
                }
                // The line's width ends at the last glyph's right edge, not at its advance. With
                // the pen at 40, maxX 9, advance 12 and toUnits 0.5, extent is 44.5 while the pen
                // moves to 46.
                extent = pen + float(info.get_maxX()) * toUnits;
                pen += float(info.get_advance()) * toUnits;
            }
            // The last character falls through to close its line even without a break. A trailing
            // newline closes the line before it and adds no empty one.
            if (i != count - 1)
                continue;
        }
        m_fMaxLineWidth = Z::Mathf::Max(m_fMaxLineWidth, extent);
        // Glyphs were laid out from x = 0, so a right anchor moves the line back by its whole
        // width and a centre anchor by half; each line is aligned by its own width.
        const float shift = horizontal == 2 ? extent : horizontal == 1 ? extent / 2.0f : 0.0f;
        for (int32_t k = lineFirst; k < m_hGlyphs->get_Count(); ++k)
        {
            GlyphDrawItem* item = m_hGlyphs->get_Item(k).Get();
            item->m_visible = true;
            item->m_layer = layer;
            item->m_hState->m_position.x -= shift;
        }
        lineFirst = m_hGlyphs->get_Count();
        line += 1;
        pen = 0.0f;
        extent = 0.0f;
    }
    // A single line sits at -F / 4 whatever the anchor. With three lines, m = 40 and F = 32, the
    // upper anchor puts them at -8, -48 and -88, the middle one at 32, -8 and -48, and the lower
    // one at 72, 32 and -8.
    const float L = float(line);
    float dy = 0.0f;
    if (line <= 1)
        dy = (L - 1.5f) * 0.5f * F;
    else if (vertical == 0)
        dy = -F / 4.0f;
    else if (vertical == 2)
        dy = m * L - F / 4.0f - m;
    else
        dy = m * L / 2.0f - F / 4.0f - m / 2.0f;
    for (int32_t k = 0; k < m_hGlyphs->get_Count(); ++k)
    {
        GlyphDrawItem* item = m_hGlyphs->get_Item(k).Get();
        item->m_hState->m_position.y += dy;
        // The finished place becomes the base from which Animate works out its offsets, so wave
        // and slide do not add up from frame to frame.
        item->m_basePosition = item->m_position = item->m_hState->m_position;
    }
    // Newly acquired materials need the label's colour and alpha. In ramp mode this does nothing,
    // and Animate writes them instead.
    SetColor(m_color.r, m_color.g, m_color.b, m_color.a);
}

void MenuTextLabel::OnFontsChanged(int32_t reasons)
{
    // Other reasons leave the glyphs usable; once they have been cleared, the entries held by the
    // items must be fetched again.
    if ((reasons & kGlyphsClearedBit) != 0)
        Rebuild();
}

void MenuTextLabel::OnDestroy()
{
    // The event belongs to the builder class and outlives the label, so a handler left in it could
    // be called after the label is gone. It is null when Init never ran.
    if (m_hOnFontsChanged != nullptr)
        GlyphTextBuilder::remove_FontsChanged(m_hOnFontsChanged);
    m_hOnFontsChanged = nullptr;
    ReleaseGlyphs();
}

// Restarts the reveal's three clocks and hides the glyphs, which stay hidden until the next
// Animate decides their visibility. A null ramp leaves their colours alone.
void MenuTextLabel::StartReveal(bool on, Ref<CurveRGBA> ramp, float inDuration, float inDelay, float outDuration, float outDelay)
{
    m_revealOn = on;
    m_fInTime = m_fOutTime = m_fRevealTime = 0.0f;
    m_fInDuration = inDuration;
    m_fInDelay = inDelay;
    m_fOutDuration = outDuration;
    m_fOutDelay = outDelay;
    m_hRevealRamp = ramp;
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
        m_hGlyphs->get_Item(i)->m_visible = false;
}

bool MenuTextLabel::IsRevealInDone(float extra)
{
    // Allows one delay for each glyph, one more than the last glyph needs. Ten glyphs with delay
    // 0.025 and duration 0.2 are done after 0.45 s, though the last is full at 0.425 s.
    return !m_revealOn || m_fInTime > m_fInDelay * float(m_hGlyphs->get_Count()) + m_fInDuration + extra;
}

float MenuTextLabel::RevealInOvershoot(float extra)
{
    if (!IsRevealInDone(extra))
        return 0.0f;
    // The time since the reveal-in finished: in at 0.5 s against a total of 0.45 s gives 0.05,
    // which a caller can carry over into what follows.
    return m_fInTime - extra - (m_fInDelay * float(m_hGlyphs->get_Count()) + m_fInDuration);
}

void MenuTextLabel::FitGlyphs(float pixelsPerUnit)
{
    // Between two whole pixel sizes the glyphs keep their texels and are
    // still drawn one texel a pixel (a glyph drawn a few percent larger
    // than its bitmap blurs every stroke); the pens stay where they are.
    const float ratio = m_fPixelsPerUnit / pixelsPerUnit;
    // The ratio above needs the old m_fPixelsPerUnit, so the field is replaced only after it is
    // taken. A pivot of 6 units at 1.5 is 9 texels; at 1.6 it becomes 5.625, still 9 texels.
    const float toUnits = 1.0f / pixelsPerUnit;
    m_fPixelsPerUnit = pixelsPerUnit;
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphDrawItem* g = m_hGlyphs->get_Item(i).Get();
        g->m_hState->m_scale = g->m_scale = g->m_baseScale = Z::Vector3(toUnits, toUnits, 1.0f);
        g->m_pivot = g->m_pivot * ratio;
    }
}

namespace
{
// How far a glyph's fade has gone; a fade of no length is a step at its
// start (0 / 0 would give the glyph no number for its alpha and place).
float RevealShare(float elapsed, float duration)
{
    if (!(duration > 0.0f))
        return elapsed >= 0.0f ? 1.0f : 0.0f;
    return Z::Mathf::Clamp01(elapsed / duration);
}
}  // namespace

// Expects dt for the reveal clocks, while the wave reads the global time. The resizing comes first
// because Rebuild replaces the items and may change their count, which is read afterwards.
void MenuTextLabel::Animate(bool revealIn, bool revealOut, float dt, float glyphScale)
{
    // A new screen size, label scale or glyph scale asks for the glyphs at
    // their new size once that is another whole pixel size (a wave keeps
    // its glyphs at their own scale).
    m_fGlyphScale = m_revealOn || !m_wave ? glyphScale : 1.0f;
    if (const float k = PixelsPerUnit(m_fGlyphScale); m_hBuilder != nullptr && PixelSize(k) != m_iPixelSize)
        Rebuild();
    else if (k != m_fPixelsPerUnit)
        FitGlyphs(k);
    Ref<Z::GameObject> go = get_gameObject();
    const int32_t layer = go->get_layer();
    const bool active = go->get_activeInHierarchy();
    if (active)
        FrontEndController::AddLabelToDraw(this);
    const int32_t n = m_hGlyphs->get_Count();
    if (m_revealOn)
    {
        m_fRevealTime += dt;
        // Fading out takes precedence and stops m_fInTime. The sway below runs on that clock, so
        // the glyphs hold still while they fade; the ramp's clock keeps going.
        if (revealOut)
            m_fOutTime += dt;
        else if (revealIn)
            m_fInTime += dt;
        // In the right-to-left language the last glyph starts first, unless the text is marked.
        const bool reverse = Services::GetLocalization()->GetLanguage() == Localization::kRightToLeftLanguage && !m_markedText;
        for (int32_t i = 0; i < n; ++i)
        {
            GlyphDrawItem* g = m_hGlyphs->get_Item(i).Get();
            // One pass through the ramp takes two seconds, and each glyph trails the one before it
            // by 0.01 s.
            if (m_hRevealRamp != nullptr)
                WriteGlyphColor(g, m_hRevealRamp->Evaluate(Fraction((m_fRevealTime - 0.01f * float(i)) * 0.5f)));
            const float k = float(reverse ? n - 1 - i : i);
            // With delay 0.025 and duration 0.2, the glyph with k = 4 starts at 0.1 s and is
            // halfway at 0.2 s.
            const float in = RevealShare(m_fInTime - m_fInDelay * k, m_fInDuration);
            // Without revealIn the alpha is 0, so a visible fade-out needs both flags set:
            // revealOut only scales down what the reveal-in has reached.
            float a = revealIn ? in : 0.0f;
            if (revealOut)
                a *= 1.0f - RevealShare(m_fOutTime - m_fOutDelay * k, m_fOutDuration);
            WriteGlyphAlpha(g, a * m_fAlpha);
            const float e = ObjectFactory::SineEase(in);
            Z::Vector3& p = g->m_hState->m_position;
            // The glyph slides in from kRevealSlide units to the left as e rises, with a sway of
            // up to 2 units across and 1 unit up and down on top of it.
            p.x = g->m_basePosition.x - (1.0f - e) * kRevealSlide + 2.0f * std::sin((m_fInTime - 0.1f * k) * 2.0f);
            p.y = g->m_basePosition.y + std::sin((m_fInTime - 0.8f * k) * 2.0f);
            g->m_layer = layer;
            g->m_visible = a > 0.0f && active;
            g->m_position = p;
            const Z::Vector3 s = g->m_hState->m_scale;
            // The state's scale stays as Rebuild or FitGlyphs set it and the factor goes into
            // m_scale alone, so it does not compound over the frames.
            g->m_scale = Z::Vector3(s.x * glyphScale, s.y * glyphScale, s.z);
        }
    }
    else
    {
        // Global time keeps waving labels in step with each other and lets a Rebuild pass without
        // restarting the wave.
        const float t = m_wave ? Z::Time::get_time() : 0.0f;
        if (m_wave)
            m_fWaveTime = t;
        for (int32_t i = 0; i < n; ++i)
        {
            GlyphDrawItem* g = m_hGlyphs->get_Item(i).Get();
            g->m_layer = layer;
            g->m_visible = active && m_fAlpha > 0.0f;
            Z::Vector3& p = g->m_hState->m_position;
            if (m_wave)
            {
                const float fi = float(i);
                // With the default step of 0.05, each glyph lags its neighbour by 0.1 s across and
                // 0.8 s up and down, the same lags as the reveal's sway. Scale is left alone in
                // this branch, matching the glyph scale of 1 chosen at the top.
                p.x = g->m_basePosition.x + std::sin((t - 2.0f * m_fWaveStep * fi) * m_waveFrequency.x) * m_waveAmplitude.x;
                p.y = g->m_basePosition.y + m_waveAmplitude.y * std::sin((t - 16.0f * m_fWaveStep * fi) * m_waveFrequency.y);
                if (m_hRamp != nullptr)
                {
                    WriteGlyphColor(g, m_hRamp->Evaluate(Fraction((t - 0.01f * fi) * 0.5f)));
                    WriteGlyphAlpha(g, m_fAlpha);
                }
            }
            else
            {
                const Z::Vector3 s = g->m_hState->m_scale;
                g->m_scale = Z::Vector3(s.x * glyphScale, s.y * glyphScale, s.z);
            }
            g->m_position = p;
        }
    }
}

void MenuTextLabel::Draw()
{
    const Z::Matrix4x4 P = get_transform()->get_localToWorldMatrix();
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    const float halfW = float(Z::Screen::get_width()) * 0.5f, halfH = float(Z::Screen::get_height()) * 0.5f;
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphDrawItem* g = m_hGlyphs->get_Item(i).Get();
        if (!g->m_visible)
            continue;
        // Rebuilt from the item's state on each draw, so the rounding below affects this matrix
        // alone and never builds up in the position.
        g->UpdateMatrix(P);
        // An upright glyph shown one texel a pixel has its texel corners
        // put on pixel corners (the cameras centre the screen on the
        // origin), so each pixel samples one texel whole.
        Z::Matrix4x4& M = g->m_matrix;
        // A turned, mirrored or resized glyph fails these tests and is drawn where it lies. The
        // positive checks also keep the division by ui below valid.
        if (ui > 0.0f && halfW > 0.0f && halfH > 0.0f && M.m01 == 0.0f && M.m10 == 0.0f && std::fabs(M.m00 * ui - 1.0f) < 1e-3f &&
            std::fabs(M.m11 * ui - 1.0f) < 1e-3f)
        {
            // Half the screen is added before rounding because an odd width puts the origin in the
            // middle of a pixel. With ui = 2, width 1921 and x = 10.3, 20.6 + 960.5 rounds to 981,
            // giving 20.5 / 2 = 10.25.
            M.m03 = (std::round(M.m03 * ui + halfW) - halfW) / ui;
            M.m13 = (std::round(M.m13 * ui + halfH) - halfH) / ui;
        }
        g->Draw();
    }
}

void MenuTextLabel::rt_Describe(rt::ClassBuilder<MenuTextLabel>& b)
{
    // Lists the configured fields under string names that do not follow a rename of the member.
    // Working state such as the glyph list, pool and clocks is absent, since Ctor, Init and
    // Rebuild set it up.
    b.Ctor<&MenuTextLabel::Ctor>()
        .Field("m_hSourceText", &MenuTextLabel::m_hSourceText)
        .Field("m_dashes", &MenuTextLabel::m_dashes)
        .Field("m_fLineSpacing", &MenuTextLabel::m_fLineSpacing)
        .Field("m_size", &MenuTextLabel::m_size)
        .Field("m_baseColor", &MenuTextLabel::m_baseColor)
        .Field("m_overrideColor", &MenuTextLabel::m_overrideColor)
        .Field("m_fixedColor", &MenuTextLabel::m_fixedColor)
        .Field("m_wave", &MenuTextLabel::m_wave)
        .Field("m_hRampTexture", &MenuTextLabel::m_hRampTexture)
        .Field("m_fWaveStep", &MenuTextLabel::m_fWaveStep)
        .Field("m_waveFrequency", &MenuTextLabel::m_waveFrequency)
        .Field("m_waveAmplitude", &MenuTextLabel::m_waveAmplitude)
        .Field("m_hPresetFont", &MenuTextLabel::m_hPresetFont)
        .Field("m_presetSize", &MenuTextLabel::m_presetSize)
        .Field("m_presetAnchor", &MenuTextLabel::m_presetAnchor)
        .Field("m_hPresetMaterial", &MenuTextLabel::m_hPresetMaterial)
        .Field("m_useLanguageFont", &MenuTextLabel::m_useLanguageFont)
        .StaticField("s_hFixedKeys", &s_hFixedKeys)
        .Method<&MenuTextLabel::Init>("Init")
        .Method<&MenuTextLabel::OnDestroy>("OnDestroy");
}
}  // namespace Game

ZERUZ_REGISTER(Game::MenuTextLabel)
