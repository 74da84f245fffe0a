// The font asset's stored forms, its set-up after loading, the face search
// from names to installed faces and the rasteriser, against FreeType's own
// reading of the installed files.
#include "tests/Modules/TextRendering/FontTestSupport.h"

#include <cmath>

#include "Classes/Services/DeviceInfo.h"
#include "Classes/Services/PathsAndFonts.h"
#include "Classes/Services/SystemFonts.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/TempDir.h"

namespace
{
using namespace fonttest;
using TextRendering::RasterizedGlyph;

// The one environment of the binary (the glyph texture tests share it).
const testing::Environment* const s_FontLoadingEnvironment = testing::AddGlobalTestEnvironment(new FontEnvironment);

// Adds nothing to FontTest but a suite name of its own.
class FontLoadingTest : public FontTest
{
};

// FreeType's own face over a file, closed with the object.
struct PlainFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A fatal assertion cannot be used in a constructor, so a failure is only recorded here and
    // the face stays null; the destructor allows for that.
    explicit PlainFace(const std::string& path)
    {
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    }
    ~PlainFace()
    {
        // The face goes before its library, because closing the library also discards the faces
        // still open in it.
        if (face != nullptr)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would release the same two handles a second time.
    PlainFace(const PlainFace&) = delete;
    PlainFace& operator=(const PlainFace&) = delete;
};

// A device profile in force until the scope ends, with every answer cached
// from the one before dropped, the installed-font table's too.
class DeviceProfileScope
{
public:
    DeviceProfileScope() : m_Saved(foundation::CurrentDeviceProfile()) {}
    ~DeviceProfileScope()
    {
        // The profile is put back before the caches are dropped, so whatever is asked next is
        // worked out from the restored device.
        foundation::SetCurrentDeviceProfile(m_Saved);
        Forget();
    }
    DeviceProfileScope(const DeviceProfileScope&) = delete;
    DeviceProfileScope& operator=(const DeviceProfileScope&) = delete;
    // Each call builds a whole new profile from the model and the one given line, so nothing of an
    // earlier call's line carries over. A line that does not parse ends only this function: the
    // failure is recorded and the previous profile stays in force.
    void Use(const std::string& line)
    {
        foundation::DeviceProfile profile;
        std::string error;
        ASSERT_TRUE(foundation::ParseDeviceProfile("model = iPhone10,3\n" + line + "\n", profile, error)) << error;
        foundation::SetCurrentDeviceProfile(profile);
        Forget();
    }

private:
    // Defaults, device details, paths and fonts, and the installed-font table each keep answers of
    // their own; one left standing would mix two devices.
    static void Forget()
    {
        foundation::ResetStandardUserDefaults();
        ResetDeviceInfoCaches();
        ResetPathAndFontCaches();
        TextRendering::ResetSystemFontTable();
    }
    foundation::DeviceProfile m_Saved;
};

TEST_F(FontLoadingTest, OlderStoredVersionsAreConvertedOnRead)
{
    struct Case
    {
        int version;
        float lineSpacing, descent;
    };
    // Stored line spacing 10, ascent 12, descent -3 (where stored).
    const Case cases[] = {{1, 11.0f, 2.0f}, {4, 10.0f, 2.0f}, {5, 10.0f, -3.0f}};
    // Only version 1 changes the spacing, from 10 to 11. Version 5 gives the stored descent of -3
    // back, while the two older versions come out with 2. Ascent and size are the same for all
    // three.
    for (const Case& c : cases)
    {
        StoredOldFont old;
        old.version = c.version;
        auto [tree, bytes] = old.Write();
        Font* font = NewFont();
        ASSERT_TRUE(ReadSafe(*font, tree, bytes)) << c.version;
        EXPECT_FLOAT_EQ(font->m_LineSpacing, c.lineSpacing) << c.version;
        EXPECT_FLOAT_EQ(font->GetImpl().m_Descent, c.descent) << c.version;
        EXPECT_FLOAT_EQ(font->GetImpl().m_Ascent, 12.0f) << c.version;
        EXPECT_EQ(font->m_FontSize, 16) << c.version;
    }
}

TEST_F(FontLoadingTest, CurrentLayoutSurvivesTheStreamedWriterAndReader)
{
    // Nearly every field gets a value of its own, so fields swapped or skipped between writer and
    // reader would show.
    Font* font = NewFont();
    FontImpl& f = font->GetImpl();
    font->m_LineSpacing = 21;
    font->m_FontSize = 19;
    f.m_Ascent = 15;
    f.m_Descent = -4;
    f.m_FontNames = {core::string("One"), core::string("Two")};
    f.m_Kerning = {{65, 86, -1.5f}, {84, 111, -2.0f}};
    CharacterInfo c;
    c.index = 7;
    c.uv = {0.25f, 0.5f, 0.125f, -0.25f};
    c.vert = {1, 9, 6, -10};
    c.advance = 7.5f;
    c.flipped = true;
    f.m_CharacterRects.push_back(c);
    const std::vector<uint8_t> bytes = WriteStreamed(*font);
    Font* copy = NewFont("Copy");
    ASSERT_TRUE(ReadStreamed(*copy, bytes));
    const FontImpl& g = copy->GetImpl();
    EXPECT_EQ(copy->m_FontSize, 19);
    EXPECT_FLOAT_EQ(copy->m_LineSpacing, 21);
    EXPECT_FLOAT_EQ(g.m_Descent, -4);
    ASSERT_EQ(g.m_FontNames.size(), 2u);
    EXPECT_EQ(g.m_FontNames[1], core::string("Two"));
    // Kerning depends on the order of the pair: 84 then 111 has an entry, the reverse has none and
    // yields 0.
    EXPECT_FLOAT_EQ(g.GetKerning(84, 111), -2.0f);
    EXPECT_FLOAT_EQ(g.GetKerning(111, 84), 0.0f);
    ASSERT_EQ(g.m_CharacterRects.size(), 1u);
    EXPECT_EQ(g.m_CharacterRects[0].index, 7u);
    EXPECT_FLOAT_EQ(g.m_CharacterRects[0].advance, 7.5f);
    EXPECT_TRUE(g.m_CharacterRects[0].flipped);

    // A dynamic font keeps no records in its stored form.
    f.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    // The source font still holds its character record here, so the empty list in the copy comes
    // from the change of convert case alone.
    Font* dynamicCopy = NewFont("DynamicCopy");
    ASSERT_TRUE(ReadStreamed(*dynamicCopy, WriteStreamed(*font)));
    EXPECT_TRUE(dynamicCopy->GetImpl().m_CharacterRects.empty());
}

TEST_F(FontLoadingTest, GridFontBecomesOneRecordPerCellSizedByItsTexture)
{
    StoredOldFont old;
    old.version = 3;
    old.gridFont = true;
    old.countX = 16;
    old.countY = 16;
    old.asciiStartOffset = 32;
    old.lineSpacing = 1.0f;
    // Keyed by character code: 32 + 17 is cell 17 once the start offset of 32 is taken off.
    old.perCharacterKerning = {{32 + 17, 0.5f}};
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1));
    // The font refers to its texture by instance ID; the size of that texture is what the set-up
    // after loading turns cells into texels with.
    old.texture = texture->GetInstanceID();
    auto [tree, bytes] = old.Write();
    Font* font = NewFont();
    ASSERT_TRUE(ReadSafe(*font, tree, bytes));
    const FontImpl& f = font->GetImpl();
    ASSERT_EQ(f.m_CharacterRects.size(), 256u);
    // Cell 17 of a grid 16 wide is column 1, row 1. Rows count from the top but v from the bottom,
    // so its lower edge is at 1 - 1/16 - 1/16 = 0.875.
    const CharacterInfo& cell = f.m_CharacterRects[17];
    EXPECT_FLOAT_EQ(cell.uv.width, 1.0f / 16);
    EXPECT_FLOAT_EQ(cell.uv.height, 1.0f / 16);
    EXPECT_FLOAT_EQ(cell.uv.x, 1.0f / 16);
    EXPECT_FLOAT_EQ(cell.uv.y, 1.0f - 1.0f / 16 - 1.0f / 16);
    // Advances are still in cells at this point: 0.5 from the kerning entry, and 1 for cell 18,
    // which has no entry.
    EXPECT_FLOAT_EQ(cell.advance, 0.5f);
    EXPECT_FLOAT_EQ(f.m_CharacterRects[18].advance, 1.0f);

    // Set-up multiplies by the cell width, so the advance of 0.5 becomes 8, and the line spacing
    // of 1 becomes 16.
    font->AwakeFromLoad(0);
    // Cells are 256 / 16 = 16 texels wide.
    EXPECT_FLOAT_EQ(f.m_PixelScale, 1.0f / 16);
    EXPECT_FLOAT_EQ(f.m_CharacterRects[0].vert.width, 16.0f);
    EXPECT_FLOAT_EQ(f.m_CharacterRects[0].vert.height, -16.0f);
    EXPECT_FLOAT_EQ(f.m_CharacterRects[17].advance, 8.0f);
    EXPECT_FLOAT_EQ(font->m_LineSpacing, 16.0f);
    // The cache answers the cell of a code: 'Q' is cell 'Q' - 32.
    TextRendering::Rectf vert, uv;
    // Starts as true, so the check below proves that the lookup writes the flag.
    bool flipped = true;
    EXPECT_TRUE(font->GetImpl().LookupGlyph('Q', 0, 0, vert, uv, flipped, nullptr, 1.0f));
    // 'Q' is 81, so its cell is 49 and its column 49 % 16 = 1, which puts u at 1/16.
    EXPECT_FLOAT_EQ(uv.x, float(('Q' - 32) % 16) / 16);
    EXPECT_FALSE(flipped);
}

