// Player settings and build settings: their stored forms, the renames and
// the old splash colour of by-name reads, the consistency clamps and the
// scene lookups.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/SmallServices/CursorState.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Runs once around the whole test program. Types are registered before the object model starts,
// and the object model is shut down before the static cleanups, in reverse of the set-up.
class SettingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterProjectSettingsClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initializer registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so nothing here deletes it.
const testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new SettingsEnvironment);

// Points into the live LogCapture, or is null when nobody is listening.
std::vector<std::string>* s_Log = nullptr;
bool CaptureLog(const LogEntry& entry)
{
    if (s_Log != nullptr)
        s_Log->push_back(entry.message);
    return false;
}
// Collects log messages for as long as it lives. Only one may be alive at a time: a second would
// take over the target, and its end would detach both. The target is set before the callback is
// installed and cleared after it is removed, so the callback never writes to a list that is gone.
struct LogCapture
{
    std::vector<std::string> lines;
    LogCapture() { s_Log = &lines, SetLogEntryCallback(&CaptureLog); }
    ~LogCapture() { SetLogEntryCallback(nullptr), s_Log = nullptr; }
};

// Creates an object through the type registry, so T must have been registered by the environment.
// The caller owns the result and ends it with DestroySingleObject.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Reads bytes by name against a stored tree.
void ReadByName(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    // The tree describes how the bytes are laid out, and fields are matched by their names in it.
    // A test can therefore rename a field or change a version in the tree while the bytes stay as
    // written, which imitates data from another class version.
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(kReadWriteFromSerializedFile);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
}

TEST(PlayerSettingsTest, ConsistencyClampsAndAutorotation)
{
    PlayerSettings* s = Make<PlayerSettings>();
    EXPECT_EQ(s->m_StackTraceTypes, std::vector<int>(6, 1));
    EXPECT_EQ(s->m_ColorGamuts, std::vector<int>{0});
    const struct
    {
        // The first row goes past the limits or falls short: colour space 5 becomes 1, density 0
        // becomes 30, four traces are filled up to six with 1, and the threshold drops to 100. The
        // second takes the other side: -3 becomes 0, 2000 becomes 1000, eight traces are cut to
        // six, and 50 is within range and stays.
        int colorSpace, density;
        std::vector<int> traces;
        unsigned threshold;
        int wantColorSpace, wantDensity;
        std::vector<int> wantTraces;
        unsigned wantThreshold;
    } cases[] = {
        {5, 0, {0, 0, 0, 0}, 4000000000u, 1, 30, {0, 0, 0, 0, 1, 1}, 100},
        {-3, 2000, {2, 2, 2, 2, 2, 2, 2, 2}, 50, 0, 1000, {2, 2, 2, 2, 2, 2}, 50},
    };
    // The same object serves both rows, so each row sets all four fields before the check.
    for (const auto& c : cases)
    {
        s->m_ActiveColorSpace = c.colorSpace;
        s->targetPixelDensity = c.density;
        s->m_StackTraceTypes = c.traces;
        s->xboxOnePresentImmediateThreshold = c.threshold;
        s->CheckConsistency();
        EXPECT_EQ(s->m_ActiveColorSpace, c.wantColorSpace);
        EXPECT_EQ(s->targetPixelDensity, c.wantDensity);
        EXPECT_EQ(s->m_StackTraceTypes, c.wantTraces);
        EXPECT_EQ(s->xboxOnePresentImmediateThreshold, c.wantThreshold);
    }
    // Six entries is the full length, so Reset has nothing to fill in and the 3s stay.
    s->m_StackTraceTypes = {3, 3, 3, 3, 3, 3};
    s->Reset();
    EXPECT_EQ(s->m_StackTraceTypes, std::vector<int>(6, 3)) << "a full list keeps its entries";

    // Switching off landscape left blocks orientation 3 alone of the two asked; 0 is still
    // allowed.
    s->allowedAutorotateToLandscapeLeft = false;
    EXPECT_TRUE(s->GetAutorotationAllowed(0));
    EXPECT_FALSE(s->GetAutorotationAllowed(3));
    LogCapture log;
    // 4 is the first value past the accepted orientations. It is refused like a forbidden one, but
    // also leaves one log line.
    EXPECT_FALSE(s->GetAutorotationAllowed(4));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "orientation out of range");
    DestroySingleObject(s);
}

