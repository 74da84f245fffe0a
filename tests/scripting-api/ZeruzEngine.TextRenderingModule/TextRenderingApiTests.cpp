// The managed text API through its internal calls: glyph records from a
// real dynamic font over an installed face, the scripted text generator's
// result cache and lazy lists over the engine generator, settings
// validation for non-dynamic fonts, disposal and the texture-rebuilt event.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"
#include "tests/Modules/TextRendering/FontTestSupport.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tests/support/ManagedCollect.h"

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace
{
// Made in SetUp once the scripting runtime is up and destroyed in TearDown before that runtime is
// cleaned up. The tests themselves don't touch it.
MonoManager* g_TextApiMono = nullptr;

// Engine generations, counted on the way to the real engine call.
std::atomic<int> g_TextApiPopulates{0};
// The looked-up pointer is cast to this type with nothing to check it, so the parameter order and
// widths must match the engine's function exactly. If the internal call gains or loses a
// parameter, change this type, the wrapper's signature and the forwarding call together.
typedef int32_t TextApiPopulateFn(void*, void*, void*, const float*, int32_t, float, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t, float, float, float, float, int32_t, int32_t, uint32_t*);
// Filled in SetUp before the counting wrapper is installed, so the wrapper has somewhere to
// forward to from its first call.
TextApiPopulateFn* g_TextApiRealPopulate = nullptr;
int32_t TextApiCountingPopulate(void* self, void* text, void* font, const float* color, int32_t fontSize, float scale, float spacing, int32_t style,
                                int32_t rich, int32_t best, int32_t minSize, int32_t maxSize, int32_t vertical, int32_t horizontal, int32_t bounds,
                                int32_t anchor, float ex, float ey, float px, float py, int32_t outOfBounds, int32_t geometry, uint32_t* error)
{
    // Counts the attempt before forwarding, so a generation that the engine reports as failed is
    // counted too. The result and the error pointer pass through unchanged.
    ++g_TextApiPopulates;
    return g_TextApiRealPopulate(self, text, font, color, fontSize, scale, spacing, style, rich, best, minSize, maxSize, vertical, horizontal,
                                 bounds, anchor, ex, ey, px, py, outOfBounds, geometry, error);
}
// Copies of the vertex list, counted likewise.
std::atomic<int> g_TextApiVertexCopies{0};
// Both the vertex getter and a copy into a caller's list are expected to end in this call. A
// getter that hands back its stored list doesn't reach it, and the cache test relies on that
// difference.
typedef void TextApiCopyFn(void*, void*);
TextApiCopyFn* g_TextApiRealVertexCopy = nullptr;
void TextApiCountingVertexCopy(void* self, void* list)
{
    ++g_TextApiVertexCopies;
    g_TextApiRealVertexCopy(self, list);
}

// Engine generators released, counted likewise.
std::atomic<int> g_TextApiDestroys{0};
typedef void TextApiDestroyFn(void*);
TextApiDestroyFn* g_TextApiRealDestroy = nullptr;
void TextApiCountingDestroy(void* ptr)
{
    // The generator's finalizer ends up here, which is how the last test can see that a dropped
    // generator gave its engine record back.
    ++g_TextApiDestroys;
    g_TextApiRealDestroy(ptr);
}

// Brings up the object model, file system and scripting runtime once for the whole test program,
// then slips the three counting wrappers in front of the engine's internal calls. TearDown takes
// things down in the reverse order. As the runtime is shared, the counters and the static rebuilt
// event carry over from test to test: tests compare against a starting count and remove the
// handlers they add.
class TextApiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Class registration comes before InitializeObjectModel, and the file system and scripting
        // runtime follow it. A test that needs another engine class has to register it in this
        // block, ahead of that call.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterTexture2DClass();
        TextRendering::RegisterFontClass();
        TextRenderingPrivate::RegisterTextMeshClass();
        RegisterMonoManagerClass();
        RegisterMonoScriptClass();
        RegisterMonoBehaviourClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        CreateFileSystem();
        const char* const args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(".", ".", 1, args));
        CreateManagedAttributeManager();
        g_TextApiMono = static_cast<MonoManager*>(Object::Produce(nullptr, TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The names pair by index with the entries of m_AssemblyTypes below, four of each. Adding
        // an assembly means adding to both lists, and before AwakeFromLoad, which is called with
        // the two lists already filled.
        for (const char* assembly : {"ZeruzEngine.dll", "ZeruzEngine.CoreModule.dll", "ZeruzEngine.TextRenderingModule.dll", "Game.dll"})
            g_TextApiMono->m_AssemblyNames.push_back(core::string(assembly, kMemString));
        g_TextApiMono->m_AssemblyTypes = {2, 2, 2, 1};
        g_TextApiMono->AwakeFromLoad(0);
        const char* populate = "ZeruzEngine.TextGenerator::Populate_Internal_Injected";
        // The lookup has to precede RuntimeAddInternalCall. Done the other way round it would find
        // the counting wrapper under this name, and the wrapper would then call itself without
        // end. The assertion also leaves SetUp before a wrapper with a null target can be
        // installed. The same order holds for the two calls below.
        g_TextApiRealPopulate = reinterpret_cast<TextApiPopulateFn*>(const_cast<void*>(RuntimeLookupInternalCall(populate)));
        ASSERT_NE(g_TextApiRealPopulate, nullptr);
        RuntimeAddInternalCall(populate, reinterpret_cast<const void*>(&TextApiCountingPopulate));
        const char* copy = "ZeruzEngine.TextGenerator::GetVerticesInternal";
        g_TextApiRealVertexCopy = reinterpret_cast<TextApiCopyFn*>(const_cast<void*>(RuntimeLookupInternalCall(copy)));
        ASSERT_NE(g_TextApiRealVertexCopy, nullptr);
        RuntimeAddInternalCall(copy, reinterpret_cast<const void*>(&TextApiCountingVertexCopy));
        const char* destroy = "ZeruzEngine.TextGenerator::Internal_Destroy";
        g_TextApiRealDestroy = reinterpret_cast<TextApiDestroyFn*>(const_cast<void*>(RuntimeLookupInternalCall(destroy)));
        ASSERT_NE(g_TextApiRealDestroy, nullptr);
        RuntimeAddInternalCall(destroy, reinterpret_cast<const void*>(&TextApiCountingDestroy));
    }
    void TearDown() override
    {
        // A finalizer can let go of further objects that become collectable only in the next
        // round, so one pass may not be enough. This runs first because finalizers of leftover
        // generators still call into the engine, which must be up when they do.
        for (int i = 0; i < 3; ++i)
        {
            RuntimeGCCollect();
            RuntimeRunFinalizers();
        }
        DestroySingleObject(g_TextApiMono);
        DestroyManagedAttributeManager();
        CleanupScriptingRuntime();
        DestroyFileSystem();
        ShutdownObjectModel();
    }
};
// Initialised before main runs, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the pointer and deletes it, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const s_TextApiEnvironment = testing::AddGlobalTestEnvironment(new TextApiEnvironment);

