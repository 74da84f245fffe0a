// The engine side of the text module's internal calls: fonts and text
// meshes through their engine objects (an empty NullReferenceException when
// there is none), the scripted text generator through the record its
// managed object owns ("_zeruz_self" when disposed), and the notification
// that tells scripts a font texture was rebuilt.
#include <cstring>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Modules/TextRendering/TextRenderingScriptingClasses.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
using TextRendering::Font;
using TextRendering::NativeTextGenerator;
using TextRendering::Rectf;
using TextRenderingPrivate::TextMesh;

// The managed glyph record, byte for byte.
struct ScriptCharacterInfo
{
    // The index, size and style fields hand back what the caller asked for, while the rects, the
    // width and the flip come from the font.
    int32_t index;
    Rectf uv;
    Rectf vert;
    float width;
    int32_t size;
    int32_t style;
    // One byte, followed by three bytes of padding because the record is aligned to four.
    uint8_t flipped;
};
// The fields add up to 4 + 16 + 16 + 4 + 4 + 4 + 1 = 49 bytes, padded to 52. The check covers the
// size but not the order of the fields, so a change of order has to be made in the managed struct
// by hand as well.
static_assert(sizeof(ScriptCharacterInfo) == 52, "managed glyph record");

// The code units of a managed string as layout reads them; null is empty.
// Layout works on UTF-16, so the managed text is read as it stands.
std::vector<uint16_t> TextUtf16(ScriptingStringPtr text)
{
    // Handled before the string is touched, so the calls below see a real string. An empty vector
    // leads to a length of 0 in the callers.
    if (text == nullptr)
        return {};
    const char16_t* chars = ScriptingStringChars(text);
    // The units are copied, so the callers' pointers depend on the vector and not on the managed
    // string. A surrogate pair stays two units and counts as two characters in layout.
    return std::vector<uint16_t>(chars, chars + ScriptingStringLength(text));
}

// Takes a pointer to member, so one function serves the vertex, character and line classes. The
// class table is built on first use, whichever call comes first.
ScriptingClassPtr TextElementClass(ScriptingClassPtr TextRenderingScriptingClasses::*slot)
{
    if (!IsTextRenderingScriptingClassesBuilt())
        BuildTextRenderingScriptingClasses();
    return GetTextRenderingScriptingClasses().*slot;
}
// The same build on first use for the managed method that announces a rebuilt texture. The result
// may be null, which the caller tests.
ScriptingMethodPtr TextElementMethod()
{
    if (!IsTextRenderingScriptingClassesBuilt())
        BuildTextRenderingScriptingClasses();
    return GetTextRenderingScriptingClasses().Font_InvokeTextureRebuilt_Internal;
}

// Copies records into a managed List<T>: a backing array shorter than the
// records is replaced by one of exactly their count.
template<class Record>
void CopyRecordsToList(ScriptingObjectPtr list, const std::vector<Record>& records, ScriptingClassPtr element, const char* nullMessage,
                       ScriptingExceptionPtr* exception)
{
    // Nothing has been written at this point, so a null list leaves just the exception behind.
    if (list == nullptr)
    {
        *exception = CreateArgumentException("%s", nullMessage);
        return;
    }
    // List layout: the item array at 16, the size at 24, the version at 28.
    char* base = static_cast<char*>(list);
    ScriptingArrayPtr array;
    std::memcpy(&array, base + 16, sizeof array);
    // A long enough array is kept: a list with room for 8 that receives 5 records keeps its array,
    // and slots 5 to 7 hold their old contents beyond the new size. With 12 records it gets an
    // array of exactly 12.
    if (array == nullptr || ScriptingArrayLength(array) < records.size())
    {
        array = ScriptingArrayNew(element, static_cast<int>(sizeof(Record)), records.size());
        std::memcpy(base + 16, &array, sizeof array);
    }
    // An empty vector may have a null data pointer and the array may have no element 0, so the
    // copy is skipped. The size below is still written, which makes the list empty.
    if (!records.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, static_cast<int>(sizeof(Record))), records.data(), records.size() * sizeof(Record));
    const int32_t size = static_cast<int32_t>(records.size());
    std::memcpy(base + 24, &size, sizeof size);
    int32_t version;
    std::memcpy(&version, base + 28, sizeof version);
    // List enumerators compare this number with the one they started from, so a foreach that is
    // open over the list notices that its contents were replaced.
    ++version;
    std::memcpy(base + 28, &version, sizeof version);
}

