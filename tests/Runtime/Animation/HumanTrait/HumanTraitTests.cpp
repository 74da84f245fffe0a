/*
 * Checks the table that maps the CRC-32 of a muscle attribute name to its index, and the bone,
 * muscle and translation lookups. The suite builds the shared table before its tests, and hash
 * lookups go through NameHash, so a name is hashed as a binding would be. The first test releases
 * the table's names partway and builds them again, so it leaves the shared state usable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
uint32_t NameHash(const char* name)
{
    uint32_t crc = Crc32Begin();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
    Crc32Update(&crc, p, p + std::strlen(name));
    return Crc32End(crc);
}

class HumanTraitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { BuildMuscleBindingTable(); }
};

TEST_F(HumanTraitTest, AttributeHashesGiveTheirMuscleIndex)
{
    struct Case
    {
        const char* name;
        int32_t index;
    };
    for (const Case& c : {Case{"MotionT.x", 0}, Case{"MotionQ.w", 6}, Case{"RootQ.w", 13}, Case{"LeftFootT.x", 14},
             Case{"RightFootQ.x", 24}, Case{"RightHandQ.w", 41}, Case{"Spine Front-Back", 42}, Case{"Right Hand In-Out", 96},
             Case{"LeftHand.Thumb.1 Stretched", 97}, Case{"LeftHand.Thumb.Spread", 98}, Case{"LeftHand.Little.3 Stretched", 116},
             Case{"RightHand.Thumb.1 Stretched", 117}, Case{"RightHand.Little.3 Stretched", 136}, Case{"SpineTDOF.x", 137},
             Case{"LeftUpperLegTDOF.y", 153}, Case{"RightHandTDOF.z", 199}, Case{"m_LocalPosition.x", -1}, Case{"motiont.x", -1},
             Case{"", -1}})
        EXPECT_EQ(FindMuscleIndexByHash(NameHash(c.name)), c.index) << c.name;

    const MuscleBindingTable& table = GetMuscleBindingTable();
    ASSERT_EQ(table.names.size(), 200u);
    std::set<uint32_t> hashes;
    for (int i = 0; i < 200; ++i)
    {
        // The set counts distinct hashes, so a collision between two names would leave it below
        // 200.
        hashes.insert(table.hashes[i].hash);
        if (i > 0)
        {
            EXPECT_LT(table.hashes[i - 1].hash, table.hashes[i].hash);
        }
        EXPECT_EQ(FindMuscleIndexByHash(NameHash(table.names[i].c_str())), i) << table.names[i].c_str();
    }
    EXPECT_EQ(hashes.size(), 200u);

    // The names go with clean-up; the lookup stays.
    ReleaseMuscleBindingTable();
    EXPECT_TRUE(GetMuscleBindingTable().names.empty());
    EXPECT_EQ(FindMuscleIndexByHash(NameHash("RootQ.w")), 13);
    BuildMuscleBindingTable();
}

TEST_F(HumanTraitTest, BoneMuscleAndTranslationTables)
{
    EXPECT_STREQ(HumanTrait::HumanBoneName(0), "Hips");
    EXPECT_STREQ(HumanTrait::HumanBoneName(24), "Jaw");
    EXPECT_STREQ(HumanTrait::HumanMuscleName(0), "Spine Front-Back");
    // Muscle 0 is attribute index 42 in the table above, so muscle 54 is index 96.
    EXPECT_STREQ(HumanTrait::HumanMuscleName(54), "Right Hand In-Out");
    EXPECT_EQ(HumanTrait::HumanTDoFBone(0), 7);
    EXPECT_EQ(HumanTrait::HumanTDoFBone(20), 19);
    // Indexes 137 to 199 are 63 translation channels, three for each of 21 bones, so 21 is the
    // first index out of range.
    EXPECT_EQ(HumanTrait::HumanTDoFBone(21), -1);
    EXPECT_EQ(HumanTrait::HumanTDoFBone(-1), -1);
}
}  // namespace