// A font test with the scripting side: fonts seen through their wrappers
// and settings that lay out at the font's size in a wide box.
class TextApiTest : public fonttest::FontTest
{
protected:
    // Goes from the engine font to the managed object scripts would hold. Tests go back the other
    // way with GetCachedPtrFromScriptingWrapper when they need to change or destroy the engine
    // side.
    ZE::Font* Wrap(TextRendering::Font* font)
    {
        return rt::FromObject<ZE::Font>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(font)));
    }
    ZE::Font* Dynamic(int size = 16)
    {
        return Wrap(NewDynamicFont(fonttest::ReadFileBytes(fonttest::kLiberationSansPath), {}, size));
    }
    // Fields not set here keep their constructed values, and several tests build on that: the font
    // size stays at 0, which means the font's own size, and the overflow modes stay at 0. The
    // colour has a different value in red, green and blue, so swapped channels would show in the
    // vertices.
    static ZE::TextGenerationSettings Settings(ZE::Font* font)
    {
        ZE::TextGenerationSettings s;
        s.font = font;
        s.color = ZE::Color(1.0f, 0.5f, 0.25f, 1.0f);
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.generationExtents = ZE::Vector2(400.0f, 100.0f);
        s.pivot = ZE::Vector2(0.5f, 0.5f);
        return s;
    }
    // Counts log messages that contain the text, each at most once however often the text occurs
    // in it. The count covers the whole log so far, so a test interested in one step subtracts an
    // earlier count.
    size_t Messages(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& m : m_Log.messages)
            n += m.find(text) != std::string::npos;
        return n;
    }
};

Ref<System::String> TextApiString(const char* s) { return rt::NewString(s); }
}  // namespace

TEST(TextApiGlyph, DerivedMetricsRoundTruncateAndKeepTheOppositeEdge)
{
    // The halves pin the rounding down to away from zero. Rounding half to even would turn 4.5
    // into 4, and floor(x + 0.5) would turn -4.5 into -4, so either would fail a row.
    struct AdvanceCase { float width; int32_t advance; } advances[] = {{4.5f, 5}, {-4.5f, -5}, {4.49f, 4}, {0.0f, 0}, {7.5f, 8}};
    for (const AdvanceCase& c : advances)
    {
        ZE::CharacterInfo info;
        info.width = c.width;
        EXPECT_EQ(info.get_advance(), c.advance) << c.width;
    }
    ZE::CharacterInfo g;
    // The height is negative: y starts at the top edge, 0, and runs down to -12, so m_YMin holds
    // the top and get_minY returns m_YMin plus the height. In x the rectangle spans 1 to 11.
    // Moving the left edge to 3 must leave 11 alone, which makes the width 8.
    g.vert = ZE::Rect(1.0f, 0.0f, 10.0f, -12.0f);
    g.set_minX(3);
    EXPECT_FLOAT_EQ(g.vert.m_XMin, 3.0f);
    EXPECT_FLOAT_EQ(g.vert.m_Width, 8.0f);
    EXPECT_FLOAT_EQ(g.vert.m_YMin, 0.0f);
    EXPECT_FLOAT_EQ(g.vert.m_Height, -12.0f);
    EXPECT_EQ(g.get_maxX(), 11);
    EXPECT_EQ(g.get_minY(), -12);
    g.set_maxY(2);  // the bottom stays at -12
    EXPECT_FLOAT_EQ(g.vert.m_YMin, 2.0f);
    EXPECT_FLOAT_EQ(g.vert.m_Height, -14.0f);
    // The left edge is 3 by now, so a right edge of 20 gives a width of 17.
    g.set_maxX(20);
    EXPECT_FLOAT_EQ(g.vert.m_Width, 17.0f);
    // The top is 2 after set_maxY, so a bottom at -5 gives a height of -5 - 2 = -7 and leaves
    // m_YMin alone.
    g.set_minY(-5);
    EXPECT_FLOAT_EQ(g.vert.m_Height, -7.0f);
    // Unlike the advance, these getters cut off the fraction towards zero. Rounding would give -3
    // and 4, and flooring would give -3 for the bearing.
    g.vert = ZE::Rect(-2.7f, 3.9f, 1.0f, 1.0f);
    EXPECT_EQ(g.get_bearing(), -2);
    EXPECT_EQ(g.get_maxY(), 3);
}

