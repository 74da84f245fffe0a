// The player binary loads the first scene of a bundle after the global
// managers and prints its root objects (--print-scene): the demo bundle with
// its files loose and packed into the player-data archive, and bundles whose
// player settings show the splash screen, so that the first scene loads
// asynchronously behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/Player.h"
#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/archive/ArchiveWriter.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
const char kTitleScene[] =
    "Scene 'Title' (Assets/Scenes/Title.zeruz), build index 0, 17 roots\n"
    "  Main Camera [Transform, AudioListener, Camera]\n"
    "  Title Canvas [RectTransform]\n"
    "    Logo [RectTransform]\n"
    "    Start Prompt [RectTransform]\n"
    "  Music [Transform, AudioSource]\n"
    "  Lifecycle Logger [Transform, MonoBehaviour]\n"
    "  Floor [Transform, BoxCollider]\n"
    "  Falling Box [Transform, BoxCollider, Rigidbody, MonoBehaviour, MeshFilter, MeshRenderer]\n"
    "  Backdrop [Transform, MeshFilter, MeshRenderer]\n"
    "  Right Camera [Transform, Camera]\n"
    "  Sparks [Transform, ParticleSystem, MonoBehaviour, ParticleSystemRenderer]\n"
    "  Pane [Transform, MeshFilter, MeshRenderer]\n"
    "  Lit Floor [Transform, MeshFilter, MeshRenderer]\n"
    "  Left Cube [Transform, MeshFilter, MeshRenderer]\n"
    "  Right Cube [Transform, MeshFilter, MeshRenderer]\n"
    "  Sun [Transform, Light]\n"
    "  Lamp [Transform, Light]\n"
    "  Timeline [Transform, Animator, MonoBehaviour]\n"
    "  Title Driver [Transform, MonoBehaviour]\n";

std::string BinaryDir()
{
    const char* binary = getenv("ZERUZ_BINARY_DIR");
    return binary != nullptr ? binary : ".";
}

std::string SourceDir()
{
    const char* source = getenv("ZERUZ_SOURCE_DIR");
    return source != nullptr ? source : "..";
}

struct PlayerRun
{
    int status = -1;
    std::string out;
};

PlayerRun RunPlayer(const zeruz_test::TempDir& dir, const std::string& bundle, int frames)
{
    const std::string out = dir.File("out.txt");
    // The demo's script keeps a run count in the preferences: they go to
    // the test's folder.  The cases read only the log, so the player draws
    // on the smallest screen.
    const std::string command = "ZERUZ_SANDBOX_ROOT='" + dir.File("sandbox") + "' '" + BinaryDir() + "/bin/zeruz-player' --headless --bundle '" + bundle + "' --frames " + std::to_string(frames) +
        " --print-scene" +
        zeruz_test::SmallDeviceOption(dir) + " >'" + out + "' 2>&1 </dev/null";
    PlayerRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = zeruz_test::ReadFile(out);
    return run;
}

std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// The demo's descriptions, with the splash screen switched on.
// The demo's scene draws with the built-in resources the demo's build makes.
void AddBuiltinResources(const zeruz_test::TempDir& dir, const std::string& dataFolder)
{
    const std::string builtin = zeruz_test::ReadFile(BinaryDir() + "/bin/Demo/Data/zeruz default resources");
    ASSERT_FALSE(builtin.empty());
    dir.Write(dataFolder + "/zeruz default resources", builtin);
}

void BuildSplashBundle(const zeruz_test::TempDir& dir, const std::string& name, bool packed)
{
    const std::string managers = Replace(zeruz_test::ReadFile(SourceDir() + "/data/descriptions/globalgamemanagers.txt"), "splash 0", "splash 1");
    const std::string assets = zeruz_test::ReadFile(SourceDir() + "/data/descriptions/globalgamemanagers.assets.txt");
    const std::string level = zeruz_test::ReadFile(SourceDir() + "/data/descriptions/level0.txt");
    ASSERT_FALSE(level.empty());
    ASSERT_FALSE(assets.empty());
    ASSERT_NE(managers.find("splash 1"), std::string::npos);
    // Packed: the files are written beside the bundle and only the archive
    // goes into its Data folder.
    const std::string files = packed ? name + "-files" : name + "/Data";
    dir.Write(name + "/Data/Managed/.keep", "");
    dir.Write(files + "/.keep", "");
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(managers + "\n" + assets + "\n" + level, dir.File(files), error)) << error;
    AddBuiltinResources(dir, files);
    if (packed)
    {
        std::vector<ArchiveWriterNode> nodes;
        ASSERT_EQ(CollectFolderNodes(dir.File(files), nodes), "");
        ASSERT_EQ(WriteArchiveFile(nodes, ArchiveWriterOptions(), dir.File(name + "/Data/") + kPlayerDataArchiveName), "");
    }
}

