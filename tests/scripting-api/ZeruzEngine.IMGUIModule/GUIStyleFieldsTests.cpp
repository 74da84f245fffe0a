// GUI styles held in script fields, singly, in arrays and in lists: written,
// read and written again byte for byte, described by the type tree in the
// stored order, read by name, and their texture and font references visited
// by the remapper.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/SerializationCommands.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

namespace ZE = ZeruzEngine;
using rt::Ref;

namespace styletest
{
template<class T>
using List = System::Collections::Generic::List<T>;

// A script class with the three ways a style can be held: a single field, an array and a list. The
// tests move it through each transfer with TransferScriptingObject.
struct StyleFields : ZE::MonoBehaviour
{
    Ref<ZE::GUIStyle> style;
    // MakeHolder leaves this field null, so the tests can see what each transfer does with a
    // missing style.
    Ref<ZE::GUIStyle> unset;
    Ref<rt::Array<Ref<ZE::GUIStyle>>> styles;
    Ref<List<Ref<ZE::GUIStyle>>> listed;
    ZERUZ_CLASS(StyleFields, ZE::MonoBehaviour, "Game.dll", "Game", "StyleFieldsProbe")
    {
        // The order of these calls is the order of the stored bytes. The byte tests need style
        // first, then unset, then styles: they find the array's count right after two single
        // styles.
        b.Field("style", &StyleFields::style).Field("unset", &StyleFields::unset).Field("styles", &StyleFields::styles).Field("listed", &StyleFields::listed);
    }
};
// The same script before it held any style.
struct NoStyles : ZE::MonoBehaviour
{
    // Registers no fields, so a type tree made from this class has none of the style names in it.
    ZERUZ_CLASS(NoStyles, ZE::MonoBehaviour, "Game.dll", "Game", "NoStylesProbe") {}
};
}  // namespace styletest

ZERUZ_REGISTER(styletest::StyleFields)
ZERUZ_REGISTER(styletest::NoStyles)

namespace
{
using styletest::StyleFields;

// Gives the live native record behind a managed style, not a copy, so a write through the result
// changes the style itself. There is no null check: the style must exist and own a record.
GUIStyle& Native(const Ref<ZE::GUIStyle>& style) { return *static_cast<GUIStyle*>(style->m_Ptr); }

// Every serialized member away from its default; the pair after the
// content offset too, which is copied but not stored.
void FillStyle(GUIStyle& s, int32_t firstTexture, int32_t font)
{
    // Four letters need no padding, so the name takes 4 + 4 = 8 bytes. The offsets worked out in
    // the byte test depend on this length.
    s.m_Name = "held";
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        // Each state gets its own ID, so a swapped or skipped state shows. With firstTexture 100
        // the backgrounds are 100 to 107.
        s.m_States[i].m_Background = firstTexture + i;
        // Steps of one eighth are exact in a float, so colours can be compared for equality after
        // a round trip.
        s.m_States[i].m_TextColor = ColorRGBAf(0.125f * float(i), 0.5f, 1, 0.75f);
    }
    // Each side of each offset is told apart from its neighbours: offset 0 is 0, 1, 2, 3 and
    // offset 3 is 3, 4, 5, 6.
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        s.m_Offsets[i] = RectOffset{i, i + 1, i + 2, i + 3};
    s.m_Font = font;
    s.m_Alignment = 4;
    // The four flags are the reverse of a new style's, which has rich text and stretch width on,
    // word wrap and stretch height off. A flag that is not transferred therefore shows up.
    s.m_WordWrap = true;
    s.m_RichText = false;
    s.m_TextClipping = 1;
    s.m_ImagePosition = 3;
    s.m_ContentOffset = GUIPoint{1.5f, -2};
    s.m_ClipOffset = GUIPoint{7, 8};
    s.m_FixedWidth = 30;
    s.m_FixedHeight = 20;
    s.m_FontSize = 14;
    s.m_FontStyle = 2;
    s.m_StretchWidth = false;
    s.m_StretchHeight = true;
}