TEST(TextApiGlyph, FlippedGlyphsSwapTheOffDiagonalCorners)
{
    ZE::CharacterInfo g;
    // The sizes are powers of two, so the corner sums 0.375 and 0.5625 are exact in float and the
    // comparisons don't hang on rounding.
    g.uv = ZE::Rect(0.25f, 0.5f, 0.125f, 0.0625f);
    const ZE::Vector2 bl(0.25f, 0.5f), br(0.375f, 0.5f), tr(0.375f, 0.5625f), tl(0.25f, 0.5625f);
    for (bool flipped : {false, true})
    {
        g.flipped = flipped;
        EXPECT_EQ(g.get_uvBottomLeft(), bl);
        EXPECT_EQ(g.get_uvTopRight(), tr);
        // Bottom-left and top-right stay put, while the other two trade places. That mirrors the
        // glyph's texture rectangle across the diagonal, which is how a glyph stored turned in the
        // texture is read upright.
        EXPECT_EQ(g.get_uvBottomRight(), flipped ? tl : br);
        EXPECT_EQ(g.get_uvTopLeft(), flipped ? br : tl);
    }
}

TEST_F(TextApiTest, SettingsEqualityToleratesTinyColourChangesAndIgnoresOutOfBounds)
{
    ZE::Font* font = Dynamic();
    const ZE::TextGenerationSettings base = Settings(font);
    ZE::TextGenerationSettings same = base;
    same.generateOutOfBounds = true;
    // Red is 1.0, where neighbouring floats lie about 1.2e-7 apart, so this addition does move it
    // to the next value. The equality therefore comes from a tolerance and not from identical
    // bits.
    same.color.r += 1e-7f;
    EXPECT_TRUE(base.Equals(same));

    // Each row alters a single field of the base settings, so a field dropped from Equals fails
    // under its own name. The comparison decides whether a generator may reuse its last result: a
    // field it misses would leave stale text on screen. A new setting that affects layout needs a
    // row here.
    struct Change { const char* name; void (*apply)(ZE::TextGenerationSettings&); } changes[] = {
        {"color", [](ZE::TextGenerationSettings& s) { s.color.g += 0.01f; }},
        {"fontSize", [](ZE::TextGenerationSettings& s) { s.fontSize = 3; }},
        {"scaleFactor", [](ZE::TextGenerationSettings& s) { s.scaleFactor = 2.0f; }},
        {"resizeTextMinSize", [](ZE::TextGenerationSettings& s) { s.resizeTextMinSize = 1; }},
        {"resizeTextMaxSize", [](ZE::TextGenerationSettings& s) { s.resizeTextMaxSize = 1; }},
        {"lineSpacing", [](ZE::TextGenerationSettings& s) { s.lineSpacing = 1.5f; }},
        {"fontStyle", [](ZE::TextGenerationSettings& s) { s.fontStyle = ZE::FontStyle::Bold; }},
        {"richText", [](ZE::TextGenerationSettings& s) { s.richText = true; }},
        {"textAnchor", [](ZE::TextGenerationSettings& s) { s.textAnchor = ZE::TextAnchor::LowerRight; }},
        {"alignByGeometry", [](ZE::TextGenerationSettings& s) { s.alignByGeometry = true; }},
        {"resizeTextForBestFit", [](ZE::TextGenerationSettings& s) { s.resizeTextForBestFit = true; }},
        {"updateBounds", [](ZE::TextGenerationSettings& s) { s.updateBounds = true; }},
        {"horizontalOverflow", [](ZE::TextGenerationSettings& s) { s.horizontalOverflow = 1; }},
        {"verticalOverflow", [](ZE::TextGenerationSettings& s) { s.verticalOverflow = 1; }},
        {"generationExtents", [](ZE::TextGenerationSettings& s) { s.generationExtents.y = 101.0f; }},
        {"pivot", [](ZE::TextGenerationSettings& s) { s.pivot.x = 0.0f; }},
        {"font", [](ZE::TextGenerationSettings& s) { s.font = nullptr; }},
    };
    for (const Change& c : changes)
    {
        // A fresh copy for each row keeps one row's change from hiding a missing comparison in the
        // next.
        ZE::TextGenerationSettings changed = base;
        c.apply(changed);
        EXPECT_FALSE(base.Equals(changed)) << c.name;
    }
    // A destroyed font compares equal to no font.
    ZE::TextGenerationSettings gone = base, none = base;
    none.font = nullptr;
    TextRendering::Font* native = static_cast<TextRendering::Font*>(GetCachedPtrFromScriptingWrapper(font));
    // The font leaves the fixture's list before it is destroyed by hand, so the list isn't left
    // with a dangling pointer. The managed wrapper stays alive, and both settings structs were
    // copied while the font still existed.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), native));
    DestroySingleObject(native);
    EXPECT_TRUE(gone.Equals(none));
}

