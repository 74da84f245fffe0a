/*
 * Draws animated captions from pooled glyph quads, timed against the level's clock. TextLabelSet
 * gathers styles from level events, makes one TextLabel for each, and passes frame updates and
 * visibility changes on to them. A label works in two stages: Rebuild lays the localized text out
 * into resting glyph positions, and Update derives each frame's colour, alpha and position from
 * those without altering them. SetText has to run before Update, since it builds the glyphs and
 * sets the times. The font and material are shared by all labels, and glyph quads go back to their
 * pool on a rebuild or on Dispose.
 */
#include "game/services/TextLabel.h"

#include <cmath>
#include <limits>
#include <string>

#include "game/flow/FrameTime.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/scoring/TimedHudSet.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
constexpr int32_t kColourEntry = 0;
constexpr int32_t kAlphaEntry = 4;
// Lower bound for the fade lengths Update divides by. A fade of 0 would give 0 / 0 at the very
// start of a glyph's fade, and the NaN would spread into alpha and position.
constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();

bool IsWhite(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u00A0' || c == u'\u2028' || c == u'\u3000'; }

// Null becomes an empty string, and a text with nothing to trim is returned as the same object.
// Line breaks count as white space, so a blank first or last line adds no line to the layout: "
// Hi\n" has from = 2 and to = 4, which leaves "Hi".
Ref<System::String> Trimmed(Ref<System::String> text)
{
    if (text == nullptr)
        return rt::NewString("");
    const char16_t* c = text->Chars();
    int32_t from = 0, to = text->get_Length();
    while (from < to && IsWhite(c[from]))
        ++from;
    while (to > from && IsWhite(c[to - 1]))
        --to;
    if (from == 0 && to == text->get_Length())
        return text;
    return rt::NewStringUtf16(c + from, to - from);
}

// Tells which of the builder's two glyph variants a text uses: a leading marker selects the plain
// one.
bool StartsWithMarker(Ref<System::String> s) { return s != nullptr && s->get_Length() > 0 && s->Chars()[0] == Localization::kPlainMarker; }

// The captions' cameras draw one unit a pixel with the origin at the
// screen's centre, and a glyph's texels are the screen's pixels.  A glyph
// whose corner falls between pixels (a centred line of odd width, a layout
// scale's fractions) samples each texel over two of them, which halves a
// one-pixel stroke into the ground; its corner goes to the nearest pixel
// corner of the screen instead.
void SnapToScreenPixels(Z::Matrix4x4& matrix, float screenWidth, float screenHeight)
{
    // Pixel corners lie half a width from the centre, so with an odd width they fall on half
    // units. At width 1921, 10.2 becomes 970.7, rounds to 971 and returns as 10.5; at width 1920,
    // 10.3 becomes 10.
    matrix.m03 = std::round(matrix.m03 + 0.5f * screenWidth) - 0.5f * screenWidth;
    matrix.m13 = std::round(matrix.m13 + 0.5f * screenHeight) - 0.5f * screenHeight;
}
}  // namespace

// --- styles -----------------------------------------------------------------------

void TextLabelStyle::Ctor()
{
    m_text = rt::NewString("");
    m_fAlphaScale = 1.0f;
    m_iStartFrame = -1;
    m_iEndFrame = -1;
    m_vWaveFrequency = Z::Vector2(2.0f, 2.0f);
    m_vWaveAmplitude = Z::Vector2(2.0f, 0.5f);
    m_iFontSize = 56;
    m_fLineSpacing = 1.0f;
    m_fCharDelay = 0.05f;
    m_fFadeIn = 0.6f;
    m_fFadeOut = 1.2f;
    m_fSlideX = 6.0f;
    // Centred. Rebuild takes 0 as left, 1 as centre and any other value as right.
    m_iHorizontalAlign = 1;
}

// --- captions ---------------------------------------------------------------------

void TextLabel::LoadCaptionSource()
{
    // The first label loads the pair and later ones reuse it.
    if (s_hFont != nullptr && s_hMaterial != nullptr)
        return;
    // Read, never instantiated: the prefab only names the font and material.
    Ref<Z::GameObject> prefab = Z::Resources::Load<Z::GameObject>(rt::NewString(kCaptionPrefab));
    if (prefab == nullptr)
        rt::RaiseNamed("System", "NullReferenceException", "the caption prefab is missing");
    Ref<Z::TextMesh> mesh = prefab->GetComponent<Z::TextMesh>();
    Ref<Z::Renderer> renderer = GameUtil::GetRenderer(prefab);
    if (mesh == nullptr || renderer == nullptr)
        rt::RaiseNamed("System", "NullReferenceException", "the caption prefab lacks its text mesh or renderer");
    // Both statics are set only after the checks, so a failed load leaves them as they were and
    // the next label tries again.
    s_hFont = mesh->get_font();
    s_hMaterial = renderer->get_sharedMaterial();
}

