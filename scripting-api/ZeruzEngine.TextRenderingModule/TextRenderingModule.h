// The text rendering module of the scripting API: fonts with their glyph
// records and texture-rebuilt event, the text generator that caches its last
// layout and copies the engine's results into lists only when they are read,
// text meshes and the records of UI geometry.  The engine reaches
// Font.InvokeTextureRebuilt_Internal by name.
//
// Thread rule: main thread; the static event may be changed from any
// attached thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

// Shared by the type descriptions below, so that they all name the same managed module.
#define ZERUZ_TEXT_RENDERING_MODULE "ZeruzEngine.TextRenderingModule.dll"

namespace ZeruzEngine
{
// The values combine as bits, Bold 1 and Italic 2 making 3. They are cast to integers for engine
// calls, so the numbers must not change.
enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
// Counts row by row from the top left, three to a row, so a value is row * 3 + column: MiddleRight
// is 1 * 3 + 2 = 5.
enum class TextAnchor : int32_t
{
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
// Each error is a separate bit, so one result can carry several; 3 means that both size and style
// were refused. Test single bits, and compare with None for success.
enum class TextGenerationError : int32_t { None = 0, CustomSizeOnNonDynamicFont = 1, CustomStyleOnNonDynamicFont = 2, NoFont = 4 };
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::FontStyle, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "FontStyle")
ZERUZ_ENUM(ZeruzEngine::TextAnchor, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "TextAnchor")
ZERUZ_ENUM(ZeruzEngine::TextGenerationError, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "TextGenerationError")

namespace ZeruzEngine
{
// TextGenerationSettings and the rebuild callback refer to Font before it is defined.
struct Font;

// One glyph as the font answers for it.
struct CharacterInfo
{
    int32_t index = 0;
    // The glyph's rectangle in texture coordinates, as stored; flipped decides how its corners are
    // handed out.
    Rect uv;
    // Here m_YMin is the top edge and the height is normally negative: a glyph from -3 up to 12
    // has m_YMin 12 and height -15. Code that treats this as an ordinary rectangle gets top and
    // bottom reversed.
    Rect vert;
    // The advance, kept as a float. get_advance rounds it, so 7.5 reads as 8, while set_advance
    // stores a whole number.
    float width = 0;
    int32_t size = 0;
    FontStyle style = FontStyle::Normal;
    bool flipped = false;

    int32_t get_advance() const;
    void set_advance(int32_t value) { width = static_cast<float>(value); }
    // The cast cuts towards zero, so 1.9 gives 1 and -1.9 gives -1. The edge getters below do the
    // same, unlike the rounding in get_advance.
    int32_t get_bearing() const { return static_cast<int32_t>(vert.m_XMin); }
    // Shifts the whole glyph sideways, since the width stays. With m_XMin 2 and width 8, a bearing
    // of 4 moves the right edge from 10 to 12, whereas set_minX(4) would keep it at 10.
    void set_bearing(int32_t value) { vert.m_XMin = static_cast<float>(value); }
    int32_t get_minY() const { return static_cast<int32_t>(vert.m_YMin + vert.m_Height); }
    // Keeps the top edge and recomputes the height from it. As set_maxY keeps the bottom in turn,
    // the two may be called in either order.
    void set_minY(int32_t value) { vert.m_Height = static_cast<float>(value) - vert.m_YMin; }
    int32_t get_maxY() const { return static_cast<int32_t>(vert.m_YMin); }
    void set_maxY(int32_t value);
    int32_t get_minX() const { return static_cast<int32_t>(vert.m_XMin); }
    void set_minX(int32_t value);
    int32_t get_maxX() const { return static_cast<int32_t>(vert.m_XMin + vert.m_Width); }
    // Holds the left edge still. A later set_bearing moves this edge again, a later set_minX does
    // not.
    void set_maxX(int32_t value) { vert.m_Width = static_cast<float>(value) - vert.m_XMin; }
    // The four UnFlipped getters read the corners straight off the uv rectangle; the four after
    // them apply the flip.
    Vector2 get_uvBottomLeftUnFlipped() const { return Vector2(uv.m_XMin, uv.m_YMin); }
    Vector2 get_uvBottomRightUnFlipped() const { return Vector2(uv.m_XMin + uv.m_Width, uv.m_YMin); }
    Vector2 get_uvTopRightUnFlipped() const { return Vector2(uv.m_XMin + uv.m_Width, uv.m_YMin + uv.m_Height); }
    Vector2 get_uvTopLeftUnFlipped() const { return Vector2(uv.m_XMin, uv.m_YMin + uv.m_Height); }
    Vector2 get_uvBottomLeft() const { return get_uvBottomLeftUnFlipped(); }
    // A flipped glyph trades its bottom-right and top-left corners, while the other two stay in
    // place. For uv at (0.25, 0.5) with width 0.125 and height 0.25, this gives (0.375, 0.5)
    // normally and (0.25, 0.75) when flipped.
    Vector2 get_uvBottomRight() const { return flipped ? get_uvTopLeftUnFlipped() : get_uvBottomRightUnFlipped(); }
    Vector2 get_uvTopRight() const { return get_uvTopRightUnFlipped(); }
    Vector2 get_uvTopLeft() const { return flipped ? get_uvBottomRightUnFlipped() : get_uvTopLeftUnFlipped(); }

