// The quality levels: built-in levels and clamps, the player's stored
// choice, the stored form in every transfer kind with the old forms the
// by-name reader converts, hostile counts, and what applying a level does to
// live textures.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "Classes/Services/PlayerPrefs.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Graphics/Settings/SettingsTestEnvironment.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace settingstest;

namespace
{
// Registers the classes these tests produce or load, all before InitializeObjectModel. TearDown
// shuts the object model down before it runs the static cleanups.
class GraphicsSettingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterLowerResBlitTextureClass();
        RegisterQualitySettingsClass();
        RegisterLightmapSettingsClass();
        RegisterPlayerSettingsClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initializer of this constant registers the environment before main runs. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const testing::Environment* const s_GraphicsSettingsEnvironment = testing::AddGlobalTestEnvironment(new GraphicsSettingsEnvironment);

class QualityTest : public SettingsTest
{
protected:
    // Fills a new manager with the first built-in levels and starts again at "Very Low" when more
    // than six are asked for. Zero leaves the list empty, and the current index is never set here,
    // so tests that depend on it set it themselves.
    QualitySettings* MakeQuality(int levels)
    {
        QualitySettings* q = MakeObject<QualitySettings>();
        QualitySetting defaults[QualitySettings::kDefaultLevelCount];
        QualitySettings::InitializeDefaultLevels(defaults);
        for (int i = 0; i < levels; ++i)
            q->m_QualitySettings.push_back(defaults[i % QualitySettings::kDefaultLevelCount]);
        return q;
    }
};

// Comparing these bytes compares everything the manager stores, which lets the tests check whole
// managers for equality without naming each field.
std::vector<uint8_t> QualityStreamBytes(QualitySettings& q)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(q, bytes, kReadWriteFromSerializedFile);
    return bytes;
}