TEST_F(TextApiTest, GlyphInfoAfterARequestMatchesFreeTypesAdvance)
{
    ZE::Font* font = Dynamic(24);
    ZE::CharacterInfo info;
    // Having the character in the face isn't enough: the lookup fails until the glyph has been
    // requested at this size.
    EXPECT_FALSE(font->GetCharacterInfo(u'A', &info, 24));
    font->RequestCharactersInTexture(TextApiString("A"), 24);
    ASSERT_TRUE(font->GetCharacterInfo(u'A', &info, 24));
    EXPECT_EQ(info.index, int32_t('A'));
    EXPECT_EQ(info.size, 24);
    EXPECT_EQ(info.style, ZE::FontStyle::Normal);
    EXPECT_GT(info.get_maxX(), info.get_minX());

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, fonttest::kLiberationSansPath, 0, &face), 0);
    // FreeType takes the size in 1/64 point. At 72 dpi a point is a pixel, so this asks for 24
    // pixels per em, the size requested from the font above.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 24 * 64, 72, 72), 0);
    // Hinting could snap the advance to whole pixels. Without it the value keeps its fraction, and
    // the rounding in the check below is the one being compared.
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_NO_HINTING), 0);
    // The advance is in 1/64 pixel. A value of 1025, for example, is about 16.02 pixels and rounds
    // to 16.
    EXPECT_EQ(info.get_advance(), static_cast<int32_t>(std::floor(float(face->glyph->metrics.horiAdvance) / 64.0f + 0.5f)));
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    EXPECT_TRUE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 24);
    EXPECT_TRUE(font->HasCharacter(u'Z'));
    // Code 31 is a control character, for which the font reports no glyph.
    EXPECT_FALSE(font->HasCharacter(int32_t(31)));
}

TEST_F(TextApiTest, SamePopulateIsAnsweredFromTheCacheAndListsCopyOncePerGeneration)
{
    ZE::Font* font = Dynamic();
    Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>();
    const ZE::TextGenerationSettings s = Settings(font);
    // The counter runs on across tests in the same process, so the checks look at the difference
    // from here.
    const int before = g_TextApiPopulates;
    ASSERT_TRUE(g->Populate(TextApiString("Hello"), s));
    EXPECT_EQ(g_TextApiPopulates - before, 1);
    // One more than the five letters: the generator adds an entry for the position after the last
    // character, which a caret needs. That entry isn't visible and gets no quad.
    EXPECT_EQ(g->get_characterCount(), 6);
    EXPECT_EQ(g->get_characterCountVisible(), 5);
    EXPECT_EQ(g->get_lineCount(), 1);

    ZE::TextGenerationSettings outOfBounds = s;
    // Equality leaves this flag out, so asking for it on an already generated text returns the
    // earlier result and doesn't run the engine again.
    outOfBounds.generateOutOfBounds = true;
    outOfBounds.color.b += 1e-8f;
    EXPECT_TRUE(g->Populate(TextApiString("Hello"), outOfBounds));
    EXPECT_EQ(g_TextApiPopulates - before, 1) << "equal string and settings reuse the result";

    const int copies = g_TextApiVertexCopies;
    Ref<ZE::TextGenerator::VertexList> verts = g->get_verts();
    EXPECT_EQ(verts->get_Count(), 4 * 5) << "one quad per visible character";
    const ZE::Color32 c = verts->_items->data()[0].color;
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128, 0.25 gives 63.75
    // and becomes 64. Cutting off the fraction would give 127 and 63.
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 128, 64, 255}));
    // The first read copied the vertices out of the engine. This one must return the stored list,
    // so the copy count stays at one.
    g->get_verts();
    EXPECT_EQ(g_TextApiVertexCopies - copies, 1);
    g->Populate(TextApiString("Hello"), s);  // from the cache: the list stays
    g->get_verts();
    EXPECT_EQ(g_TextApiVertexCopies - copies, 1);
    EXPECT_EQ(g->get_characters()->get_Count(), 6);
    EXPECT_EQ(g->get_lines()->get_Count(), 1);

    // A different string misses the cache. The new generation also marks the lists as stale, so
    // the next read copies again and sees 24 vertices where there were 20.
    ASSERT_TRUE(g->Populate(TextApiString("Hello!"), s));
    EXPECT_EQ(g_TextApiPopulates - before, 2);
    EXPECT_EQ(g->get_verts()->get_Count(), 4 * 6);
    EXPECT_EQ(g_TextApiVertexCopies - copies, 2);

    // Nothing about the text or settings has changed here. The third engine run comes from
    // Invalidate alone, which callers need when something outside the settings has changed, such
    // as the font texture.
    g->Invalidate();
    g->Populate(TextApiString("Hello!"), s);
    EXPECT_EQ(g_TextApiPopulates - before, 3) << "an invalidated generator runs again";
}