// Common frame of the generator calls: it turns the managed object into its native record and runs
// f on it. Without a record f does not run and the fallback goes back along with the exception
// that the lookup raised. f also receives the exception slot, so it can raise errors of its own,
// as the list calls do.
template<class R, class F>
R GeneratorCall(ScriptingObjectPtr self, R fallback, F&& f)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        NativeTextGenerator* g = BindingSelfRecord<NativeTextGenerator>(self, exception);
        return g ? f(*g, exception) : fallback;
    });
}

// The counterpart for fonts and text meshes, looked up as engine objects of type T. The callers
// spell out T and R, because T appears in no argument and a fallback of nullptr would not give the
// scripting pointer type. f gets no exception slot, so work that must raise its own error needs
// BindingCall directly.
template<class T, class R, class F>
R TextObjectCall(ScriptingObjectPtr self, R fallback, F&& f)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> R {
        T* native = BindingSelf<T>(self, exception);
        return native ? f(*native) : fallback;
    });
}

// Clamps first, so values outside 0 to 1 cannot wrap around in the byte, then rounds to nearest:
// 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which is cut to 255.
uint8_t ColorChannelToByte(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}  // namespace

// --- TextGenerator -----------------------------------------------------------

void* TextGenerator_Internal_Create() { return new NativeTextGenerator(); }
// The pointer has to come from Internal_Create, which hands ownership to the managed side, and may
// be destroyed once. Deleting null does nothing.
void TextGenerator_Internal_Destroy(void* ptr) { delete static_cast<NativeTextGenerator*>(ptr); }

// The managed side passes booleans as 32-bit integers, tested against 0 below, and the colour as a
// pointer to four floats in the order red, green, blue, alpha. The error word is written when the
// generator's record was found; otherwise the lambda does not run and the caller's value stays.
int32_t TextGenerator_Populate_Internal_Injected(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const float* color,
                                                 int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style, int32_t richText,
                                                 int32_t bestFit, int32_t minSize, int32_t maxSize, int32_t verticalOverflow,
                                                 int32_t horizontalOverflow, int32_t updateBounds, int32_t anchor, float extentsX, float extentsY,
                                                 float pivotX, float pivotY, int32_t generateOutOfBounds, int32_t alignByGeometry, uint32_t* error)
{
    return GeneratorCall(self, int32_t(0), [&](NativeTextGenerator& g, ScriptingExceptionPtr*) -> int32_t {
        // Must outlive the Populate call, which receives a bare pointer into it.
        const std::vector<uint16_t> chars = TextUtf16(text);
        const ColorRGBA32 colour(ColorChannelToByte(color[0]), ColorChannelToByte(color[1]), ColorChannelToByte(color[2]),
                                 ColorChannelToByte(color[3]));
        uint32_t flags = 0;
        // The font may be null here: Populate answers that itself with error 4 and a result of
        // false, and raises no exception.
        const bool populated = g.Populate(chars.data(), chars.size(), BindingOptionalObject<Font>(font), colour, fontSize, scaleFactor,
                                          lineSpacing, style, richText != 0, bestFit != 0, minSize, maxSize, verticalOverflow,
                                          horizontalOverflow, updateBounds != 0, anchor, extentsX, extentsY, pivotX, pivotY,
                                          generateOutOfBounds != 0, alignByGeometry != 0, flags);
        *error = flags;
        return BindingBoolResult(populated);
    });
}

void TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf* out)
{
    // The comma expression stores the rect and then yields 0, because GeneratorCall needs a value
    // to return. Without a record, out keeps its contents.
    GeneratorCall(self, 0, [&](NativeTextGenerator& g, ScriptingExceptionPtr*) { return *out = g.GetRectExtents(), 0; });
}
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    return GeneratorCall(self, int32_t(0), [](NativeTextGenerator& g, ScriptingExceptionPtr*) { return static_cast<int32_t>(g.GetCharacterCount()); });
}
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    return GeneratorCall(self, int32_t(0), [](NativeTextGenerator& g, ScriptingExceptionPtr*) { return static_cast<int32_t>(g.GetLineCount()); });
}
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    // The record is looked up before the list is examined, so a disposed generator is reported
    // ahead of a null list. The 0 returned is there just to satisfy GeneratorCall.
    GeneratorCall(self, 0, [&](NativeTextGenerator& g, ScriptingExceptionPtr* exception) {
        CopyRecordsToList(vertices, g.GetVertices(), TextElementClass(&TextRenderingScriptingClasses::UIVertex), "The vertices list cannot be null",
                          exception);
        return 0;
    });
}
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters)
{
    // The element class has to describe the same layout as the native record, since the record's
    // size is used as the array stride and the bytes are copied unchanged.
    GeneratorCall(self, 0, [&](NativeTextGenerator& g, ScriptingExceptionPtr* exception) {
        CopyRecordsToList(characters, g.GetCharacters(), TextElementClass(&TextRenderingScriptingClasses::UICharInfo),
                          "The characters list cannot be null", exception);
        return 0;
    });
}
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines)
{
    // The lines were put into script space by Populate, so they are copied with no further
    // conversion.
    GeneratorCall(self, 0, [&](NativeTextGenerator& g, ScriptingExceptionPtr* exception) {
        CopyRecordsToList(lines, g.GetLines(), TextElementClass(&TextRenderingScriptingClasses::UILineInfo), "The lines list cannot be null",
                          exception);
        return 0;
    });
}

// --- Font --------------------------------------------------------------------

void Font_Internal_CreateFont(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The name is set before AwakeFromLoad, so the font already carries it when it wakes. The
    // wrapper is connected last, to a font that is fully set up; with a null self the font is
    // created without one.
    ScriptingStringArgument text(name);
    Font* font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetName(text.ToCoreString().c_str());
    font->AwakeFromLoad(0);
    if (self != nullptr)
        ConnectScriptingWrapperToObject(font, self);
}
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    return TextObjectCall<Font, ScriptingObjectPtr>(self, nullptr, [](Font& f) -> ScriptingObjectPtr {
        // The font gives its material as an instance ID, which is resolved to an object at each
        // call instead of being kept as a pointer.
        const int32_t id = f.GetDefaultMaterial();
        return BindingObjectResult(InstanceIDToObject(id));
    });
}
int32_t Font_get_dynamic(ScriptingObjectPtr self)
{
    return TextObjectCall<Font, int32_t>(self, 0, [](Font& f) { return BindingBoolResult(f.GetImpl().IsDynamic()); });
}
int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return TextObjectCall<Font, int32_t>(self, 0, [](Font& f) { return static_cast<int32_t>(f.m_FontSize); });
}
int32_t Font_HasCharacter(ScriptingObjectPtr self, int32_t c)
{
    return TextObjectCall<Font, int32_t>(self, 0, [&](Font& f) {
        // A dynamic font is not asked for the glyph: 31 and below are refused, and 32 and up are
        // accepted even when the font may have no shape for them.
        if (f.GetImpl().IsDynamic())
            return BindingBoolResult(c >= 32);
        // The sign is tested before the conversion, because -1 would turn into 4294967295 as an
        // unsigned code.
        return BindingBoolResult(c >= 0 && f.HasCharacter(static_cast<uint32_t>(c)));
    });
}
int32_t Font_GetCharacterInfo(ScriptingObjectPtr self, uint16_t ch, ScriptCharacterInfo* info, int32_t size, int32_t style)
{
    // Fills the record when the font finds a glyph for this character, size and style. Otherwise
    // it returns 0 and leaves info untouched. The closing arguments, nullptr and 1.0f, are the
    // ones Font_RequestCharactersInTexture passes, so both calls speak of the same glyphs.
    return TextObjectCall<Font, int32_t>(self, 0, [&](Font& f) -> int32_t {
        TextRendering::FontImpl& impl = f.GetImpl();
        const TextRendering::CharacterInfo* glyph = impl.FindGlyphRecord(ch, size, style, nullptr, 1.0f);
        if (glyph == nullptr)
            return 0;
        info->index = ch;
        info->size = size;
        info->style = style;
        info->vert = glyph->vert;
        info->uv = glyph->uv;
        info->flipped = glyph->flipped ? 1 : 0;
        // The width reported to scripts is the advance, the distance to the next character, and
        // not the width of the glyph's rect, which is in vert.
        info->width = impl.GetCharacterAdvance(ch, size, style, nullptr, 1.0f);
        return 1;
    });
}
void Font_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int32_t size, int32_t style)
{
    // Uses BindingCall directly because there is no result, and so no fallback for TextObjectCall
    // to return.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Font* f = BindingSelf<Font>(self, exception);
        if (f == nullptr)
            return;
        const std::vector<uint16_t> chars = TextUtf16(characters);
        f->GetImpl().RequestCharacters(chars.data(), chars.size(), size, style, nullptr, 1.0f);
    });
}