TEST_F(QualityTest, ResetBuildsTheSixLevelsAndAnEmptyListBecomesHigh)
{
    // A default level already carries the "Very Low" name. The splits are the floats nearest to
    // 1/3, 1/15 and 7/15, so exact comparison works.
    const QualitySetting record;
    EXPECT_EQ(record.name, "Very Low");
    EXPECT_EQ(record.shadowCascade2Split, 0.333333343f);
    EXPECT_EQ(record.shadowCascade4Split.x, 0.0666666701f);
    EXPECT_EQ(record.shadowCascade4Split.z, 0.466666669f);

    QualitySettings* q = MakeObject<QualitySettings>();
    EXPECT_TRUE(q->m_QualitySettings.empty()) << "a new manager has no levels before its reset";
    q->Reset();
    ASSERT_EQ(q->m_QualitySettings.size(), 6u);
    // Reset selects the last level, "Ultra", at index 5 of 0 to 5.
    EXPECT_EQ(q->m_CurrentQuality, 5);
    const struct
    {
        const char* name;
        int pixelLights, shadows, cascades, aniso, antiAliasing, vSync, raycastBudget;
        float distance, lodBias;
        bool softParticles, softVegetation;
    } rows[] = {
        {"Very Low", 0, 0, 1, 0, 0, 0, 4, 15.0f, 0.3f, false, false},
        {"Low", 0, 0, 1, 0, 0, 0, 16, 20.0f, 0.4f, false, false},
        {"Medium", 1, 1, 1, 1, 0, 1, 64, 20.0f, 0.7f, false, false},
        {"High", 2, 2, 2, 1, 0, 1, 256, 40.0f, 1.0f, false, true},
        {"Very High", 3, 2, 2, 2, 2, 1, 1024, 70.0f, 1.5f, true, true},
        {"Ultra", 4, 2, 4, 2, 2, 1, 4096, 150.0f, 2.0f, true, true},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        const QualitySetting& l = q->m_QualitySettings[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(l.name, rows[i].name);
        EXPECT_EQ(l.pixelLightCount, rows[i].pixelLights);
        EXPECT_EQ(l.shadows, rows[i].shadows);
        EXPECT_EQ(l.shadowCascades, rows[i].cascades);
        EXPECT_EQ(l.anisotropicTextures, rows[i].aniso);
        EXPECT_EQ(l.antiAliasing, rows[i].antiAliasing);
        EXPECT_EQ(l.vSyncCount, rows[i].vSync);
        EXPECT_EQ(l.particleRaycastBudget, rows[i].raycastBudget);
        EXPECT_EQ(l.shadowDistance, rows[i].distance);
        EXPECT_EQ(l.lodBias, rows[i].lodBias);
        EXPECT_EQ(l.softParticles, rows[i].softParticles);
        EXPECT_EQ(l.softVegetation, rows[i].softVegetation);
        // Only "Very Low" drops a texture level; the other five use full size.
        EXPECT_EQ(l.textureQuality, i == 0 ? 1 : 0);
        EXPECT_EQ(l.shadowProjection, 1);
    }

    QualitySettings* empty = MakeObject<QualitySettings>();
    // Index 4 is past the single level that CheckConsistency adds, so it must come back as 0.
    empty->m_CurrentQuality = 4;
    empty->CheckConsistency();
    ASSERT_EQ(empty->m_QualitySettings.size(), 1u);
    EXPECT_EQ(empty->m_CurrentQuality, 0);
    // The bytes also hold the current index and the stripped LOD level, so the repaired manager
    // must match a new one in those as well as in its level.
    EXPECT_EQ(QualityStreamBytes(*empty), [&] {
        QualitySettings* high = MakeQuality(0);
        high->m_QualitySettings.push_back(q->m_QualitySettings[3]);
        return QualityStreamBytes(*high);
    }()) << "the one level is a copy of \"High\"";
}

TEST_F(QualityTest, ConsistencyKeepsEveryFieldInItsRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each input stands before the value wanted for it. Anti-aliasing, cascades and blend weights
    // go down to a power of two: 3 becomes 2, 6 becomes 4 and 16 stops at 8. Anti-aliasing may
    // reach 0, so 1 becomes 0, while the other two never go below 1. The NaN rows matter because
    // every ordered comparison with NaN is false, so a plain "less than minimum" test would let it
    // through.
    const struct
    {
        int antiAliasing, wantAntiAliasing, cascades, wantCascades, blendWeights, wantBlendWeights;
        float lodBias, wantLodBias, distance, wantDistance;
        int texture, wantTexture, reduction, wantReduction, renderers, wantRenderers;
    } cases[] = {
        {3, 2, 3, 2, 3, 2, 0.01f, 0.01f, -5.0f, 0.0f, 11, 10, 0, 1, 0, 1},
        {6, 4, 0, 1, 0, 1, 0.0f, 0.01f, nan, 0.0f, -1, 0, 9, 7, -4, 1},
        {16, 8, 7, 4, 9, 4, 0.02f, 0.02f, 30.0f, 30.0f, 4, 4, 3, 3, 7, 7},
        {1, 0, 2, 2, 2, 2, nan, 0.01f, 0.0f, 0.0f, 0, 0, 1, 1, 1, 1},
    };
    for (const auto& c : cases)
    {
        QualitySettings* q = MakeQuality(1);
        // The reference is read again after CheckConsistency. That relies on the list keeping its
        // storage, which holds because it already has a level and none needs adding.
        QualitySetting& l = q->m_QualitySettings[0];
        l.antiAliasing = c.antiAliasing;
        l.shadowCascades = c.cascades;
        l.blendWeights = c.blendWeights;
        l.lodBias = c.lodBias;
        l.shadowDistance = c.distance;
        l.textureQuality = c.texture;
        l.streamingMipmapsMaxLevelReduction = c.reduction;
        l.streamingMipmapsRenderersPerFrame = c.renderers;
        // These three are out of range in the same way for every row: 9 falls to 2, -3 rises to 0
        // and 8 falls to 7.
        l.shadows = 9;
        l.vSyncCount = -3;
        l.maximumLODLevel = 8;
        // With one level the only valid index is 0.
        q->m_CurrentQuality = 3;
        q->CheckConsistency();
        EXPECT_EQ(l.antiAliasing, c.wantAntiAliasing) << c.antiAliasing;
        EXPECT_EQ(l.shadowCascades, c.wantCascades) << c.cascades;
        EXPECT_EQ(l.blendWeights, c.wantBlendWeights) << c.blendWeights;
        EXPECT_EQ(l.lodBias, c.wantLodBias) << c.lodBias;
        EXPECT_EQ(l.shadowDistance, c.wantDistance) << c.distance;
        EXPECT_EQ(l.textureQuality, c.wantTexture);
        EXPECT_EQ(l.streamingMipmapsMaxLevelReduction, c.wantReduction);
        EXPECT_EQ(l.streamingMipmapsRenderersPerFrame, c.wantRenderers);
        EXPECT_EQ(l.shadows, 2);
        EXPECT_EQ(l.vSyncCount, 0);
        EXPECT_EQ(l.maximumLODLevel, 7);
        EXPECT_EQ(q->m_CurrentQuality, 0);
    }
    QualitySettings* q = MakeQuality(2);
    q->m_CurrentQuality = 1;
    // The setter clamps by itself, without a CheckConsistency call, and writes through to the
    // current level, here index 1.
    q->SetShadowDistance(-5.0f);
    EXPECT_EQ(q->GetShadowDistance(), 0.0f);
    EXPECT_EQ(q->m_QualitySettings[1].shadowDistance, 0.0f);
    q->SetShadowDistance(12.5f);
    EXPECT_EQ(q->GetShadowDistance(), 12.5f);
    // Level 0 still has the distance of the built-in "Very Low".
    EXPECT_EQ(q->m_QualitySettings[0].shadowDistance, 15.0f) << "only the current level";
}

TEST_F(QualityTest, AwakeTakesThePlayersStoredChoiceClampedToTheList)
{
    // The list has four levels, so a stored 9 becomes 3 and -2 becomes 0. A stored 2 wins over the
    // serialized 0, and without a stored integer the serialized 1 stays.
    const struct
    {
        bool store;
        bool asFloat;
        int stored;
        int serialized;
        int want;
    } cases[] = {
        {true, false, 9, 1, 3},
        {true, false, -2, 1, 0},
        {true, false, 2, 0, 2},
        {false, false, 0, 1, 1},
        {true, true, 3, 1, 1},  // a float is not an integer number
    };
    for (const auto& c : cases)
    {
        // Preferences outlive a row, so a number left by the row before would spoil the rows that
        // store none.
        PlayerPrefs::DeleteAll();
        if (c.store && c.asFloat)
            PlayerPrefs::SetFloat("ZeruzGraphicsQuality", float(c.stored));
        else if (c.store)
            PlayerPrefs::SetInt("ZeruzGraphicsQuality", c.stored);
        QualitySettings* q = MakeQuality(4);
        q->m_CurrentQuality = c.serialized;
        q->AwakeFromLoad(0);
        EXPECT_EQ(q->m_CurrentQuality, c.want) << c.stored;
        // The stored number must survive unclamped: 9 is still 9 although level 3 was chosen. The
        // default of -100 is stored by no row, so getting it back means that no integer is there.
        EXPECT_EQ(PlayerPrefs::GetInt("ZeruzGraphicsQuality", -100), c.store && !c.asFloat ? c.stored : -100) << "read, never written";
    }
}

// Little-endian bytes laid out by hand, pads where the stored form has them.
struct QualityFixtureBytes
{
    std::vector<uint8_t> b;
    void I(int32_t v) { Raw(&v, 4); }
    void F(float v) { Raw(&v, 4); }
    // A bool takes one byte and no padding of its own, so the caller adds Pad where the next value
    // must start on a four-byte boundary.
    void B(bool v) { b.push_back(v ? 1 : 0); }
    void Pad(int n) { b.insert(b.end(), size_t(n), 0); }
    // Copies the value as it lies in memory, so the result is little-endian only on a
    // little-endian machine.
    void Raw(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
};

// Sets all 33 stored fields of a level, so that the expected bytes can be written out from known
// values. The fractions are sums of powers of two and therefore exact as floats.
QualitySetting DistinctQualityLevel()
{
    QualitySetting l;
    // Five letters, so that the stored name needs padding, which an eight-letter name such as
    // "Very Low" would not show.
    l.name = "Abcde";
    l.pixelLightCount = 11;
    l.shadows = 2;
    l.shadowResolution = 3;
    l.shadowProjection = 0;
    l.shadowCascades = 4;
    l.shadowDistance = 21.5f;
    l.shadowNearPlaneOffset = 2.25f;
    l.shadowCascade2Split = 0.5f;
    l.shadowCascade4Split = Vector3f(0.125f, 0.25f, 0.75f);
    l.shadowmaskMode = 1;
    l.blendWeights = 4;
    l.textureQuality = 2;
    l.anisotropicTextures = 1;
    l.antiAliasing = 8;
    l.vSyncCount = 3;
    l.softParticles = true;
    l.softVegetation = false;
    l.realtimeReflectionProbes = true;
    l.billboardsFaceCameraPosition = true;
    l.lodBias = 1.75f;
    l.maximumLODLevel = 5;
    l.particleRaycastBudget = 333;
    l.streamingMipmapsActive = true;
    l.streamingMipmapsAddAllCameras = false;
    l.streamingMipmapsMemoryBudget = 96.0f;
    l.streamingMipmapsRenderersPerFrame = 77;
    l.streamingMipmapsMaxLevelReduction = 6;
    l.streamingMipmapsMaxFileIORequests = 55;
    l.asyncUploadTimeSlice = 9;
    l.asyncUploadBufferSize = 44;
    l.asyncUploadPersistentBuffer = false;
    l.resolutionScalingFixedDPIFactor = 0.625f;
    return l;
}

TEST_F(QualityTest, OneLevelStreamsToTheHandLaidBytesAndEveryKindRoundTrips)
{
    QualitySettings* q = MakeQuality(0);
    q->m_QualitySettings.push_back(DistinctQualityLevel());
    q->m_CurrentQuality = 0;
    q->m_StrippedMaximumLODLevel = 3;

    // The expected stream starts with the current index and the level count, then holds the one
    // level, and ends with the stripped LOD level, 144 bytes in all.
    QualityFixtureBytes f;
    f.I(0);
    f.I(1);
    // The length counts only the letters; three pad bytes bring 5 up to 8.
    f.I(5), f.Raw("Abcde", 5), f.Pad(3);
    f.I(11), f.I(2), f.I(3), f.I(0), f.I(4);
    f.F(21.5f), f.F(2.25f), f.F(0.5f), f.F(0.125f), f.F(0.25f), f.F(0.75f);
    f.I(1), f.I(4), f.I(2), f.I(1), f.I(8);
    // Four bools fill four bytes exactly, so the vSync count follows without padding. The pair
    // further down needs two pad bytes and the single bool three.
    f.B(true), f.B(false), f.B(true), f.B(true);
    f.I(3), f.F(1.75f), f.I(5);
    f.B(true), f.B(false), f.Pad(2);
    // The raycast budget of 333 stands here, between the streaming and upload values, and not
    // beside the LOD fields as in DistinctQualityLevel.
    f.F(96.0f), f.I(77), f.I(6), f.I(55), f.I(333), f.I(9), f.I(44);
    f.B(false), f.Pad(3);
    f.F(0.625f);
    f.I(3);
    const std::vector<uint8_t> bytes = QualityStreamBytes(*q);
    EXPECT_EQ(bytes, f.b);

    // Streamed: write, read, write.
    QualitySettings* back = MakeQuality(3);
    // The target starts with three levels, so ending with one shows that reading replaces the list
    // instead of adding to it.
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    ASSERT_EQ(back->m_QualitySettings.size(), 1u);
    EXPECT_EQ(back->m_QualitySettings[0].name, "Abcde");
    EXPECT_EQ(back->m_StrippedMaximumLODLevel, 3);
    EXPECT_EQ(QualityStreamBytes(*back), bytes);

    // By name against the generated tree, whose order and flags are the
    // stored form's.
    TypeTree tree;
    GenerateTypeTree(*q, tree, 0);
    // In the type tree a vector is an Array node whose data child describes one element, so this
    // path leads to the level type itself.
    const TypeTreeIterator level = tree.Root().FindChildByPath("m_QualitySettings.Array.data");
    ASSERT_TRUE(level);
    EXPECT_STREQ(level.TypeName(), "QualitySetting");
    // These are the current versions. The old forms below store lower ones, a level at 1 and
    // managers at 2 and 4, which is how the reader can tell them apart.
    EXPECT_EQ(level.GetNode()->m_Version, 2);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 5);
    std::vector<std::string> keys;
    for (TypeTreeIterator c = level.FirstChild(); c; c = c.NextSibling())
        keys.push_back(c.Name());
    ASSERT_EQ(keys.size(), 33u);
    // A missing key gives the position past the end, 33. The neighbour checks below compare stored
    // order, which differs from the order in DistinctQualityLevel.
    const auto at = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_EQ(at("vSyncCount"), at("billboardsFaceCameraPosition") + 1);
    EXPECT_EQ(at("lodBias"), at("vSyncCount") + 1);
    EXPECT_EQ(at("particleRaycastBudget"), at("streamingMipmapsMaxFileIORequests") + 1);
    EXPECT_EQ(keys.back(), "resolutionScalingFixedDPIFactor");
    EXPECT_EQ(level.FindChildByPath("softVegetation").GetNode()->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(level.FindChildByPath("softParticles").GetNode()->m_MetaFlag & 1u, 0u);
    EXPECT_STREQ(level.FindChildByPath("shadowCascade4Split").TypeName(), "Vector3f");

    // Starts empty, so whatever the by-name read yields must come from the bytes.
    QualitySettings* byName = MakeQuality(0);
    ASSERT_TRUE(serializetest::SafeReadStruct(*byName, tree, bytes, "QualitySettings"));
    EXPECT_EQ(QualityStreamBytes(*byName), bytes);

    // The reference remapper finds nothing to remap and changes nothing.
    struct QualityRemapCounter : GenerateIDFunctor
    {
        int calls = 0;
        // Any reference passed through here would be counted and also moved by 1000, so it would
        // show both in the call count and in the rewritten bytes.
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return ++calls, id + 1000; }
    } counter;
    PPtrRemapper remapper(counter, 0, true);
    byName->VirtualRedirectTransfer(remapper);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(QualityStreamBytes(*byName), bytes);
}

// Old stored forms, written by plain structs in their own layouts.
struct QualityLevelFormV1
{
    core::string name = "Old good";
    int pixelLightCount = 7;
    int shadowProjection = 1;
    // Version 1 stores vertical sync as a bool where the current form has a count; true must
    // arrive as a vSyncCount of 1.
    bool syncToVBL = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads after the bool, so that whatever follows the level starts aligned.
        transfer.Align();
    }
    static const char* GetTypeString() { return "QualitySetting"; }
};