    ZERUZ_STRUCT(CharacterInfo, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "CharacterInfo", false)
    {
        // The fields without the public flag are those that scripts should reach through the
        // accessors above, since their raw values need interpreting.
        b.Field("index", &CharacterInfo::index, rt::kFieldPublic)
            .Field("uv", &CharacterInfo::uv)
            .Field("vert", &CharacterInfo::vert)
            .Field("width", &CharacterInfo::width)
            .Field("size", &CharacterInfo::size, rt::kFieldPublic)
            .Field("style", &CharacterInfo::style, rt::kFieldPublic)
            .Field("flipped", &CharacterInfo::flipped);
    }
};
// The engine fills this record through a raw pointer. The offsets run index 0, uv 4, vert 20,
// width 36, size 40, style 44 and flipped 48; three bytes of padding then bring the size to 52.
static_assert(sizeof(CharacterInfo) == 52, "glyph record layout");
static_assert(offsetof(CharacterInfo, vert) == 20 && offsetof(CharacterInfo, flipped) == 48, "glyph record layout");

// One vertex of generated text, the element type of the generator's vertex list. The order of the
// fields is the memory layout, so a field can't be moved or inserted on this side alone.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Vector4 tangent;
    Color32 color;
    Vector2 uv0, uv1, uv2, uv3;

    // Static members take no room in the vertex and are not among the fields described to the
    // runtime.
    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;

    ZERUZ_STRUCT(UIVertex, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "UIVertex", false)
    {
        b.Field("position", &UIVertex::position, rt::kFieldPublic)
            .Field("normal", &UIVertex::normal, rt::kFieldPublic)
            .Field("tangent", &UIVertex::tangent, rt::kFieldPublic)
            .Field("color", &UIVertex::color, rt::kFieldPublic)
            .Field("uv0", &UIVertex::uv0, rt::kFieldPublic)
            .Field("uv1", &UIVertex::uv1, rt::kFieldPublic)
            .Field("uv2", &UIVertex::uv2, rt::kFieldPublic)
            .Field("uv3", &UIVertex::uv3, rt::kFieldPublic);
    }
};
// Position and normal take 12 bytes each and the tangent 16, which puts the colour at 40. Its four
// bytes are followed by the uv pairs at 44, 52, 60 and 68, ending at 76.
static_assert(sizeof(UIVertex) == 76 && offsetof(UIVertex, color) == 40 && offsetof(UIVertex, uv3) == 68, "UI vertex layout");

// One record per character of a layout: an 8-byte position and a 4-byte width, with no padding.
struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth = 0;
    ZERUZ_STRUCT(UICharInfo, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "UICharInfo", false)
    {
        b.Field("cursorPos", &UICharInfo::cursorPos, rt::kFieldPublic).Field("charWidth", &UICharInfo::charWidth, rt::kFieldPublic);
    }
};
static_assert(sizeof(UICharInfo) == 12, "character record layout");

// Holds the index where a line starts but no length, so where the line ends has to be worked out
// from elsewhere, such as the next record.
struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0;
    float leading = 0;
    ZERUZ_STRUCT(UILineInfo, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "UILineInfo", false)
    {
        b.Field("startCharIdx", &UILineInfo::startCharIdx, rt::kFieldPublic)
            .Field("height", &UILineInfo::height, rt::kFieldPublic)
            .Field("topY", &UILineInfo::topY, rt::kFieldPublic)
            .Field("leading", &UILineInfo::leading, rt::kFieldPublic);
    }
};
static_assert(sizeof(UILineInfo) == 16, "line record layout");

