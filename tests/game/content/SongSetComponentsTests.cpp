// Every component class the game registers is placed somewhere in the game
// bundle's content: its scenes and the asset files they ship with, read
// back from the built files.  The classes not yet placed are listed in one
// table that can only shrink: a class placed while still listed fails, as
// does a class missing from the content without being listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "platform/managed/ManagedRuntime.h"
#include "platform/managed/Metadata.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
constexpr const char kGameAssembly[] = "Game.dll";

// The fixture scripts: small drivers of one test scene each, named so
// (those of game/demo and the drivers beside the pieces they show).
bool IsFixtureScript(const std::string& name)
{
    return name.rfind("Demo", 0) == 0;
}

std::string FullName(const rt::RuntimeClass* klass)
{
    std::string name = klass->name;
    for (const rt::RuntimeClass* outer = klass->declaring; outer != nullptr; outer = outer->declaring)
        name = outer->name + "/" + name;
    return klass->ns.empty() ? name : klass->ns + "." + name;
}

// The full names of the game assembly's classes deriving from `base`
// that `keep` keeps.
template <typename Keep>
std::set<std::string> GameClassesDerivedFrom(RuntimeClass* base, Keep keep)
{
    std::set<std::string> names;
    RuntimeAssembly* assembly = RuntimeOpenAssembly(RuntimeGetDomain(), kGameAssembly);
    if (assembly == nullptr)
        return names;
    for (RuntimeClass* klass : RuntimeGetAssemblyImage(assembly)->classes)
        if (klass != base && RuntimeClassIsSubclassOf(klass, base, false) && keep(klass))
            names.insert(FullName(klass));
    return names;
}

// The component classes of the game's assembly a scene can hold: concrete
// behaviours, not open generics, fixture scripts aside.
std::set<std::string> RegisteredGameComponents()
{
    return GameClassesDerivedFrom(rt::ClassOf<ZeruzEngine::MonoBehaviour>(), [](RuntimeClass* klass) {
        return !RuntimeClassIsAbstract(klass) && !RuntimeClassIsGeneric(klass) && !IsFixtureScript(klass->name);
    });
}

// The game's animator state behaviours: placed on an animator's states, not
// on objects, so they are known classes though no component.
std::set<std::string> RegisteredGameStateBehaviours()
{
    return GameClassesDerivedFrom(rt::ClassOf<ZeruzEngine::StateMachineBehaviour>(), [](RuntimeClass*) { return true; });
}

// A script asset of a data folder's file, read once per file and path.
struct ScriptReader
{
    explicit ScriptReader(std::filesystem::path dir)
        : m_Dir(std::move(dir))
    {}
    ~ScriptReader()
    {
        for (auto& f : m_Files)
            if (f.second != nullptr)
                f.second->Release();
    }
    // "Namespace.Class" of the script at pathID in the data folder's file
    // (its last path part); false with the reason when it cannot be read.
    bool Read(const std::string& file, int64_t pathID, std::string& assembly, std::string& name, std::string& error)
    {
        SerializedFile* f = Open(file);
        if (f == nullptr)
            return error = "cannot open " + file, false;
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(TypeOf<MonoScript>(), TypeOf<MonoScript>(), 0, kMemBaseObject, kCreateObjectDefault));
        const bool read = f->ReadObject(pathID, *script, kReadWriteFromSerializedFile);
        if (read)
        {
            assembly = script->GetAssemblyName().c_str();
            name = script->GetScriptFullClassName().c_str();
        }
        DestroySingleObject(script);
        if (!read)
            error = "no script at " + file + ":" + std::to_string(pathID);
        return read;
    }
    SerializedFile* Open(const std::string& file)
    {
        auto it = m_Files.find(file);
        if (it != m_Files.end())
            return it->second;
        SerializedFile* f = new SerializedFile();
        if (f->InitializeRead(core::string((m_Dir / file).string().c_str())) != kSerializedFileOK)
        {
            f->Release();
            f = nullptr;
        }
        return m_Files[file] = f;
    }
    std::filesystem::path m_Dir;
    std::map<std::string, SerializedFile*> m_Files;
};