struct QualityFormV4
{
    // The four indices all differ, so the value that ends up as the current quality shows which
    // key it was taken from.
    int current = 4;
    // Only the manager is in an old form here; the levels are written by the current
    // QualitySetting and need no conversion.
    std::vector<QualitySetting> levels;
    int standalone = 5;
    int mobile = 1;
    int editor = 3;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
    }
};

// At version 2 the manager has no level list and no default indices. This cut-down form stores a
// single level under its own key.
struct QualityFormV2
{
    QualityLevelFormV1 good;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(good, "Good");
    }
};

TEST_F(QualityTest, OldFormsConvertThroughTheByNameReader)
{
    // The stored count decides about the names: exactly six levels get the built-in names back,
    // while five keep "Stored 0" to "Stored 4".
    for (const int count : {6, 5})
    {
        QualityFormV4 old;
        for (int i = 0; i < count; ++i)
        {
            old.levels.push_back(QualitySetting());
            old.levels.back().name = ("Stored " + std::to_string(i)).c_str();
        }
        TypeTree tree;
        serializetest::GenerateStructTree(old, tree, "QualitySettings");
        const std::vector<uint8_t> bytes = serializetest::WriteStruct(old);
        QualitySettings* q = MakeQuality(0);
        ASSERT_TRUE(serializetest::SafeReadStruct(*q, tree, bytes, "QualitySettings"));
        ASSERT_EQ(q->m_QualitySettings.size(), size_t(count));
        // The forms store 4, 5, 1 and 3 as current, standalone, mobile and editor index, so 1 can
        // only be the mobile one.
        EXPECT_EQ(q->m_CurrentQuality, 1) << "the mobile default";
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::string(q->m_QualitySettings[size_t(i)].name.c_str()), count == 6 ? QualitySettings::kDefaultLevelNames[i] : "Stored " + std::to_string(i));
    }

    QualityFormV2 old;
    TypeTree tree;
    serializetest::GenerateStructTree(old, tree, "QualitySettings");
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(old);
    // Starts with two levels, while the conversion must leave the six built-in ones with the
    // stored level merged in.
    QualitySettings* q = MakeQuality(2);
    ASSERT_TRUE(serializetest::SafeReadStruct(*q, tree, bytes, "QualitySettings"));
    ASSERT_EQ(q->m_QualitySettings.size(), 6u);
    EXPECT_EQ(q->m_CurrentQuality, 2) << "no stored mobile default";
    // The level stored under "Good" lands at index 3, the place of "High", and keeps its stored
    // name.
    const QualitySetting& good = q->m_QualitySettings[3];
    EXPECT_EQ(good.name, "Old good");
    EXPECT_EQ(good.pixelLightCount, 7);
    EXPECT_EQ(good.vSyncCount, 1) << "from syncToVBL";
    EXPECT_EQ(good.shadowDistance, 40.0f) << "keys the old level lacks keep the built-in \"High\"";
    // The old level stores a shadow projection of 1 and the built-in levels have 1 too, yet every
    // converted level must read 0, including those the file never mentioned.
    for (const QualitySetting& l : q->m_QualitySettings)
        EXPECT_EQ(l.shadowProjection, 0) << l.name.c_str();
    EXPECT_EQ(q->m_QualitySettings[0].name, "Very Low");
    // Only the level that stored syncToVBL gets its sync from it; "Very Low" keeps the built-in 0.
    EXPECT_EQ(q->m_QualitySettings[0].vSyncCount, 0);

    // A level stored without "syncToVBL" at version 1 has no vertical sync.
    QualityLevelFormV1 noSync;
    TypeTree levelTree;
    serializetest::GenerateStructTree(noSync, levelTree, "QualitySetting");
    // Renaming the key in the tree alone hides it from a reader that matches by name, while the
    // bytes keep their layout.
    levelTree.SetFieldName(levelTree.Root().FindChildByPath("syncToVBL"), "somethingElse");
    QualitySetting read;
    // Starting from 2 shows that the missing key actively sets 0 and does not just leave the field
    // as it was.
    read.vSyncCount = 2;
    ASSERT_TRUE(serializetest::SafeReadStruct(read, levelTree, serializetest::WriteStruct(noSync), "QualitySetting"));
    EXPECT_EQ(read.vSyncCount, 0);
}