// Compares by exact value, floats included, since a transfer copies the numbers unchanged.
// m_ClipOffset is left out because it is not stored and would differ after a read. The checks are
// EXPECT, so one call reports every member that differs.
void ExpectSameStoredMembers(const GUIStyle& a, const GUIStyle& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
    {
        EXPECT_EQ(a.m_States[i].m_Background, b.m_States[i].m_Background) << "state " << i;
        EXPECT_EQ(a.m_States[i].m_TextColor, b.m_States[i].m_TextColor) << "state " << i;
    }
    for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
        EXPECT_EQ(std::memcmp(&a.m_Offsets[i], &b.m_Offsets[i], sizeof(RectOffset)), 0) << "offset " << i;
    EXPECT_EQ(a.m_Font, b.m_Font);
    EXPECT_EQ(a.m_Alignment, b.m_Alignment);
    EXPECT_EQ(a.m_WordWrap, b.m_WordWrap);
    EXPECT_EQ(a.m_RichText, b.m_RichText);
    EXPECT_EQ(a.m_TextClipping, b.m_TextClipping);
    EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition);
    EXPECT_EQ(a.m_ContentOffset.x, b.m_ContentOffset.x);
    EXPECT_EQ(a.m_ContentOffset.y, b.m_ContentOffset.y);
    EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth);
    EXPECT_EQ(a.m_FixedHeight, b.m_FixedHeight);
    EXPECT_EQ(a.m_FontSize, b.m_FontSize);
    EXPECT_EQ(a.m_FontStyle, b.m_FontStyle);
    EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth);
    EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight);
}

// Makes the object from its runtime class and views it as the test's struct. Its style fields
// start null; the reads fill them in.
StyleFields* NewHolder() { return reinterpret_cast<StyleFields*>(ScriptingObjectNew(rt::ClassOf<StyleFields>())); }
ScriptingObjectPtr AsObject(StyleFields* h) { return reinterpret_cast<ScriptingObjectPtr>(h); }

// Runs the holder through the plain binary writer into a vector. CompleteWriting has to follow the
// transfer and come before the return, so that the cached writer is finished when the bytes are
// used.
std::vector<uint8_t> Write(StyleFields* holder)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(memory);
    TransferScriptingObject(writer, AsObject(holder), rt::ClassOf<StyleFields>(), nullptr);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads into an existing holder and returns the position at which the reader ended. A result equal
// to bytes.size() means the whole input was used up, with nothing left over.
size_t Read(StyleFields* holder, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader memory(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(memory, 0, bytes.size());
    TransferScriptingObject(reader, AsObject(holder), rt::ClassOf<StyleFields>(), nullptr);
    return reader.GetCachedReader().End();
}

// Copies four bytes out, so the offset need not be aligned. The offset is not checked against the
// size: callers must know that at + 4 lies within the vector.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Records every reference it is shown and maps one ID to another.
class MapFunctor : public GenerateIDFunctor
{
public:
    int32_t from = 0, to = 0;
    // Grows over every pass made with the same functor; it is not cleared between passes.
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        // The ID is recorded before it is mapped, so seen holds what was stored in the styles, not
        // the replacement.
        seen.push_back(id);
        return id == from ? to : id;
    }
};

class GUIStyleFields : public testing::Test
{
protected:
    // A set, because a record may be offered more than once, by repeated calls of Own on one
    // holder, and must be destroyed only once.
    std::set<void*> m_Records;
    void SetUp() override
    {
        RegisterAllInternalCalls();
        CreateIMGUIModule();
        RegisterBuiltinSerializationTables();
    }
    void TearDown() override
    {
        // The records go first, while the module they belong to still exists.
        for (void* r : m_Records)
            ZE::GUIStyle::Internal_Destroy(r);
        DestroyIMGUIModule();
    }
    // Styles do not free their records when collected: the test frees every
    // record a holder's styles own, once.
    void Own(StyleFields* h)
    {
        auto own = [&](const Ref<ZE::GUIStyle>& s) {
            // Skips null fields and elements as well as styles without a record, so holders that
            // are only partly filled can be passed in.
            if (s && s->m_Ptr != nullptr)
                m_Records.insert(s->m_Ptr);
        };
        own(h->style);
        own(h->unset);
        // The array and the list may themselves be null, as in a holder read from cut data.
        if (h->styles)
            for (int32_t i = 0; i < h->styles->get_Length(); ++i)
                own((*h->styles)[i]);
        if (h->listed)
            for (int32_t i = 0; i < h->listed->get_Count(); ++i)
                own(h->listed->get_Item(i));
    }
    // Builds the common test data: a filled single style, a null field, an array with a gap and a
    // list of two, seven style places in all. The caller has to pass the result to Own, or its
    // records are not freed.
    StyleFields* MakeHolder()
    {
        StyleFields* h = NewHolder();
        h->style = ZE::GUIStyle::Make();
        FillStyle(Native(h->style), 100, 200);
        // Slot 1 stays null on purpose, to test a missing element between two present ones.
        h->styles = rt::NewArray<Ref<ZE::GUIStyle>>(3);
        (*h->styles)[0] = ZE::GUIStyle::Make();
        Native((*h->styles)[0]).m_Name = "first";
        (*h->styles)[2] = ZE::GUIStyle::Make();
        // IDs 300 to 307 and 400 do not overlap with the first style's, so an ID such as 103
        // belongs to one style only.
        FillStyle(Native((*h->styles)[2]), 300, 400);
        h->listed = rt::New<styletest::List<Ref<ZE::GUIStyle>>>();
        h->listed->Add(ZE::GUIStyle::Make());
        // Each list element differs from a new style in one member, and not the same one, which
        // shows up elements that are swapped or lost.
        Native(h->listed->get_Item(0)).m_FontSize = 9;
        h->listed->Add(ZE::GUIStyle::Make());
        Native(h->listed->get_Item(1)).m_States[GUIStyle::kOnActive].m_Background = 77;
        return h;
    }
};

