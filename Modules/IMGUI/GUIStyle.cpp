/*
 * Draws one control's background, text and image in a given style, and measures the same content
 * for layout. Draw picks a state, paints the background, has the shared text cache lay out the
 * text, lets PlaceContent turn sizes into rects, and may narrow the clip before drawing the
 * content. DrawWithControlID works out the hover, active and focus flags from the current event
 * and the shared mouse control, then hands over to Draw. The measuring methods use the same text
 * layout but take no clip and draw nothing. Tint, enablement and pixel scale are read from the
 * GUIState at the time of each call.
 */
#include "Modules/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// Copies the colour's four bytes in memory order rather than shifting channels together, so the
// packed value follows the layout of ColorRGBA32.
uint32_t Pack(const ColorRGBAf& c)
{
    const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(c);
    uint32_t packed;
    std::memcpy(&packed, &bytes, sizeof packed);
    return packed;
}

// A non-zero ID is not enough: the texture must also resolve. A state whose texture is gone
// therefore counts as having no background, and ChooseState passes over it.
bool HasBackground(const GUIStyleState& s)
{
    GUIPoint size;
    return s.m_Background != 0 && GetGUITextureSize(s.m_Background, size);
}

// The result is not clamped: a width of 10 with 6 on each side gives -2.
GUIRect Inset(const GUIRect& r, const RectOffset& o)
{
    return GUIRect{r.x + float(o.m_Left), r.y + float(o.m_Top), r.width - float(o.m_Left + o.m_Right), r.height - float(o.m_Top + o.m_Bottom)};
}

// Rects that don't meet give a zero size instead of a negative one: spans 0 to 10 and 20 to 30
// give x 20 and width 0. Draw relies on this to detect an empty clip.
GUIRect IntersectRects(const GUIRect& a, const GUIRect& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float xMax = std::min(a.x + a.width, b.x + b.width), yMax = std::min(a.y + a.height, b.y + b.height);
    return GUIRect{x, y, std::max(xMax - x, 0.0f), std::max(yMax - y, 0.0f)};
}

// The content's text laid out by the shared cache of text generators.
TextRendering::CachedTextGenerator* GenerateText(const GUIStyle& style, const GUIContent& content, const ColorRGBAf& colour, float wrapWidth,
                                                 float pixelScale)
{
    // A null result means there is no text rendering or no font. Callers then keep a text size of
    // zero instead of failing.
    if (TextRendering::GetTextRendering() == nullptr)
        return nullptr;
    TextRendering::Font* font = GetStyleFont(style);
    TextRendering::FontImpl* impl = font != nullptr ? &font->GetImpl() : nullptr;
    if (impl == nullptr)
        return nullptr;
    // Alignments 0 to 8 run row by row, three columns each, so 5 gives column 2 (right). Values
    // outside the range use the left column.
    const int32_t column = style.m_Alignment >= 0 && style.m_Alignment <= 8 ? style.m_Alignment % 3 : 0;
    return &TextRendering::GetCachedTextGenerator(reinterpret_cast<const uint16_t*>(content.text.data()), content.text.size(), impl,
                                                  style.m_Alignment, column, style.m_RichText, true, ColorRGBA32::FromColorRGBAf(colour),
                                                  style.m_FontSize, wrapWidth, 16.0f, 1.0f, pixelScale, style.m_FontStyle, 5);
}

// The factor that makes an image side fill the available length: 50 for a side of 100 gives 0.5. A
// side of zero gives 1, which avoids the division.
float ImageFit(float available, float imageSide) { return imageSide > 0 ? available / imageSide : 1.0f; }

