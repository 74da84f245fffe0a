/*
 * Exercises the manager slot table, the tag manager and the component requirement tables. The
 * manager tests run against a pretend data file: the fixture fills a map of path and local id, its
 * hooks answer the loader from that map, and the tests then check which slots were filled and
 * which error text came back. The remaining tests build a tag manager directly or query the
 * requirement tables by type. The hook state lives in file-scope variables, so the fixture resets
 * it before each of its tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

using namespace objtest;

namespace
{
// A global managers file as the loader sees it: local id -> object.
std::map<std::string, std::map<int64_t, Object*>> s_Files;
// Holds the ids of the latest loadObjects call only, because assign replaces what an earlier call
// left.
std::vector<int32_t> s_LoadedIDs;
bool s_LoadFileResult = true;

// Uses find rather than operator[], so asking for an unknown path or id adds nothing to the map.
// Unknown path, unknown id and null object all give 0, which the loader has to treat as "no such
// object".
int32_t InstanceIDOf(const char* path, int64_t localID)
{
    auto file = s_Files.find(path);
    if (file == s_Files.end())
        return 0;
    auto it = file->second.find(localID);
    return it != file->second.end() && it->second != nullptr ? it->second->GetInstanceID() : 0;
}
void LoadObjects(const int32_t* ids, size_t count)
{
    s_LoadedIDs.assign(ids, ids + count);
}
bool LoadFile(const char*)
{
    return s_LoadFileResult;
}
// The ids are fixed and the object is ignored. They only have to be recognisable when they turn up
// again in s_LoadedIDs.
void PreloadAssets(Object*, std::vector<int32_t>& out)
{
    out = {-100, -102};
}

struct ManagerFixture : testing::Test
{
    // Owns what Put creates. A test that destroys one of these objects itself must also erase it
    // from here, or TearDown destroys it a second time.
    std::vector<Object*> made;
    // A member rather than a local of SetUp, so that the address handed over there stays valid
    // until TearDown replaces it with null.
    GlobalManagerLoadHooks hooks;

    void SetUp() override
    {
        hooks.getInstanceIDFromPathAndLocalID = &InstanceIDOf;
        hooks.loadObjects = &LoadObjects;
        hooks.loadFileCompletely = &LoadFile;
        hooks.preloadDataType = TypeNamed("PreloadData");
        hooks.getPreloadDataAssets = &PreloadAssets;
        SetGlobalManagerLoadHooks(&hooks);
        // Entries of a previous test point to objects its TearDown has destroyed, so they must go
        // before any lookup.
        s_Files.clear();
        s_LoadedIDs.clear();
        s_LoadFileResult = true;
    }
    void TearDown() override
    {
        // Destruction comes before the slot check, since it is the destruction that has to empty
        // the slots.
        for (Object* o : made)
            DestroySingleObject(o);
        for (int i = 0; i < kManagerCount; ++i)
            EXPECT_EQ(GetManagerFromContext(i), nullptr) << i;  // destroyed managers left their slots
        SetGlobalManagerLoadHooks(nullptr);
    }
    // Creates an object of the named class and files it under path and local id. A second Put on
    // the same key replaces the map entry, while both objects stay in made and are destroyed.
    Object* Put(const char* path, int64_t localID, const char* className)
    {
        Object* o = Object::Produce(nullptr, TypeNamed(className), 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(o);
        s_Files[path][localID] = o;
        return o;
    }
    // Fills in the managers the first phase insists on. The local id is the slot index plus one:
    // PlayerSettings has slot 0 and id 1, BuildSettings slot 10 and id 11. The parameter lets a
    // test place an object of the wrong class at id 2, where slot 1 is looked up.
    void PutRequired(const char* inputManagerClass = "InputManager")
    {
        Put("globalgamemanagers", 1, "PlayerSettings");
        Put("globalgamemanagers", 2, inputManagerClass);
        Put("globalgamemanagers", 11, "BuildSettings");
        Put("globalgamemanagers", 7, "GraphicsSettings");
        Put("globalgamemanagers", 12, "QualitySettings");
        Put("globalgamemanagers", 17, "RuntimeInitializeOnLoadManager");
    }
};
}

TEST_F(ManagerFixture, ClassTableAndFirstLoadingPhase)
{
    struct Slot
    {
        int index;
        const char* name;
        bool registered;
    };
    // A slot can have a class name without a registered type behind it. For those the class
    // pointer is null while the name is still returned.
    const Slot slots[] = {{0, "PlayerSettings", true}, {2, "TagManager", true}, {5, "MonoManager", false}, {10, "BuildSettings", true},
        {16, "RuntimeInitializeOnLoadManager", true}, {21, "RenderSettings", false}, {23, "NavMeshSettings", false}};
    for (const Slot& s : slots)
    {
        EXPECT_STREQ(GetManagerClassName(s.index), s.name);
        EXPECT_EQ(GetManagerContext().classes[s.index] != nullptr, s.registered) << s.name;
    }
    // Indices beyond either end of the table give null.
    EXPECT_EQ(GetManagerFromContext(24), nullptr);
    EXPECT_EQ(GetManagerFromContext(-1), nullptr);

    PutRequired();
    EXPECT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"), core::string());
    EXPECT_EQ(GetManagerFromContext(kInputManager), s_Files["globalgamemanagers"][2]);
    EXPECT_TRUE(IsManagerAvailable(kRuntimeInitializeOnLoadManager));
    // The file holds no TagManager, and the load above still succeeded, so the first phase does
    // not require one.
    EXPECT_FALSE(IsManagerAvailable(kTagManager));
}

TEST_F(ManagerFixture, WrongOrMissingRequiredManagerFailsWithItsSlot)
{
    // Id 2 now resolves to an existing object of another class. The error names the class that was
    // expected and its slot, not the class that was found.
    PutRequired("TagManager");
    EXPECT_EQ(LoadGlobalManagersNoGraphics("globalgamemanagers"),
        core::string("Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions."));
    SetManagerPtrInContext(kInputManager, nullptr);
    // Nothing is stored under this path, so InstanceIDOf answers 0 for each id and the error names
    // slot 0.
    EXPECT_EQ(LoadGlobalManagersNoGraphics("missing"),
        core::string("Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions."));
}

TEST_F(ManagerFixture, SecondPhaseHonoursTheMaskAndNeedsPreloadData)
{
    PutRequired();
    Object* tags = Put("globalgamemanagers", 3, "TagManager");
    // Bit n of the mask selects slot n, so 1 << 2 asks for the TagManager alone. The call fails
    // for want of preload data, yet slot 2 is filled by then; PlayerSettings is in the file but
    // stays out because its bit is clear.
    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", 1 << 2),
        core::string("PreloadData is missing. It should always be there."));
    EXPECT_EQ(GetManagerFromContext(kTagManager), tags);
    EXPECT_EQ(GetManagerFromContext(kPlayerSettings), nullptr);

    Put("globalgamemanagers.assets", 1, "PreloadData");
    // -1 has every bit set, so PlayerSettings is now taken as well.
    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", -1), core::string());
    EXPECT_EQ(GetManagerFromContext(kPlayerSettings), s_Files["globalgamemanagers"][1]);
    // The ids come from PreloadAssets and reach LoadObjects unchanged and in the same order.
    EXPECT_EQ(s_LoadedIDs, (std::vector<int32_t>{-100, -102}));
    s_LoadFileResult = false;
    // With mask 0 no manager is selected, which leaves the failing file load as the cause of the
    // error.
    EXPECT_EQ(LoadGlobalManagersAndPreloadData("globalgamemanagers", "globalgamemanagers.assets", 0),
        core::string("PlayerInitEngineGraphics: Loading game manager assets failed"));

    // A manager in two slots leaves both when destroyed.
    SetManagerPtrInContext(kAudioManager, tags);
    DestroySingleObject(tags);
    // TearDown would otherwise destroy the same object again.
    std::erase(made, tags);
    EXPECT_EQ(GetManagerFromContext(kTagManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(kAudioManager), nullptr);
    for (int i = 0; i < kManagerCount; ++i)
        SetManagerPtrInContext(i, nullptr);
}

TEST(TagManagerTests, DefaultsAndStoredTagsAndLayers)
{
    TagManager* tm = Make<TagManager>();
    EXPECT_STREQ(tm->GetName(), "TagManager");
    EXPECT_TRUE(tm->IgnoredByReferenceCollection());
    struct TagCase
    {
        const char* name;
        int number;
    };
    for (const TagCase& c : {TagCase{"Untagged", 0}, TagCase{"Respawn", 1}, TagCase{"Finish", 2}, TagCase{"EditorOnly", 3}, TagCase{"MainCamera", 5},
             TagCase{"Player", 6}, TagCase{"GameController", 7}, TagCase{"Nope", -1}})
    {
        EXPECT_EQ(tm->StringToTag(c.name), c.number) << c.name;
        if (c.number >= 0)
        {
            EXPECT_EQ(tm->TagToString(static_cast<uint32_t>(c.number)), core::string(c.name));
        }
    }
    // Number 4 is a gap between the built-in tags 3 and 5, and it reads as an empty name.
    EXPECT_EQ(tm->TagToString(4), core::string());
    struct LayerCase
    {
        uint32_t number;
        const char* name;
    };
    for (const LayerCase& c : {LayerCase{0, "Default"}, LayerCase{1, "TransparentFX"}, LayerCase{2, "Ignore Raycast"}, LayerCase{3, ""}, LayerCase{4, "Water"}, LayerCase{5, "UI"}, LayerCase{8, ""}})
        EXPECT_EQ(tm->LayerToString(c.number), core::string(c.name)) << c.number;
    EXPECT_EQ(tm->StringToLayer("Water"), 4);
    EXPECT_EQ(tm->StringToLayer("Nope"), -1);

    // Stored tags are numbered by position from 20000: Enemy becomes 20000 and Player 20001.
    // Player is also a built-in name, so the clash is logged, the name keeps resolving to 6, and
    // 20001 still reads back as Player.
    std::vector<core::string> tags = {"Enemy", "Player"};
    std::vector<core::string> layers(32);
    // Layer 0 already has a built-in name, which wins over the stored one; layer 8 is free and
    // takes its name.
    layers[0] = "Hacked";
    layers[8] = "Ground";
    layers[31] = "Last";
    {
        LogCapture log;
        tm->ApplyStoredSettings(&tags, layers, {});
        EXPECT_EQ(log.Count("Default GameObject Tag: Player already registered"), 1u);
        EXPECT_EQ(log.Entries()[0].instanceID, tm->GetInstanceID());
        EXPECT_EQ(log.Entries()[0].mode, kLog);
    }
    EXPECT_EQ(tm->StringToTag("Enemy"), 20000);
    EXPECT_EQ(tm->StringToTag("Player"), 6);
    EXPECT_EQ(tm->TagToString(20001), core::string("Player"));
    EXPECT_EQ(tm->LayerToString(0), core::string("Default"));
    EXPECT_EQ(tm->LayerToString(8), core::string("Ground"));
    EXPECT_EQ(tm->StringToLayer("Last"), 31);
    {
        LogCapture log;
        // Valid layers are 0 to 31, so 32 is the first one refused. An unnamed layer inside the
        // range gives the same empty string.
        EXPECT_EQ(tm->LayerToString(32), core::string());
        EXPECT_EQ(log.Count("Layer index out of bounds"), 1u);
    }
    {
        LogCapture log;
        // Layer 8 is already Ground. The second name is logged and dropped.
        tm->RegisterLayer(8, "Other");
        EXPECT_EQ(log.Count("Default GameObject BitMask for name: Other already registered"), 1u);
        EXPECT_EQ(tm->LayerToString(8), core::string("Ground"));
    }

    // Written back: the user tags in number order, all 32 layers.
    std::vector<core::string> outTags, outLayers;
    std::vector<SortingLayerEntry> outSorting;
    // Adds a third user tag with an empty name, to tell the two modes below apart: true leaves it
    // out and gives two tags, false keeps it and gives three.
    tm->RegisterTag(20002, "");
    tm->CollectStoredSettings(true, outTags, outLayers, outSorting);
    EXPECT_EQ(outTags, (std::vector<core::string>{"Enemy", "Player"}));
    EXPECT_EQ(outLayers.size(), 32u);
    EXPECT_EQ(outLayers[8], core::string("Ground"));
    outTags.clear();
    outLayers.clear();
    tm->CollectStoredSettings(false, outTags, outLayers, outSorting);
    EXPECT_EQ(outTags.size(), 3u);
    DestroySingleObject(tm);
}

TEST(TagManagerTests, SortingLayersAndCheckedTags)
{
    TagManager* tm = Make<TagManager>();
    auto entry = [](const char* name, uint32_t id) {
        SortingLayerEntry e;
        e.name = name;
        e.uniqueID = id;
        return e;
    };
    // A layer's value is its list position minus the position of Default. Default sits at 1 here,
    // so A has value -1, Default 0 and B 1.
    tm->ApplyStoredSettings(nullptr, {}, {entry("A", 5), entry("Default", 0), entry("B", 9)});
    EXPECT_EQ(tm->GetDefaultSortingLayerPosition(), 1);
    struct ValueCase
    {
        int value;
        uint32_t id;
    };
    // Values -2 and 2 fall outside the three entries and give the id of Default.
    for (const ValueCase& c : {ValueCase{-1, 5}, ValueCase{0, 0}, ValueCase{1, 9}, ValueCase{-2, 0}, ValueCase{2, 0}})
        EXPECT_EQ(tm->GetSortingLayerUniqueIDFromValue(c.value), c.id) << c.value;
    EXPECT_EQ(tm->GetSortingLayerValueFromUniqueID(9), 1);
    EXPECT_EQ(tm->GetSortingLayerValueFromUniqueID(5), -1);
    // An unknown id gives 0, the same answer as Default itself, so only
    // IsSortingLayerUniqueIDValid can tell them apart.
    EXPECT_EQ(tm->GetSortingLayerValueFromUniqueID(77), 0);
    EXPECT_EQ(tm->GetSortingLayerUniqueIDFromName("B"), 9u);
    EXPECT_EQ(tm->GetSortingLayerUniqueIDFromName(""), 0u);
    EXPECT_TRUE(tm->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(tm->IsSortingLayerUniqueIDValid(5));
    EXPECT_FALSE(tm->IsSortingLayerUniqueIDValid(6));

    // The list has no Default, so one is put in front. A and B move to positions 1 and 2, which
    // with Default at 0 are also their values.
    tm->ApplyStoredSettings(nullptr, {}, {entry("A", 5), entry("B", 9)});
    ASSERT_EQ(tm->GetSortingLayers().size(), 3u);
    EXPECT_EQ(tm->GetSortingLayers()[0].name, core::string("Default"));
    EXPECT_EQ(tm->GetDefaultSortingLayerPosition(), 0);
    EXPECT_EQ(tm->GetSortingLayerUniqueIDFromValue(2), 9u);

    // StringToTagChecked takes no manager argument, so the slot must be filled before the calls
    // below.
    SetManagerPtrInContext(kTagManager, tm);
    GameObject* context = Make<GameObject>();
    struct CheckedCase
    {
        const char* name;
        int tag;
        const char* error;
    };
    // Null and empty names share one error. Each failure gives -1 and is logged against the
    // context object; a known tag logs nothing.
    for (const CheckedCase& c : {CheckedCase{"", -1, "Tag: tag name is null or empty."}, CheckedCase{nullptr, -1, "Tag: tag name is null or empty."},
             CheckedCase{"Ghost", -1, "Tag: Ghost is not defined."}, CheckedCase{"Finish", 2, nullptr}})
    {
        LogCapture log;
        EXPECT_EQ(StringToTagChecked(c.name, context), c.tag);
        if (c.error != nullptr)
        {
            ASSERT_EQ(log.Count(c.error), 1u);
            EXPECT_EQ(log.Entries()[0].instanceID, context->GetInstanceID());
            EXPECT_EQ(log.Entries()[0].mode, kError);
        }
        else
            EXPECT_TRUE(log.Entries().empty());
    }
    DestroySingleObject(context);
    DestroySingleObject(tm);
    // Destroying the manager also emptied its slot.
    EXPECT_EQ(GetTagManagerPtr(), nullptr);
}

TEST(ComponentRequirements, TablesFromCoreAndModuleLists)
{
    const RuntimeTypeRecord* transform = TypeNamed("Transform");
    const RuntimeTypeRecord* meshFilter = TypeNamed("MeshFilter");
    const RuntimeTypeRecord* textMesh = TypeNamed("TextMesh");
    struct Case
    {
        const char* type;
        std::vector<const RuntimeTypeRecord*> required;
        std::vector<const RuntimeTypeRecord*> conflicts;
        bool multiple;
    };
    // The vectors are compared whole, so order and repeats count: MeshRenderer must list Transform
    // twice. The MeshFilter and TextMesh conflict has to show from both sides.
    const Case cases[] = {
        {"Canvas", {TypeNamed("RectTransform")}, {}, false},
        {"MeshRenderer", {transform, transform}, {}, false},  // from the Renderer pair and its own
        {"MeshFilter", {transform}, {textMesh}, false},
        {"TextMesh", {}, {meshFilter}, false},
        {"Rigidbody", {transform}, {}, false},
        {"Collider", {transform}, {}, false},
        {"BoxCollider", {transform}, {}, true},  // multiples match the exact class only
        {"TestReceiver", {}, {}, false},
    };
    for (const Case& c : cases)
    {
        const RuntimeTypeRecord* t = TypeNamed(c.type);
        EXPECT_EQ(FindRequiredComponents(t), c.required) << c.type;
        EXPECT_EQ(FindConflictingComponents(t), c.conflicts) << c.type;
        EXPECT_EQ(AllowsMultipleComponents(t), c.multiple) << c.type;
    }
}