// Takes its own copy of the style's layout and timing values, but keeps the style too, because
// ApplyPosition reads the position from it. No glyphs exist until SetText. A missing style or
// scene helper raises before the node is created.
void TextLabel::Ctor(Ref<CurveRGBA> colourCurve, Ref<TextLabelStyle> style, Ref<System::String> name)
{
    if (style == nullptr)
        rt::RaiseNamed("System", "NullReferenceException", "style");
    LoadCaptionSource();
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    if (util == nullptr)
        rt::RaiseNamed("System", "NullReferenceException", "scene utilities");
    m_text = rt::NewString("");
    m_iLineCount = 1;
    m_fVisibility = 1.0f;
    m_hGlyphs = rt::New<List<Ref<GlyphQuad>>>(16);
    m_hBuilder = GlyphTextBuilder::GetShared(s_hFont, 0, true);
    m_hPool = GlyphQuadPool::Get(s_hMaterial, 0);
    m_hNode = util->CreateNode(name, style->m_hParent);
    m_hStyle = style;
    m_hColourCurve = colourCurve;
    m_iFontSize = style->m_iFontSize;
    m_fLineSpacing = style->m_fLineSpacing;
    m_fCharDelay = style->m_fCharDelay;
    m_fLineDelay = style->m_fLineDelay;
    m_fFadeIn = style->m_fFadeIn;
    m_fFadeOut = style->m_fFadeOut;
    m_fSlideX = style->m_fSlideX;
    m_fSlideY = style->m_fSlideY;
    m_fX = style->m_fX;
    m_fY = style->m_fY;
    m_fDriftX = style->m_fDriftX;
    m_fDriftY = style->m_fDriftY;
    m_vWaveFrequency = style->m_vWaveFrequency;
    m_vWaveAmplitude = style->m_vWaveAmplitude;
    m_iHorizontalAlign = style->m_iHorizontalAlign;
    m_iVerticalAlign = style->m_iVerticalAlign;
    m_fAlphaScale = style->m_fAlphaScale;
    // Last, because it needs the node, the style and the screen metrics together.
    ApplyPosition();
}

void TextLabel::SetText(Ref<System::String> text, int32_t startFrame, int32_t endFrame)
{
    m_text = Trimmed(text);
    Rebuild();
    // Needs the line and glyph counts of the Rebuild above. The length covers the last glyph's
    // delayed fade: with a fade-out of 1.2, a character delay of 0.05, no line delay and 10 glyphs
    // it is 1.7 seconds, so a text that ends at 20 s starts to leave at 18.3 s.
    m_fDuration = m_fFadeOut + m_fLineDelay * float(m_iLineCount) + m_fCharDelay * float(m_hGlyphs->get_Count());
    m_fStartTime = FrameTime::ToSeconds(startFrame);
    m_fFadeOutStart = FrameTime::ToSeconds(endFrame) - m_fDuration;
}

// Turns the style's reference units into screen units. On a 2560 x 1440 screen the UI scale is
// 1.33, so x = 300 lands at 400; with m_bScaleXByAspect, x also widens on screens wider than 16:9.
void TextLabel::ApplyPosition()
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float scale = metrics->GetUiScale();
    float x = m_hStyle->m_fX * scale;
    if (m_hStyle->m_bScaleXByAspect)
        x *= metrics->GetAspectFactor();
    const Z::Vector3 base(x, m_hStyle->m_fY * scale, kBaseZ);
    // The node's state, its stored position and the transform are set together. Update takes
    // m_localPosition as the undrifted start, so it must hold this base and not a drifted value.
    m_hNode->m_hTransformState->m_position = base;
    m_hNode->m_localPosition = base;
    m_hNode->m_hTransform->set_localPosition(base);
}

// The quads go back to the pool before the list forgets them; clearing alone would lose them to
// later labels.
void TextLabel::ReleaseGlyphs()
{
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
        m_hPool->Release(m_hGlyphs->get_Item(i));
    m_hGlyphs->Clear();
}