TEST_F(TextApiTest, CallerListsGrowToTheCountAndNullListsAreRefused)
{
    ZE::Font* font = Dynamic();
    Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>(1);
    ASSERT_TRUE(g->Populate(TextApiString("abc"), Settings(font)));
    // Too small for the three visible letters, which need 3 * 4 = 12 vertices. The array must grow
    // to exactly 12, where doubling from 2 would end at 16. The version rises by one for the whole
    // fill, so an enumerator over the list notices the change.
    Ref<ZE::TextGenerator::VertexList> small = rt::New<ZE::TextGenerator::VertexList>(2);
    const int32_t version = small->_version;
    g->GetVertices(small);
    EXPECT_EQ(small->get_Count(), 12);
    EXPECT_EQ(small->get_Capacity(), 12);
    EXPECT_EQ(small->_version, version + 1);
    Ref<ZE::TextGenerator::VertexList> roomy = rt::New<ZE::TextGenerator::VertexList>(100);
    // Keeps the address of the backing array to show that filling a list with enough room doesn't
    // replace it. The count drops to what was written, 12, whatever the capacity.
    rt::Array<ZE::UIVertex>* items = roomy->_items.Get();
    g->GetVertices(roomy);
    EXPECT_EQ(roomy->_items.Get(), items) << "a long enough array is reused";
    EXPECT_EQ(roomy->get_Count(), 12);

    // The list is checked on the managed side, so the caller gets an ArgumentException that names
    // the list at fault.
    struct NullCase { const char* message; void (*call)(ZE::TextGenerator*); } cases[] = {
        {"The vertices list cannot be null", [](ZE::TextGenerator* t) { t->GetVertices(nullptr); }},
        {"The characters list cannot be null", [](ZE::TextGenerator* t) { t->GetCharacters(nullptr); }},
        {"The lines list cannot be null", [](ZE::TextGenerator* t) { t->GetLines(nullptr); }},
    };
    for (const NullCase& c : cases)
    {
        std::string message;
        EXPECT_EQ(apitest::Thrown([&] { c.call(g.Get()); }, &message), "ArgumentException");
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(TextApiTest, PreferredWidthMeasuresOnACopyAndKeepsTheMeasuredSettingsCached)
{
    ZE::Font* font = Dynamic();
    Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>();
    ZE::TextGenerationSettings s = Settings(font);
    // A box far narrower than the text. Measured with these settings as they are, the line would
    // wrap; a width above 10 shows that the measurement let it overflow.
    s.generationExtents = ZE::Vector2(10.0f, 10.0f);
    const ZE::TextGenerationSettings original = s;
    const float width = g->GetPreferredWidth(TextApiString("a long line of text"), s);
    EXPECT_GT(width, 10.0f);
    EXPECT_EQ(s.horizontalOverflow, 0);
    EXPECT_FALSE(s.updateBounds);
    EXPECT_TRUE(original.Equals(s));
    // The generator remembers the altered copy it measured with, not the caller's settings. The
    // next width request makes the same alterations and so matches, which is what keeps repeated
    // layout passes from running the engine again.
    EXPECT_EQ(g->m_LastSettings.horizontalOverflow, 1);
    EXPECT_EQ(g->m_LastSettings.verticalOverflow, 1);
    EXPECT_TRUE(g->m_LastSettings.updateBounds);
    const int before = g_TextApiPopulates;
    EXPECT_FLOAT_EQ(g->GetPreferredWidth(TextApiString("a long line of text"), s), width);
    EXPECT_EQ(g_TextApiPopulates, before) << "a repeated measurement is cached";
    // Height is measured with wrapping left on, since the width limit decides how many lines there
    // are. This replaces the remembered settings, so a width request after it no longer matches
    // them.
    EXPECT_GT(g->GetPreferredHeight(TextApiString("a long line of text"), s), 10.0f);
    EXPECT_EQ(g->m_LastSettings.horizontalOverflow, 0);
}

TEST_F(TextApiTest, NonDynamicFontsWarnPerValidationAndMissingFontsNeverReachTheEngine)
{
    ZE::Font* font = Dynamic(20);
    TextRendering::Font* native = static_cast<TextRendering::Font*>(GetCachedPtrFromScriptingWrapper(font));
    Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>();
    // Glyphs for the font's own size, then the font stops being dynamic.
    font->RequestCharactersInTexture(TextApiString("ab"), 0);
    // This has to follow the request above: a font that isn't dynamic can't add glyphs, and the
    // layouts below need those of "ab".
    native->GetImpl().m_ConvertCase = 0;
    ZE::TextGenerationSettings s = Settings(font);
    s.fontSize = 14;
    s.resizeTextForBestFit = true;
    const size_t warnings = Messages("is not dynamic");
    // Validation works on a copy and returns it. Both overrides are dropped, the size to 0 and
    // best fit to false, with one warning for each, which makes two messages with "is not
    // dynamic".
    const ZE::TextGenerationSettings v = g->ValidatedSettings(s);
    EXPECT_EQ(v.fontSize, 0);
    EXPECT_FALSE(v.resizeTextForBestFit);
    EXPECT_EQ(Messages("Font size and style overrides"), 1u);
    EXPECT_EQ(Messages("BestFit is only supported"), 1u);
    EXPECT_EQ(Messages("is not dynamic") - warnings, 2u);
    // With best fit off, the coming populate can only add the size warning. That warning going
    // from one to two shows that it is repeated on each validation and not held back after the
    // first.
    s.resizeTextForBestFit = false;
    const ZE::TextGenerationError e = g->PopulateWithError(TextApiString("ab"), s);
    EXPECT_EQ(Messages("Font size and style overrides"), 2u);
    EXPECT_EQ(e, ZE::TextGenerationError::None);
    // Keeping the passed settings lets an identical call match the cache. Had the validated copy
    // with size 0 been stored, a repeat with 14 would never match, and it would warn and generate
    // again each time.
    EXPECT_EQ(g->m_LastSettings.fontSize, 14) << "the cache keeps the settings as passed";
    // Generated at the font's own size: the same layout as asking for none.
    ASSERT_EQ(g->get_lines()->get_Count(), 1);
    Ref<ZE::TextGenerator> own = rt::New<ZE::TextGenerator>();
    ZE::TextGenerationSettings ownSize = s;
    ownSize.fontSize = 0;
    ASSERT_EQ(own->PopulateWithError(TextApiString("ab"), ownSize), ZE::TextGenerationError::None);
    EXPECT_EQ(g->get_lines()->_items->data()[0].height, own->get_lines()->_items->data()[0].height);
    EXPECT_FLOAT_EQ(g->get_rectExtents().m_Width, own->get_rectExtents().m_Width);
    EXPECT_GT(g->get_verts()->get_Count(), 0);

    Ref<ZE::TextGenerator> h = rt::New<ZE::TextGenerator>();
    ZE::TextGenerationSettings none = Settings(nullptr);
    // With a font that isn't dynamic this size would draw a warning. With no font at all,
    // validation must stay silent and populate must return NoFont before it gets to the engine.
    none.fontSize = 12;
    const int before = g_TextApiPopulates;
    const size_t logged = m_Log.messages.size();
    EXPECT_EQ(h->PopulateWithError(TextApiString("x"), none), ZE::TextGenerationError::NoFont);
    EXPECT_FALSE(h->PopulateWithErrors(TextApiString("y"), none, nullptr));
    EXPECT_EQ(g_TextApiPopulates, before);
    EXPECT_EQ(m_Log.messages.size(), logged) << "no font logs nothing";
}

TEST_F(TextApiTest, DisposeIsIdempotentAndLaterCallsNameTheSelfParameter)
{
    ZE::Font* font = Dynamic();
    Ref<ZE::TextGenerator> g = rt::New<ZE::TextGenerator>();
    ASSERT_NE(g->m_Ptr, nullptr);
    ASSERT_TRUE(g->Populate(TextApiString("a"), Settings(font)));
    g->Dispose();
    // The null pointer marks the generator as disposed. The second Dispose sees it and does
    // nothing, so the engine record isn't released twice.
    EXPECT_EQ(g->m_Ptr, nullptr);
    g->Dispose();
    // These calls need the engine record. The vertices were never read before Dispose, so there is
    // no stored list to return, and "b" differs from the text generated earlier, so the cache
    // can't answer populate.
    struct Case { const char* name; void (*call)(ZE::TextGenerator*, ZE::Font*); } cases[] = {
        {"characterCount", [](ZE::TextGenerator* t, ZE::Font*) { t->get_characterCount(); }},
        {"lineCount", [](ZE::TextGenerator* t, ZE::Font*) { t->get_lineCount(); }},
        {"rectExtents", [](ZE::TextGenerator* t, ZE::Font*) { t->get_rectExtents(); }},
        {"verts", [](ZE::TextGenerator* t, ZE::Font*) { t->get_verts(); }},
        {"populate", [](ZE::TextGenerator* t, ZE::Font* f) { t->Populate(TextApiString("b"), Settings(f)); }},
    };
    for (const Case& c : cases)
    {
        // Caught by hand because the parameter name is checked as well as the type. Managed
        // exceptions are thrown as pointers, and one of another type passes this handler and fails
        // the test.
        try
        {
            c.call(g.Get(), font);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (System::ArgumentNullException* e)
        {
            EXPECT_EQ(rt::ToUtf8(e->m_paramName.Get()), "_zeruz_self") << c.name;
        }
    }
}

namespace
{
// Points to a vector on the running test's stack. The handlers are plain functions without
// captures and use it unchecked, so a test sets it before anything can fire and takes its handlers
// off the event before clearing it.
std::vector<std::string>* g_TextApiRebuilt = nullptr;
void TextApiRebuiltFirst(Ref<ZE::Font>) { g_TextApiRebuilt->push_back("first"); }
// Records whether a font arrived, so a test can tell that the null it passed in reached the
// handler.
void TextApiRebuiltSecond(Ref<ZE::Font> f) { g_TextApiRebuilt->push_back(f ? "second" : "second-null"); }
void TextApiRebuiltThrowing(Ref<ZE::Font>) { ZE::Api::RaiseArgument("rebuilt handler failed"); }
struct TextApiRebuiltListener : System::Object
{
    void OnRebuilt() { g_TextApiRebuilt->push_back("callback"); }
    ZERUZ_CLASS(TextApiRebuiltListener, System::Object, "Game.dll", "", "TextApiRebuiltListener")
    {
        b.Method<&TextApiRebuiltListener::OnRebuilt>("OnRebuilt");
    }
};
}  // namespace

TEST_F(TextApiTest, TextureRebuildReachesHandlersInOrderThenTheFontsCallback)
{
    std::vector<std::string> seen;
    g_TextApiRebuilt = &seen;
    // These references are kept because removal needs them later. The event is static: a handler
    // left on it would run in later tests with the recording pointer null.
    Ref<ZE::Font::RebuiltHandler> first = ZE::Font::RebuiltHandler::Bind<&TextApiRebuiltFirst>();
    Ref<ZE::Font::RebuiltHandler> second = ZE::Font::RebuiltHandler::Bind<&TextApiRebuiltSecond>();
    ZE::Font::add_textureRebuilt(first);
    ZE::Font::add_textureRebuilt(second);
    ZE::Font* font = Dynamic();
    Ref<TextApiRebuiltListener> listener = rt::New<TextApiRebuiltListener>();
    // Unlike the event's handlers, this callback belongs to one font and is bound to an instance,
    // so the listener object is passed along as its target.
    font->m_FontTextureRebuildCallback = static_cast<ZE::FontTextureRebuildCallback*>(ZE::Delegates::Create(
        rt::ClassOf<ZE::FontTextureRebuildCallback>(), {}, listener.GetObject(), ZE::Delegates::MethodOf<&TextApiRebuiltListener::OnRebuilt>()));

    // The engine's own notification after a rebuild of the glyph texture.
    TextRendering::Font* native = static_cast<TextRendering::Font*>(GetCachedPtrFromScriptingWrapper(font));
    TextRendering::InvokeTextureRebuiltCallback(*native);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "callback"}));

    seen.clear();
    ZE::Font::remove_textureRebuilt(first);
    // Called directly, the managed entry lets its exception out. The event fires first, and only
    // then is the font used to reach its own callback, where the null raises.
    EXPECT_EQ(apitest::Thrown([] { ZE::Font::InvokeTextureRebuilt_Internal(nullptr); }), "NullReferenceException");
    EXPECT_EQ(seen, (std::vector<std::string>{"second-null"})) << "handlers run before the null font is refused";
    ZE::Font::remove_textureRebuilt(second);
    // Removing the last handler leaves a null event, not an empty delegate.
    EXPECT_EQ(ZE::Font::textureRebuilt, nullptr);
    g_TextApiRebuilt = nullptr;
}

