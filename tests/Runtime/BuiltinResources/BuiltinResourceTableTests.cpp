#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BuiltinResources/BuiltinResourceManager.h"
#include "Runtime/BuiltinResources/BuiltinResourceTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Stand-in type records for the resource classes, registered by name.
const char* const kClassNames[] = {"Shader", "ComputeShader", "Texture2D", "Material", "Font", "Mesh", "Sprite", "MonoBehaviour", "MonoScript"};
RuntimeTypeRecord s_Records[sizeof(kClassNames) / sizeof(kClassNames[0])];

class ResourceEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        for (size_t i = 0; i < sizeof(kClassNames) / sizeof(kClassNames[0]); ++i)
            GetRuntimeTypeRegistry()->RegisterPlainType(960000 + static_cast<int32_t>(i), &s_Records[i], kClassNames[i], "");
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ResourceEnvironment);

const RuntimeTypeRecord* Type(const char* name)
{
    const RuntimeTypeRecord* record = FindTypeByName(name);
    EXPECT_NE(record, nullptr) << name;
    return record;
}

std::vector<std::string> s_ResolvedPaths;
int32_t Resolve(const char* path, int64_t localID)
{
    s_ResolvedPaths.push_back(path);
    return static_cast<int32_t>(localID) + 500000;
}

std::vector<std::string> s_Logged;
bool RecordLog(const LogEntry& entry)
{
    s_Logged.push_back(entry.message);
    return true;
}

class BuiltinResourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ResolvedPaths.clear();
        s_Logged.clear();
        SetBuiltinResourceInstanceIDResolver(&Resolve);
        SetLogEntryCallback(&RecordLog);
    }
    void TearDown() override
    {
        UnregisterBuiltinResources(m_Manager);
        SetBuiltinResourceInstanceIDResolver(nullptr);
        SetLogEntryCallback(nullptr);
    }
    BuiltinResourceManager m_Manager;
};

TEST_F(BuiltinResourceTest, LookupsByClassAndNameAfterRegistration)
{
    RegisterBuiltinResources(m_Manager);
    EXPECT_TRUE(AreBuiltinResourcesRegistered());
    EXPECT_EQ(std::string(m_Manager.GetResourcePath().c_str()), "Library/zeruz default resources");
    EXPECT_EQ(m_Manager.GetPathValue(), 63);

    struct Case
    {
        const char* name;
        const char* className;
        int64_t localID;  // 0: no entry
        int32_t flag;
    };
    const Case cases[] = {
        {"Arial.ttf", "Font", 10102, 1},
        {"Arial.ttf", "Material", 10100, 0},
        {"Arial.ttf", "Texture2D", 10103, 0},
        {"Arial.ttf", "Mesh", 0, 0},
        {"ZeruzSplash-cube.png", "Texture2D", 10403, 0},
        {"ZeruzSplash-cube.png", "Sprite", 10404, 0},
        {"Cube.fbx", "Mesh", 10202, 1},
        {"Sphere.fbx", "Mesh", 10200, 0},
        {"Internal-Skinning.compute", "ComputeShader", 300, 0},
        {"GameSkin/slidert humb hover.png", "Texture2D", 11012, 0},
        {"GameSkin/GameSkin.guiskin", "MonoBehaviour", 11000, 0},
        {"TileBase", "MonoScript", 13313, 0},
        {"Soft.psd", "Texture2D", 10001, 0},
        {"soft.psd", "Texture2D", 0, 0},
        {"Default-Material.mat", "Material", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " as " + c.className);
        const BuiltinResourceEntry* entry = m_Manager.FindEntry(Type(c.className), c.name);
        if (c.localID == 0)
        {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->localID, c.localID);
        EXPECT_EQ(entry->flag, c.flag);
        EXPECT_EQ(entry->instanceID, static_cast<int32_t>(c.localID) + 500000);
        EXPECT_EQ(entry->type, Type(c.className));
    }
    // Every entry was resolved against the built-in file's path, and every
    // row of the table is reachable by its own class and name.
    size_t count = 0;
    const BuiltinResourceDescription* table = GetBuiltinResourceTable(count);
    ASSERT_EQ(s_ResolvedPaths.size(), count);
    for (const std::string& path : s_ResolvedPaths)
        EXPECT_EQ(path, "Library/zeruz default resources");
    std::map<std::pair<std::string, std::string>, int> seen;
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ((++seen[{table[i].name, table[i].className}]), 1) << "listed twice: " << table[i].name;
        const BuiltinResourceEntry* entry = m_Manager.FindEntry(Type(table[i].className), table[i].name);
        ASSERT_NE(entry, nullptr) << table[i].name;
        EXPECT_EQ(entry->localID, table[i].localID);
    }
}

TEST_F(BuiltinResourceTest, OnlyTwoNamesAreServedBeforeRegistration)
{
    // Entries present, not yet made available.
    m_Manager.SetResourcePath("Library/zeruz default resources");
    m_Manager.RegisterResource(10001, "Soft.psd", Type("Texture2D"), 0);
    m_Manager.RegisterResource(10102, "Arial.ttf", Type("Font"), 1);
    m_Manager.RegisterResource(2, "Default-Material.mat", Type("Material"), 0);
    m_Manager.SortEntries();
    EXPECT_NE(m_Manager.FindEntry(Type("Texture2D"), "Soft.psd"), nullptr);
    EXPECT_NE(m_Manager.FindEntry(Type("Material"), "Default-Material.mat"), nullptr);
    EXPECT_EQ(m_Manager.FindEntry(Type("Font"), "Arial.ttf"), nullptr);
    // Unserved names give null without a message.
    EXPECT_EQ(m_Manager.GetResource(Type("Font"), "Arial.ttf"), nullptr);
    EXPECT_TRUE(s_Logged.empty());

    m_Manager.SetReady(true);
    ASSERT_NE(m_Manager.FindEntry(Type("Font"), "Arial.ttf"), nullptr);
    // An entry whose object is not alive and cannot be loaded is an error.
    EXPECT_EQ(m_Manager.GetResource(Type("Font"), "Arial.ttf"), nullptr);
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_EQ(s_Logged[0], "The resource Arial.ttf could not be loaded from the resource file!");
    // Said once: later requests refuse it without a message, and leave the
    // other entries as they were.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_Manager.GetResource(Type("Font"), "Arial.ttf"), nullptr);
    EXPECT_EQ(s_Logged.size(), 1u);
    EXPECT_EQ(m_Manager.GetResource(Type("Texture2D"), "Soft.psd"), nullptr);
    ASSERT_EQ(s_Logged.size(), 2u);
    EXPECT_EQ(s_Logged[1], "The resource Soft.psd could not be loaded from the resource file!");
    // A name with no entry is said each time.
    EXPECT_EQ(m_Manager.GetResource(Type("Mesh"), "Arial.ttf"), nullptr);
    EXPECT_EQ(m_Manager.GetResource(Type("Mesh"), "Arial.ttf"), nullptr);
    EXPECT_EQ(s_Logged.size(), 4u);

    UnregisterBuiltinResources(m_Manager);
    EXPECT_FALSE(AreBuiltinResourcesRegistered());
    EXPECT_TRUE(m_Manager.GetEntries().empty());
    EXPECT_EQ(m_Manager.FindEntry(Type("Texture2D"), "Soft.psd"), nullptr);
}
}  // namespace