TEST_F(FontLoadingTest, MalformedGridsAreRefusedWithoutRecords)
{
    // A zero on either side, a negative count, and two grids that are positive but large, with
    // 90000 and 65537 cells.
    const std::pair<int32_t, int32_t> grids[] = {{0, 16}, {16, 0}, {-4, 8}, {300, 300}, {65537, 1}};
    for (const auto& [x, y] : grids)
    {
        StoredOldFont old;
        old.gridFont = true;
        old.countX = x;
        old.countY = y;
        auto [tree, bytes] = old.Write();
        Font* font = NewFont();
        // Cleared for each grid, so the message found below belongs to this one.
        m_Log.messages.clear();
        // The result of the read is left out of the test; what counts is that no records exist,
        // the scale stays positive and the message is logged.
        ReadSafe(*font, tree, bytes);
        EXPECT_TRUE(font->GetImpl().m_CharacterRects.empty()) << x << " x " << y;
        EXPECT_GT(font->GetImpl().m_PixelScale, 0.0f) << x << " x " << y;
        EXPECT_TRUE(m_Log.Has("malformed character grid")) << x << " x " << y;
    }
}

TEST_F(FontLoadingTest, EmbeddedFaceGivesMetricsAndLeadsTheNames)
{
    const std::vector<char> data = ReadFileBytes(kLiberationSansPath);
    ASSERT_FALSE(data.empty());
    // The family read from the file is expected ahead of the name given here, which stays as the
    // second choice.
    Font* font = NewDynamicFont(data, {"Arial"}, 32);
    const FontImpl& f = font->GetImpl();
    ASSERT_EQ(f.m_FontNames.size(), 2u);
    EXPECT_EQ(f.m_FontNames[0], core::string("Liberation Sans"));
    EXPECT_EQ(f.m_FontNames[1], core::string("Arial"));

    PlainFace plain(kLiberationSansPath);
    // A height of 0 means the same as the width, so this asks for 32 pixels both ways.
    ASSERT_EQ(FT_Set_Pixel_Sizes(plain.face, 32, 0), 0);
    const float ppem = float(plain.face->size->metrics.y_ppem);
    // The face stores its metrics in font units. Multiplying by pixels per em over units per em
    // gives pixels: in a face of 2048 units, 1024 units at 32 pixels are 16.
    EXPECT_FLOAT_EQ(f.m_Ascent, float(plain.face->ascender) * ppem / float(plain.face->units_per_EM));
    EXPECT_FLOAT_EQ(font->m_LineSpacing, float(plain.face->height) * ppem / float(plain.face->units_per_EM));

    // A name equal to the file's family stays alone.
    Font* same = NewDynamicFont(data, {"Liberation Sans"}, 32, "Same");
    EXPECT_EQ(same->GetImpl().m_FontNames.size(), 1u);
}