TEST_F(TextApiTest, HandlersAddedFromFourThreadsAtOnceAreAllKept)
{
    std::vector<std::string> seen;
    g_TextApiRebuilt = &seen;
    constexpr int kPerThread = 50;
    // Held in a managed array on this stack: the collector does not scan
    // native containers, and the handlers not yet added have no other holder.
    Ref<rt::Array<Ref<ZE::Font::RebuiltHandler>>> handlers = rt::NewArray<Ref<ZE::Font::RebuiltHandler>>(4 * kPerThread);
    for (int i = 0; i < 4 * kPerThread; ++i)
        (*handlers)[i] = ZE::Font::RebuiltHandler::Bind<&TextApiRebuiltFirst>();
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A native thread has to be known to the runtime before it handles managed objects, or
            // the collector wouldn't scan its stack.
            RuntimeAttachThread(RuntimeGetDomain());
            ++ready;
            // A spinning start gate: no thread adds a handler until all four are attached. Without
            // it the first could be done before the last begins, and the adds would hardly
            // overlap.
            while (ready < 4)
            {
            }
            // Each thread takes its own slice of the array, thread 2 for example the handlers 100
            // to 149, so the event is the one thing they compete for.
            for (int i = 0; i < kPerThread; ++i)
                ZE::Font::add_textureRebuilt((*handlers)[t * kPerThread + i]);
        });
    for (std::thread& t : threads)
        t.join();
    // Adding builds a new combined delegate and stores it, so two threads starting from the same
    // old value could lose one of the handlers. Any such loss would leave fewer than 200. The
    // exact count also needs the event to be empty when the test starts.
    EXPECT_EQ(ZE::Delegates::HandlerCount(ZE::Font::textureRebuilt), 4 * kPerThread);
    for (int i = 0; i < 4 * kPerThread; ++i)
        ZE::Font::remove_textureRebuilt((*handlers)[i]);
    EXPECT_EQ(ZE::Font::textureRebuilt, nullptr);
    g_TextApiRebuilt = nullptr;
}