TEST_F(GUIStyleFields, TheStyleEntryEndsEveryTableAndKeepsItsReferences)
{
    for (uint8_t kind : {1, 3, 5, 6, 7})
    {
        const BuiltinSerializationTable* table = GetBuiltinSerializationTable({kind, 0});
        ASSERT_NE(table, nullptr);
        // This must stop the test on failure, since entries[31] below needs 32 entries. Index 31
        // is then also the last one.
        ASSERT_EQ(table->entries.size(), 32u) << int(kind);
        const BuiltinSerializationEntry& e = table->entries[31];
        EXPECT_EQ(e.klass, rt::ClassOf<ZE::GUIStyle>());
        EXPECT_EQ(e.metaFlags, 0u);
        EXPECT_EQ(e.references, 1u);
        EXPECT_EQ(e.fixedBuffer, nullptr);
    }
    // A new native style, as the engine makes it.
    Ref<ZE::GUIStyle> fresh = ZE::GUIStyle::Make();
    // This style is in no holder, so Own cannot find it and its record is added by hand.
    m_Records.insert(fresh->m_Ptr);
    const GUIStyle& n = Native(fresh);
    // The first and the last state stand for all eight: a new style's text is opaque black.
    EXPECT_EQ(n.m_States[GUIStyle::kNormal].m_TextColor, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(n.m_States[GUIStyle::kOnFocused].m_TextColor, ColorRGBAf(0, 0, 0, 1));
    EXPECT_TRUE(n.m_RichText);
    EXPECT_TRUE(n.m_StretchWidth);
    EXPECT_FALSE(n.m_StretchHeight);
    EXPECT_FALSE(n.m_WordWrap);
}

TEST_F(GUIStyleFields, StylesArraysAndListsWriteReadAndWriteTheSameBytes)
{
    StyleFields* holder = MakeHolder();
    Own(holder);
    const std::vector<uint8_t> bytes = Write(holder);
    // A null field stays null; it is written as a new style is.
    EXPECT_FALSE(holder->unset);
    // The name's count, its 4 bytes; 8 states of a reference (4 + 8) and a
    // colour (16); 4 offsets of 16; the font reference: the font size comes
    // next, then the font style, then the alignment.
    const size_t sizes = 8 + 8 * 28 + 4 * 16 + 12;
    // Keeps the IntAt calls below in range. The last one reads the four bytes from sizes + 8,
    // which end at sizes + 12; sizes is 8 + 224 + 64 + 12 = 308, so that end is 320.
    ASSERT_GT(bytes.size(), sizes + 12);
    EXPECT_EQ(IntAt(bytes, 0), 4);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, "held", 4), 0);
    EXPECT_EQ(IntAt(bytes, 8), 100) << "the normal background's reference";
    // State 7 starts at 8 + 7 * 28 = 204, and its reference comes before its colour. The ID is 100
    // + 7.
    EXPECT_EQ(IntAt(bytes, 8 + 7 * 28), 107) << "the on-focused background's reference";
    EXPECT_EQ(IntAt(bytes, sizes - 12), 200) << "the font reference";
    EXPECT_EQ(IntAt(bytes, sizes), 14);
    EXPECT_EQ(IntAt(bytes, sizes + 4), 2);
    EXPECT_EQ(IntAt(bytes, sizes + 8), 4);

    StyleFields* copy = NewHolder();
    EXPECT_EQ(Read(copy, bytes), bytes.size());
    Own(copy);
    ASSERT_TRUE(copy->style);
    ExpectSameStoredMembers(Native(copy->style), Native(holder->style));
    EXPECT_EQ(Native(copy->style).m_ClipOffset.x, 0) << "the unstored pair keeps its default";
    ASSERT_TRUE(copy->unset) << "a null field receives a new style";
    // The null field was written as a default style, so what comes back equals a freshly
    // constructed native one.
    ExpectSameStoredMembers(Native(copy->unset), GUIStyle());
    ASSERT_TRUE(copy->styles);
    ASSERT_EQ(copy->styles->get_Length(), 3);
    ASSERT_TRUE((*copy->styles)[1]) << "a null element receives a new style";
    EXPECT_EQ(Native((*copy->styles)[0]).m_Name, "first");
    ExpectSameStoredMembers(Native((*copy->styles)[2]), Native((*holder->styles)[2]));
    ASSERT_TRUE(copy->listed);
    ASSERT_EQ(copy->listed->get_Count(), 2);
    EXPECT_EQ(Native(copy->listed->get_Item(0)).m_FontSize, 9);
    EXPECT_EQ(Native(copy->listed->get_Item(1)).m_States[GUIStyle::kOnActive].m_Background, 77);
    // The copy has real styles where the holder had nulls, yet the bytes match, because a null is
    // written just as a new style is.
    EXPECT_EQ(Write(copy), bytes);

    // A second read into the same holder keeps the styles and the array.
    ZE::GUIStyle* kept = copy->style.Get();
    // Addresses are kept rather than contents, since a replaced object with equal contents would
    // pass a comparison by value.
    rt::Array<Ref<ZE::GUIStyle>>* keptArray = copy->styles.Get();
    Read(copy, bytes);
    EXPECT_EQ(copy->style.Get(), kept);
    EXPECT_EQ(copy->styles.Get(), keptArray);

    // A count of styles the bytes left cannot hold reads as none.  The
    // array's count follows the two single styles, 344 bytes each after
    // their names ("held" and the empty one).
    const size_t stylesCount = (8 + 344) + (4 + 344);
    // Confirms that the offset, 352 + 348 = 700, really is the array's count before it is
    // overwritten; otherwise the test would damage some other value.
    ASSERT_EQ(IntAt(bytes, stylesCount), 3);
    std::vector<uint8_t> huge = bytes;
    const int32_t claimed = 0x7FFFFFFF;
    std::memcpy(huge.data() + stylesCount, &claimed, 4);
    StyleFields* bounded = NewHolder();
    Read(bounded, huge);
    // Own takes whatever the altered data produced; only the array's length is checked.
    Own(bounded);
    ASSERT_TRUE(bounded->styles);
    EXPECT_EQ(bounded->styles->get_Length(), 0);

    // Cut short: the reader stays inside the bytes.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(sizes) + 2);
    StyleFields* partial = NewHolder();
    // The cut is at byte 310, two bytes into the font size, so the data ends in the middle of a
    // number.
    EXPECT_LE(Read(partial, cut), cut.size());
    Own(partial);
}