// The builder's scripting domain (the demo scene's script components need the
// game's classes), started once for the process: the managed runtime cannot
// start again after it stopped.
bool g_BuilderScriptingStarted = false;
void StartBuilderScriptingOnce()
{
    if (g_BuilderScriptingStarted)
        return;
    std::string error;
    ASSERT_TRUE(StartDataBuilderScripting(error)) << error;
    g_BuilderScriptingStarted = true;
}
class BuilderScriptingEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        if (g_BuilderScriptingStarted)
            StopDataBuilderScripting();
        g_BuilderScriptingStarted = false;
    }
};
[[maybe_unused]] testing::Environment* const s_BuilderScriptingEnvironment = testing::AddGlobalTestEnvironment(new BuilderScriptingEnvironment);

// The demo's descriptions with an overlay canvas and a canvas group on the
// title canvas and canvas renderers on its two children.
void BuildCanvasBundle(const zeruz_test::TempDir& dir, const std::string& name)
{
    const std::string managers = zeruz_test::ReadFile(SourceDir() + "/data/descriptions/globalgamemanagers.txt");
    const std::string assets = zeruz_test::ReadFile(SourceDir() + "/data/descriptions/globalgamemanagers.assets.txt");
    std::string level = zeruz_test::ReadFile(SourceDir() + "/data/descriptions/level0.txt");
    const struct
    {
        const char* what;
        const char* with;
    } edits[] = {
        {"name Title Canvas\nactive 1\ncomponent 4\n", "name Title Canvas\nactive 1\ncomponent 4\ncomponent 900\ncomponent 901\n"},
        {"name Logo\nactive 1\ncomponent 6\n", "name Logo\nactive 1\ncomponent 6\ncomponent 905\n"},
        {"name Start Prompt\nactive 1\ncomponent 8\n", "name Start Prompt\nactive 1\ncomponent 8\ncomponent 907\n"},
        {"object 4 RectTransform\n",
            "object 4 RectTransform\nobject 900 Canvas\nrendermode 0\nsortingorder 3\nobject 901 CanvasGroup\nalpha 0.5\n"
            "object 905 CanvasRenderer\nobject 907 CanvasRenderer\nculltransparentmesh 1\n"},
    };
    for (const auto& e : edits)
    {
        ASSERT_NE(level.find(e.what), std::string::npos) << e.what;
        level = Replace(level, e.what, e.with);
    }
    dir.Write(name + "/Data/Managed/.keep", "");
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(managers + "\n" + assets + "\n" + level, dir.File(name + "/Data"), error)) << error;
    AddBuiltinResources(dir, name + "/Data");
}

TEST(FirstScene, ThePlayerLoadsAndPrintsTheFirstScene)
{
    InitializeDataBuilder();
    zeruz_test::TempDir dir;
    StartBuilderScriptingOnce();
    BuildSplashBundle(dir, "SplashLoose", false);
    BuildSplashBundle(dir, "SplashPacked", true);
    const struct
    {
        const char* name;
        std::string bundle;
        int frames;
    } cases[] = {
        {"demo bundle, loose, at once", BinaryDir() + "/bin/Demo", 3},
        {"demo bundle, packed, at once", BinaryDir() + "/bin/DemoPacked", 3},
        // The splash shows for 2 s (60 ticks) before the scene activates;
        // the headless player completes its loads in fixed frames, so a
        // second after it is time enough however busy the machine.
        {"loose behind the splash screen", dir.File("SplashLoose"), 90},
        {"packed behind the splash screen", dir.File("SplashPacked"), 90},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PlayerRun run = RunPlayer(dir, c.bundle, c.frames);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(kTitleScene), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("No scene is loaded"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Scene '", run.out.find("Scene '") + 1), std::string::npos) << "printed once";
    }
    EXPECT_EQ(zeruz_test::ReadFile(BinaryDir() + "/bin/DemoPacked/Data/level0"), "") << "the packed bundle has no loose scene file";
}
// A scene holding canvases, canvas groups and canvas renderers loads in the
// player and runs its frames with the canvases' per-frame work.
TEST(FirstScene, ThePlayerLoadsAndRunsAScenesCanvases)
{
    InitializeDataBuilder();
    zeruz_test::TempDir dir;
    StartBuilderScriptingOnce();
    BuildCanvasBundle(dir, "Canvas");
    const PlayerRun run = RunPlayer(dir, dir.File("Canvas"), 3);
    EXPECT_EQ(run.status, 0) << run.out;
    const char* const shown[] = {
        "  Title Canvas [RectTransform, Canvas, CanvasGroup]\n",
        "    Logo [RectTransform, CanvasRenderer]\n",
        "    Start Prompt [RectTransform, CanvasRenderer]\n",
    };
    for (const char* line : shown)
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}
} // namespace