TEST_F(TextApiTest, ScriptMadeFontsGetTheirOwnEngineFontAndDestroyedOnesRaise)
{
    Ref<ZE::Font> made = rt::New<ZE::Font>();
    auto* native = static_cast<TextRendering::Font*>(GetCachedPtrFromScriptingWrapper(made.GetObject()));
    ASSERT_NE(native, nullptr);
    // Tracked by the fixture while it is alive, and taken off again below before the test destroys
    // it by hand.
    m_Objects.push_back(native);
    // The link must hold in both directions: the wrapper leads to the engine font, and the engine
    // font leads back to this same wrapper and not to a second one.
    EXPECT_EQ(static_cast<ScriptingObjectPtr>(made.GetObject()), native->GetCachedScriptingObject());
    EXPECT_EQ(rt::ToUtf8(made->get_name().Get()), "");
    EXPECT_FALSE(made->get_dynamic());
    EXPECT_EQ(made->get_fontSize(), native->m_FontSize);
    EXPECT_EQ(made->get_material(), nullptr);

    m_Objects.pop_back();
    DestroySingleObject(native);
    // The managed object outlives the engine font. Its calls must notice that and raise, not read
    // freed memory.
    EXPECT_EQ(apitest::Thrown([&] { made->get_fontSize(); }), "NullReferenceException");
    EXPECT_EQ(apitest::Thrown([&] { made->RequestCharactersInTexture(TextApiString("a"), 0); }), "NullReferenceException");
}