// Lays the localized text out from scratch in three steps: glyphs are placed along a pen, each
// finished line is shifted for its horizontal alignment, and the whole block is shifted for the
// vertical one. It leaves the start and fade times alone; SetText sets those.
void TextLabel::Rebuild()
{
    ReleaseGlyphs();
    Ref<System::String> shown = Services::GetLocalization()->LocalizeName(m_text);
    const bool alternate = !StartsWithMarker(shown);
    m_bAlternate = alternate;
    // The builder keeps no separate height factor: a line is as high as
    // the scaled font size.
    const float height = float(m_hBuilder->ScaledSize(m_iFontSize, alternate));
    const float advance = m_fLineSpacing * height;
    m_iLineCount = 0;
    const Z::Matrix4x4 parent = m_hNode->m_hTransform->get_localToWorldMatrix();
    float pen = 0.0f, lineWidth = 0.0f;
    int32_t lineFirst = 0;
    const int32_t n = shown->get_Length();
    const char16_t* chars = shown->Chars();
    for (int32_t k = 0; k < n; ++k)
    {
        const char16_t c = chars[k];
        // The marker only selects the glyph variant, so it takes no room and gets no quad wherever
        // it stands.
        if (c == Localization::kPlainMarker)
            continue;
        if (c != u'\n')
        {
            Ref<GlyphEntry> info = m_hBuilder->GetGlyph(m_iFontSize, uint16_t(c), alternate);
            // A character without a glyph draws nothing and does not move the pen.
            if (info != nullptr)
            {
                // A space moves the pen but gets no quad. The glyph count, and with it the delays
                // and the duration, therefore leaves spaces out.
                if (c != u' ')
                {
                    Ref<GlyphQuad> g = m_hPool->Acquire(alternate);
                    g->SetTransform(Z::Vector3(pen, -advance * float(m_iLineCount), 0.0f), Z::Quaternion::get_identity(), Z::Vector3(1.0f, 1.0f, 1.0f));
                    g->m_hGlyph = info;
                    g->m_line = m_iLineCount;
                    g->UpdateMatrix(parent);
                    m_hGlyphs->Add(g);
                }
                // The width runs to the glyph's visible right edge, not to the next pen position,
                // so the gap after the last letter does not push a centred line off its middle.
                lineWidth = pen + float(info->m_Info.get_maxX());
                pen += float(info->m_Info.get_advance());
            }
        }
        if (c == u'\n' || k == n - 1)
        {
            const float offset = m_iHorizontalAlign == 0 ? 0.0f : m_iHorizontalAlign == 1 ? lineWidth / 2.0f : lineWidth;
            for (int32_t i = lineFirst; i < m_hGlyphs->get_Count(); ++i)
            {
                GlyphQuad* g = m_hGlyphs->get_Item(i).Get();
                g->m_visible = true;
                g->m_layer = kLayer;
                g->m_position.x -= offset;
            }
            // The next line starts at the first glyph not yet shifted. Two line breaks in a row
            // close an empty line, which still counts and leaves a gap.
            lineFirst = m_hGlyphs->get_Count();
            m_iLineCount += 1;
            pen = 0.0f;
            lineWidth = 0.0f;
        }
    }
    // The shift for one line is -0.25 of the height, and the multi-line cases keep that as their
    // anchor. With height and advance both 40 and three lines, alignment 0 puts the lines at -10,
    // -50, -90 (first line on the anchor), 1 at 30, -10, -50 (middle line) and 2 at 70, 30, -10
    // (last line).
    const float quarter = 0.25f * height;
    const float lines = float(m_iLineCount);
    float shift = 0.0f;
    if (m_iLineCount <= 1)
        shift = (lines - 1.5f) * 0.5f * height;
    else if (m_iVerticalAlign == 0)
        shift = -quarter;
    else if (m_iVerticalAlign == 1)
        shift = advance * lines * 0.5f - quarter - 0.5f * advance;
    else if (m_iVerticalAlign == 2)
        shift = advance * lines - quarter - advance;
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphQuad* g = m_hGlyphs->get_Item(i).Get();
        g->m_position.y += shift;
        // The resting position is stored only after both alignments, since Update starts from it
        // every frame.
        g->m_basePosition = g->m_position;
        g->m_hState->m_position = g->m_position;
    }
}

// Counts to the end of the list. Rebuild adds glyphs line by line, so when FROM is a line's first
// glyph, FROM plus the result is the index just past that line.
int32_t TextLabel::CountLineGlyphs(Ref<List<Ref<GlyphQuad>>> glyphs, int32_t from, int32_t line)
{
    int32_t n = 0;
    for (int32_t i = from; i < glyphs->get_Count(); ++i)
        if (glyphs->get_Item(i)->m_line == line)
            ++n;
    return n;
}