TEST_F(FontLoadingTest, LoadingFailuresFallBackToNamedFaces)
{
    // With neither a file nor names to go by, the font is given one name, and its metrics come
    // from the face found under it.
    Font* unnamed = NewDynamicFont({}, {}, 16, "Unnamed");
    EXPECT_TRUE(m_Log.Has("Font does not contain font names!"));
    ASSERT_EQ(unnamed->GetImpl().m_FontNames.size(), 1u);
    EXPECT_EQ(unnamed->GetImpl().m_FontNames[0], core::string("Arial"));
    // "Arial" is answered by its metric-compatible installed alias.
    EXPECT_GT(unnamed->GetImpl().m_Ascent, 0.0f);

    // Cleared so that the message checked next can only come from the truncated font.
    m_Log.messages.clear();
    std::vector<char> truncated = ReadFileBytes(kLiberationSansPath);
    // Room for the 12-byte header and at most five whole 16-byte entries of the table directory,
    // so the face cannot be opened from memory.
    truncated.resize(100);
    Font* broken = NewDynamicFont(truncated, {"DejaVu Sans"}, 20, "Broken");
    EXPECT_TRUE(m_Log.Has("Failed to load font from memory"));
    // No embedded face opened, so no family name was put in front and the given name stands alone.
    ASSERT_EQ(broken->GetImpl().m_FontNames.size(), 1u);
    PlainFace plain(InstalledPath("DejaVu Sans"));
    ASSERT_EQ(FT_Set_Pixel_Sizes(plain.face, 20, 0), 0);
    EXPECT_FLOAT_EQ(broken->GetImpl().m_Ascent,
                    float(plain.face->ascender) * float(plain.face->size->metrics.y_ppem) / float(plain.face->units_per_EM));
    // Metrics and glyphs both come from the installed face, so the font stays usable despite its
    // damaged data.
    EXPECT_TRUE(broken->GetImpl().RasterizeGlyph('A', 20, 1.0f, 0).ok);
}