TEST_F(TextApiTest, TextMeshesReportTheirFontSizeAndWidenedAnchor)
{
    ZE::Font* font = Dynamic();
    GameObject* go = CreateGameObjectWithComponents("Text", {"Transform", "MeshRenderer", "TextMesh"});
    ASSERT_NE(go, nullptr);
    TextRenderingPrivate::TextMesh* mesh = go->QueryComponent<TextRenderingPrivate::TextMesh>();
    ASSERT_NE(mesh, nullptr);
    auto* script = rt::FromObject<ZE::TextMesh>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(mesh)));
    EXPECT_EQ(script->get_font(), nullptr);
    // The engine side takes the font by instance ID, while the script getter has to return the
    // same wrapper object again. Size and anchor are written straight to the fields, so the
    // getters are tested without going through a setter.
    mesh->SetFont(GetInstanceIDFromScriptingWrapper(font));
    mesh->m_FontSize = 33;
    mesh->m_Anchor = 8;
    EXPECT_EQ(script->get_font().Get(), font);
    EXPECT_EQ(script->get_fontSize(), 33);
    EXPECT_EQ(script->get_anchor(), ZE::TextAnchor::LowerRight);
    mesh->m_Anchor = -2;  // stored values are widened with their sign
    EXPECT_EQ(static_cast<int32_t>(script->get_anchor()), -2);
    DestroyObject(go);
}

TEST_F(TextApiTest, AThrowingRebuiltHandlerIsLoggedByTheEngineAndStopsTheLaterOnes)
{
    std::vector<std::string> seen;
    g_TextApiRebuilt = &seen;
    Ref<ZE::Font::RebuiltHandler> throwing = ZE::Font::RebuiltHandler::Bind<&TextApiRebuiltThrowing>();
    Ref<ZE::Font::RebuiltHandler> later = ZE::Font::RebuiltHandler::Bind<&TextApiRebuiltFirst>();
    // Order matters here: the throwing handler goes first, so an empty record shows that the
    // exception ended the run before the later handler got its turn.
    ZE::Font::add_textureRebuilt(throwing);
    ZE::Font::add_textureRebuilt(later);
    ZE::Font* font = Dynamic();
    auto* native = static_cast<TextRendering::Font*>(GetCachedPtrFromScriptingWrapper(font));
    // Unlike the direct managed call in the earlier test, the engine's entry point stops the
    // exception and logs it, so a faulty script can't unwind through engine code.
    EXPECT_NO_THROW(TextRendering::InvokeTextureRebuiltCallback(*native));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Messages("rebuilt handler failed"), 1u);
    ZE::Font::remove_textureRebuilt(throwing);
    ZE::Font::remove_textureRebuilt(later);
    g_TextApiRebuilt = nullptr;
}

namespace
{
// Kept out of line so that the references live in a frame that is gone when the caller collects.
// Inlined, leftovers in the caller's own frame could keep the generators reachable.
[[gnu::noinline]] void TextApiDropGenerators(int count)
{
    for (int i = 0; i < count; ++i)
        rt::New<ZE::TextGenerator>();
}
}  // namespace

TEST(TextApiGenerator, DroppedGeneratorsReleaseTheirEngineRecordOnceFinalized)
{
    if (!RuntimeCollectionEnabled())
        GTEST_SKIP() << "collection is off in this build";
    // Generators other tests dropped go first, so the count is this test's.
    zeruz_test::ScrubStack();
    RuntimeGCCollect();
    RuntimeRunFinalizers();
    // Taken after the first collection, so generators left over from other tests are already
    // counted and don't add to the difference.
    const int before = g_TextApiDestroys;
    constexpr int kDropped = 32;
    TextApiDropGenerators(kDropped);
    zeruz_test::ScrubStack();
    RuntimeGCCollect();
    RuntimeRunFinalizers();
    const int released = g_TextApiDestroys - before;
    // The collector may take a stale word on the stack for a reference, so a few generators can
    // survive and an exact count would be unreliable. More than half must go: 17 of 32 passes, 16
    // does not.
    EXPECT_GT(released * 2, kDropped) << released << " of " << kDropped << " unreachable generators were finalized";
}