// Reset puts every default back, the ones of the settings for other
// platforms and the VR block included, and leaves the project's identity.
TEST(PlayerSettingsTest, ResetPutsBackEveryDefaultButTheIdentity)
{
    PlayerSettings* s = Make<PlayerSettings>();
    // These defaults must hold on a new object, before the test itself calls Reset.
    EXPECT_TRUE(s->vrSettings.hololensDepthBufferSharingEnabled);
    EXPECT_TRUE(s->vrSettings.oculusSharedDepthBuffer);
    EXPECT_TRUE(s->vrSettings.oculusDashSupport);
    EXPECT_FALSE(s->vrSettings.oculusLowOverheadMode);

    // The first four values are the identity that must survive. The rest differ from their
    // defaults, for example width 5 against 1024, so a field that Reset forgets shows up below.
    s->productName = "Kept";
    s->companyName = "Kept Co";
    s->cloudProjectId = "id";
    s->productGUID.data[0] = 7;
    s->iosAllowHTTPDownload = false;
    s->runInBackground = true;
    s->defaultScreenWidth = 5;
    s->xboxOneXResolution = 9;
    s->androidMaxAspectRatio = 4.0f;
    s->targetPixelDensity = 300;
    s->m_SupportedAspectRatios.ratio16x9 = false;
    s->vrSettings.hololensDepthFormat = 0;
    s->vrSettings.oculusDashSupport = false;
    s->preloadedAssets.resize(2);
    s->m_ColorGamuts = {2, 3};
    s->m_Splash.m_SplashScreenDrawMode = 1;
    s->bundleVersion = "9.9";
    s->Reset();

    EXPECT_TRUE(s->iosAllowHTTPDownload);
    EXPECT_FALSE(s->runInBackground);
    EXPECT_EQ(s->defaultScreenWidth, 1024);
    EXPECT_EQ(s->xboxOneXResolution, 3);
    EXPECT_FLOAT_EQ(s->androidMaxAspectRatio, 2.1f);
    // Reset stores the plain default 0. Raising 0 to 30 is the work of CheckConsistency, which is
    // not called here.
    EXPECT_EQ(s->targetPixelDensity, 0);
    EXPECT_TRUE(s->m_SupportedAspectRatios.ratio16x9);
    EXPECT_EQ(s->vrSettings.hololensDepthFormat, 1);
    EXPECT_TRUE(s->vrSettings.oculusDashSupport);
    EXPECT_TRUE(s->preloadedAssets.empty());
    EXPECT_EQ(s->m_ColorGamuts, std::vector<int>{0});
    EXPECT_EQ(s->m_Splash.m_SplashScreenDrawMode, 0);
    EXPECT_EQ(s->bundleVersion, "1.0");
    EXPECT_EQ(s->productName, "Kept");
    EXPECT_EQ(s->companyName, "Kept Co");
    EXPECT_EQ(s->cloudProjectId, "id");
    // Only the first word of the GUID was set, so that is the one compared.
    EXPECT_EQ(s->productGUID.data[0], 7u);
    DestroySingleObject(s);
}

