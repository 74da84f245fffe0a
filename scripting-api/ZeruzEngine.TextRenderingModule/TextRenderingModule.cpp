/*
 * Binds fonts, text meshes and the text generator to the engine, mostly by handing the object and
 * its arguments to a named internal call. Text generation enters through PopulateWithError, which
 * returns the stored result when string and settings are unchanged and otherwise goes on to
 * PopulateAlways, ValidatedSettings and Populate_Internal. A new generation clears three flags, so
 * that each list getter copies the engine's results again on its next read. The preferred-size
 * methods take the same path and so replace the remembered layout. Texture rebuilds run the other
 * way: the engine calls in and the handlers are told.
 */
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

#include <atomic>
#include <cmath>
#include <string>

#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace ZeruzEngine
{
// Fn is the native signature and Name the managed one. Both describe the same call, so a changed
// parameter has to change in both.
#define TEXT_CALL(Fn, Name) ZERUZ_INTERNAL_CALL(Fn, Name)

// --- CharacterInfo -----------------------------------------------------------

int32_t CharacterInfo::get_advance() const
{
    // Halves round away from zero, as the class library's rounding does.
    return static_cast<int32_t>(std::round(width));
}
// Moves the top edge and leaves the bottom where it is. m_YMin holds the top and the height runs
// down from it: with m_YMin 10 and height -8 the bottom is 2; setting 12 makes the height -10, and
// 12 - 10 is still 2.
void CharacterInfo::set_maxY(int32_t value)
{
    const float top = static_cast<float>(value);
    // The height needs the old m_YMin, so it is adjusted before that field is overwritten.
    vert.m_Height += vert.m_YMin - top;
    vert.m_YMin = top;
}
// Moves the left edge and keeps the right one: m_XMin 2 with width 8 ends at 10, and setting 4
// leaves width 6, which still ends at 10.
void CharacterInfo::set_minX(int32_t value)
{
    const float left = static_cast<float>(value);
    vert.m_Width += vert.m_XMin - left;
    vert.m_XMin = left;
}

// --- UIVertex ----------------------------------------------------------------

Color32 UIVertex::s_DefaultColor(255, 255, 255, 255);
Vector4 UIVertex::s_DefaultTangent(1.0f, 0.0f, 0.0f, -1.0f);
// Built once during static initialization. The colour and tangent repeat the two defaults above
// instead of reading them, so a change to one place has to be made in the other too.
UIVertex UIVertex::simpleVert = [] {
    UIVertex v;
    v.position = Vector3(0.0f, 0.0f, 0.0f);
    v.normal = Vector3(0.0f, 0.0f, -1.0f);
    v.tangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    v.color = Color32(255, 255, 255, 255);
    v.uv0 = v.uv1 = v.uv2 = v.uv3 = Vector2(0.0f, 0.0f);
    return v;
}();

// --- TextGenerationSettings --------------------------------------------------

namespace
{
// Channels are compared with Mathf::Approximately, so that tiny float differences do not force a
// new layout.
bool TextSettingsColorEquals(const Color& a, const Color& b)
{
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) &&
           Mathf::Approximately(a.a, b.a);
}
bool TextSettingsVectorEquals(const Vector2& a, const Vector2& b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}
}  // namespace

// Decides whether PopulateWithError may reuse its last result. A new setting that affects the
// layout has to be compared here, or changing it alone would return the old layout. Integers,
// flags and enums must match exactly, floats approximately, and fonts by the engine objects' own
// equality.
bool TextGenerationSettings::Equals(const TextGenerationSettings& o) const
{
    // generateOutOfBounds changes no layout the cache hands out again.
    return TextSettingsColorEquals(color, o.color) && fontSize == o.fontSize && Mathf::Approximately(scaleFactor, o.scaleFactor) &&
           resizeTextMinSize == o.resizeTextMinSize && resizeTextMaxSize == o.resizeTextMaxSize &&
           Mathf::Approximately(lineSpacing, o.lineSpacing) && fontStyle == o.fontStyle && richText == o.richText &&
           textAnchor == o.textAnchor && alignByGeometry == o.alignByGeometry && resizeTextForBestFit == o.resizeTextForBestFit &&
           updateBounds == o.updateBounds && horizontalOverflow == o.horizontalOverflow && verticalOverflow == o.verticalOverflow &&
           TextSettingsVectorEquals(generationExtents, o.generationExtents) && TextSettingsVectorEquals(pivot, o.pivot) &&
           Object::op_Equality(font.Get(), o.font.Get());
}