// Places the text through the view matrix: the generator's geometry is shifted to the origin
// computed for the rect, drawn once per material pass, and the device's matrices are put back.
void DrawText(TextRendering::CachedTextGenerator& generator, TextRendering::Font* font, const GUIRect& textRect)
{
    GfxDevice* device = PeekGfxDevice();
    Material* material = GetIMGUIClipTextMaterial();
    if (device == nullptr || material == nullptr || font == nullptr)
        return;
    static const FastPropertyName kColor("_Color"), kMainTex("_MainTex");
    // The text colour was already given to the generator in GenerateText, so the material's own
    // colour is set to plain white.
    material->SetColor(kColor, ColorRGBAf(1, 1, 1, 1));
    material->SetTexture(kMainTex, font->GetFontTexture());
    const Matrix4x4f view = device->GetViewMatrix(), world = device->GetWorldMatrix();
    TextRendering::Rectf rect;
    rect.x = textRect.x;
    rect.y = textRect.y;
    rect.width = textRect.width;
    rect.height = textRect.height;
    const TextRendering::TextPoint origin = generator.GetOrigin(rect);
    // Centring can give a fractional origin, such as 2.5 for a width of 15 in 20, so the origin is
    // snapped to the device's pixel grid.
    const GUIPoint at = AlignPointToDevicePixels(GUIPoint{origin.x, origin.y});
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(at.x, at.y, 0.0f));
    device->SetViewMatrix(translation);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? int(shader->GetActiveSubShaderIndex()) : 0;
    const int passes = material->GetPassCount();
    for (int i = 0; i < passes; ++i)
    {
        const int channels = material->SetPass(i, GetDefaultPassContext(), subShader);
        // A result of -1 means the pass could not be set, and nothing is drawn for it. Any other
        // value tells the generator which vertex channels to supply.
        if (channels != -1)
            generator.Draw(*device, uint32_t(channels), 0);
    }
    // Whatever is drawn next expects the matrices found on entry. Without this it would be shifted
    // by the text's origin.
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}
}  // namespace

// On failure size is left untouched, so a caller that ignores the result must have initialised it,
// as Draw does with imageSize.
bool GetGUITextureSize(int32_t textureInstanceID, GUIPoint& size)
{
    TextureBindingFacts facts;
    if (textureInstanceID == 0 || !GetTextureBindingFacts(textureInstanceID, facts))
        return false;
    size = GUIPoint{float(facts.dataWidth), float(facts.dataHeight)};
    return true;
}

// Later tests override earlier ones: focus beats hover, active beats focus, and disabled beats
// them all. The chosen state also supplies the text colour, so a state other than kNormal that has
// a text colour but no background has no effect.
int GUIStyle::ChooseState(const GUIState& state, bool hover, bool active, bool on, bool keyboardFocus) const
{
    // The sums below depend on the order of StateIndex: the four "on" states repeat the four plain
    // ones, so on with focus is 4 + 3 = kOnFocused.
    const int base = on ? kOnNormal : kNormal;
    int candidate = -1;
    if (hover && HasBackground(m_States[base + kHover]))
        candidate = base + kHover;
    if (keyboardFocus)
    {
        // A style without a focused background borrows the hover one, even when the mouse is
        // elsewhere.
        if (HasBackground(m_States[base + kFocused]))
            candidate = base + kFocused;
        else if (HasBackground(m_States[base + kHover]))
            candidate = base + kHover;
    }
    // Active needs hover as well, so a pressed control stops looking pressed when the caller
    // reports no hover.
    if (hover && active && HasBackground(m_States[base + kActive]))
        candidate = base + kActive;
    if (state.enabled == 0)
        candidate = base;
    // An "on" control with no usable candidate tries kOnNormal first. If that has no background
    // either, the return below ends at kNormal.
    if (on && (candidate == -1 || !HasBackground(m_States[candidate])))
        candidate = kOnNormal;
    return candidate != -1 && HasBackground(m_States[candidate]) ? candidate : kNormal;
}