TEST(PlayerSettingsTest, TheDefaultCursorIsAppliedInTheGraphicsPhaseAndOnLaterAwakes)
{
    PlayerSettings* s = Make<PlayerSettings>();
    // Any object serves as the cursor image here: the state keeps its ID.
    TagManager* image = Make<TagManager>();
    // The field holds an instance ID, not a pointer, so the image object has to stay alive while
    // its ID is in use.
    s->defaultCursor.m_InstanceID = image->GetInstanceID();
    s->cursorHotspot.x = 3.5f;
    s->cursorHotspot.y = 7.25f;
    // Checks that the cursor was applied in full or not at all: default and current image, hotspot
    // and changed flag go together, and an untouched state reads 0 and false throughout.
    const auto expectCursor = [&](bool applied, const char* when) {
        const CursorState& state = GetCursorState();
        EXPECT_EQ(state.defaultCursor.textureInstanceID, applied ? image->GetInstanceID() : 0) << when;
        EXPECT_EQ(state.currentCursor.textureInstanceID, applied ? image->GetInstanceID() : 0) << when;
        EXPECT_EQ(state.defaultCursor.hotspotX, applied ? 3.5f : 0.0f) << when;
        EXPECT_EQ(state.defaultCursor.hotspotY, applied ? 7.25f : 0.0f) << when;
        EXPECT_EQ(state.changed, applied) << when;
    };
    // The cursor state is shared by the process, so each step starts from a fresh one; otherwise a
    // changed flag from the step before would hide a missing update.
    const auto clearCursor = [] { GetCursorState() = CursorState(); };

    // Start-up: the settings load before graphics; the type's post-init
    // callback of the graphics phase applies the cursor.
    clearCursor();
    // The callbacks are run without naming an object, so the settings have to be in the manager
    // context first. The previous pointer goes back at once, which keeps the context from holding
    // these settings after they are destroyed.
    Object* previous = GetManagerPtrFromContext(kPlayerSettings);
    SetManagerPtrInContext(kPlayerSettings, s);
    GetRuntimeTypeRegistry()->RunPostInitCallbacks();
    SetManagerPtrInContext(kPlayerSettings, previous);
    expectCursor(true, "post-init with settings");

    // Awakes once graphics exist: modes 1 and 2 apply it, others do not.
    const struct
    {
        // Modes are compared as whole values, not as bits: 3 does not count as 1 and 2 together,
        // and it applies nothing.
        int mode;
        bool applied;
    } awakes[] = {{0, false}, {1, true}, {2, true}, {3, false}, {8, false}};
    for (const auto& a : awakes)
    {
        clearCursor();
        s->AwakeFromLoad(a.mode);
        expectCursor(a.applied, ("awake mode " + std::to_string(a.mode)).c_str());
    }

    // Without a cursor texture nothing changes.
    s->defaultCursor.m_InstanceID = 0;
    clearCursor();
    s->AwakeFromLoad(1);
    expectCursor(false, "no texture");
    DestroySingleObject(image);
    DestroySingleObject(s);
}

TEST(PlayerSettingsTest, StreamedRoundTripAndByNameConversions)
{
    PlayerSettings* s = Make<PlayerSettings>();
    s->companyName = "Zeruz Games";
    s->productName = "Beat Runner";
    s->muteOtherAudioSources = true;
    // Set on the source only, so that a true value on the object read back could have come only
    // from the stream.
    s->mobileMTRenderingBaked = true;
    s->m_ColorGamuts = {0, 1};
    s->xboxOnePresentImmediateThreshold = 77;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*s, bytes, kReadWriteFromSerializedFile);
    PlayerSettings* back = Make<PlayerSettings>();
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    EXPECT_STREQ(back->productName.c_str(), "Beat Runner");
    EXPECT_TRUE(back->muteOtherAudioSources);
    EXPECT_FALSE(back->mobileMTRenderingBaked) << "never written";
    EXPECT_EQ(back->m_ColorGamuts, (std::vector<int>{0, 1}));
    EXPECT_EQ(back->xboxOnePresentImmediateThreshold, 77u);

    // An old file: the audio field under its old name, class version 12,
    // and the old default splash colour.
    TypeTree tree;
    // Built once from the current class and then edited to look old. Only names and the version
    // change, so the tree still fits the bytes that each pass writes.
    GenerateTypeTree(*s, tree, 0);
    const struct
    {
        // Conversion needs both an old version and the exact old colour. Version 12 with red
        // 34/255 becomes 35/255; version 13 keeps 34/255, and version 12 with 33/255 is some other
        // colour and is kept.
        int version;
        float red;
        float wantRed;
    } cases[] = {{12, 34.0f / 255.0f, 35.0f / 255.0f}, {13, 34.0f / 255.0f, 34.0f / 255.0f}, {12, 33.0f / 255.0f, 33.0f / 255.0f}};
    tree.SetFieldName(tree.Root().FindChildByPath("muteOtherAudioSources"), "Override IPod Music");
    for (const auto& c : cases)
    {
        // Node 0 is the root, so its version is that of the class as a whole.
        tree.Nodes()[0].m_Version = static_cast<uint16_t>(c.version);
        s->m_Splash.m_SplashScreenBackgroundColor = {c.red, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};
        bytes.clear();
        WriteObjectToVector(*s, bytes, kReadWriteFromSerializedFile);
        PlayerSettings* old = Make<PlayerSettings>();
        ReadByName(*old, tree, bytes);
        EXPECT_TRUE(old->muteOtherAudioSources) << "read from its old name";
        // Exact comparison works because the expected value is the same float division as the
        // stored or converted one.
        EXPECT_EQ(old->m_Splash.m_SplashScreenBackgroundColor.r, c.wantRed) << c.version;
        EXPECT_STREQ(old->companyName.c_str(), "Zeruz Games");
        DestroySingleObject(old);
    }
    // The streamed reader never converts.
    s->m_Splash.m_SplashScreenBackgroundColor = {34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};
    bytes.clear();
    WriteObjectToVector(*s, bytes, kReadWriteFromSerializedFile);
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(back->m_Splash.m_SplashScreenBackgroundColor.r, 34.0f / 255.0f);
    DestroySingleObject(back);
    DestroySingleObject(s);
}