// --- Font --------------------------------------------------------------------

Font::RebuiltHandler* Font::textureRebuilt = nullptr;

// The base constructor runs first, then the engine is asked to create its side of the font, with a
// null name.
void Font::Ctor()
{
    Object::Ctor();
    Internal_CreateFont(this, nullptr);
}
void Font::Internal_CreateFont(rt::Ref<Font> font, rt::Ref<System::String> name)
{
    TEXT_CALL(void(void*, System::String*), "ZeruzEngine.Font::Internal_CreateFont(ZeruzEngine.Font,System.String)")(font.Get(), name.Get());
}
rt::Ref<Material> Font::get_material()
{
    return static_cast<Material*>(TEXT_CALL(void*(void*), "ZeruzEngine.Font::get_material()")(this));
}
// The engine call answers with a 32-bit integer, so each yes-or-no query in this class compares it
// with zero.
bool Font::get_dynamic() { return TEXT_CALL(int32_t(void*), "ZeruzEngine.Font::get_dynamic()")(this) != 0; }
int32_t Font::get_fontSize() { return TEXT_CALL(int32_t(void*), "ZeruzEngine.Font::get_fontSize()")(this); }
bool Font::HasCharacter(int32_t c) { return TEXT_CALL(int32_t(void*, int32_t), "ZeruzEngine.Font::HasCharacter(System.Int32)")(this, c) != 0; }
// The engine receives the caller's CharacterInfo pointer directly, which is why the header pins
// the size and offsets of that struct.
bool Font::GetCharacterInfo(uint16_t ch, CharacterInfo* info, int32_t size, FontStyle style)
{
    return TEXT_CALL(int32_t(void*, uint16_t, CharacterInfo*, int32_t, int32_t),
                     "ZeruzEngine.Font::GetCharacterInfo(System.Char,ZeruzEngine.CharacterInfo&,System.Int32,ZeruzEngine.FontStyle)")(
               this, ch, info, size, static_cast<int32_t>(style)) != 0;
}
void Font::RequestCharactersInTexture(rt::Ref<System::String> characters, int32_t size, FontStyle style)
{
    TEXT_CALL(void(void*, System::String*, int32_t, int32_t),
              "ZeruzEngine.Font::RequestCharactersInTexture(System.String,System.Int32,ZeruzEngine.FontStyle)")(
        this, characters.Get(), size, static_cast<int32_t>(style));
}
// The last argument tells adding from removing. Both go through ExchangeField on the shared static
// field, which InvokeTextureRebuilt_Internal reads with an atomic load.
void Font::add_textureRebuilt(rt::Ref<RebuiltHandler> handler) { Delegates::ExchangeField(textureRebuilt, handler.Get(), true); }
void Font::remove_textureRebuilt(rt::Ref<RebuiltHandler> handler) { Delegates::ExchangeField(textureRebuilt, handler.Get(), false); }
void Font::InvokeTextureRebuilt_Internal(rt::Ref<Font> font)
{
    // A snapshot: handlers added while these run wait for the next rebuild.
    if (RebuiltHandler* handlers = std::atomic_ref<RebuiltHandler*>(textureRebuilt).load(std::memory_order_acquire))
        handlers->Invoke(font);
    // This check follows the static event, so those handlers run even for a null font; what comes
    // next needs the object itself.
    if (font.Get() == nullptr)
        Api::RaiseNullReference();
    // The callback is held in a local, so one that replaces the field while it runs does not
    // change the call in progress.
    if (rt::Ref<FontTextureRebuildCallback> callback = font.Get()->m_FontTextureRebuildCallback)
        callback->Invoke();
}