// Shrinks the image to fit, combines image and text into one block, aligns that block inside the
// content rect and splits it into two rects. The text is never scaled. A part with no width keeps
// an empty rect, which Draw skips.
void GUIStyle::PlaceContent(const GUIRect& c, GUIPoint image, GUIPoint text, GUIRect& imageRect, GUIRect& textRect, GUIPoint& size) const
{
    imageRect = textRect = GUIRect{0, 0, 0, 0};
    float iw = image.x, ih = image.y;
    const float tw = text.x, th = text.y;
    if (iw != 0 && ih != 0)
    {
        float f = 1.0f;
        switch (m_ImagePosition)
        {
            case kImageBeforeText:
                // The image gets the full height but only the width the text leaves. In a 100 by
                // 20 rect with text 70 wide, a 40 by 40 image gets min(20/40, 30/40) = 0.5. The
                // lower clamp covers text wider than the rect, where the width left is negative.
                f = std::clamp(std::min(ImageFit(c.height, ih), ImageFit(c.width - tw, iw)), 0.0f, 1.0f);
                break;
            case kImageOverText:
                // Here the text takes height instead, and the image may use the whole width.
                f = std::clamp(std::min(ImageFit(c.width, iw), ImageFit(c.height - th, ih)), 0.0f, 1.0f);
                break;
            case kImageAlone:
                f = std::min(std::min(ImageFit(c.height, ih), ImageFit(c.width, iw)), 1.0f);
                break;
            default:
                break;
        }
        // Scaled sides are rounded to the nearest whole unit, halves upwards: 12.5 becomes 13.
        iw = std::floor(iw * f + 0.5f);
        ih = std::floor(ih * f + 0.5f);
    }
    switch (m_ImagePosition)
    {
        case kImageBeforeText: size = GUIPoint{iw + tw, std::max(ih, th)}; break;
        case kImageOverText: size = GUIPoint{std::max(iw, tw), ih + th}; break;
        case kImageAlone: size = GUIPoint{iw, ih}; break;
        case kTextAlone: size = GUIPoint{tw, th}; break;
        // An unknown image position leaves both rects empty, so no content is drawn.
        default: size = GUIPoint{0, 0}; return;
    }
    float ax = 0, ay = 0;
    if (m_Alignment >= 0 && m_Alignment <= 8)
    {
        // Column and row become fractions of the free space: alignment 5 is column 2, row 1, so ax
        // is 1 (right) and ay 0.5 (middle). Out-of-range values stay top left.
        ax = float(m_Alignment % 3) * 0.5f;
        ay = float(m_Alignment / 3) * 0.5f;
    }
    // When the block is larger than the rect the free space is negative, and centred or
    // right-aligned content starts before the rect: a block of 80 in 50, centred, starts at -15.
    const float x = m_ContentOffset.x + c.x + ax * (c.width - size.x);
    const float y = m_ContentOffset.y + c.y + ay * (c.height - size.y);
    switch (m_ImagePosition)
    {
        case kImageBeforeText:
            if (iw > 0)
                imageRect = GUIRect{x, y + (size.y - ih) * 0.5f, iw, ih};
            if (tw > 0)
                textRect = GUIRect{iw > 0 ? x + iw + 1 : x, y + (size.y - th) * 0.5f, tw, th};
            break;
        case kImageOverText:
            // The narrower of the two is centred on the wider. The image's x is rounded to a whole
            // unit here, while the text is aligned later in Draw.
            if (iw > 0)
                imageRect = GUIRect{std::floor(x + (size.x - iw) * 0.5f + 0.5f), y, iw, ih};
            if (tw > 0)
                textRect = GUIRect{x + (size.x - tw) * 0.5f, y + ih, tw, th};
            break;
        case kImageAlone:
            if (iw > 0)
                imageRect = GUIRect{std::floor(x + (size.x - iw) * 0.5f + 0.5f), y, iw, ih};
            break;
        case kTextAlone:
            if (tw > 0)
                textRect = GUIRect{x, y, tw, th};
            break;
    }
}