TEST_F(QualityTest, HostileCountsAndIndicesNeverReachPastTheBytes)
{
    QualitySettings* one = MakeQuality(1);
    const std::vector<uint8_t> good = QualityStreamBytes(*one);
    TypeTree tree;
    GenerateTypeTree(*one, tree, 0);
    for (const int32_t count : {10000000, -5})
    {
        // One stored level makes the whole stream 144 bytes, so keeping 100 cuts it inside that
        // level, just after the maximum LOD level.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + 100);
        const int32_t current = 7;
        // Bytes 0 to 3 are the current index and bytes 4 to 7 the level count, so the two copies
        // overwrite just those and leave the level data as written.
        std::memcpy(bytes.data(), &current, 4);
        std::memcpy(bytes.data() + 4, &count, 4);
        QualitySettings* streamed = MakeQuality(0);
        ReadObjectFromVector(*streamed, bytes, kReadWriteFromSerializedFile);
        // The claimed count must not size the list: ten million levels cannot come out of 100
        // bytes, nor can -5 turn into a huge unsigned size.
        EXPECT_LE(streamed->m_QualitySettings.size(), 100u) << count;
        streamed->CheckConsistency();
        EXPECT_GE(streamed->m_QualitySettings.size(), 1u);
        EXPECT_LT(streamed->m_CurrentQuality, int(streamed->m_QualitySettings.size()));

        QualitySettings* byName = MakeQuality(0);
        // The result is not asserted, because a refused read is fine here; what counts is the
        // state the manager is left in.
        serializetest::SafeReadStruct(*byName, tree, bytes, "QualitySettings");
        EXPECT_LE(byName->m_QualitySettings.size(), 1u) << count;
        byName->CheckConsistency();
        // Whatever the read left, CheckConsistency makes the list non-empty, so an index of 7 must
        // end on the last level.
        EXPECT_EQ(byName->m_CurrentQuality, int(byName->m_QualitySettings.size()) - 1) << "7 is clamped into the list";
    }
}