// --- TextMesh ----------------------------------------------------------------

rt::Ref<Font> TextMesh::get_font() { return static_cast<Font*>(TEXT_CALL(void*(void*), "ZeruzEngine.TextMesh::get_font()")(this)); }
int32_t TextMesh::get_fontSize() { return TEXT_CALL(int32_t(void*), "ZeruzEngine.TextMesh::get_fontSize()")(this); }
TextAnchor TextMesh::get_anchor() { return static_cast<TextAnchor>(TEXT_CALL(int32_t(void*), "ZeruzEngine.TextMesh::get_anchor()")(this)); }

// --- TextGenerator -----------------------------------------------------------

void TextGenerator::Ctor(int32_t initialCapacity)
{
    m_Ptr = Internal_Create();
    // Four vertices are reserved per character, plus one extra character, in line with
    // get_characterCountVisible, which counts one less than the engine reports. These are starting
    // capacities, not limits.
    m_Verts = rt::New<VertexList>((initialCapacity + 1) * 4);
    m_Characters = rt::New<CharacterList>(initialCapacity + 1);
    m_Lines = rt::New<LineList>(20);
}
// Finalization takes the same route as an explicit Dispose, so the engine generator is released
// whichever comes first.
TextGenerator::~TextGenerator() { TextGenerator::Dispose(); }
void TextGenerator::Dispose()
{
    if (m_Ptr != nullptr)
    {
        Internal_Destroy(m_Ptr);
        // Clearing the pointer makes a second Dispose, or the finalizer after it, do nothing
        // instead of destroying the generator twice.
        m_Ptr = nullptr;
    }
}
void* TextGenerator::Internal_Create() { return TEXT_CALL(void*(), "ZeruzEngine.TextGenerator::Internal_Create()")(); }
void TextGenerator::Internal_Destroy(void* ptr) { TEXT_CALL(void(void*), "ZeruzEngine.TextGenerator::Internal_Destroy(System.IntPtr)")(ptr); }
int32_t TextGenerator::get_characterCount() { return TEXT_CALL(int32_t(void*), "ZeruzEngine.TextGenerator::get_characterCount()")(this); }
int32_t TextGenerator::get_lineCount() { return TEXT_CALL(int32_t(void*), "ZeruzEngine.TextGenerator::get_lineCount()")(this); }
// The engine writes the rectangle through a pointer. It describes the latest generation, so a
// caller has to populate first.
Rect TextGenerator::get_rectExtents()
{
    Rect r;
    TEXT_CALL(void(void*, Rect*), "ZeruzEngine.TextGenerator::get_rectExtents_Injected(ZeruzEngine.Rect&)")(this, &r);
    return r;
}
void TextGenerator::GetVerticesInternal(System::Object* vertices)
{
    TEXT_CALL(void(void*, void*), "ZeruzEngine.TextGenerator::GetVerticesInternal(System.Object)")(this, vertices);
}
void TextGenerator::GetCharactersInternal(System::Object* characters)
{
    TEXT_CALL(void(void*, void*), "ZeruzEngine.TextGenerator::GetCharactersInternal(System.Object)")(this, characters);
}
void TextGenerator::GetLinesInternal(System::Object* lines)
{
    TEXT_CALL(void(void*, void*), "ZeruzEngine.TextGenerator::GetLinesInternal(System.Object)")(this, lines);
}
// Copies from the engine on the first read after a generation and hands out the same list on later
// reads. The list belongs to the generator: a caller that keeps it will see its contents change
// once a newer layout is read. The other two list getters work alike.
rt::Ref<TextGenerator::VertexList> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}
rt::Ref<TextGenerator::CharacterList> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}
rt::Ref<TextGenerator::LineList> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Measures by generating with changed settings and reading the extents. The measured settings
// become the remembered ones, so a later Populate with the caller's own settings generates again
// unless they already held these values. The error result is dropped here.
float TextGenerator::GetPreferredWidth(rt::Ref<System::String> str, const TextGenerationSettings& settings)
{
    TextGenerationSettings measured = settings;
    measured.horizontalOverflow = 1;
    measured.verticalOverflow = 1;
    // The width is read from the extents right after generation, so updating the bounds is forced
    // on whatever the caller asked.
    measured.updateBounds = true;
    PopulateWithError(str, measured);
    return get_rectExtents().m_Width;
}
// Unlike the width, this leaves horizontalOverflow as the caller set it, so the height answers for
// the caller's own horizontal handling and generationExtents.
float TextGenerator::GetPreferredHeight(rt::Ref<System::String> str, const TextGenerationSettings& settings)
{
    TextGenerationSettings measured = settings;
    measured.verticalOverflow = 1;
    measured.updateBounds = true;
    PopulateWithError(str, measured);
    return get_rectExtents().m_Height;
}