void GUIStyle::Draw(GUIState& state, GUIRect rect, const GUIContent& content, bool hover, bool active, bool on, bool keyboardFocus) const
{
    // Zero means not fixed. A fixed size replaces the caller's and keeps the top left corner where
    // it is.
    if (m_FixedWidth != 0)
        rect.width = m_FixedWidth;
    if (m_FixedHeight != 0)
        rect.height = m_FixedHeight;
    rect = AlignRectToDevicePixels(rect);
    // The window code clears allowHover while painting GUI that another window covers, so a
    // control there does not light up under the mouse.
    hover = hover && state.shared->allowHover;
    const GUIStyleState& chosen = m_States[ChooseState(state, hover, active, on, keyboardFocus)];
    const bool disabled = state.enabled == 0;
    const GUIRect visible = state.Clip().GetVisibleRect();

    // The background.
    SetGUIClipRect(visible);
    if (HasBackground(chosen))
    {
        ColorRGBAf colour = Multiply(state.color, state.backgroundColor);
        if (disabled)
            colour.a *= 0.5f;
        // Overflow paints the background beyond the control without changing its layout: 2 on the
        // left and 3 on the right turn a width of 100 into 105, starting 2 to the left.
        const RectOffset& o = Overflow();
        const GUIRect outer{rect.x - float(o.m_Left), rect.y - float(o.m_Top), rect.width + float(o.m_Left + o.m_Right),
                            rect.height + float(o.m_Top + o.m_Bottom)};
        const RectOffset& b = Border();
        DrawGUITexture(outer, InstanceIDToObject(chosen.m_Background), b.m_Left, b.m_Right, b.m_Top, b.m_Bottom, Pack(colour),
                       GetIMGUIClipMaterial(), -1);
    }

    // The content.
    ColorRGBAf contentColour = Multiply(state.color, state.contentColor);
    // Taken before the disabled fade below, so text and image are each halved once. Computed after
    // it, the text would drop to a quarter.
    ColorRGBAf textColour = Multiply(chosen.m_TextColor, contentColour);
    if (disabled)
    {
        contentColour.a *= 0.5f;
        textColour.a *= 0.5f;
    }
    GUIPoint textSize{0, 0}, imageSize{0, 0};
    TextRendering::CachedTextGenerator* generator = nullptr;
    if (m_ImagePosition != kImageAlone && !content.text.empty())
    {
        GUIRect textArea = AlignRectToDevicePixels(Inset(rect, Padding()));
        // Rounds the width up to the next 1/128, so a tiny loss in the float arithmetic cannot
        // make text wrap that was measured to fit: 100.001 becomes about 100.008.
        textArea.width = std::ceil(textArea.width * 128.0f) / 128.0f;
        // A wrap width of zero means no wrapping.
        float wrap = 0;
        if (m_WordWrap)
        {
            wrap = textArea.width;
            GUIPoint image;
            if (m_ImagePosition == kImageBeforeText && content.image != 0 && GetGUITextureSize(content.image, image) && image.x > 0 && image.y > 0)
            {
                // An image beside the text takes its scaled width from the line: in an area of 100
                // by 20, a 40 by 40 image scales by 0.5 and leaves 80 for the text.
                const float f = std::clamp(std::min(textArea.height / image.y, textArea.width / image.x), 0.0f, 1.0f);
                wrap -= std::floor(image.x * f + 0.5f);
            }
        }
        // Drawing includes the GUI matrix's scale in the pixel scale. The measuring methods pass
        // only m_PixelsPerPoint, so their sizes don't vary with the matrix.
        generator = GenerateText(*this, content, textColour, wrap, state.m_PixelsPerPoint * state.Clip().GetMatrixScale());
        if (generator != nullptr)
            textSize = GUIPoint{generator->textRect.width, generator->textRect.height};
    }
    if (m_ImagePosition != kTextAlone && content.image != 0)
        GetGUITextureSize(content.image, imageSize);
    const GUIRect contentRect = AlignRectToDevicePixels(Inset(rect, Padding()));
    GUIRect imageRect, textRect;
    GUIPoint placed;
    PlaceContent(contentRect, imageSize, textSize, imageRect, textRect, placed);
    if (textRect.width > 0)
        textRect = AlignRectToDevicePixels(textRect);

    GUIRect clip = visible;
    bool narrowed = false;
    // The clip is narrowed only when clipping is on and the placed block is larger than the
    // content rect. Content that fits is cut by the visible rect alone.
    if (m_TextClipping == 1 && (placed.x > contentRect.width || placed.y > contentRect.height))
    {
        const GUIRect moved{contentRect.x + m_ContentOffset.x + m_ClipOffset.x, contentRect.y + m_ContentOffset.y + m_ClipOffset.y,
                            contentRect.width, contentRect.height};
        clip = IntersectRects(moved, visible);
        // Returning here needs no restore, because the visible rect set for the background is
        // still the active clip.
        if (!(clip.width > 0) || !(clip.height > 0))
            return;
        narrowed = true;
    }
    SetGUIClipRect(clip);
    if (generator != nullptr && textRect.width > 0)
        DrawText(*generator, GetStyleFont(*this), textRect);
    if (imageRect.width > 0)
        DrawGUITexture(imageRect, InstanceIDToObject(content.image), Pack(contentColour), GetIMGUIClipMaterial(), -1);
    // The clip rect outlives this call, so a narrowed one would also cut whatever is drawn next.
    if (narrowed)
        SetGUIClipRect(visible);
}

