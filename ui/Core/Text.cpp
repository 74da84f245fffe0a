/*
 * Turns a string and its font settings into quads for the canvas. The setters store a value and
 * mark vertices or layout dirty; a later rebuild reaches OnPopulateMesh, where one generator lays
 * out the glyphs in pixels and the result is scaled to canvas units. Measuring uses a second
 * generator, so it does not disturb the one that draws. A shared map from font to texts passes on
 * the news that a font's texture was rebuilt; it finds a text by its current font, so a text has
 * to be untracked before its font changes.
 */
#include "ui/Core/Text.h"

#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace ZeruzUI
{
namespace
{
int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

Ref<Dictionary<Ref<Font>, Ref<FontRebuildTracker::TextSet>>>& TextsByFont()
{
    static Ref<Dictionary<Ref<Font>, Ref<FontRebuildTracker::TextSet>>> s_TextsByFont;
    if (s_TextsByFont.Get() == nullptr)
        s_TextsByFont = rt::New<Dictionary<Ref<Font>, Ref<FontRebuildTracker::TextSet>>>();
    return s_TextsByFont;
}

// One handler for subscribing and one for unsubscribing, made once.
Ref<Font::RebuiltHandler>& SubscribeHandler()
{
    static Ref<Font::RebuiltHandler> s_Handler;
    return s_Handler;
}
Ref<Font::RebuiltHandler>& UnsubscribeHandler()
{
    static Ref<Font::RebuiltHandler> s_Handler;
    return s_Handler;
}
// True exactly while the map holds at least one font: set with the first entry and cleared with
// the last.
bool s_TrackerSubscribed = false;
}  // namespace

// --- font settings -----------------------------------------------------------------------------------

Ref<FontSettings> FontSettings::get_defaultFontData()
{
    Ref<FontSettings> s = rt::New<FontSettings>();
    s->m_FontSize = 14;
    s->m_FontStyle = 0;
    s->m_BestFit = false;
    s->m_MinSize = 10;
    s->m_MaxSize = 40;
    s->m_Alignment = 0;
    s->m_AlignByGeometry = false;
    s->m_RichText = true;
    s->m_HorizontalOverflow = 0;
    s->m_VerticalOverflow = 0;
    s->m_LineSpacing = 1;
    return s;
}

void FontSettings::OnAfterDeserialize()
{
    // The size is settled first because the other two limits depend on it. A loaded size of 350
    // with minimum 320 and maximum 100 becomes 300, 300 and 300; after this step minimum <= size
    // <= maximum holds.
    m_FontSize = ClampInt(m_FontSize, 0, 300);
    m_MinSize = ClampInt(m_MinSize, 0, m_FontSize);
    m_MaxSize = ClampInt(m_MaxSize, m_FontSize, 300);
}

void FontSettings::rt_Describe(rt::ClassBuilder<FontSettings>& b)
{
    using ZeruzEngine::Serialization::FormerlySerializedAsAttribute;
    b.Flags(rt::kClassSerializable)
        .Implements<ZeruzEngine::ISerializationCallbackReceiver>()
        .Field("m_Font", &FontSettings::m_Font, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>()
        .FormerName("font")
        .Field("m_FontSize", &FontSettings::m_FontSize, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>()
        .FormerName("fontSize")
        .Field("m_FontStyle", &FontSettings::m_FontStyle, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>()
        .FormerName("fontStyle")
        .Field("m_BestFit", &FontSettings::m_BestFit, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MinSize", &FontSettings::m_MinSize, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_MaxSize", &FontSettings::m_MaxSize, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Alignment", &FontSettings::m_Alignment, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>()
        .FormerName("alignment")
        .Field("m_AlignByGeometry", &FontSettings::m_AlignByGeometry, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_RichText", &FontSettings::m_RichText, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<FormerlySerializedAsAttribute>()
        .FormerName("richText")
        .Field("m_HorizontalOverflow", &FontSettings::m_HorizontalOverflow, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_VerticalOverflow", &FontSettings::m_VerticalOverflow, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_LineSpacing", &FontSettings::m_LineSpacing, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Ctor<&FontSettings::Ctor>()
        .Method<&FontSettings::OnBeforeSerialize>("OnBeforeSerialize", rt::kMethodPublic)
        .Method<&FontSettings::OnAfterDeserialize>("OnAfterDeserialize", rt::kMethodPublic);
}

// --- font rebuild tracker ----------------------------------------------------------------------------------

void FontRebuildTracker::TrackText(Text* text)
{
    Ref<Font> font = text->get_font();
    if (font.IsNull())
        return;
    auto& map = TextsByFont();
    Ref<TextSet> set;
    if (!map->TryGetValue(font, &set))
    {
        // Has to be tested before the new entry is added: an empty map means this is the first
        // font, and one subscription serves all fonts.
        if (map->get_Count() == 0)
        {
            if (SubscribeHandler().Get() == nullptr)
                SubscribeHandler() = Font::RebuiltHandler::Bind<&FontRebuildTracker::NotifyTextsOfFont>();
            Font::add_textureRebuilt(SubscribeHandler());
            s_TrackerSubscribed = true;
        }
        set = rt::New<TextSet>();
        map->Add(font, set);
    }
    // Tracking can be asked for more than once, by OnEnable and by set_font, hence the unique add.
    set->AddUnique(text);
}

void FontRebuildTracker::UntrackText(Text* text)
{
    // The set is found through the text's current font, so this has to run while the text still
    // has the font it was tracked under.
    Ref<Font> font = text->get_font();
    if (font.IsNull())
        return;
    auto& map = TextsByFont();
    Ref<TextSet> set;
    if (!map->TryGetValue(font, &set))
        return;
    set->Remove(text);
    if (set->get_Count() != 0)
        return;
    // A font without texts leaves the map at once, so the map's count tells whether the rebuild
    // event is still needed.
    map->Remove(font);
    if (map->get_Count() == 0)
    {
        if (UnsubscribeHandler().Get() == nullptr)
            UnsubscribeHandler() = Font::RebuiltHandler::Bind<&FontRebuildTracker::NotifyTextsOfFont>();
        Font::remove_textureRebuilt(UnsubscribeHandler());
        s_TrackerSubscribed = false;
    }
}

void FontRebuildTracker::NotifyTextsOfFont(Ref<Font> font)
{
    Ref<TextSet> set;
    if (font.Get() == nullptr || !TextsByFont()->TryGetValue(font, &set))
        return;
    // The count is read again on each pass, so the index stays within the set if a callback takes
    // a text out.
    for (int32_t i = 0; i < set->get_Count(); ++i)
        set->get_Item(i)->OnFontTextureRebuilt();
}

int32_t FontRebuildTracker::FontCount() { return TextsByFont()->get_Count(); }
bool FontRebuildTracker::Subscribed() { return s_TrackerSubscribed; }

// --- text ------------------------------------------------------------------------------------------------------

void Text::Ctor()
{
    m_FontSettings = FontSettings::get_defaultFontData();
    m_Text = rt::NewString("");
    m_IgnoreFontRebuild = false;
    m_QuadScratch = rt::NewArray<UIVertex>(4);
    MaskedGraphic::Ctor();
    set_usesLegacyMeshBuild(false);
}

Ref<TextGenerator> Text::get_generator()
{
    if (m_Generator.Get() == nullptr)
    {
        // The text length only sizes the generator when it is first made; the same generator is
        // kept when the text changes later.
        const int32_t length = m_Text.Get() != nullptr ? m_Text->get_Length() : 0;
        m_Generator = length > 0 ? rt::New<TextGenerator>(length) : rt::New<TextGenerator>();
    }
    return m_Generator;
}

Ref<TextGenerator> Text::get_layoutGenerator()
{
    if (m_LayoutGenerator.Get() == nullptr)
        m_LayoutGenerator = rt::New<TextGenerator>();
    return m_LayoutGenerator;
}

Ref<Texture> Text::get_mainTexture()
{
    Ref<Font> font = get_font();
    // The font's texture comes first because it holds the glyphs the vertices refer to; the
    // graphic's own material and then the base class are the fallbacks.
    if (!font.IsNull())
    {
        Ref<Material> material = font->get_material();
        if (!material.IsNull() && !material->get_mainTexture().IsNull())
            return material->get_mainTexture();
    }
    if (!m_Material.IsNull())
        return m_Material->get_mainTexture();
    return MaskedGraphic::get_mainTexture();
}

void Text::set_font(Ref<Font> value)
{
    if (ZeruzEngine::Object::op_Equality(get_font().Get(), value.Get()))
        return;
    // The order matters: UntrackText looks the text up by its old font and TrackText files it
    // under the new one. Storing the font first would leave the text listed under a font it no
    // longer uses.
    FontRebuildTracker::UntrackText(this);
    m_FontSettings->m_Font = value;
    FontRebuildTracker::TrackText(this);
    MarkAllDirty();
}

void Text::set_text(Ref<System::String> value)
{
    // Null and empty count as the same text, so replacing one with the other does nothing.
    // Clearing stores an empty string instead of null.
    const bool emptyNow = m_Text.Get() == nullptr || m_Text->get_Length() == 0;
    if (value.Get() == nullptr || value->get_Length() == 0)
    {
        if (emptyNow)
            return;
        m_Text = rt::NewString("");
        MarkVerticesDirty();
        return;
    }
    // Contents are compared, not references, so an equal string in another object causes no
    // rebuild.
    if (!emptyNow && rt::ToUtf8(m_Text.Get()) == rt::ToUtf8(value.Get()))
        return;
    m_Text = value;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

// Builds a setter that skips an unchanged value. The stored argument is the form kept in the
// field, a cast to int32_t for the enum settings; layout says whether a layout pass is needed
// besides new vertices, which holds for all of them but alignByGeometry.
#define ZERUZ_TEXT_SETTER(name, type, field, stored, layout)                                                                                         \
    void Text::set_##name(type value)                                                                                                                  \
    {                                                                                                                                                  \
        if (m_FontSettings->field == stored)                                                                                                           \
            return;                                                                                                                                    \
        m_FontSettings->field = stored;                                                                                                                \
        MarkVerticesDirty();                                                                                                                           \
        if (layout)                                                                                                                                    \
            MarkLayoutDirty();                                                                                                                         \
    }
ZERUZ_TEXT_SETTER(fontSize, int32_t, m_FontSize, value, true)
ZERUZ_TEXT_SETTER(fontStyle, FontStyle, m_FontStyle, static_cast<int32_t>(value), true)
ZERUZ_TEXT_SETTER(bestFit, bool, m_BestFit, value, true)
ZERUZ_TEXT_SETTER(minSize, int32_t, m_MinSize, value, true)
ZERUZ_TEXT_SETTER(maxSize, int32_t, m_MaxSize, value, true)
ZERUZ_TEXT_SETTER(alignment, TextAnchor, m_Alignment, static_cast<int32_t>(value), true)
ZERUZ_TEXT_SETTER(alignByGeometry, bool, m_AlignByGeometry, value, false)
ZERUZ_TEXT_SETTER(richText, bool, m_RichText, value, true)
ZERUZ_TEXT_SETTER(horizontalOverflow, int32_t, m_HorizontalOverflow, value, true)
ZERUZ_TEXT_SETTER(verticalOverflow, int32_t, m_VerticalOverflow, value, true)
ZERUZ_TEXT_SETTER(lineSpacing, float, m_LineSpacing, value, true)
#undef ZERUZ_TEXT_SETTER

float Text::get_pixelsPerUnit()
{
    Ref<Canvas> canvas = get_canvas();
    if (canvas.IsNull())
        return 1;
    Ref<Font> font = get_font();
    if (!font.IsNull() && !font->get_dynamic())
    {
        // Both sizes must be above zero: the setting is the divisor here, and a font size of zero
        // would give a ratio of zero that the callers then divide by. A font made at 32 and shown
        // at 16 gives 2, so 100 generated pixels take up 50 units.
        if (m_FontSettings->m_FontSize <= 0 || font->get_fontSize() <= 0)
            return 1;
        return static_cast<float>(font->get_fontSize()) / static_cast<float>(m_FontSettings->m_FontSize);
    }
    return canvas->get_scaleFactor();
}

TextGenerationSettings Text::MakeGenerationSettings(Vector2 extents)
{
    TextGenerationSettings s;
    Ref<Font> font = get_font();
    s.font = font;
    s.color = get_color();
    // Sizes are passed only for a dynamic font. Other fonts keep their built size and reach the
    // wanted one through the ratio get_pixelsPerUnit returns.
    if (!font.IsNull() && font->get_dynamic())
    {
        s.fontSize = m_FontSettings->m_FontSize;
        s.resizeTextMinSize = m_FontSettings->m_MinSize;
        s.resizeTextMaxSize = m_FontSettings->m_MaxSize;
    }
    s.lineSpacing = m_FontSettings->m_LineSpacing;
    s.richText = m_FontSettings->m_RichText;
    s.scaleFactor = get_pixelsPerUnit();
    s.fontStyle = static_cast<FontStyle>(m_FontSettings->m_FontStyle);
    s.textAnchor = static_cast<TextAnchor>(m_FontSettings->m_Alignment);
    s.alignByGeometry = m_FontSettings->m_AlignByGeometry;
    s.resizeTextForBestFit = m_FontSettings->m_BestFit;
    s.updateBounds = false;
    s.verticalOverflow = m_FontSettings->m_VerticalOverflow;
    s.horizontalOverflow = m_FontSettings->m_HorizontalOverflow;
    s.generationExtents = extents;
    s.pivot = get_rectTransform()->get_pivot();
    s.generateOutOfBounds = false;
    return s;
}

Vector2 Text::AnchorPivot(TextAnchor anchor)
{
    // Indexed as row * 3 + column, rows from top to bottom: anchor 5 is row 1, column 2 and gives
    // (1, 0.5). Values outside 0 to 8 give (0, 0), the same as anchor 6.
    static const float kPivots[9][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    const int32_t i = static_cast<int32_t>(anchor);
    if (i < 0 || i > 8)
        return Vector2(0, 0);
    return Vector2(kPivots[i][0], kPivots[i][1]);
}

void Text::OnFontTextureRebuilt()
{
    // OnPopulateMesh raises the flag while it generates text, which can itself make the font
    // rebuild its texture; without this test the call would enter mesh building again from inside
    // the first one.
    if (IsDestroyed() || m_IgnoreFontRebuild)
        return;
    // Done for inactive texts too, so glyph positions from the old texture are not reused when the
    // text is shown again.
    get_generator()->Invalidate();
    if (!IsActive())
        return;
    // While a rebuild is under way the mesh is made at once; otherwise the text is marked dirty
    // and waits for the next rebuild.
    if (CanvasRebuildRegistry::IsRebuildingGraphics() || CanvasRebuildRegistry::IsRebuildingLayout())
        RebuildGeometry();
    else
        MarkAllDirty();
}

void Text::UseBuiltinFont()
{
    set_font(ZeruzEngine::Resources::GetBuiltinResource<Font>(rt::NewString("Arial.ttf")));
}

void Text::RebuildGeometry()
{
    if (!get_font().IsNull())
        MaskedGraphic::RebuildGeometry();
}

void Text::OnPopulateMesh(Ref<VertexHelper> helper)
{
    if (get_font().IsNull())
        return;
    // Every return after this point has to lower the flag again, or later font rebuilds would be
    // ignored.
    m_IgnoreFontRebuild = true;
    const Rect rect = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = MakeGenerationSettings(rect.get_size());
    Ref<TextGenerator> generator = get_generator();
    generator->PopulateWithErrors(m_Text, settings, Ref<ZeruzEngine::Object>(get_gameObject().Get()));
    Ref<TextGenerator::VertexList> verts = generator->get_verts();
    // The generator works in pixels, the mesh in local units: at 2 pixels per unit a vertex at 100
    // lands at 50.
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    const int32_t count = verts.Get() != nullptr ? verts->get_Count() : 0;
    if (count <= 0)
    {
        helper->Clear();
        m_IgnoreFontRebuild = false;
        return;
    }
    // One shift is taken from the first vertex and applied to all, so the text meets the pixel
    // grid with its spacing unchanged. If the first x is 10.3 and aligns to 10, every vertex moves
    // by -0.3.
    const UIVertex& first = verts->get_Item(0);
    Vector2 offset(first.position.x * unitsPerPixel, first.position.y * unitsPerPixel);
    const Vector2 aligned = PixelAlignPoint(offset);
    offset = Vector2(aligned.x - offset.x, aligned.y - offset.y);
    const bool shifted = offset.x * offset.x + offset.y * offset.y >= 9.9999994e-11f;
    helper->Clear();
    UIVertex* quad = m_QuadScratch->data();
    for (int32_t i = 0; i < count; ++i)
    {
        // The low two bits give the corner within the quad, and the quad is emitted at corner 3,
        // so ten vertices give two quads and the last two are left out. The scratch array is
        // refilled by the next four, so AddQuad has to take the values during the call.
        const int32_t k = i & 3;
        quad[k] = verts->get_Item(i);
        quad[k].position = Vector3(quad[k].position.x * unitsPerPixel, quad[k].position.y * unitsPerPixel, quad[k].position.z * unitsPerPixel);
        if (shifted)
        {
            quad[k].position.x += offset.x;
            quad[k].position.y += offset.y;
        }
        if (k == 3)
            helper->AddQuad(m_QuadScratch);
    }
    m_IgnoreFontRebuild = false;
}

float Text::get_preferredWidth()
{
    const TextGenerationSettings settings = MakeGenerationSettings(Vector2(0, 0));
    return get_layoutGenerator()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // The height depends on where lines wrap, so the current width is passed in while the height,
    // being the unknown, is left at zero.
    const TextGenerationSettings settings = MakeGenerationSettings(Vector2(PixelAlignedRect().get_width(), 0));
    return get_layoutGenerator()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}

void Text::OnEnable()
{
    MaskedGraphic::OnEnable();
    // The font's texture may have been rebuilt while this text was untracked, so glyphs generated
    // earlier are discarded.
    get_generator()->Invalidate();
    FontRebuildTracker::TrackText(this);
}

void Text::OnDisable()
{
    // Untracked first, so no rebuild notice reaches the text once the base class starts its own
    // disabling.
    FontRebuildTracker::UntrackText(this);
    MaskedGraphic::OnDisable();
}

void Text::rt_Describe(rt::ClassBuilder<Text>& b)
{
    // Only the settings and the string are saved; the generators are made again on first use, and
    // the flag and scratch quad by the constructor.
    b.Implements<ILayoutSizeSource>()
        .Field("m_FontSettings", &Text::m_FontSettings, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Text", &Text::m_Text, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Field("m_Generator", &Text::m_Generator, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_LayoutGenerator", &Text::m_LayoutGenerator, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_IgnoreFontRebuild", &Text::m_IgnoreFontRebuild, rt::kFieldFamily | rt::kFieldNotSerialized)
        .Field("m_QuadScratch", &Text::m_QuadScratch, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&Text::Ctor>()
        .Method<&Text::get_text>("get_text", rt::kMethodPublic)
        .Method<&Text::set_text>("set_text", rt::kMethodPublic);
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::FontSettings)
ZERUZ_REGISTER(ZeruzUI::Text)