// The LOD callbacks capture nothing and so record into statics. Both start at -1, which differs
// from the 1.5 and 2 expected after a call.
struct QualityLODProbe
{
    static inline float bias = -1.0f;
    static inline int maximum = -1;
};

TEST_F(QualityTest, ApplyingALevelDrivesTheTextureKnobsAndTheLODManager)
{
    Texture::SetAnisoLimits(9, 16);
    Texture2D* mipped = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    // Without a mip chain there is no smaller level to drop to, so the texture limit must not make
    // this one upload again.
    Texture2D* flat = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(mipped);
    m_Objects.push_back(flat);
    ASSERT_TRUE(mipped->InitTexture(16, 16, kTexFormatRGBA32, kTexInitMipChain));
    ASSERT_TRUE(flat->InitTexture(16, 16, kTexFormatRGBA32, 0));
    mipped->UploadTexture();
    flat->UploadTexture();
    // Discards the traffic from creating the textures, so that the checks see only what
    // ApplySettings causes.
    m_Device.uploads.clear();
    m_Device.samplers.clear();

    QualitySettings* q = MakeQuality(6);
    // The built-in level 4 uses full-size textures, so setting 1 here forces a real change of the
    // texture limit.
    q->m_QualitySettings[4].textureQuality = 1;
    q->m_QualitySettings[4].maximumLODLevel = 1;
    q->m_CurrentQuality = 4;  // anisotropy mode 2
    // The level asks for 1 and the stripped limit is 2; the larger one must reach the LOD manager.
    q->m_StrippedMaximumLODLevel = 2;
    static const QualityLODTarget lod = {[](float b) { QualityLODProbe::bias = b; }, [](int m) { QualityLODProbe::maximum = m; }};
    SetQualityLODTarget(&lod);
    // Index -1 applies the current level, here 4, as the bias of 1.5 from "Very High" confirms
    // below.
    q->ApplySettings(-1, false);
    SetQualityLODTarget(nullptr);

    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    EXPECT_EQ(m_Device.uploads, std::vector<uint32_t>{mipped->GetTextureIDValue().m_ID}) << "only the mip-mapped texture re-uploads, once";
    bool sawMipped = false, sawFlat = false;
    // Every sampler update must lie within the limits of 9 and 16 set at the start.
    for (const auto& s : m_Device.samplers)
    {
        EXPECT_GE(s.params.anisotropy, 9);
        EXPECT_LE(s.params.anisotropy, 16);
        sawMipped |= s.id == mipped->GetTextureIDValue().m_ID;
        sawFlat |= s.id == flat->GetTextureIDValue().m_ID;
    }
    EXPECT_TRUE(sawMipped && sawFlat) << "every live texture takes the new clamp";
    EXPECT_EQ(QualityLODProbe::bias, 1.5f);
    EXPECT_EQ(QualityLODProbe::maximum, 2) << "the stripped level raises the level's own";

    // The same level again changes nothing on the device.
    m_Device.uploads.clear();
    m_Device.samplers.clear();
    q->ApplySettings(-1, false);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_TRUE(m_Device.samplers.empty());
}