TEST(BuildSettingsTest, SceneLookups)
{
    BuildSettings* b = Make<BuildSettings>();
    // Entries 0 and 2 share the name Title, and entry 3 has a dot in its folder and no extension;
    // the queries below lean on both.
    b->scenes = {"Assets/Scenes/Title.zeruz", "Assets/Levels/Track One.zeruz", "Other/Title.zeruz", "Assets/a.b/Plain"};
    b->AwakeFromLoad(0);
    const struct
    {
        // Case is ignored and the first match wins, so "title" gives 0 and not 2. A name must
        // match whole: "Track" finds nothing. A path may drop both "Assets/" and the extension, as
        // in "Levels/Track One", but "Scenes/Title.zeruz", which drops only the first, is not
        // found.
        const char* query;
        int index;
    } cases[] = {{"title", 0}, {"Track One", 1}, {"Track", -1}, {"Plain", 3}, {"Assets/Levels/Track One.zeruz", 1},
        {"Levels/Track One", 1}, {"other/title", 2}, {"Scenes/Title.zeruz", -1}, {"Assets/a.b/Plain", 3}, {"Nothing", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(b->GetBuildIndexForScene(c.query), c.index) << c.query;
    EXPECT_STREQ(b->GetLevelFileName(1).c_str(), "level1");
    // With four scenes the valid indices are 0 to 3, so 4 is one past the end. It gives an empty
    // name, as a negative index does.
    EXPECT_STREQ(b->GetLevelFileName(4).c_str(), "");
    EXPECT_STREQ(b->GetLevelFileName(-1).c_str(), "");

    const struct
    {
        // The folder and the extension are added separately, each only if absent, and both tests
        // ignore case. The slash belongs to the prefix: "AssetsX/y" does not count as being under
        // Assets and becomes "Assets/AssetsX/y.zeruz".
        const char* in;
        const char* out;
    } paths[] = {{"Title", "Assets/Title.zeruz"}, {"Assets/Title.ZERUZ", "Assets/Title.ZERUZ"}, {"assets/x", "assets/x.zeruz"},
        {"AssetsX/y", "Assets/AssetsX/y.zeruz"}};
    for (const auto& p : paths)
        EXPECT_STREQ(CompleteScenePath(p.in).c_str(), p.out) << p.in;
    DestroySingleObject(b);
}

TEST(BuildSettingsTest, StoredFormAndVersionCheck)
{
    BuildSettings* b = Make<BuildSettings>();
    b->scenes = {"Assets/A.zeruz", "Assets/B.zeruz"};
    b->m_Version = "2018.4.27f1";
    b->m_GraphicsAPIs = {11, 8};
    b->isDebugBuild = false;
    // The index operator adds the entry for this type. After reading, at() throws if the entry did
    // not come back, which fails the test.
    b->runtimeClassHashes[TypeOf<BuildSettings>()].bytes[0] = 7;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*b, bytes, kReadWriteFromSerializedFile);
    BuildSettings* back = Make<BuildSettings>();
    {
        // The inner block ends this capture before the loop below makes its own; an accepted
        // version must log nothing.
        LogCapture log;
        ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
        EXPECT_TRUE(log.lines.empty());
    }
    EXPECT_EQ(back->scenes.size(), 2u);
    EXPECT_EQ(back->m_GraphicsAPIs, (std::vector<int32_t>{11, 8}));
    EXPECT_FALSE(back->isDebugBuild);
    EXPECT_EQ(back->runtimeClassHashes.at(TypeOf<BuildSettings>()).bytes[0], 7);
    EXPECT_FALSE(back->IsIncompatible());

    // Both versions are older than the accepted one. Refusal shows in two ways, the incompatible
    // flag and the message as the first log line, and each pass uses a new object so that no flag
    // carries over.
    for (const char* old : {"4.9.9f1", "1.6.0"})
    {
        b->m_Version = old;
        bytes.clear();
        WriteObjectToVector(*b, bytes, kReadWriteFromSerializedFile);
        BuildSettings* refused = Make<BuildSettings>();
        LogCapture log;
        ReadObjectFromVector(*refused, bytes, kReadWriteFromSerializedFile);
        EXPECT_TRUE(refused->IsIncompatible()) << old;
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines[0], "Incompatible build settings.");
        DestroySingleObject(refused);
    }
    DestroySingleObject(back);
    DestroySingleObject(b);
}
} // namespace