// Everything a generation depends on besides the string. The generator keeps a copy as its cache
// key, so a new field touches several places: Equals, the field list, the layout checks and the
// call in Populate_Internal.
struct TextGenerationSettings
{
    // May be null; generation then stops with NoFont before the engine is called.
    rt::Ref<Font> font;
    Color color;
    // On a font that is not dynamic, any value but 0 is reset with a warning before generation.
    int32_t fontSize = 0;
    float lineSpacing = 0;
    bool richText = false;
    float scaleFactor = 0;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 0;
    int32_t resizeTextMaxSize = 0;
    bool updateBounds = false;
    // Both overflow modes are plain integers passed to the engine as they are. The preferred-size
    // methods set them to 1 in their own copy.
    int32_t verticalOverflow = 0;
    int32_t horizontalOverflow = 0;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds = false;

    bool Equals(const TextGenerationSettings& other) const;

    ZERUZ_STRUCT(TextGenerationSettings, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "TextGenerationSettings", true)
    {
        b.Field("font", &TextGenerationSettings::font, rt::kFieldPublic)
            .Field("color", &TextGenerationSettings::color, rt::kFieldPublic)
            .Field("fontSize", &TextGenerationSettings::fontSize, rt::kFieldPublic)
            .Field("lineSpacing", &TextGenerationSettings::lineSpacing, rt::kFieldPublic)
            .Field("richText", &TextGenerationSettings::richText, rt::kFieldPublic)
            .Field("scaleFactor", &TextGenerationSettings::scaleFactor, rt::kFieldPublic)
            .Field("fontStyle", &TextGenerationSettings::fontStyle, rt::kFieldPublic)
            .Field("textAnchor", &TextGenerationSettings::textAnchor, rt::kFieldPublic)
            .Field("alignByGeometry", &TextGenerationSettings::alignByGeometry, rt::kFieldPublic)
            .Field("resizeTextForBestFit", &TextGenerationSettings::resizeTextForBestFit, rt::kFieldPublic)
            .Field("resizeTextMinSize", &TextGenerationSettings::resizeTextMinSize, rt::kFieldPublic)
            .Field("resizeTextMaxSize", &TextGenerationSettings::resizeTextMaxSize, rt::kFieldPublic)
            .Field("updateBounds", &TextGenerationSettings::updateBounds, rt::kFieldPublic)
            .Field("verticalOverflow", &TextGenerationSettings::verticalOverflow, rt::kFieldPublic)
            .Field("horizontalOverflow", &TextGenerationSettings::horizontalOverflow, rt::kFieldPublic)
            .Field("generationExtents", &TextGenerationSettings::generationExtents, rt::kFieldPublic)
            .Field("pivot", &TextGenerationSettings::pivot, rt::kFieldPublic)
            .Field("generateOutOfBounds", &TextGenerationSettings::generateOutOfBounds, rt::kFieldPublic);
    }
};
// The sum assumes 8-byte references: font 0, colour 8, fontSize 24, lineSpacing 28, richText 32.
// The last flag sits at 88, and alignment to 8 rounds the size up from 89 to 96.
static_assert(sizeof(TextGenerationSettings) == 96, "settings layout");
// These offsets follow the padding after single flags, where a mismatch would show first: richText
// at 32 pushes scaleFactor to 36, and the two flags at 48 and 49 push resizeTextMinSize to 52.
static_assert(offsetof(TextGenerationSettings, scaleFactor) == 36 && offsetof(TextGenerationSettings, resizeTextMinSize) == 52 &&
                  offsetof(TextGenerationSettings, generationExtents) == 72 && offsetof(TextGenerationSettings, generateOutOfBounds) == 88,
              "settings layout");

// The callback stored on a single font. It takes no arguments, unlike the static event, whose
// handlers are given the font.
struct FontTextureRebuildCallback : System::MulticastDelegate
{
    void Invoke() { Delegates::Invoke(this, nullptr); }
    ZERUZ_NESTED_CLASS(FontTextureRebuildCallback, System::MulticastDelegate, Font, ZERUZ_TEXT_RENDERING_MODULE, "FontTextureRebuildCallback")
    {
        b.Method<&FontTextureRebuildCallback::Invoke>("Invoke");
    }
};

// The script side of an engine font. Its queries go to the engine on each call; the only state
// kept here is the two kinds of rebuild handler.
struct Font : Object
{
    typedef System::ActionDelegate<rt::Ref<Font>> RebuiltHandler;

    // One handler chain shared by all fonts. It is a raw pointer because
    // InvokeTextureRebuilt_Internal binds a std::atomic_ref to exactly this type; plain reads
    // would race with threads that subscribe.
    static RebuiltHandler* textureRebuilt;
    // Invoked after the static event, and only when it is set.
    rt::Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;