// The game's component classes the behaviours of a data folder's serialized
// files are made of (each file's script types, the scripts read from the
// files they name); errors name what could not be read.
std::set<std::string> PlacedGameComponents(const std::filesystem::path& dir, std::vector<std::string>& errors)
{
    std::set<std::string> names;
    ScriptReader scripts(dir);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() != ".resource" && entry.path().filename() != "boot.config")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        SerializedFile* f = scripts.Open(file);
        if (f == nullptr)
        {
            errors.push_back("cannot read " + file);
            continue;
        }
        for (const ScriptTypeReference& ref : f->GetScriptTypes())
        {
            std::string target = file;
            if (ref.fileIndex > 0)
            {
                if (static_cast<size_t>(ref.fileIndex) > f->GetExternals().size())
                {
                    errors.push_back(file + ": script type in missing external " + std::to_string(ref.fileIndex));
                    continue;
                }
                target = std::filesystem::path(f->GetExternals()[ref.fileIndex - 1].path.c_str()).filename().string();
            }
            std::string assembly, name, error;
            if (!scripts.Read(target, ref.localIdentifier, assembly, name, error))
                errors.push_back(file + ": " + error);
            else if (assembly == kGameAssembly)
                names.insert(name);
        }
    }
    return names;
}

// Not placed yet: each leaves this table in the change that places it.
const std::set<std::string> kNotYetPlaced = {
#include "SongSetNotYetPlaced.inc"
};

// Made by the game at run time, never held by content: a player case sees
// them in the game's road instead.
const std::set<std::string> kMadeAtRunTime = {
#include "SongSetMadeAtRunTime.inc"
};

// Bases only: not placed alone, each with at least one placeable subclass.
const std::map<std::string, std::string> kBaseClasses = {
#include "SongSetBaseClasses.inc"
};

// The registered component classes deriving from the named game class.
std::vector<std::string> RegisteredSubclassesOf(const std::string& base, const std::set<std::string>& registered)
{
    std::vector<std::string> names;
    RuntimeAssembly* assembly = RuntimeOpenAssembly(RuntimeGetDomain(), kGameAssembly);
    if (assembly == nullptr)
        return names;
    const std::vector<RuntimeClass*>& classes = RuntimeGetAssemblyImage(assembly)->classes;
    const auto found = std::find_if(classes.begin(), classes.end(), [&](RuntimeClass* k) { return FullName(k) == base; });
    if (found == classes.end())
        return names;
    for (RuntimeClass* klass : classes)
        if (klass != *found && RuntimeClassIsSubclassOf(klass, *found, false) && registered.count(FullName(klass)) != 0)
            names.push_back(FullName(klass));
    return names;
}

class SongSetComponents : public testing::Test
{
protected:
    // The builder's scripting domain: the game's classes linked into this
    // program, as the data builder sees them.
    static void SetUpTestSuite()
    {
        InitializeDataBuilder();
        CreateFileSystem();
        s_Scripting = StartDataBuilderScripting(s_ScriptingError);
    }
    static void TearDownTestSuite()
    {
        if (s_Scripting)
            StopDataBuilderScripting();
        DestroyFileSystem();
    }
    void SetUp() override { ASSERT_TRUE(s_Scripting) << s_ScriptingError; }
    static inline bool s_Scripting = false;
    static inline std::string s_ScriptingError;
};

// The reader itself, over a small folder the data builder writes: a scene
// with two game behaviours, one of them twice, and an engine component.
TEST_F(SongSetComponents, ReadsTheClassesOfBuiltBehaviours)
{
    const char* description = R"(
file globalgamemanagers
version 17
object 1 MonoScript
name TrackFollower
class TrackFollower
namespace Game
assembly Game.dll
object 2 MonoScript
name SceneLabel
class SceneLabel
namespace Game
assembly Game.dll
object 3 MonoScript
name Unused
class ScoreSystem
namespace Game
assembly Game.dll

file level0
version 17
external globalgamemanagers
object 10 GameObject
name A
active 1
component 11
component 12
component 13
object 11 Transform
object 12 MonoBehaviour
script 1:1
enabled 1
object 13 MonoBehaviour
script 1:2
enabled 1
object 20 GameObject
name B
active 1
component 21
component 22
object 21 Transform
object 22 MonoBehaviour
script 1:1
enabled 0
)";
    zeruz_test::TempDir dir;
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(description, dir.Path(), error)) << error;
    std::vector<std::string> errors;
    const std::set<std::string> placed = PlacedGameComponents(dir.Path(), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(placed, (std::set<std::string>{"Game.SceneLabel", "Game.TrackFollower"})) << "a script asset no behaviour uses is not placed";
}