// Everything is computed from the time T rather than added up from frame to frame, except the
// visibility, which grows with DT. The level time can therefore jump without leaving glyphs
// displaced.
void TextLabel::Update(float dt, float t)
{
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float scale = metrics->GetUiScale();
    const float screenWidth = static_cast<float>(metrics->GetScreenWidth()), screenHeight = static_cast<float>(metrics->GetScreenHeight());
    // Show(0) thus fades the label in while DT adds up to 1, and Show(1) shows it at full strength
    // at once.
    m_fVisibility = Z::Mathf::Clamp01(m_fVisibility + dt);
    const float end = m_fFadeOutStart + m_fDuration;
    const bool fadingOut = m_fFadeOutStart <= t && t <= end;
    m_bOutsideWindow = t < m_fStartTime || t > end;
    m_iDrawn = 0;
    const float elapsed = Z::Mathf::Max(t - m_fStartTime, 0.0f);
    const Z::Vector3 base = m_hNode->m_localPosition;
    // Drift is measured from the stored base, so it does not accumulate. Before the start time
    // elapsed is 0 and the label rests on its base.
    m_hNode->m_hTransform->set_localPosition(
        Z::Vector3(base.x + scale * elapsed * m_fDriftX, base.y + scale * elapsed * m_fDriftY, base.z));
    // Outside its window the label draws nothing, and m_iDrawn stays 0.
    if (m_bOutsideWindow)
        return;
    const bool reverse = Services::GetLocalization()->GetLanguage() == kReversedLanguage && m_bAlternate;
    const Z::Matrix4x4 parent = m_hNode->m_hTransform->get_localToWorldMatrix();
    const int32_t colourId = ShaderPropertyIds::Get(kColourEntry);
    const int32_t alphaId = ShaderPropertyIds::Get(kAlphaEntry);
    const float fadeIn = Z::Mathf::Max(m_fFadeIn, kEpsilon);
    const float fadeOut = Z::Mathf::Max(m_fFadeOut, kEpsilon);
    const bool hasCurve = m_hColourCurve != nullptr && m_hColourCurve->HasKeys();
    int32_t line = -1, first = 0, last = 0;
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphQuad* g = m_hGlyphs->get_Item(i).Get();
        // The line's range is worked out once, at its first glyph; LAST is the index just past its
        // end.
        if (g->m_line != line)
        {
            line = g->m_line;
            first = i;
            last = first + CountLineGlyphs(m_hGlyphs, first, line);
        }
        // Reversed order mirrors the index within its line: for glyphs 3 to 6, first is 3 and last
        // is 7, so glyph 3 gets 6 and glyph 6 gets 3. The index runs on across lines, so a later
        // line waits for the characters before it as well as for its line delay.
        const float order = float(reverse ? last + first - 1 - i : i);
        const float X = m_fCharDelay * order;
        const float Y = m_fLineDelay * float(line);
        // The colour curve repeats every two seconds and trails by 0.01 s a glyph, which makes the
        // colours travel along the text. Five seconds after the start the first glyph has p = 2.5
        // and reads the curve at 0.5.
        const float p = (t - m_fStartTime - 0.01f * float(i)) * 0.5f;
        const Z::Color colour = hasCurve ? m_hColourCurve->Evaluate(p - std::trunc(p)) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
        // A phase is 0 when the glyph's turn comes and 1 when its fade is complete. With a fade-in
        // of 0.6 and a delay of 0.05, the glyph of order 4 on the first line starts at 0.2 s and
        // is at 0.5 after 0.5 s.
        const float inPhase = (t - m_fStartTime - X - Y) / fadeIn;
        const float outPhase = (t - m_fFadeOutStart - X - Y) / fadeOut;
        float alpha = colour.a * m_fVisibility * m_fAlphaScale * Z::Mathf::Clamp01(inPhase);
        if (fadingOut)
            alpha *= 1.0f - Z::Mathf::Clamp01(outPhase);
        g->m_hMaterial->SetColor(colourId, Z::Color(colour.r, colour.g, colour.b, alpha));
        g->m_hMaterial->SetFloat(alphaId, alpha);
        // Both eases lower s as they grow, so a leaving glyph carries on in the direction it
        // arrived in instead of going back.
        float s = 1.0f - ObjectFactory::SineEase(inPhase);
        if (fadingOut)
            s -= ObjectFactory::SineEase(outPhase);
        // Slide and wave are added to the resting position, in reference units times the UI scale.
        // The wave lags by 2 delays sideways but by 16 vertically: with a frequency of 2 and a
        // delay of 0.05, neighbours are 0.2 radians apart in x and 1.6 in y, so the text ripples
        // mostly up and down.
        g->m_position.x = g->m_basePosition.x - m_fSlideX * scale * s +
                          scale * m_vWaveAmplitude.x * std::sin(m_vWaveFrequency.x * (t - m_fStartTime - 2.0f * X));
        g->m_position.y = g->m_basePosition.y - m_fSlideY * scale * s +
                          scale * m_vWaveAmplitude.y * std::sin(m_vWaveFrequency.y * (t - m_fStartTime - 16.0f * X));
        g->m_hState->m_position = g->m_position;
        if (alpha > 0.0f)
        {
            g->UpdateMatrix(parent);
            // Has to stand between the matrix update and the draw, as it adjusts the finished
            // matrix. Only the drawn matrix is snapped; the glyph's position keeps its fractions,
            // so slow motion is not lost to rounding.
            SnapToScreenPixels(g->m_matrix, screenWidth, screenHeight);
            g->Draw();
            ++m_iDrawn;
        }
    }
}