TEST_F(FontLoadingTest, CaseConversionWorksOnTheLowByte)
{
    // Convert case 2 lowers, 1 raises and 0 leaves the code whole; the start offset is subtracted
    // last. 'z' with case 1 and offset 32 becomes 'Z', 90, then 58. With case 2, 0x141 is cut to
    // 0x41 and lowered to 97.
    struct Case
    {
        int32_t convertCase, offset;
        uint32_t code;
        // Signed, because an index can fall below zero: 0xE9 read as a signed byte is -23.
        int32_t index;
    };
    const Case cases[] = {
        {2, 0, 'A', 'a'},          {2, 0, 'a', 'a'},       {1, 0, 'a', 'A'},         {1, 32, 'z', 'Z' - 32},
        {0, 0, 'A', 'A'},          {0, 32, 0x4E2D, 0x4E2D - 32},
        {2, 0, 0x141, 'A' + 32},   // low byte 0x41 lowered
        {1, 0, 0x1E9, int8_t(0xE9)}, // low byte kept, read as a signed byte
    };
    Font* font = NewFont();
    for (const Case& c : cases)
    {
        // One font serves all the cases, so both fields are set each time and nothing carries over
        // from the case before.
        font->GetImpl().m_ConvertCase = c.convertCase;
        font->GetImpl().m_AsciiStartOffset = c.offset;
        EXPECT_EQ(font->GetImpl().CharacterToIndex(c.code), c.index) << c.convertCase << " " << c.code;
    }
}

TEST_F(FontLoadingTest, StyleWordsInNamesRetryTheBareFamily)
{
    struct Case
    {
        const char* name;
        int32_t styleBits;
        const char* family;
    };
    const Case cases[] = {{"DejaVu Sans Bold", 1, "DejaVu Sans"}, {"Liberation Sans Bold Italic", 3, "Liberation Sans"},
                          {"Liberation Sans Italic", 2, "Liberation Sans"}};
    for (const Case& c : cases)
    {
        Font* font = NewDynamicFont({}, {c.name}, 16, c.name);
        FT_Face face = font->GetImpl().FindFaceForCharacter(0, 'A');
        ASSERT_NE(face, nullptr) << c.name;
        // FreeType reports the family without its style words, so this shows that the words were
        // taken off the name, while the style bits show that they still chose the face: 1 is bold,
        // 2 italic, 3 both.
        EXPECT_STREQ(face->family_name, c.family) << c.name;
        EXPECT_EQ(TextRendering::FaceStyleBits(face), c.styleBits) << c.name;
    }
}

