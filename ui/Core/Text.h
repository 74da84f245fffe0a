// Texts: the graphic that lays a string out through the engine's text
// generator and writes its glyph quads in canvas units; the record of its
// font settings; and the tracker that tells the texts of a font when the
// font's glyph texture was rebuilt.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "ui/Core/Masking.h"
#include "ui/Layout/LayoutCore.h"

namespace ZeruzUI
{
using ZeruzEngine::Font;
using ZeruzEngine::FontStyle;
using ZeruzEngine::TextAnchor;
using ZeruzEngine::TextGenerationSettings;
using ZeruzEngine::TextGenerator;

// Plain storage for how a text is set. The enum-valued settings are kept as int32_t and cast in
// the accessors with no range check, so a number outside the enum passes through unchanged. Each
// setter here writes its field and does nothing else: a change made through this record alone
// tells no Text that its mesh or size is out of date.
struct FontSettings : System::Object, ZeruzEngine::ISerializationCallbackReceiver
{
    Ref<Font> m_Font;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    bool m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    int32_t m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    int32_t m_HorizontalOverflow;
    int32_t m_VerticalOverflow;
    float m_LineSpacing;

    void Ctor() {}
    static Ref<FontSettings> get_defaultFontData();

    // Stored as given; the size ranges are only brought in line when a record is loaded.
    Ref<Font> get_font() { return m_Font; }
    // The setters are independent of each other. With m_MaxSize at 20, set_minSize(40) leaves the
    // pair as 40 and 20; code that sets sizes at run time has to keep the minimum at or below the
    // maximum itself.
    void set_font(Ref<Font> value) { m_Font = value; }
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return static_cast<FontStyle>(m_FontStyle); }
    void set_fontStyle(FontStyle value) { m_FontStyle = static_cast<int32_t>(value); }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_minSize() { return m_MinSize; }
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return static_cast<TextAnchor>(m_Alignment); }
    void set_alignment(TextAnchor value) { m_Alignment = static_cast<int32_t>(value); }
    bool get_alignByGeometry() { return m_AlignByGeometry; }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    int32_t get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(int32_t value) { m_HorizontalOverflow = value; }
    int32_t get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(int32_t value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    // Nothing has to be prepared before saving, because the enums already sit in their fields as
    // integers.
    void OnBeforeSerialize() override {}
    // Runs on loading only, so values written later through the setters do not pass through it.
    void OnAfterDeserialize() override;

    ZERUZ_CLASS(FontSettings, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "FontSettings");
};

// Declared ahead because the tracker names Text in its signatures while Text is defined further
// down.
struct Text;

// Has static functions only, so whatever it tracks is shared by all texts and does not belong to
// an instance.
struct FontRebuildTracker
{
    // Entries are references, whereas TrackText and UntrackText take raw pointers, so a text
    // passes itself as this and the set holds it as a Ref.
    typedef IndexedUniqueList<Ref<Text>> TextSet;
    static void TrackText(Text* text);
    static void UntrackText(Text* text);
    static void NotifyTextsOfFont(Ref<Font> font);
    // How many fonts have texts tracked (for tests).
    static int32_t FontCount();
    static bool Subscribed();
};

// The font getters all read through m_FontSettings with no null test, so the record has to be in
// place before any of them is called. The same class answers the layout system: minimum and
// flexible sizes are constants, and the preferred sizes are the ones left to depend on the
// content.
struct Text : MaskedGraphic, ILayoutSizeSource
{
    // Held by reference: two texts given the same record would share every setting, and a change
    // through one would show in the getters of the other.
    Ref<FontSettings> m_FontSettings;
    Ref<System::String> m_Text;
    Ref<TextGenerator> m_Generator;
    Ref<TextGenerator> m_LayoutGenerator;
    bool m_IgnoreFontRebuild;
    // VertexHelper::AddQuad takes an array of this type and reads elements 0 to 3, so an array
    // passed there needs at least four elements.
    Ref<rt::Array<UIVertex>> m_QuadScratch;

    void Ctor();
    Ref<TextGenerator> get_generator();
    Ref<TextGenerator> get_layoutGenerator();
    Ref<Texture> get_mainTexture() override;
    Ref<Font> get_font() { return m_FontSettings->m_Font; }
    // Change a live text through this setter and the ones below. Writing to m_FontSettings
    // directly goes past them, and with them past any work they do beyond storing the value.
    void set_font(Ref<Font> value);
    // Hands back the stored reference untested, so a caller has to cope with null if null was
    // stored.
    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value);
    int32_t get_fontSize() { return m_FontSettings->m_FontSize; }
    void set_fontSize(int32_t value);
    FontStyle get_fontStyle() { return static_cast<FontStyle>(m_FontSettings->m_FontStyle); }
    void set_fontStyle(FontStyle value);
    bool get_bestFit() { return m_FontSettings->m_BestFit; }
    void set_bestFit(bool value);
    int32_t get_minSize() { return m_FontSettings->m_MinSize; }
    void set_minSize(int32_t value);
    int32_t get_maxSize() { return m_FontSettings->m_MaxSize; }
    void set_maxSize(int32_t value);
    TextAnchor get_alignment() { return static_cast<TextAnchor>(m_FontSettings->m_Alignment); }
    void set_alignment(TextAnchor value);
    bool get_alignByGeometry() { return m_FontSettings->m_AlignByGeometry; }
    void set_alignByGeometry(bool value);
    bool get_richText() { return m_FontSettings->m_RichText; }
    void set_richText(bool value);
    int32_t get_horizontalOverflow() { return m_FontSettings->m_HorizontalOverflow; }
    void set_horizontalOverflow(int32_t value);
    int32_t get_verticalOverflow() { return m_FontSettings->m_VerticalOverflow; }
    void set_verticalOverflow(int32_t value);
    float get_lineSpacing() { return m_FontSettings->m_LineSpacing; }
    void set_lineSpacing(float value);

    float get_pixelsPerUnit();
    TextGenerationSettings MakeGenerationSettings(Vector2 extents);
    static Vector2 AnchorPivot(TextAnchor anchor);
    void OnFontTextureRebuilt();
    void UseBuiltinFont();
    void OnPopulateMesh(Ref<VertexHelper> helper) override;
    void RebuildGeometry() override;

    // ILayoutSizeSource.
    void CalculateHorizontalSizes() override {}
    // Both calculation passes are empty, so they leave no cached size behind that could go stale;
    // callers get their answer from the getters below.
    void CalculateVerticalSizes() override {}
    // The minimum is 0 in both directions whatever the string, so a text sets no floor under its
    // own size.
    float get_minWidth() override { return 0; }
    float get_preferredWidth() override;
    // A constant -1 in both directions, which being negative cannot be mistaken for a real
    // flexible size of 0 or more.
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return 0; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1; }
    int32_t get_layoutPriority() override { return 0; }

    void OnEnable() override;
    void OnDisable() override;

    ZERUZ_CLASS(Text, MaskedGraphic, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "Text");
};
}  // namespace ZeruzUI