void TextLabel::Show(float visibility)
{
    m_fVisibility = visibility;
    m_hNode->m_hGameObject->SetActive(true);
}

// Also clears the alpha in each glyph's material; Update writes it anew for every glyph while the
// label is inside its window.
void TextLabel::Hide()
{
    m_hNode->m_hGameObject->SetActive(false);
    const int32_t alphaId = ShaderPropertyIds::Get(kAlphaEntry);
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
        m_hGlyphs->get_Item(i)->m_hMaterial->SetFloat(alphaId, 0.0f);
}

// Hidden means the node is switched off. A label at visibility 0 that is just fading in is not
// hidden.
bool TextLabel::IsHidden() { return !m_hNode->m_hGameObject->get_activeSelf(); }

// --- the level's set --------------------------------------------------------------

void TextLabelSet::Ctor()
{
    m_hStyles = rt::New<List<Ref<TextLabelStyle>>>();
    m_hLabels = rt::New<List<Ref<TextLabel>>>();
    m_hSpareStyles = rt::New<List<Ref<TextLabelStyle>>>();
    m_hSpareLabels = rt::New<List<Ref<TextLabel>>>();
    // The handler is kept because Dispose has to remove the same one it added here.
    m_hOnLanguageChanged = LanguageChangedHandler::Bind<&TextLabelSet::OnLanguageChanged>(this);
    Services::GetLocalization()->add_OnLanguageChangedB(m_hOnLanguageChanged);
}

void TextLabelSet::AddStyle(Ref<LevelEvent> event, Ref<Z::GameObject> parent)
{
    Ref<EventStyleParams> e = event->m_hStyle;
    Ref<TextLabelStyle> s = rt::New<TextLabelStyle>();
    // An event without parameters still adds a style, which then keeps the constructor's defaults
    // and the parent below.
    if (e != nullptr)
    {
        s->m_text = e->m_sText != nullptr ? e->m_sText : rt::NewString("");
        Ref<Z::Texture2D> ramp = rt::Cast<Z::Texture2D>(e->m_hObject);
        s->m_hRampTexture = ramp != nullptr ? ramp : Z::Texture2D::get_whiteTexture();
        s->m_fAlphaScale = e->m_fA;
        s->m_bScaleXByAspect = e->m_bEnabled;
        s->m_fX = e->m_vA.x;
        s->m_fY = e->m_vA.y;
        s->m_fDriftX = e->m_vB.x;
        s->m_fDriftY = e->m_vB.y;
        s->m_vWaveFrequency = e->m_vC;
        s->m_vWaveAmplitude = e->m_vD;
        s->m_iStartFrame = event->m_iFrame;
        // The parameter is a length, not an end: frame 300 with a length of 120 ends at 420.
        s->m_iEndFrame = event->m_iFrame + e->m_iA;
        s->m_iFontSize = e->m_iB;
        s->m_fLineSpacing = e->m_fD;
        s->m_iHorizontalAlign = e->m_iC;
        s->m_iVerticalAlign = e->m_iD;
        s->m_fCharDelay = e->m_fB;
        s->m_fLineDelay = e->m_fC;
        s->m_fFadeIn = e->m_fE;
        s->m_fFadeOut = e->m_fF;
        s->m_fSlideX = e->m_fG;
        s->m_fSlideY = e->m_fH;
    }
    s->m_hParent = parent;
    m_hStyles->Add(s);
}