// --- TextMesh ----------------------------------------------------------------

ScriptingObjectPtr TextMesh_get_font(ScriptingObjectPtr self)
{
    return TextObjectCall<TextMesh, ScriptingObjectPtr>(self, nullptr,
                                                                       [](TextMesh& m) { return BindingObjectResult(m.GetFont()); });
}
int32_t TextMesh_get_fontSize(ScriptingObjectPtr self)
{
    return TextObjectCall<TextMesh, int32_t>(self, 0, [](TextMesh& m) { return m.m_FontSize; });
}
int32_t TextMesh_get_anchor(ScriptingObjectPtr self)
{
    return TextObjectCall<TextMesh, int32_t>(self, 0, [](TextMesh& m) { return static_cast<int32_t>(m.m_Anchor); });
}

// The strings name the managed methods and have to match them exactly. Where a name ends in
// _Injected, a struct travels by pointer: the colour for Populate, the result rect for
// rectExtents.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::Internal_Create", TextGenerator_Internal_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::Internal_Destroy", TextGenerator_Internal_Destroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::Populate_Internal_Injected", TextGenerator_Populate_Internal_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::get_rectExtents_Injected", TextGenerator_get_rectExtents_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::get_characterCount", TextGenerator_get_characterCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::get_lineCount", TextGenerator_get_lineCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::GetVerticesInternal", TextGenerator_GetVerticesInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::GetCharactersInternal", TextGenerator_GetCharactersInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextGenerator::GetLinesInternal", TextGenerator_GetLinesInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::Internal_CreateFont", Font_Internal_CreateFont)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::get_material", Font_get_material)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::get_dynamic", Font_get_dynamic)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::get_fontSize", Font_get_fontSize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::HasCharacter", Font_HasCharacter)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::GetCharacterInfo", Font_GetCharacterInfo)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Font::RequestCharactersInTexture", Font_RequestCharactersInTexture)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextMesh::get_font", TextMesh_get_font)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextMesh::get_fontSize", TextMesh_get_fontSize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.TextMesh::get_anchor", TextMesh_get_anchor)

// --- the texture-rebuilt notification ------------------------------------------

namespace
{
void FontTextureRebuiltToScripts(Font& font)
{
    // Without the managed method there is nobody to tell, and the rebuild goes on without scripts.
    ScriptingMethodPtr method = TextElementMethod();
    if (method == nullptr)
        return;
    // A handler's exception is logged by the invocation, with the font as
    // context, and goes no further.
    ScriptingInvocation invocation(method);
    invocation.contextInstanceID = font.GetInstanceID();
    invocation.AddObject(font.GetCachedScriptingObject());
    // Receives the exception so that it does not reach the code that rebuilt the texture; its
    // value is not read.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation::InvokeChecked(invocation, &exception);
}
// Installing and removing form a pair run by the static initializer: the hook is one function
// pointer, and removal sets it to null so the font code no longer calls into this module.
void InstallFontRebuiltScriptHook(void*) { TextRendering::SetFontTextureRebuiltScriptHook(&FontTextureRebuiltToScripts); }
void RemoveFontRebuiltScriptHook(void*) { TextRendering::SetFontTextureRebuiltScriptHook(nullptr); }
ZERUZ_STATIC_INITIALIZER(s_FontRebuiltScriptHook, &InstallFontRebuiltScriptHook, &RemoveFontRebuiltScriptHook, 0, nullptr);
}  // namespace