// Mouse control 0 means that no control holds the mouse. While one does, other controls get no
// hover, and the holder is active only with the mouse over it.
void GUIStyle::DrawWithControlID(GUIState& state, const GUIRect& rect, const GUIContent& content, int32_t id, bool on) const
{
    const InputEvent& event = state.Event();
    const float mx = event.mousePosition[0], my = event.mousePosition[1];
    // Right and bottom edges are excluded, so two controls that touch never both contain the
    // mouse.
    const bool over = mx >= rect.x && mx < rect.x + rect.width && my >= rect.y && my < rect.y + rect.height;
    const int32_t hot = state.shared->mouseControl;
    bool hover = false;
    const bool overInClip = over && state.Clip().IsMouseInside();
    if (overInClip)
    {
        // Set even when another control holds the mouse: the pointer is still over GUI.
        state.m_CanvasGUIState.m_IsMouseUsed = 1;
        hover = id == hot || hot == 0;
    }
    const bool enabled = state.enabled != 0;
    const bool active = id == hot && over && enabled;
    // CallWindow clears hasFocus for windows that are not focused, so a control there does not
    // look focused even if it has the keyboard control.
    const bool focus = id == state.keyboardControl && enabled && state.hasFocus != 0;
    Draw(state, rect, content, hover, active, on, focus);
    if (!content.tooltip.empty())
    {
        // The control that holds the mouse keeps its tooltip after the mouse has left it.
        if (id == hot || overInClip)
            SetMouseTooltip(state, content.tooltip);
        if (focus)
        {
            state.keyboardTooltip = content.tooltip;
            state.hasKeyboardTooltip = true;
        }
    }
}

// A later call replaces an earlier one, so of several controls under the mouse the last drawn
// supplies the tooltip.
void SetMouseTooltip(GUIState& state, const std::u16string& tooltip)
{
    state.mouseTooltip = tooltip;
    state.hasMouseTooltip = true;
}

// Measures the text on unwrapped lines and shrinks only the image to meet the constraints. A
// constraint of zero or less sets no limit. Padding is added after the fitting, so the constraints
// apply to the content without it.
GUIPoint GUIStyle::CalcSizeWithConstraints(GUIState& state, const GUIContent& content, GUIPoint constraints) const
{
    // With both sides fixed the content cannot matter, and laying out the text is skipped.
    if (m_FixedWidth != 0 && m_FixedHeight != 0)
        return GUIPoint{m_FixedWidth, m_FixedHeight};
    float tw = 0, th = 0, iw = 0, ih = 0;
    if (!content.text.empty() && m_ImagePosition != kImageAlone)
        if (TextRendering::CachedTextGenerator* g = GenerateText(*this, content, m_States[kNormal].m_TextColor, 0, state.m_PixelsPerPoint))
        {
            tw = g->textRect.width;
            th = g->textRect.height;
        }
    GUIPoint image;
    const bool hasImage = content.image != 0 && m_ImagePosition != kTextAlone && GetGUITextureSize(content.image, image);
    if (hasImage)
    {
        iw = image.x;
        ih = image.y;
    }
    const float cw = constraints.x, ch = constraints.y;
    GUIPoint size{0, 0};
    switch (m_ImagePosition)
    {
        case kImageBeforeText:
            if (iw > 0)
            {
                // Gives the image the width the text leaves and scales its height to match. The
                // height comes first because it needs the old width: with text 40, limit 70 and a
                // 60 by 30 image, n is 30 and the image becomes 30 by 15.
                auto fitWidth = [&] {
                    const float n = cw - tw;
                    ih = ih * n / iw;
                    iw = n;
                };
                if (ch > 0 && ih > ch)
                {
                    // When both limits are exceeded, the one asking for the smaller factor
                    // decides. For a 200 by 100 image with limits 100 and 80, 0.5 is below 0.8, so
                    // the width wins.
                    if (cw > 0 && tw + iw > cw && cw / iw <= ch / ih)
                        fitWidth();
                    else
                    {
                        // Width before height, since the ratio needs the old height: 200 by 100
                        // under a limit of 50 becomes 100 by 50.
                        iw = iw * ch / ih;
                        ih = ch;
                    }
                }
                else if (cw > 0 && cw < tw + iw)
                    fitWidth();
            }
            size = GUIPoint{tw + iw, std::max(ih, th)};
            break;
        case kImageOverText:
            if (ih > 0)
            {
                auto fitWidth = [&] {
                    ih = ih * cw / iw;
                    iw = cw;
                };
                if (ch > 0 && th + ih > ch)
                {
                    if (cw > 0 && iw > cw && cw / iw <= ch / ih)
                        fitWidth();
                    else
                    {
                        // The text keeps its height and the image gets the rest: limit 60 and text
                        // 20 turn an 80 by 80 image into 40 by 40.
                        iw = iw * (ch - th) / ih;
                        ih = ch - th;
                    }
                }
                else if (cw > 0 && cw < iw)
                    fitWidth();
            }
            size = GUIPoint{std::max(iw, tw), th + ih};
            break;
        case kImageAlone: size = GUIPoint{iw, ih}; break;
        case kTextAlone: size = GUIPoint{tw, th}; break;
        default: break;
    }
    // Content with neither text nor image still gets the height of one line, so an empty control
    // does not collapse to its padding.
    if (m_ImagePosition != kImageAlone && !hasImage && content.text.empty())
        size.y = GetLineHeight();
    const RectOffset& p = Padding();
    // Each side is settled separately: a fixed side already includes the padding, a free one has
    // it added.
    size.x = m_FixedWidth != 0 ? m_FixedWidth : size.x + float(p.m_Left + p.m_Right);
    size.y = m_FixedHeight != 0 ? m_FixedHeight : size.y + float(p.m_Top + p.m_Bottom);
    return size;
}