namespace
{
// Compares UTF-16 units one by one, without culture rules. Two nulls are equal, but null and an
// empty string are not.
bool TextStringsEqual(System::String* a, System::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->get_Length() != b->get_Length())
        return false;
    return std::char_traits<char16_t>::compare(a->Chars(), b->Chars(), static_cast<size_t>(a->get_Length())) == 0;
}

// One formatted warning (context: the font) or error (context: the caller's
// object) with one format argument.
void LogTextProblem(bool error, rt::Ref<Object> context, const char* format, rt::Ref<System::Object> argument)
{
    rt::Ref<ObjectArray> args = rt::NewArray<rt::Ref<System::Object>>(1);
    args->data()[0] = argument;
    if (error)
        Debug::LogErrorFormat(context, rt::NewString(format), args);
    else
        Debug::LogWarningFormat(context, rt::NewString(format), args);
}
}  // namespace

// A repeated request returns the stored result even when it was an error, and then neither the
// engine nor the warnings in ValidatedSettings run again. m_HasGenerated is tested first, because
// before the first generation the remembered values mean nothing.
TextGenerationError TextGenerator::PopulateWithError(rt::Ref<System::String> str, const TextGenerationSettings& settings)
{
    if (m_HasGenerated && TextStringsEqual(str.Get(), m_LastString.Get()) && settings.Equals(m_LastSettings))
        return m_LastValid;
    m_LastValid = PopulateAlways(str, settings);
    return m_LastValid;
}

TextGenerationError TextGenerator::PopulateAlways(rt::Ref<System::String> str, const TextGenerationSettings& settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // The caller's settings are remembered, not the validated copy. With a non-dynamic font and
    // size 14, validation sends 0 to the engine; had 0 been stored, the next request with 14 would
    // never match and would generate and warn each time.
    m_LastSettings = settings;
    TextGenerationSettings validated = ValidatedSettings(settings);
    m_LastValid = Populate_Internal(str, validated);
    return m_LastValid;
}

// Returns settings the font can honour. A dynamic font gets them back untouched; for others, size,
// style and best fit are reset, so size 14 in Bold becomes 0 and Normal with a single warning. A
// null font takes the same resets silently, since there is no name to report, and ends as NoFont
// in Populate_Internal.
TextGenerationSettings TextGenerator::ValidatedSettings(const TextGenerationSettings& settings)
{
    const bool live = settings.font != nullptr;
    if (live && settings.font->get_dynamic())
        return settings;
    TextGenerationSettings s = settings;
    if (s.fontSize != 0 || s.fontStyle != FontStyle::Normal)
    {
        if (live)
            LogTextProblem(false, s.font, "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic.",
                           s.font->get_name());
        s.fontSize = 0;
        s.fontStyle = FontStyle::Normal;
    }
    if (s.resizeTextForBestFit)
    {
        if (live)
            LogTextProblem(false, s.font, "BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic.", s.font->get_name());
        s.resizeTextForBestFit = false;
    }
    return s;
}