    void Ctor();
    static void Internal_CreateFont(rt::Ref<Font> font, rt::Ref<System::String> name);
    rt::Ref<Material> get_material();
    bool get_dynamic();
    int32_t get_fontSize();
    // The cast selects the int32_t overload; without it this function would call itself without
    // end. Widening from an unsigned type keeps the value, so 0x20AC arrives as 8364.
    bool HasCharacter(uint16_t c) { return HasCharacter(static_cast<int32_t>(c)); }
    bool HasCharacter(int32_t c);
    bool GetCharacterInfo(uint16_t ch, CharacterInfo* info, int32_t size, FontStyle style);
    // Asks for the Normal style, as does the shorter RequestCharactersInTexture. A glyph requested
    // in Bold should be queried with the overload that takes a style.
    bool GetCharacterInfo(uint16_t ch, CharacterInfo* info, int32_t size) { return GetCharacterInfo(ch, info, size, FontStyle::Normal); }
    void RequestCharactersInTexture(rt::Ref<System::String> characters, int32_t size, FontStyle style);
    void RequestCharactersInTexture(rt::Ref<System::String> characters, int32_t size) { RequestCharactersInTexture(characters, size, FontStyle::Normal); }
    static void add_textureRebuilt(rt::Ref<RebuiltHandler> handler);
    static void remove_textureRebuilt(rt::Ref<RebuiltHandler> handler);
    static void InvokeTextureRebuilt_Internal(rt::Ref<Font> font);

    ZERUZ_CLASS(Font, Object, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "Font")
    {
        // The runtime finds members by the strings given here, so renaming a C++ method must leave
        // its string alone.
        b.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, rt::kFieldPrivate)
            .Ctor<&Font::Ctor>()
            .Method<&Font::get_material>("get_material", rt::kMethodPublic)
            .Method<&Font::get_dynamic>("get_dynamic", rt::kMethodPublic)
            .Method<&Font::get_fontSize>("get_fontSize", rt::kMethodPublic)
            .Method<&Font::add_textureRebuilt>("add_textureRebuilt", rt::kMethodPublic)
            .Method<&Font::remove_textureRebuilt>("remove_textureRebuilt", rt::kMethodPublic)
            .Method<&Font::InvokeTextureRebuilt_Internal>("InvokeTextureRebuilt_Internal");
    }
};

// Keeps no fields of its own: each getter asks the engine, so the answer is current at the time of
// the call.
struct TextMesh : Component
{
    rt::Ref<Font> get_font();
    int32_t get_fontSize();
    TextAnchor get_anchor();
    ZERUZ_CLASS(TextMesh, Component, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "TextMesh")
    {
        b.Method<&TextMesh::get_font>("get_font", rt::kMethodPublic)
            .Method<&TextMesh::get_fontSize>("get_fontSize", rt::kMethodPublic)
            .Method<&TextMesh::get_anchor>("get_anchor", rt::kMethodPublic);
    }
};

// Owns one engine generator (m_Ptr, zero once disposed) and remembers the
// string and settings of its last generation, so that laying out the same
// text again costs nothing.
struct TextGenerator : System::Object, virtual System::IDisposable
{
    // The engine writes into these lists, and that is why the sizes of their element types are
    // asserted above.
    typedef System::Collections::Generic::List<UIVertex> VertexList;
    typedef System::Collections::Generic::List<UICharInfo> CharacterList;
    typedef System::Collections::Generic::List<UILineInfo> LineList;

    void* m_Ptr;
    // Together with m_LastSettings this is the cache key, stored just as the caller passed it.
    rt::Ref<System::String> m_LastString;
    TextGenerationSettings m_LastSettings;
    // Says whether the remembered string, settings and result may be reused. PopulateAlways sets
    // it and Invalidate clears it.
    bool m_HasGenerated;
    // Despite its name this is an error value, not a flag: None, which is 0, means success.
    // Failures are remembered too.
    TextGenerationError m_LastValid;
    // The three lists are created once in the constructor and refilled in place, so repeated
    // layouts don't need new list objects.
    rt::Ref<VertexList> m_Verts;
    rt::Ref<CharacterList> m_Characters;
    rt::Ref<LineList> m_Lines;
    // There is one flag per list, so reading the vertices does not also copy characters and lines.
    // All three are cleared together by a new generation.
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    // Starts with room for 50 characters, which reserves (50 + 1) * 4 = 204 vertices, 51 character
    // records and 20 lines.
    void Ctor() { Ctor(50); }
    void Ctor(int32_t initialCapacity);
    ~TextGenerator() override;  // the finalizer
    void Dispose() override;