// The given width is the control's outer width, so horizontal padding is taken off before wrapping
// and vertical padding is added to the result. An image counts with its full, unscaled height.
float GUIStyle::CalcHeight(GUIState& state, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0)
        return m_FixedHeight;
    float th = 0, ih = 0;
    const RectOffset& p = Padding();
    if (!content.text.empty() && m_ImagePosition != kImageAlone)
    {
        const float wrap = m_WordWrap ? width - float(p.m_Left + p.m_Right) : 0.0f;
        if (TextRendering::CachedTextGenerator* g = GenerateText(*this, content, m_States[kNormal].m_TextColor, wrap, state.m_PixelsPerPoint))
            th = g->textRect.height;
    }
    GUIPoint image;
    if (content.image != 0 && GetGUITextureSize(content.image, image))
        ih = image.y;
    float h = 0;
    switch (m_ImagePosition)
    {
        case kImageBeforeText: h = std::max(th, ih); break;
        case kImageOverText: h = th + ih; break;
        case kImageAlone: h = ih; break;
        case kTextAlone: h = th; break;
        default: break;
    }
    return h + float(p.m_Top + p.m_Bottom);
}

void GUIStyle::CalcMinMaxWidth(GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    // Without text rendering both widths are zero, with neither image nor padding counted.
    if (TextRendering::GetTextRendering() == nullptr)
    {
        minWidth = maxWidth = 0;
        return;
    }
    float w = 0;
    if (!content.text.empty() && m_ImagePosition != kImageAlone)
        if (TextRendering::CachedTextGenerator* g = GenerateText(*this, content, m_States[kNormal].m_TextColor, 0, state.m_PixelsPerPoint))
            w = g->textRect.width;
    maxWidth = w;
    // Wrapped text may be squeezed to 32 units, or to its own width if that is less: 200 gives a
    // minimum of 32, 20 gives 20.
    minWidth = m_WordWrap ? std::min(w, 32.0f) : w;
    GUIPoint image;
    if (content.image != 0 && GetGUITextureSize(content.image, image))
    {
        const float iw = image.x;
        // A lone image sets both widths, a stacked one acts as a lower bound, and one beside the
        // text adds its width.
        switch (m_ImagePosition)
        {
            case kImageAlone: minWidth = maxWidth = iw; break;
            case kImageOverText:
                minWidth = std::max(iw, minWidth);
                maxWidth = std::max(iw, maxWidth);
                break;
            case kImageBeforeText:
                minWidth += iw;
                maxWidth += iw;
                break;
            default: break;
        }
    }
    const RectOffset& p = Padding();
    minWidth += float(p.m_Left + p.m_Right);
    maxWidth += float(p.m_Left + p.m_Right);
}

float GUIStyle::GetLineHeight() const
{
    TextRendering::Font* font = GetStyleFont(*this);
    if (font == nullptr)
        return 0;
    // The font reports its spacing for its own size, so another style size scales it: spacing 14
    // at size 12 gives 28 at size 24. Style sizes above 500 count as 500. If either size is zero,
    // the spacing is used as it is.
    const float lineHeight = font->GetLineSpacing();
    if (m_FontSize != 0 && font->GetFontSize() != 0)
        return float(std::min(m_FontSize, 500)) * lineHeight / float(font->GetFontSize());
    return lineHeight;
}