TEST_F(GUIStyleFields, TheTypeTreeGivesTheStoredOrderAndASafeReadGoesByName)
{
    TypeTree tree;
    {
        TypeTreeGenerator generator(tree, 0);
        generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        // The object is null: the generator needs only the class to describe the fields. "Base"
        // wraps them, so the paths below start at a field name.
        TransferScriptingObject(generator, nullptr, rt::ClassOf<StyleFields>(), nullptr);
        generator.EndTransfer();
    }
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator style = root.FindChildByPath("style");
    ASSERT_FALSE(style.IsNull());
    EXPECT_STREQ(style.TypeName(), "GUIStyle");
    std::vector<std::string> names;
    for (TypeTreeIterator c = style.FirstChild(); c; c = c.NextSibling())
        names.push_back(c.Name());
    // All 26 stored members in order. The font size, font style and alignment follow the font,
    // which agrees with the offsets checked in the byte test, and m_ClipOffset is absent.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover",
                                               "m_OnActive", "m_OnFocused", "m_Border", "m_Margin", "m_Padding", "m_Overflow", "m_Font",
                                               "m_FontSize", "m_FontStyle", "m_Alignment", "m_WordWrap", "m_RichText", "m_TextClipping",
                                               "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight", "m_StretchWidth",
                                               "m_StretchHeight"}));
    EXPECT_STREQ(root.FindChildByPath("style.m_Normal").TypeName(), "GUIStyleState");
    EXPECT_STREQ(root.FindChildByPath("style.m_Normal.m_Background").TypeName(), "PPtr<Texture2D>");
    // Both bits of the mask have to be set; other flags on the node are ignored.
    EXPECT_EQ(root.FindChildByPath("style.m_Normal.m_Background.m_PathID").GetNode()->m_MetaFlag & 0x800001u, 0x800001u);
    EXPECT_STREQ(root.FindChildByPath("style.m_Normal.m_TextColor").TypeName(), "ColorRGBA");
    EXPECT_STREQ(root.FindChildByPath("style.m_Border").TypeName(), "RectOffset");
    EXPECT_STREQ(root.FindChildByPath("style.m_Font").TypeName(), "PPtr<Font>");
    EXPECT_STREQ(root.FindChildByPath("style.m_ContentOffset").TypeName(), "Vector2f");
    EXPECT_STREQ(root.FindChildByPath("style.m_StretchHeight").TypeName(), "bool");
    // An array and a list have the same shape in the tree, with the element type at Array.data.
    EXPECT_STREQ(root.FindChildByPath("styles.Array.data").TypeName(), "GUIStyle");
    EXPECT_STREQ(root.FindChildByPath("listed.Array.data").TypeName(), "GUIStyle");

    StyleFields* holder = MakeHolder();
    Own(holder);
    const std::vector<uint8_t> bytes = Write(holder);
    StyleFields* safe = NewHolder();
    {
        MemoryCacheReader memory(bytes);
        SafeBinaryReader reader(0);
        // The tree describes the bytes, and the reader looks fields up in it by name. The
        // BeginTransfer name and type match those the tree was generated with.
        reader.Init(tree.Root(), memory, 0, bytes.size());
        reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
        TransferScriptingObject(reader, AsObject(safe), rt::ClassOf<StyleFields>(), nullptr);
        reader.EndTransfer();
    }
    Own(safe);
    ASSERT_TRUE(safe->style);
    ExpectSameStoredMembers(Native(safe->style), Native(holder->style));
    // A read by name ends in the same state as the plain read: writing the result gives the
    // original bytes again.
    EXPECT_EQ(Write(safe), bytes);

    // Data stored without the style fields leaves them as they are.
    TypeTree bare;
    {
        TypeTreeGenerator generator(bare, 0);
        generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptingObject(generator, nullptr, rt::ClassOf<styletest::NoStyles>(), nullptr);
        generator.EndTransfer();
    }
    // safe already holds styles from the read above, so a field that is reset or replaced can be
    // noticed.
    ZE::GUIStyle* before = safe->style.Get();
    const std::vector<uint8_t> nothing;
    {
        MemoryCacheReader memory(nothing);
        SafeBinaryReader reader(0);
        // The tree has no style fields and there are zero bytes, while the transfer below still
        // asks for the fields of StyleFields, so none of the names is found.
        reader.Init(bare.Root(), memory, 0, 0);
        reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
        TransferScriptingObject(reader, AsObject(safe), rt::ClassOf<StyleFields>(), nullptr);
        reader.EndTransfer();
    }
    EXPECT_EQ(safe->style.Get(), before);
    ExpectSameStoredMembers(Native(safe->style), Native(holder->style));
    ASSERT_TRUE(safe->styles);
    EXPECT_EQ(safe->styles->get_Length(), 3);
}

