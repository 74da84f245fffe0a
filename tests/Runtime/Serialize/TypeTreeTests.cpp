/*
 * Exercises the type tree that describes stored objects, and the table of common names it shares.
 * Trees are built node by node or read from two stored forms, a recursive one and a flat blob, and
 * both readers advance a cursor and report failure through their return value. The tests then walk
 * trees by level, compare them, and use one to locate a script reference inside raw object bytes.
 * Names are held as offsets, so much of the checking concerns which buffer an offset refers to and
 * whether it lies inside.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
TEST(CommonStringTable, OffsetsAreThoseOfTheFileFormat)
{
    EXPECT_EQ(GetCommonStringBufferSize(), 1153u);
    const struct
    {
        const char* text;
        int32_t offset;
    } cases[] = {{"AABB", 0}, {"int", 222}, {"m_Script", 490}, {"SInt32", 807}, {"UInt32", 914}, {"unsigned int", 934},
        {"Type*", 1051}, {"m_PrefabAsset", 1138}, {"NotInTable", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(FindCommonStringOffset(c.text), c.offset) << c.text;
    const char* entry = FindCommonString("int");
    // Looking up an entry by the table's own pointer gives back that same pointer, so a common
    // string has one address.
    EXPECT_EQ(FindCommonString(entry), entry);
    // The size counts the final terminator: 1153 bytes put it at index 1152.
    EXPECT_EQ(GetCommonStringBuffer()[1152], '\0');
}

TEST(TypeTree, NamesGoToTheCommonTableOrTheOwnBufferOnce)
{
    TypeTree tree;
    // The top bit marks an offset into the common table, here 222 for "int"; an offset without it
    // points into the tree's own buffer.
    EXPECT_EQ(tree.AssignStringOffset("int"), 0x80000000u | 222u);
    const uint32_t own = tree.AssignStringOffset("m_MyField");
    EXPECT_EQ(own & 0x80000000u, 0u);
    EXPECT_EQ(tree.AssignStringOffset("m_MyField"), own);
    EXPECT_NE(tree.AssignStringOffset("m_Other"), own);
    EXPECT_STREQ(tree.OffsetToString(own), "m_MyField");
    EXPECT_STREQ(tree.OffsetToString(0x80000000u | 222u), "int");
}

TEST(TypeTree, NavigationFollowsLevels)
{
    TypeTree tree;
    TypeTreeIterator root = tree.Root();
    EXPECT_FALSE(root.FirstChild());
    EXPECT_FALSE(root.NextSibling());
    EXPECT_FALSE(root.Parent());
    // Builds root with children a and b, and x below a. The iterators taken here are still used
    // after later AddChild calls, so they must survive the growth of the node list.
    TypeTreeIterator a = tree.AddChild(root);
    tree.SetFieldName(a, "a");
    TypeTreeIterator ax = tree.AddChild(a);
    tree.SetFieldName(ax, "x");
    TypeTreeIterator b = tree.AddChild(root);
    tree.SetFieldName(b, "b");
    EXPECT_EQ(root.FirstChild(), a);
    EXPECT_EQ(a.NextSibling(), b);
    // x is the last node under a; b sits on a shallower level and therefore must not count as its
    // sibling.
    EXPECT_FALSE(ax.NextSibling());
    EXPECT_EQ(ax.Parent(), a);
    EXPECT_EQ(a.LastSibling(), b);
    EXPECT_EQ(b.LastSibling(), b);
    EXPECT_EQ(root.FindChildByPath("a.x"), ax);
    EXPECT_FALSE(root.FindChildByPath("a.y"));
    // Path parts are compared as whole names split at the dots, so "ab" matches neither a nor b.
    EXPECT_FALSE(root.FindChildByPath("ab"));
    EXPECT_EQ(tree.Nodes().size(), 4u);
}

// The recursive stored form, written here by hand.
struct LegacyWriter
{
    std::vector<uint8_t> bytes;
    // The extra byte copies the terminator, which is what ends a name in this form.
    void Str(const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); }
    void I32(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // Format version 9: size, index, array flag, version, meta flags, children.
    void Node(const char* type, const char* name, int32_t size, int32_t children)
    {
        Str(type);
        Str(name);
        I32(size);
        I32(0);
        I32(0);
        I32(1);
        I32(0);
        I32(children);
    }
};

TEST(TypeTree, LegacyFormLimitsAndRenames)
{
    {
        LegacyWriter w;
        w.Node("Base", "Base", 4, 1);
        w.Node("SInt32", "m_Value", 4, 0);
        TypeTree tree;
        // The reader moves this cursor forward; after a full read it must stand exactly at the end
        // of the bytes.
        const uint8_t* at = w.bytes.data();
        ASSERT_TRUE(tree.ReadLegacy(at, w.bytes.data() + w.bytes.size(), 9, false));
        EXPECT_EQ(at, w.bytes.data() + w.bytes.size());
        // The stored type name "SInt32" is replaced by "int" while reading, so later lookups see
        // one spelling.
        EXPECT_STREQ(tree.Root().FirstChild().TypeName(), "int");
    }
    // One parent may have up to 5000 children; the tree with 5001 is well formed apart from that
    // and must be refused.
    for (int children : {5000, 5001})
    {
        LegacyWriter w;
        w.Node("Base", "Base", -1, children);
        for (int i = 0; i < children; ++i)
            w.Node("int", "v", 4, 0);
        TypeTree tree;
        const uint8_t* at = w.bytes.data();
        EXPECT_EQ(tree.ReadLegacy(at, w.bytes.data() + w.bytes.size(), 9, false), children == 5000) << children;
    }
    // A chain in which each node announces one child and the last announces none, so only the
    // nesting limit of 50 can make the read fail.
    for (int depth : {50, 51})
    {
        LegacyWriter w;
        for (int i = 0; i < depth; ++i)
            w.Node("Generic", "n", -1, i + 1 < depth ? 1 : 0);
        TypeTree tree;
        const uint8_t* at = w.bytes.data();
        EXPECT_EQ(tree.ReadLegacy(at, w.bytes.data() + w.bytes.size(), 9, false), depth == 50) << depth;
    }
    {
        LegacyWriter w;
        w.Node("Base", "Base", 4, 1);
        // The parent announces a child, but its type name breaks off after one byte; the search
        // for the terminator has to stop at the end of the data.
        w.bytes.push_back('x');
        TypeTree tree;
        const uint8_t* at = w.bytes.data();
        EXPECT_FALSE(tree.ReadLegacy(at, w.bytes.data() + w.bytes.size(), 9, false)) << "a name without its NUL";
    }
}

TEST(TypeTree, BlobFormRefusesWhatDoesNotFitOrPointsOutside)
{
    TypeTree source;
    TypeTreeIterator child = source.AddChild(source.Root());
    source.SetFieldName(child, "m_Own");
    source.SetTypeName(child, "int");
    // The blob starts with two 32-bit words, the node count and the string buffer size, followed
    // by the raw nodes and then the strings.
    std::vector<uint8_t> blob(8);
    const uint32_t nodeCount = static_cast<uint32_t>(source.Nodes().size());
    const uint32_t stringSize = static_cast<uint32_t>(source.StringBuffer().size());
    std::memcpy(blob.data(), &nodeCount, 4);
    std::memcpy(blob.data() + 4, &stringSize, 4);
    const uint8_t* nodes = reinterpret_cast<const uint8_t*>(source.Nodes().data());
    blob.insert(blob.end(), nodes, nodes + nodeCount * sizeof(TypeTreeNode));
    blob.insert(blob.end(), source.StringBuffer().begin(), source.StringBuffer().end());

    TypeTree good;
    const uint8_t* at = blob.data();
    ASSERT_TRUE(good.ReadBlob(at, blob.data() + blob.size(), false));
    EXPECT_TRUE(TypeTree::Equals(good.Root(), source.Root()));

    TypeTree cut;
    at = blob.data();
    // One byte less cuts into the string buffer, so the announced sizes no longer fit.
    EXPECT_FALSE(cut.ReadBlob(at, blob.data() + blob.size() - 1, false));

    std::vector<uint8_t> bad = blob;
    // Without the top bit, 999 refers to the tree's own buffer, which is far shorter.
    const uint32_t outside = 999;
    std::memcpy(bad.data() + 8 + 24 + 8, &outside, 4);  // the child's field name offset
    TypeTree broken;
    at = bad.data();
    EXPECT_FALSE(broken.ReadBlob(at, bad.data() + bad.size(), false));

    bad = blob;
    // A level may not skip ahead of the node before it, since the child would then have no parent
    // on the level between.
    bad[8 + 24 + 2] = 3;  // the child two levels below the root
    at = bad.data();
    EXPECT_FALSE(broken.ReadBlob(at, bad.data() + bad.size(), false));
}

TEST(TypeTree, EqualityIgnoresArrayFlagAndIndexButNotChildren)
{
    TypeTree a, b;
    for (TypeTree* t : {&a, &b})
    {
        TypeTreeIterator c = t->AddChild(t->Root());
        t->SetFieldName(c, "x");
        t->SetTypeName(c, "float");
        t->Node(c).m_ByteSize = 4;
    }
    b.Nodes()[1].m_IsArray = 1;
    b.Nodes()[1].m_Index = 7;
    EXPECT_TRUE(TypeTree::Equals(a.Root(), b.Root()));
    b.Nodes()[1].m_MetaFlag |= 0x4000;
    EXPECT_FALSE(TypeTree::Equals(a.Root(), b.Root()));
    // The flag is put back so that the extra child alone causes the next inequality.
    b.Nodes()[1].m_MetaFlag &= ~0x4000u;
    b.AddChild(b.Root());
    EXPECT_FALSE(TypeTree::Equals(a.Root(), b.Root()));
}

TEST(TypeTree, ScriptReferenceNeedsFixedFieldsBeforeIt)
{
    // Layout: one byte for m_Enabled, padding up to 4, the file index at 4 and the path id from 8.
    std::vector<uint8_t> object(16, 0);
    const int32_t fileIndex = 1, pathID = -5;
    std::memcpy(object.data() + 4, &fileIndex, 4);
    // Only four bytes of the id are written and the rest stay zero. Getting -5 back therefore
    // needs a sign-extended 32-bit read; eight bytes would give 4294967291.
    std::memcpy(object.data() + 8, &pathID, 4);
    MemoryCacheReader cache(object);
    for (bool variableFirst : {false, true})
    {
        TypeTree tree;
        TypeTreeIterator first = tree.AddChild(tree.Root());
        tree.SetFieldName(first, "m_Enabled");
        // A size of -1 means the length varies, so the position of the script field behind it
        // cannot be added up from the tree. With size 1 the 0x4000 flag rounds the position up
        // from 1 to 4.
        tree.Node(first).m_ByteSize = variableFirst ? -1 : 1;
        tree.Node(first).m_MetaFlag = 0x4000;
        TypeTreeIterator script = tree.AddChild(tree.Root());
        tree.SetFieldName(script, "m_Script");
        tree.Node(script).m_ByteSize = 12;
        int32_t file = 0;
        int64_t path = 0;
        EXPECT_EQ(TypeTree::ReadScriptReference(tree, cache, 0, object.size(), false, file, path), !variableFirst);
        if (!variableFirst)
        {
            EXPECT_EQ(file, 1);
            EXPECT_EQ(path, -5);
        }
    }
}
} // namespace