// The families tried for a character no named face has: the text module's
// own, then the shell's order for the device's preferred language.
TEST_F(FontLoadingTest, FallbackFamiliesFollowTheDevicesPreferredLanguage)
{
    DeviceProfileScope device;
    struct Case
    {
        const char* languages;
        const char* head[4];
    };
    const Case cases[] = {
        {"ko-KR", {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"}},
        {"zh-Hant-TW", {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"}},
        {"ja-JP", {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.languages);
        // This also drops the cached list, so the reference below is fetched anew for each
        // language and not kept from one pass to the next.
        device.Use(std::string("languages = ") + c.languages);
        const std::vector<core::string>& names = TextRendering::GetFallbackFontNames();
        // Indices 0 to 8 are the module's own names, 9 to 26 the shell's, and 27 the one added at
        // the end.
        ASSERT_EQ(names.size(), 9u + 18u + 1u);
        EXPECT_EQ(names[0], "Arial");
        EXPECT_EQ(names[8], "Nirmala UI");
        // The three languages order the same four families differently at indices 9 to 12; the
        // names checked after them are the same for each language.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(names[9 + i], c.head[i]) << i;
        EXPECT_EQ(names[13], ".Sukhumvit Set UI");
        EXPECT_EQ(names[26], ".LastResort");
        EXPECT_EQ(names.back(), "LastResort");
        // Asked again, the same list.
        EXPECT_EQ(&TextRendering::GetFallbackFontNames(), &names);
    }
}

// "System Font" names the shell's user-interface font from system version
// 13; below that it is a family like any other, which nothing installs.
TEST_F(FontLoadingTest, SystemFontNamesTheShellsInterfaceFaceFromVersion13)
{
    DeviceProfileScope device;
    device.Use("systemVersion = 16.4");
    // Asked while 16.4 is in force and kept as a copy, so the expected face stays the same when
    // the loop changes the version.
    const SystemFontInfo ui = GetSystemUIFontInfo();
    ASSERT_FALSE(ui.path.empty());
    PlainFace plain(ui.path.c_str());
    ASSERT_NE(plain.face, nullptr);
    struct Case
    {
        const char* version;
        bool found;
    };
    for (const Case& c : {Case{"16.4", true}, Case{"12.4", false}})
    {
        SCOPED_TRACE(c.version);
        device.Use(std::string("systemVersion = ") + c.version);
        Font* font = NewDynamicFont({}, {"System Font"}, 16, c.version);
        FT_Face face = font->GetImpl().FindFace(core::string("System Font"), 0);
        // Checks both outcomes at once: a face for 16.4 and none for 12.4, where the remaining
        // checks have nothing to look at.
        ASSERT_EQ(face != nullptr, c.found);
        if (face == nullptr)
            continue;
        // The two faces belong to different FreeType libraries, so they are matched by family and
        // glyph count and not by pointer.
        EXPECT_STREQ(face->family_name, plain.face->family_name);
        EXPECT_EQ(face->num_glyphs, plain.face->num_glyphs);
        EXPECT_EQ(TextRendering::FaceStyleBits(face), 0);
        EXPECT_TRUE(font->GetImpl().RasterizeGlyph('A', 16, 1.0f, 0).ok);
        // A style the interface font is not asked in is the same face, also
        // once the plain style has its entry.
        FT_Face bold = font->GetImpl().FindFace(core::string("System Font"), 1);
        // Unlike an installed family that lacks a bold face, the interface font answers a bold
        // request with a face instead of null.
        ASSERT_NE(bold, nullptr);
        EXPECT_STREQ(bold->family_name, plain.face->family_name);
    }
}

// A family whose only installed face is its plain one: asked in bold, the
// platform answers that plain face of the same family, so the bold name is
// unavailable and the style falls back to the plain face.
TEST_F(FontLoadingTest, AStyleAnInstalledFamilyLacksIsUnavailable)
{
    zeruz_test::TempDir dir;
    // The installed file is looked up while the ordinary configuration still applies; the private
    // one lists only the folder it is copied to, and has its own cache folder.
    dir.Write("fonts/DejaVuSans.ttf", zeruz_test::ReadFile(InstalledPath("DejaVu Sans")));
    const std::string conf = dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + dir.File("fonts") +
                                                         "</dir>\n<cachedir>" + dir.File("cache") + "</cachedir>\n</fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    // The configuration and the font table are both dropped, so the lookups below read the new
    // file and cannot answer from fonts found earlier.
    ResetSystemFontConfiguration();
    TextRendering::ResetSystemFontTable();
    Font* font = NewDynamicFont({}, {"DejaVu Sans"}, 16);
    FT_Face plainFace = font->GetImpl().FindFace(core::string("DejaVu Sans"), 0);
    FT_Face boldFace = font->GetImpl().FindFace(core::string("DejaVu Sans"), 1);
    // FindFace is asked for exactly one style, whereas this lookup may fall back to another style
    // that has the glyph.
    FT_Face glyphFace = font->GetImpl().FindFaceWithGlyph(core::string("DejaVu Sans"), 1, 'A');
    ::unsetenv("FONTCONFIG_FILE");
    // The ordinary configuration returns before the first assertion, because a fatal one leaves
    // the test at once and would leave later tests with a single installed font.
    ResetSystemFontConfiguration();
    TextRendering::ResetSystemFontTable();
    ASSERT_NE(plainFace, nullptr);
    EXPECT_EQ(boldFace, nullptr);
    // The same face object and not merely an equal one: the fallback reuses the face already open
    // for the plain style.
    EXPECT_EQ(glyphFace, plainFace);
}

TEST_F(FontLoadingTest, InstalledFaceRasterisesAsFreeTypeDoes)
{
    const std::string path = InstalledPath("DejaVu Sans");
    ASSERT_FALSE(path.empty());
    Font* font = NewDynamicFont({}, {"DejaVu Sans"}, 24);
    // Opened in a library of its own, so sizes and glyph slots set here do not disturb the font
    // under test.
    PlainFace plain(path);
    // Modes 0 and 1: smooth unhinted and hinted; 2: monochrome.
    const std::pair<int32_t, FT_Int32> modes[] = {{0, FT_LOAD_NO_HINTING}, {1, FT_LOAD_DEFAULT}, {2, FT_LOAD_TARGET_MONO}};
    for (const auto& [mode, flags] : modes)
    {
        font->GetImpl().m_FontRenderingMode = mode;
        const RasterizedGlyph glyph = font->GetImpl().RasterizeGlyph('g', 24, 1.0f, 0);
        ASSERT_TRUE(glyph.ok);
        // Sizes are in 64ths of a point, and at 72 dots per inch a point is a pixel, so this is 24
        // pixels; the width of 0 follows the height.
        ASSERT_EQ(FT_Set_Char_Size(plain.face, 0, 24 * 64, 72, 72), 0);
        ASSERT_EQ(FT_Load_Char(plain.face, 'g', flags), 0);
        ASSERT_EQ(FT_Render_Glyph(plain.face->glyph, mode == 2 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = plain.face->glyph->bitmap;
        ASSERT_EQ(glyph.width, int(b.width)) << mode;
        ASSERT_EQ(glyph.rows, int(b.rows)) << mode;
        // Left and top are the bitmap's offsets from the pen position and baseline, already in
        // whole pixels.
        EXPECT_FLOAT_EQ(glyph.vert.x, float(plain.face->glyph->bitmap_left));
        EXPECT_FLOAT_EQ(glyph.vert.y, float(plain.face->glyph->bitmap_top));
        // The advance is in 64ths of a pixel: 960, for instance, would be 15 pixels.
        EXPECT_FLOAT_EQ(glyph.advance, float(plain.face->glyph->metrics.horiAdvance) / 64.0f);
        for (int r = 0; r < glyph.rows; ++r)
            for (int x = 0; x < glyph.width; ++x)
            {
                int expected = 0;
                // A monochrome bitmap packs eight pixels to a byte, leftmost in the highest bit: x
                // = 10 is byte 1, bit 7 - 2 = 5. The rasteriser gives a byte per pixel instead,
                // 255 for a set bit and 0 for a clear one.
                if (mode == 2)
                    expected = (b.buffer[r * b.pitch + x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                else
                    expected = b.buffer[r * b.pitch + x];
                // Each bitmap is walked by its own pitch, since the two may pad their rows
                // differently, as packed and unpacked rows do.
                ASSERT_EQ(int(glyph.pixels[r * glyph.pitch + x]), expected) << "mode " << mode << " at " << x << "," << r;
            }
    }
    m_Log.messages.clear();
    // A mode outside the three above is reported in the log, yet a glyph is still produced.
    font->GetImpl().m_FontRenderingMode = 7;
    EXPECT_TRUE(font->GetImpl().RasterizeGlyph('g', 24, 1.0f, 0).ok);
    EXPECT_TRUE(m_Log.Has("Unknown font rendering mode."));
}

} // namespace