// Stands in for the screen with a fixed size of 640 by 480 and keeps the arguments of each
// resolution request, so that a test can count them.
class QualityRecordingScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    bool SetResolutionImmediate(int width, int height, int mode, int rate) override
    {
        applied.push_back({width, height, mode, rate});
        return true;
    }
    std::vector<std::vector<int>> applied;
};

TEST_F(QualityTest, AntiAliasingOrVSyncChangesReapplyTheResolution)
{
    QualityRecordingScreen screen;
    SetScreenManager(&screen);
    QualitySettings* q = MakeQuality(6);
    q->m_CurrentQuality = 4;
    // Levels 4 and 3 differ in anti-aliasing, 2 against 0, so only the false flag keeps the
    // resolution from being applied again.
    q->ApplySettings(3, false);
    EXPECT_TRUE(screen.applied.empty()) << "not asked for expensive changes";
    // This also shows that the call before did not make level 3 the basis of comparison, since
    // going from its 0 to 2 samples would request the resolution.
    q->ApplySettings(5, true);
    EXPECT_TRUE(screen.applied.empty()) << "levels 4 and 5 share anti-aliasing and vSync";
    q->ApplySettings(3, true);
    ASSERT_EQ(screen.applied.size(), 1u);
    // Width and height are the ones the screen reports, so the request keeps the present size and
    // only lets the new anti-aliasing take effect.
    EXPECT_EQ(screen.applied[0], (std::vector<int>{640, 480, -1, 0}));
    // The screen lives on this test's stack, so the global pointer must be cleared before it goes
    // out of scope.
    SetScreenManager(nullptr);
}
} // namespace