    static void* Internal_Create();
    static void Internal_Destroy(void* ptr);
    int32_t get_characterCount();
    // The engine's count includes one entry beyond the visible text, so a count of 6 means 5
    // visible characters.
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    int32_t get_lineCount();
    Rect get_rectExtents();
    // Forces the next Populate to generate even for the same text. The lists and their flags are
    // left alone, so until then the getters still return the previous layout.
    void Invalidate() { m_HasGenerated = false; }
    // Fills a list the caller owns and leaves the cached one and its flag untouched; the engine is
    // asked on each call. The same holds for the next two.
    void GetVertices(rt::Ref<VertexList> vertices) { GetVerticesInternal(vertices.GetObject()); }
    void GetCharacters(rt::Ref<CharacterList> characters) { GetCharactersInternal(characters.GetObject()); }
    void GetLines(rt::Ref<LineList> lines) { GetLinesInternal(lines.GetObject()); }
    void GetVerticesInternal(System::Object* vertices);
    void GetCharactersInternal(System::Object* characters);
    void GetLinesInternal(System::Object* lines);
    rt::Ref<VertexList> get_verts();
    rt::Ref<CharacterList> get_characters();
    rt::Ref<LineList> get_lines();

    float GetPreferredWidth(rt::Ref<System::String> str, const TextGenerationSettings& settings);
    float GetPreferredHeight(rt::Ref<System::String> str, const TextGenerationSettings& settings);
    // Reduces the error to success or failure; use PopulateWithError when the reason matters, or
    // PopulateWithErrors to have it logged.
    bool Populate(rt::Ref<System::String> str, const TextGenerationSettings& settings)
    {
        return PopulateWithError(str, settings) == TextGenerationError::None;
    }
    TextGenerationError PopulateWithError(rt::Ref<System::String> str, const TextGenerationSettings& settings);
    bool PopulateWithErrors(rt::Ref<System::String> str, const TextGenerationSettings& settings, rt::Ref<ZeruzEngine::Object> context);
    // Skips the comparison with the last request and generates every time, then remembers the
    // result for later PopulateWithError calls.
    TextGenerationError PopulateAlways(rt::Ref<System::String> str, const TextGenerationSettings& settings);
    TextGenerationSettings ValidatedSettings(const TextGenerationSettings& settings);
    TextGenerationError Populate_Internal(rt::Ref<System::String> str, const TextGenerationSettings& settings);

    ZERUZ_CLASS(TextGenerator, System::Object, ZERUZ_TEXT_RENDERING_MODULE, "ZeruzEngine", "TextGenerator")
    {
        // The casts pick between the two Ctor overloads, whose shared name is ambiguous to the
        // template. The closing Finalizer entry goes with the destructor above, which releases the
        // engine generator of an object nobody disposed.
        b.Implements<System::IDisposable>()
            .Field("m_Ptr", &TextGenerator::m_Ptr, rt::kFieldPrivate)
            .Field("m_LastString", &TextGenerator::m_LastString, rt::kFieldPrivate)
            .Field("m_LastSettings", &TextGenerator::m_LastSettings, rt::kFieldPrivate)
            .Field("m_HasGenerated", &TextGenerator::m_HasGenerated, rt::kFieldPrivate)
            .Field("m_LastValid", &TextGenerator::m_LastValid, rt::kFieldPrivate)
            .Field("m_Verts", &TextGenerator::m_Verts, rt::kFieldPrivate)
            .Field("m_Characters", &TextGenerator::m_Characters, rt::kFieldPrivate)
            .Field("m_Lines", &TextGenerator::m_Lines, rt::kFieldPrivate)
            .Field("m_CachedVerts", &TextGenerator::m_CachedVerts, rt::kFieldPrivate)
            .Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, rt::kFieldPrivate)
            .Field("m_CachedLines", &TextGenerator::m_CachedLines, rt::kFieldPrivate)
            .Ctor<static_cast<void (TextGenerator::*)()>(&TextGenerator::Ctor)>()
            .Ctor<static_cast<void (TextGenerator::*)(int32_t)>(&TextGenerator::Ctor)>()
            .Method<&TextGenerator::Dispose>("Dispose", rt::kMethodPublic)
            .Method<&TextGenerator::Invalidate>("Invalidate", rt::kMethodPublic)
            .Method<&TextGenerator::get_characterCount>("get_characterCount", rt::kMethodPublic)
            .Method<&TextGenerator::get_lineCount>("get_lineCount", rt::kMethodPublic)
            .Method<&TextGenerator::get_verts>("get_verts", rt::kMethodPublic)
            .Method<&TextGenerator::get_characters>("get_characters", rt::kMethodPublic)
            .Method<&TextGenerator::get_lines>("get_lines", rt::kMethodPublic)
            .Finalizer();
    }
};
}  // namespace ZeruzEngine