TEST_F(GUIStyleFields, TheRemapperVisitsTheBackgroundsThenTheFont)
{
    StyleFields* holder = MakeHolder();
    Own(holder);
    MapFunctor functor;
    functor.from = 103;
    functor.to = 900;
    {
        // With false as the last argument the IDs are shown to the functor but its answers are not
        // stored; the second pass uses true.
        PPtrRemapper look(functor, 0, false);
        TransferScriptingObject(look, AsObject(holder), rt::ClassOf<StyleFields>(), nullptr);
    }
    // The pass put a new style in the null field, whose record the first call could not have seen.
    // Records already in the set are not added twice.
    Own(holder);
    // Guards begin() + 9 on the next line.
    ASSERT_GE(functor.seen.size(), 9u);
    // The first nine IDs come from the style field, the first one registered: eight backgrounds in
    // state order, then the font.
    EXPECT_EQ(std::vector<int32_t>(functor.seen.begin(), functor.seen.begin() + 9), (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 200}));
    // Single, null, three elements, two list elements: nine references each.
    EXPECT_EQ(functor.seen.size(), 7u * 9u);
    EXPECT_EQ(Native(holder->style).m_States[3].m_Background, 103) << "not written back";
    EXPECT_TRUE(holder->unset) << "a null field holds a new style after the pass";
    {
        PPtrRemapper write(functor, 0, true);
        TransferScriptingObject(write, AsObject(holder), rt::ClassOf<StyleFields>(), nullptr);
    }
    // State 3 held 100 + 3 = 103, the ID being mapped, so it becomes 900. Its neighbour 104 is
    // returned unchanged and stays.
    EXPECT_EQ(Native(holder->style).m_States[3].m_Background, 900);
    EXPECT_EQ(Native(holder->style).m_States[4].m_Background, 104);
}
}  // namespace