// Makes a label for every style gathered so far, so the styles have to be added first. Calling it
// again would make a second label for each.
void TextLabelSet::CreateAll()
{
    for (int32_t i = 0; i < m_hStyles->get_Count(); ++i)
        CreateLabel(m_hStyles->get_Item(i));
}

void TextLabelSet::CreateLabel(Ref<TextLabelStyle> style)
{
    Ref<CurveRGBA> curve = Services::GetObjectFactory()->GetRampCurve(style->m_hRampTexture, 0, 0);
    // The number is the count before this label is added, so names start at 0.
    const std::string name = std::string(kNamePrefix) + std::to_string(m_hLabels->get_Count());
    Ref<TextLabel> label = rt::New<TextLabel>(curve, style, rt::NewString(name.c_str()));
    m_hLabels->Add(label);
    label->SetText(style->m_text, style->m_iStartFrame, style->m_iEndFrame);
}

void TextLabelSet::UpdateAll(float dt, float levelTime)
{
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->Update(dt, levelTime);
}

// Showing again starts from visibility 0, so the labels fade back in; ShowAll brings them back at
// once.
void TextLabelSet::SetHidden(bool hidden)
{
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        if (hidden)
            m_hLabels->get_Item(i)->Hide();
        else
            m_hLabels->get_Item(i)->Show(0.0f);
}

void TextLabelSet::ShowAll()
{
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->Show(1.0f);
}

void TextLabelSet::HideAll()
{
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->Hide();
}

void TextLabelSet::RebuildAll()
{
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->Rebuild();
}

void TextLabelSet::RepositionAll()
{
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->Reposition();
}

void TextLabelSet::Dispose()
{
    // Reads the slot instead of calling GetLocalization, which would create the service during
    // teardown if it did not exist.
    if (m_hOnLanguageChanged != nullptr && Services::m_hLocalization != nullptr)
        Services::m_hLocalization->remove_OnLanguageChangedB(m_hOnLanguageChanged);
    // The glyphs return to the pool while the labels can still be reached. Clearing the list first
    // would leave no way to hand them back.
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->ReleaseGlyphs();
    m_hLabels->Clear();
    m_hStyles->Clear();
}

void TextLabelStyle::rt_Describe(rt::ClassBuilder<TextLabelStyle>& b)
{
    b.Field("m_text", &TextLabelStyle::m_text)
        .Field("m_hRampTexture", &TextLabelStyle::m_hRampTexture)
        .Field("m_iStartFrame", &TextLabelStyle::m_iStartFrame)
        .Field("m_iEndFrame", &TextLabelStyle::m_iEndFrame)
        .Field("m_hParent", &TextLabelStyle::m_hParent);
}

// Registers the object references and the text, including the two shared statics; the timing and
// layout numbers are not listed.
void TextLabel::rt_Describe(rt::ClassBuilder<TextLabel>& b)
{
    b.Field("m_text", &TextLabel::m_text)
        .Field("m_hColourCurve", &TextLabel::m_hColourCurve)
        .Field("m_hNode", &TextLabel::m_hNode)
        .Field("m_hBuilder", &TextLabel::m_hBuilder)
        .Field("m_hGlyphs", &TextLabel::m_hGlyphs)
        .Field("m_hPool", &TextLabel::m_hPool)
        .Field("m_hStyle", &TextLabel::m_hStyle)
        .StaticField("s_hFont", &s_hFont)
        .StaticField("s_hMaterial", &s_hMaterial);
}

void TextLabelSet::rt_Describe(rt::ClassBuilder<TextLabelSet>& b)
{
    b.Field("m_hStyles", &TextLabelSet::m_hStyles)
        .Field("m_hLabels", &TextLabelSet::m_hLabels)
        .Field("m_hSpareStyles", &TextLabelSet::m_hSpareStyles)
        .Field("m_hSpareLabels", &TextLabelSet::m_hSpareLabels)
        .Field("m_hOnLanguageChanged", &TextLabelSet::m_hOnLanguageChanged);
}
}  // namespace Game

// The two timed HUD types are registered here too, next to the caption types.
ZERUZ_REGISTER(Game::TextLabelStyle)
ZERUZ_REGISTER(Game::TextLabel)
ZERUZ_REGISTER(Game::TextLabelSet)
ZERUZ_REGISTER(Game::TimedHudSet)
ZERUZ_REGISTER(Game::TimedHudItem)
