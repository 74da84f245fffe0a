// Fonts and text meshes written by the data builder read back through the
// engine's own transfers.
#include <gtest/gtest.h>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

#include <fstream>

namespace
{
// Describes a font and a text mesh, builds them into one file and checks the fields after the
// engine has read them back. A second test feeds single bad fields to the builder and looks for
// the matching message. Both use the builder and file system set up here and a temporary directory
// of their own.
class TextFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }
    template<class T>
    T* Produce()
    {
        // The caller owns the object and must pass it to DestroySingleObject. Until it is read
        // into, it holds nothing from the file.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    zeruz_test::TempDir m_Dir;
};

TEST_F(TextFieldsTest, FontAndTextMeshReadBack)
{
    {
        // The inner block closes the stream, so the bytes are on disk before the builder opens the
        // file.
        std::ofstream out(m_Dir.File("face.bin"), std::ios::binary);
        out << "not really a face";
    }
    // The literal is split around the embed line because the path of the face file is known only
    // at run time.
    const std::string description = R"(
file level
object 1 Texture2D
size 32 32
object 2 Font
name Label
fontname First Family
fontname Second Family
dynamic 1
embed )" + m_Dir.File("face.bin") + R"(
size 24
renderingmode 2
padding 3
linespacing 27.5
ascent 20
descent -5
texture 1
object 3 TextMesh
text Hello there
font 2
anchor 4
alignment 1
fontsize 18
fontstyle 2
richtext 0
color 10 20 30 40
charactersize 0.25
tabsize 2
offsetz -1
)";
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, m_Dir.Path(), error)) << error;
    SerializedFile* level = new SerializedFile();
    ASSERT_EQ(level->InitializeRead(core::string(m_Dir.File("level").c_str())), kSerializedFileOK);

    TextRendering::Font* font = Produce<TextRendering::Font>();
    ASSERT_TRUE(level->ReadObject(2, *font, kReadWriteFromSerializedFile));
    const TextRendering::FontImpl& impl = font->GetImpl();
    EXPECT_STREQ(font->GetName(), "Label");
    // Each fontname line adds a name to the list instead of replacing the one before, and the
    // order of the lines is kept.
    ASSERT_EQ(impl.m_FontNames.size(), 2u);
    EXPECT_STREQ(impl.m_FontNames[1].c_str(), "Second Family");
    EXPECT_TRUE(impl.IsDynamic());
    // The text is no font at all, so equality shows that embed stores the file's bytes as they
    // are. The string is built from a range because the data carries no terminator.
    EXPECT_EQ(std::string(impl.m_FontData.begin(), impl.m_FontData.end()), "not really a face");
    EXPECT_EQ(font->GetFontSize(), 24);
    EXPECT_EQ(impl.m_FontRenderingMode, 2);
    EXPECT_EQ(impl.m_CharacterPadding, 3);
    // 27.5 has an exact binary form, as do the other fractions used here, so plain equality holds
    // without a tolerance.
    EXPECT_EQ(font->GetLineSpacing(), 27.5f);
    EXPECT_EQ(impl.m_Descent, -5.0f);

    TextRenderingPrivate::TextMesh* mesh = Produce<TextRenderingPrivate::TextMesh>();
    ASSERT_TRUE(level->ReadObject(3, *mesh, kReadWriteFromSerializedFile));
    EXPECT_STREQ(mesh->GetText().c_str(), "Hello there");
    EXPECT_EQ(mesh->m_Anchor, 4);
    EXPECT_EQ(mesh->m_Alignment, 1);
    EXPECT_EQ(mesh->m_FontSize, 18);
    EXPECT_EQ(mesh->m_FontStyle, 2);
    EXPECT_FALSE(mesh->m_RichText);
    // The four color numbers are red, green, blue and alpha in that order, so the third is 30 and
    // the last 40.
    EXPECT_EQ(mesh->m_Color.b, 30);
    EXPECT_EQ(mesh->m_Color.a, 40);
    EXPECT_EQ(mesh->m_CharacterSize, 0.25f);
    EXPECT_EQ(mesh->m_TabSize, 2.0f);
    EXPECT_EQ(mesh->m_OffsetZ, -1.0f);
    DestroySingleObject(mesh);
    DestroySingleObject(font);
    level->Release();
}

TEST_F(TextFieldsTest, BadFontFieldsAreRefused)
{
    // Each case pairs a description with a piece of the message it must cause, so a build that
    // fails for some other reason does not pass. The color case goes one past 255, the top of a
    // byte channel.
    const struct
    {
        const char* text;
        const char* fragment;
    } cases[] = {
        {"file f\nobject 1 Font\nrenderingmode 4\n", "renderingmode"},
        {"file f\nobject 1 Font\nembed /nonexistent/face.ttf\n", "cannot read font file"},
        {"file f\nobject 1 Font\ntexture 7\n", "is no Texture2D"},
        {"file f\nobject 1 TextMesh\ncolor 1 2 3 256\n", "color"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(BuildDataFromDescription(c.text, m_Dir.Path(), error)) << c.text;
        // Only a fragment is searched for, which leaves the rest of the message free to change.
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}
} // namespace