// Logs on every failing call, including one answered from the stored result. The error is a set of
// bits: 3 produces both messages, while NoFont alone (4) matches neither test and just returns
// false.
bool TextGenerator::PopulateWithErrors(rt::Ref<System::String> str, const TextGenerationSettings& settings, rt::Ref<ZeruzEngine::Object> context)
{
    const TextGenerationError e = PopulateWithError(str, settings);
    if (e == TextGenerationError::None)
        return true;
    const int32_t bits = static_cast<int32_t>(e);
    if (bits & static_cast<int32_t>(TextGenerationError::CustomSizeOnNonDynamicFont))
        LogTextProblem(true, context, "Font '{0}' is not dynamic, which is required to override its size", settings.font);
    if (bits & static_cast<int32_t>(TextGenerationError::CustomStyleOnNonDynamicFont))
        LogTextProblem(true, context, "Font '{0}' is not dynamic, which is required to override its style", settings.font);
    return false;
}

TextGenerationError TextGenerator::Populate_Internal(rt::Ref<System::String> str, const TextGenerationSettings& s)
{
    if (s.font == nullptr)
        return TextGenerationError::NoFont;
    // The engine takes a pointer to a mutable colour, and the settings are const, so a local copy
    // is passed.
    Color color = s.color;
    // The outcome comes back through this variable, not through the call's return value, which is
    // ignored. Zero reads as None.
    uint32_t error = 0;
    // Arguments go by position. verticalOverflow comes before horizontalOverflow, and both are
    // plain integers, so swapping them would compile unnoticed. Flags are widened to 1 or 0.
    TEXT_CALL(int32_t(void*, System::String*, void*, Color*, int32_t, float, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                      int32_t, int32_t, float, float, float, float, int32_t, int32_t, uint32_t*),
              "ZeruzEngine.TextGenerator::Populate_Internal_Injected(System.String,ZeruzEngine.Font,ZeruzEngine.Color&,System.Int32,System.Single,"
              "System.Single,ZeruzEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,"
              "System.Boolean,ZeruzEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,System.Boolean,"
              "System.UInt32&)")(
        this, str.Get(), s.font.Get(), &color, s.fontSize, s.scaleFactor, s.lineSpacing, static_cast<int32_t>(s.fontStyle),
        s.richText ? 1 : 0, s.resizeTextForBestFit ? 1 : 0, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow,
        s.horizontalOverflow, s.updateBounds ? 1 : 0, static_cast<int32_t>(s.textAnchor), s.generationExtents.x, s.generationExtents.y,
        s.pivot.x, s.pivot.y, s.generateOutOfBounds ? 1 : 0, s.alignByGeometry ? 1 : 0, &error);
    return static_cast<TextGenerationError>(error);
}
}  // namespace ZeruzEngine

// Each class and struct described in the header has its own line here; the enums are declared
// there with ZERUZ_ENUM.
ZERUZ_REGISTER(ZeruzEngine::CharacterInfo)
ZERUZ_REGISTER(ZeruzEngine::UIVertex)
ZERUZ_REGISTER(ZeruzEngine::UICharInfo)
ZERUZ_REGISTER(ZeruzEngine::UILineInfo)
ZERUZ_REGISTER(ZeruzEngine::TextGenerationSettings)
ZERUZ_REGISTER(ZeruzEngine::FontTextureRebuildCallback)
ZERUZ_REGISTER(ZeruzEngine::Font)
ZERUZ_REGISTER(ZeruzEngine::TextMesh)
ZERUZ_REGISTER(ZeruzEngine::TextGenerator)