TEST_F(SongSetComponents, TheRegisteredListHoldsTheGamesBehavioursOnly)
{
    const std::set<std::string> registered = RegisteredGameComponents();
    ASSERT_FALSE(registered.empty()) << "no component classes in " << kGameAssembly;
    EXPECT_EQ(registered.count("Game.LevelRunner"), 1u);
    EXPECT_EQ(registered.count("Game.FrontEndController"), 1u);
    EXPECT_EQ(registered.count("Game.DemoBossTargets"), 0u) << "fixture scripts are left out";
    EXPECT_EQ(registered.count("Game.Services"), 0u) << "a plain service is no component";
}

// A base is a registered class that no level places alone, and that some
// placeable class derives from; it is not also waiting to be placed.
TEST_F(SongSetComponents, TheBaseClassesAreRegisteredUnplacedAndDerivedFrom)
{
    std::vector<std::string> errors;
    const std::set<std::string> placed = PlacedGameComponents(ZERUZ_GAME_BUNDLE_DATA, errors);
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    const std::set<std::string> registered = RegisteredGameComponents();
    for (const auto& [name, why] : kBaseClasses)
    {
        EXPECT_EQ(registered.count(name), 1u) << name << " is no registered component class";
        EXPECT_EQ(placed.count(name), 0u) << name << " is placed alone, though " << why;
        EXPECT_EQ(kNotYetPlaced.count(name), 0u) << name << " is a base and waits to be placed too";
        const std::vector<std::string> subclasses = RegisteredSubclassesOf(name, registered);
        const bool anyPlaceable = std::any_of(subclasses.begin(), subclasses.end(), [&](const std::string& n) { return kBaseClasses.count(n) == 0; });
        EXPECT_TRUE(anyPlaceable) << name << " has no placeable subclass";
    }
}

// The game bundle's content places every registered component class.
TEST_F(SongSetComponents, TheGameBundlePlacesEveryComponentClass)
{
    std::vector<std::string> errors;
    const std::set<std::string> placed = PlacedGameComponents(ZERUZ_GAME_BUNDLE_DATA, errors);
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    const std::set<std::string> registered = RegisteredGameComponents();
    ASSERT_FALSE(placed.empty()) << "no game behaviours read from " << ZERUZ_GAME_BUNDLE_DATA;
    std::vector<std::string> missing, placedButListed, listedUnknown, placedUnknown;
    for (const std::string& name : registered)
    {
        const bool isPlaced = placed.count(name) != 0;
        const bool madeAtRunTime = kMadeAtRunTime.count(name) != 0;
        const bool listed = kNotYetPlaced.count(name) != 0 || kBaseClasses.count(name) != 0 || madeAtRunTime;
        if (!isPlaced && !listed)
            missing.push_back(name);
        if (isPlaced && (kNotYetPlaced.count(name) != 0 || madeAtRunTime))
            placedButListed.push_back(name);
    }
    for (const std::set<std::string>* list : {&kNotYetPlaced, &kMadeAtRunTime})
        for (const std::string& name : *list)
            if (registered.count(name) == 0)
                listedUnknown.push_back(name);
    const std::set<std::string> stateBehaviours = RegisteredGameStateBehaviours();
    for (const std::string& name : placed)
        if (registered.count(name) == 0 && stateBehaviours.count(name) == 0 && !IsFixtureScript(name.substr(name.rfind('.') + 1)))
            placedUnknown.push_back(name);
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& n : v)
            s += "\n  " + n;
        return s;
    };
    EXPECT_TRUE(missing.empty()) << missing.size() << " component classes placed in no level of the game:" << join(missing);
    EXPECT_TRUE(placedButListed.empty()) << placedButListed.size() << " classes placed now, still listed as not placed:" << join(placedButListed);
    EXPECT_TRUE(listedUnknown.empty()) << "listed as not placed but no component of the game:" << join(listedUnknown);
    EXPECT_TRUE(placedUnknown.empty()) << "the bundle's behaviours name classes the game lacks:" << join(placedUnknown);
    // The figures, for the record of how far the set has come.
    std::printf("game component classes: %zu registered, %zu placed, %zu bases, %zu not yet placed\n", registered.size(),
        static_cast<size_t>(std::count_if(registered.begin(), registered.end(), [&](const std::string& n) { return placed.count(n) != 0; })),
        kBaseClasses.size(), kNotYetPlaced.size());
}
}  // namespace
