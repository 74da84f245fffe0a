/*
 * Checks how property names turn into integer ids and back, through one registry shared by the
 * whole process. Plain names get dense ids counted up from 1, while built-in vectors, matrices and
 * textures have fixed ids with a tag in the top two bits. Since the cases share that registry,
 * most of them compare new ids with the count read just before instead of with fixed numbers. The
 * two cases that take the registry down hold a guard that puts the old ids back, and there exact
 * ids can be expected.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "tests/support/FreshName.h"
#include "tests/support/StaticInitializerEnvironment.h"

ZERUZ_TEST_STATIC_INITIALIZER_ENVIRONMENT();

namespace
{
// Recorded before the registry exists: their ids come at set-up.
FastPropertyName s_EarlyFirst("_EarlyStaticFirst");
// Objects in one source file are constructed in order of definition, so this one must stay
// directly below the first: a case expects their ids to be neighbours.
FastPropertyName s_EarlySecond("_EarlyStaticSecond");

// Interns the name if it is new, so a call can raise the registry's count. Calling it again with
// the same text gives the same id.
int32_t Id(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property.index;
}

// The registry lives as long as the process, and names made by static
// constructors keep the ids set-up gave them.  A case that takes it down
// builds it again on leaving with every interned name at its old id, so the
// cases after it find the registry as start-up left it.
class RegistryRebuiltOnLeaving
{
public:
    // Must run while the registry is still up, as it reads the texts back through GetName. Id 0
    // belongs to the empty name and needs no replay, so a count of 4 means the texts of ids 1, 2
    // and 3 are saved.
    RegistryRebuiltOnLeaving()
    {
        for (int32_t id = 1; id < GetInternedPropertyNameCount(); ++id)
        {
            FastPropertyName name;
            // Setting the index by hand skips Init, so the text is looked up from the id without
            // interning anything.
            name.index = id;
            m_Texts.emplace_back(name.GetName());
        }
    }
    // Replays the texts in their old order. Numbering starts again at 1 after a clean-up, so the
    // text at position 0 gets id 1, the one at position 1 gets id 2, and so on. A mismatch is
    // reported with EXPECT, which lets the remaining names still be interned.
    ~RegistryRebuiltOnLeaving()
    {
        CleanupPropertyNames();
        InitPropertyNames();
        for (size_t i = 0; i < m_Texts.size(); ++i)
            EXPECT_EQ(Id(m_Texts[i].c_str()), static_cast<int32_t>(i + 1)) << m_Texts[i];
    }

private:
    // Own copies of the texts, which therefore outlive the clean-up. Position i holds the name of
    // id i + 1.
    std::vector<std::string> m_Texts;
};

TEST(FastPropertyName, NamesFromStaticConstructorsGetIdsAtSetUpInOrder)
{
    ASSERT_TRUE(ArePropertyNamesInitialized());
    EXPECT_GT(s_EarlyFirst.index, 0);
    EXPECT_EQ(s_EarlySecond.index, s_EarlyFirst.index + 1);
    EXPECT_STREQ(s_EarlyFirst.GetName(), "_EarlyStaticFirst");
    EXPECT_EQ(Id("_EarlyStaticSecond"), s_EarlySecond.index);
    EXPECT_EQ(GetPendingPropertyNameCount(), 0);
}

TEST(FastPropertyName, IdTable)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        // The text GetName gives back. It differs from the name passed in for an alias, and for an
        // array's bare name, which stands for element 0.
        const char* canonical;
        // Array size as seen from this id: the full length at an array's first element, 1
        // elsewhere. Texture rows carry a 1 that the loop does not compare.
        int count;
    };
    // The top two bits give the kind: 01 vector, 10 matrix, 11 texture. The rest is the index
    // within that kind. zeruz_LightColor fills vector indices 0 to 7, so zeruz_LightPosition2 at
    // 0x4000000A is index 10, two past a first position at 8.
    const Case cases[] = {
        {"glstate_light2_position", 0x4000000A, "zeruz_LightPosition2", 1},
        {"zeruz_LightPosition2", 0x4000000A, "zeruz_LightPosition2", 1},
        {"zeruz_LightColor", 0x40000000, "zeruz_LightColor0", 8},
        {"zeruz_LightColor0", 0x40000000, "zeruz_LightColor0", 8},
        {"glstate_light3_spotDirection", 0x40000013, "zeruz_SpotDirection3", 1},
        {"zeruz_CameraWorldClipPlanes", 0x4000005A, "zeruz_CameraWorldClipPlanes0", 6},
        {"zeruz_HalfStereoSeparation", 0x40000078, "zeruz_HalfStereoSeparation", 1},
        {"zeruz_WorldToShadow", 0x80000006, "zeruz_WorldToShadow0", 4},
        {"_World2Shadow0", 0x80000006, "zeruz_WorldToShadow0", 4},
        {"zeruz_WorldToShadow0", 0x80000006, "zeruz_WorldToShadow0", 4},
        {"_LightMatrix0", 0x8000000F, "zeruz_WorldToLight", 1},
        {"glstate_matrix_projection", 0x80000000, "glstate_matrix_projection", 1},
        {"zeruz_MatrixPreviousMI", 0x80000014, "zeruz_MatrixPreviousMI", 1},
        {"white", 0xC0000000, "white", 1},
        {"bump", 0xC0000009, "bump", 1},
        {"zeruz_ProbeVolumeSH", 0xC0000018, "zeruz_ProbeVolumeSH", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FastPropertyName property;
        property.Init(c.name);
        EXPECT_EQ(property.Bits(), c.id);
        EXPECT_STREQ(property.GetName(), c.canonical);
        EXPECT_TRUE(property.IsBuiltin());
        const int index = property.BuiltinIndex();
        if (property.IsBuiltinVector())
        {
            EXPECT_EQ(BuiltinVectorArraySize(index), c.count);
        }
        else if (property.IsBuiltinMatrix())
        {
            EXPECT_EQ(BuiltinMatrixArraySize(index), c.count);
        }
    }
    // Index 1 lies inside the eight light colours and matrix index 7 inside the four shadow
    // matrices that begin at 6. Neither is a first element, so both report 1.
    EXPECT_EQ(BuiltinVectorArraySize(1), 1);
    EXPECT_EQ(BuiltinMatrixArraySize(7), 1);
}

TEST(FastPropertyName, SpecialNamesAndOutOfRangeIds)
{
    EXPECT_EQ(Id(""), 0);
    EXPECT_EQ(Id("<noninit>"), -1);
    FastPropertyName fresh;
    EXPECT_EQ(fresh.index, -1);
    EXPECT_STREQ(fresh.GetName(), "<noninit>");

    // Asking for the reserved text must not add it to the registry as an ordinary name.
    const int32_t before = GetInternedPropertyNameCount();
    EXPECT_EQ(Id("<noninit>"), -1);
    EXPECT_EQ(GetInternedPropertyNameCount(), before);

    // One past the last vector (index 120), matrix (20) and texture (24), then an untagged id far
    // above the number of interned names.
    const int32_t outOfRange[] = {0x40000079, static_cast<int32_t>(0x80000015), static_cast<int32_t>(0xC0000019), 0x3FFFFFFF};
    for (int32_t id : outOfRange)
    {
        FastPropertyName property;
        property.index = id;
        EXPECT_STREQ(property.GetName(), "<noninit>") << std::hex << id;
    }
    EXPECT_STREQ(BuiltinVectorName(121), "<noninit>");
    EXPECT_STREQ(BuiltinMatrixName(21), "<noninit>");
    EXPECT_STREQ(BuiltinTextureName(25), "<noninit>");
    EXPECT_STREQ(PerDrawMatrixName(6), "<noninit>");
    EXPECT_STREQ(PerDrawMatrixName(5), "zeruz_MatrixVP");
}

TEST(FastPropertyName, PerDrawMatrixNamesAreNotInterningTables)
{
    int index = -1;
    ASSERT_TRUE(FindPerDrawMatrixName("_Object2World", &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(FindPerDrawMatrixName("_World2Object", &index));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(FindPerDrawMatrixName("zeruz_MatrixVP", &index));
    EXPECT_EQ(index, 5);
    // Differs from zeruz_MatrixVP in the last character alone, so a match on a prefix would be
    // caught here.
    EXPECT_FALSE(FindPerDrawMatrixName("zeruz_MatrixV_", &index));
    EXPECT_FALSE(FindBuiltinVectorName("_Object2World", &index));

    FastPropertyName property;
    property.Init("_Object2World");
    // Both checks are needed: a built-in vector id such as 0x40000000 is also positive as a signed
    // integer, so the sign does not prove that a name is a plain one.
    EXPECT_FALSE(property.IsBuiltin());
    EXPECT_GT(property.index, 0);
    EXPECT_STREQ(property.GetName(), "_Object2World");
}

TEST(FastPropertyName, NewNamesAreDenseAndStable)
{
    const std::string stem = FreshName("_Dense");
    const std::string textA = stem + "A";
    const std::string textB = stem + "B";
    // The count includes id 0, so it equals the id the next new name will get. It has to be read
    // before the first Id call below.
    const int32_t next = GetInternedPropertyNameCount();
    const int32_t a = Id(textA.c_str());
    const int32_t b = Id(textB.c_str());
    EXPECT_EQ(a, next);
    EXPECT_EQ(b, next + 1);
    EXPECT_EQ(Id(textA.c_str()), a);
    EXPECT_EQ(GetInternedPropertyNameCount(), next + 2);
    // Case matters; built-in ids are not numbered.
    EXPECT_NE(Id((stem + "a").c_str()), a);
    EXPECT_EQ(GetInternedPropertyNameCount(), next + 3);
    Id("zeruz_SHAr");
    EXPECT_EQ(GetInternedPropertyNameCount(), next + 3);
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "_ZeruzFBInput" + std::to_string(i);
        const int32_t id = Id(name.c_str());
        FastPropertyName back;
        back.index = id;
        EXPECT_STREQ(back.GetName(), name.c_str());
    }
    EXPECT_EQ(ShaderPropertyNameToID(nullptr), -1);
    EXPECT_EQ(ShaderPropertyNameToID(textB.c_str()), b);
}

TEST(FastPropertyName, HashIsZlibCrc32MaskedTo28Bits)
{
    // The last name ends in two bytes above 0x7F, which would hash differently if characters were
    // widened as signed values.
    const char* names[] = {"", "_MainTex", "_Color", "zeruz_LightColor0", "a", "_HashOnlyName_\xc3\xa9"};
    for (const char* name : names)
    {
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name)));
        EXPECT_EQ(ComputePropertyNameHash(name), static_cast<uint32_t>(crc) & 0x0FFFFFFFu) << name;
    }
    const int32_t id = Id("_HashOnlyName_\xc3\xa9");
    EXPECT_EQ(FindPropertyNameByHash(ComputePropertyNameHash("_HashOnlyName_\xc3\xa9")), id);
    // Built-in names enter the map when first interned.
    Id("zeruz_LightColor0");
    EXPECT_EQ(FindPropertyNameByHash(ComputePropertyNameHash("zeruz_LightColor0")), 0x40000000);
    // A hash no known name has.
    uint32_t unknown = 0;
    // Ends because the registry holds a finite number of names, far fewer than there are 28-bit
    // hashes.
    while (FindPropertyNameByHash(unknown) != -1)
        ++unknown;
    EXPECT_EQ(FindPropertyNameByHash(unknown), -1);
}

TEST(FastPropertyName, TwoThreadsInterningOneNewNameGetOneId)
{
    for (int round = 0; round < 50; ++round)
    {
        // A new name in each round, since one already interned would test the lookup and not the
        // race to insert.
        const std::string name = FreshName("_RaceName");
        const int32_t before = GetInternedPropertyNameCount();
        std::atomic<int> ready{0};
        // Starts at -2, which is neither a real id nor the -1 of an unset name, so a slot left
        // unwritten shows up in the checks.
        int32_t ids[2] = {-2, -2};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
        {
            // The round's variables are captured by reference, which is sound because both threads
            // are joined before the round ends. The slot number t is copied, as the loop goes on
            // changing it.
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                // Both threads spin until the other has arrived, so that the two Init calls
                // overlap as closely as possible.
                while (ready.load() < 2)
                {
                }
                FastPropertyName property;
                property.Init(name.c_str());
                ids[t] = property.index;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(ids[0], before);
        EXPECT_EQ(GetInternedPropertyNameCount(), before + 1);
        FastPropertyName back;
        back.index = ids[0];
        EXPECT_EQ(name, back.GetName());
    }
}

TEST(FastPropertyName, PendingListKeepsNamesBeyondItsSlots)
{
    // Declared before the clean-up so that it saves the names first, and before the other locals
    // so that it is destroyed after them. It also runs when an ASSERT leaves the case early.
    RegistryRebuiltOnLeaving rebuilt;
    CleanupPropertyNames();
    ASSERT_FALSE(ArePropertyNamesInitialized());
    constexpr int kCount = 620;
    std::vector<std::string> texts;
    texts.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        texts.push_back("_Pending" + std::to_string(i));
    std::vector<FastPropertyName> names(kCount);
    for (int i = 0; i < kCount; ++i)
        names[static_cast<size_t>(i)].Init(texts[static_cast<size_t>(i)].c_str());
    EXPECT_EQ(GetPendingPropertyNameCount(), kCount);
    // The id is already there before set-up: it is given when the name is recorded, and the loop
    // below checks that set-up keeps it.
    EXPECT_EQ(names[0].index, 1);

    InitPropertyNames();
    ASSERT_TRUE(ArePropertyNamesInitialized());
    EXPECT_EQ(Id(""), 0);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(names[static_cast<size_t>(i)].index, i + 1);
        EXPECT_EQ(texts[static_cast<size_t>(i)], names[static_cast<size_t>(i)].GetName());
    }
    EXPECT_EQ(GetPendingPropertyNameCount(), 0);
    // The pending names hold 1 to 620, so the first name interned after set-up gets 621.
    EXPECT_EQ(Id("_AfterPending"), kCount + 1);
}

// Names made before set-up in objects that are gone, moved or made from a
// text that is gone by then: set-up touches none of them and every copy
// holds the id the name keeps.
TEST(FastPropertyName, NamesMadeBeforeSetUpMayMoveOrBeGone)
{
    RegistryRebuiltOnLeaving rebuilt;
    CleanupPropertyNames();
    ASSERT_FALSE(ArePropertyNamesInitialized());
    // The object is gone at once, yet its name stays recorded and takes the first id.
    delete new FastPropertyName("_GoneBeforeSetUp");
    std::vector<FastPropertyName> moved;
    moved.emplace_back("_MovedBeforeSetUp");
    moved.emplace_back(std::string("_FromATemporaryText").c_str());
    moved.emplace_back("_GoneBeforeSetUp");
    moved.emplace_back("_World2Shadow0");
    moved.emplace_back("zeruz_LightColor");
    moved.emplace_back("white");
    moved.emplace_back("");
    moved.emplace_back("<noninit>");
    // Growing moves the elements and frees their first place.
    moved.reserve(moved.capacity() * 4);
    const std::vector<FastPropertyName> before = moved;
    // One entry per construction from a text: the deleted object and the eight in the vector. The
    // repeated name counts twice, built-in and special names count too, and moving or copying adds
    // nothing.
    EXPECT_EQ(GetPendingPropertyNameCount(), 9);

    InitPropertyNames();
    ASSERT_TRUE(ArePropertyNamesInitialized());
    EXPECT_EQ(GetPendingPropertyNameCount(), 0);
    const char* const texts[] = {"_MovedBeforeSetUp", "_FromATemporaryText", "_GoneBeforeSetUp", "_World2Shadow0",
        "zeruz_LightColor", "white", "", "<noninit>"};
    for (size_t i = 0; i < moved.size(); ++i)
    {
        SCOPED_TRACE(texts[i]);
        // A name lost at set-up would be interned anew by Id under a different number, and the
        // comparison would fail.
        EXPECT_EQ(moved[i].index, Id(texts[i]));
        EXPECT_EQ(before[i].index, moved[i].index);
    }
    // Interned in recording order after "".
    EXPECT_EQ(Id("_GoneBeforeSetUp"), 1);
    EXPECT_EQ(Id("_MovedBeforeSetUp"), 2);
    EXPECT_EQ(Id("_FromATemporaryText"), 3);
    EXPECT_STREQ(moved[1].GetName(), "_FromATemporaryText");
    EXPECT_EQ(moved[3].Bits(), 0x80000006u);
    EXPECT_EQ(moved[4].Bits(), 0x40000000u);
    EXPECT_EQ(moved[5].Bits(), 0xC0000000u);
    EXPECT_EQ(moved[7].index, -1);
}
} // namespace