TEST(TimeManagerSettingsTest, StoredFieldsInOrderAndAnAbsentFieldKeepsItsValue)
{
    TimeManagerSettings* s = Make<TimeManagerSettings>();
    // The class is registered under the name TimeManager with ID 5, which differs from its C++
    // name.
    EXPECT_EQ(s->GetType()->persistentTypeID, 5);
    EXPECT_STREQ(s->GetType()->className, "TimeManager");
    EXPECT_FLOAT_EQ(s->m_MaximumAllowedTimestep, 1.0f / 3.0f);
    TypeTree tree;
    GenerateTypeTree(*s, tree, 0);
    const char* const names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep"};
    const TypeTreeIterator root = tree.Root();
    std::vector<std::string> stored;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling())
        stored.push_back(child.Name());
    // Stops the test before the subtraction below, which is unsigned and would wrap round with
    // fewer than four names.
    ASSERT_GE(stored.size(), 4u);
    // Only the last four names are compared, so other fields may come before them.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(stored[stored.size() - 4 + i], names[i]);

    // Four different values, so two fields read in the wrong order could not pass.
    s->m_FixedTimestep = 0.05f;
    s->m_MaximumAllowedTimestep = 0.1f;
    s->m_TimeScale = 0.5f;
    s->m_MaximumParticleTimestep = 0.04f;
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*s, bytes, kReadWriteFromSerializedFile);
    TimeManagerSettings* back = Make<TimeManagerSettings>();
    ReadObjectFromVector(*back, bytes, kReadWriteFromSerializedFile);
    EXPECT_FLOAT_EQ(back->m_FixedTimestep, 0.05f);
    EXPECT_FLOAT_EQ(back->m_MaximumAllowedTimestep, 0.1f);
    EXPECT_FLOAT_EQ(back->m_TimeScale, 0.5f);
    EXPECT_FLOAT_EQ(back->m_MaximumParticleTimestep, 0.04f);

    // Data without the time scale: the by-name reader keeps the current one.
    tree.SetFieldName(tree.Root().FindChildByPath("m_TimeScale"), "m_OtherScale");
    TimeManagerSettings* old = Make<TimeManagerSettings>();
    old->m_TimeScale = 2.0f;
    ReadByName(*old, tree, bytes);
    EXPECT_FLOAT_EQ(old->m_FixedTimestep, 0.05f);
    EXPECT_FLOAT_EQ(old->m_TimeScale, 2.0f);
    EXPECT_FLOAT_EQ(old->m_MaximumParticleTimestep, 0.04f);
    DestroySingleObject(old);
    DestroySingleObject(back);
    DestroySingleObject(s);
}
