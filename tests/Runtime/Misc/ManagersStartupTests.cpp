// The real player binary on bundles whose managers file the data builder
// writes: the managers load into their slots, and a wrong class, a missing
// manager, an old build, a corrupt file or an archive block that cannot be
// decoded stops the start with status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/Player.h"
#include "tools/archive/ArchiveWriter.h"
#include "tests/support/ArchiveDamage.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Template for the bundles below: Replace fills %INPUT% and %BUILD% before the text reaches the
// data builder. The object numbers are one higher than the internal index in the player's
// messages, so object 2 is reported as #1 and object 11 as #10. Keep the numbers and the expected
// texts in step.
const char kManagers[] = R"(
file globalgamemanagers
object 1 PlayerSettings
product Probe
object 2 %INPUT%
object 3 TagManager
object 7 GraphicsSettings
%BUILD%
object 12 QualitySettings
object 17 RuntimeInitializeOnLoadManager
file globalgamemanagers.assets
object 1 PreloadData
file level0
object 1 GameObject
name Root
active 1
component 2
object 2 Transform
)";

// Changes the first occurrence only. A text without the searched part comes back unchanged and no
// error is raised, so a placeholder misspelt at a call would go on to the builder as it stands.
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// What one run of the player left behind: its exit code and everything it printed on either output
// stream.
struct PlayerRun
{
    // Stays -1 unless the command ended with a normal exit, so it can't be taken for either
    // expected status, 0 or 1.
    int status = -1;
    std::string out;
};

// Runs the player through the shell and waits for it to end. Each run in the same directory
// overwrites out.txt, which is why the text is read into the result before returning. The options
// are left unquoted so that the shell splits them into separate arguments.
PlayerRun RunPlayer(const zeruz_test::TempDir& dir, const std::string& bundle, const std::string& options = "--frames 2")
{
    // Without the variable the player is looked for under the current directory, as
    // ./bin/zeruz-player.
    const char* binary = getenv("ZERUZ_BINARY_DIR");
    const std::string player = std::string(binary != nullptr ? binary : ".") + "/bin/zeruz-player";
    const std::string out = dir.File("out.txt");
    // The error stream is joined after the output has been redirected, so both land in the one
    // file that the tests search. Input comes from /dev/null, so the player can't wait for a
    // terminal.
    const std::string command = "'" + player + "' --headless --bundle '" + bundle + "' " + options + " >'" + out + "' 2>&1 </dev/null";
    PlayerRun run;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code must be unpacked. A player
    // killed by a signal shows up as a shell code above 128 or as -1, so a crash doesn't pass for
    // the expected status 1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = zeruz_test::ReadFile(out);
    return run;
}

std::vector<uint8_t> ReadArchiveFileBytes(const std::string& path)
{
    const std::string text = zeruz_test::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The stages build on each other: the Good case of the table must come out first, because the
// archive stages pack the files that it left on disk.
TEST(ManagersStartup, ManagersLoadIntoTheirSlotsOrTheStartStops)
{
    // Needed for building data and archives in this process. The player is a process of its own
    // and shares just the files on disk with it.
    InitializeDataBuilder();
    CreateFileSystem();
    zeruz_test::TempDir dir;
    // Each case is a bundle directory, the two template values, the expected exit code and a text
    // that must appear in the output. WrongClass puts a TagManager into object 2, which the player
    // reports as InputManager at index #1.
    const struct
    {
        const char* name;
        const char* input;
        const char* build;
        int status;
        const char* text;
    } cases[] = {
        {"Good", "InputManager", "object 11 BuildSettings\nscene Assets/Title.zeruz", 0, "-> applicationDidBecomeActive()"},
        {"WrongClass", "TagManager", "object 11 BuildSettings", 1,
            "PlayerInitEngineNoGraphics settings: Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted"},
        {"NoBuildSettings", "InputManager", "", 1, "PlayerInitEngineNoGraphics settings: Failed to load BuildSettings (internal index #10)."},
        {"OldBuild", "InputManager", "object 11 BuildSettings\nversion 4.6.1f1", 1, "Incompatible build settings."},
    };
    for (const auto& c : cases)
    {
        const std::string data = dir.File(std::string(c.name) + "/Data");
        // Writing a file here makes Data/Managed exist before the builder fills Data.
        dir.Write(std::string(c.name) + "/Data/Managed/.keep", "");
        std::string error;
        ASSERT_TRUE(BuildDataFromDescription(Replace(Replace(kManagers, "%INPUT%", c.input), "%BUILD%", c.build), data, error)) << error;
        const PlayerRun run = RunPlayer(dir, dir.File(c.name));
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.text), std::string::npos) << c.name << "\n" << run.out;
    }

    // The managers only inside the player-data archive: found there.
    const std::string good = zeruz_test::ReadFile(dir.File("Good/Data/globalgamemanagers"));
    // Stops here when there is nothing to pack, rather than blaming the player for an archive made
    // of empty nodes.
    ASSERT_FALSE(good.empty());
    dir.Write("Packed/Data/Managed/.keep", "");
    const std::string assets = zeruz_test::ReadFile(dir.File("Good/Data/globalgamemanagers.assets"));
    ASSERT_FALSE(assets.empty());
    // This node and assetsNode are used again for the damaged archives further down, so they must
    // keep their contents.
    ArchiveWriterNode node;
    node.path = "globalgamemanagers";
    node.data.assign(good.begin(), good.end());
    ArchiveWriterNode assetsNode;
    assetsNode.path = "globalgamemanagers.assets";
    assetsNode.data.assign(assets.begin(), assets.end());
    const std::string scene = zeruz_test::ReadFile(dir.File("Good/Data/level0"));
    ASSERT_FALSE(scene.empty());
    // The scene is packed because this player must get as far as becoming active. The damaged
    // archives do without it, as their start ends at the first manager.
    ArchiveWriterNode sceneNode;
    sceneNode.path = "level0";
    sceneNode.data.assign(scene.begin(), scene.end());
    ASSERT_EQ(WriteArchiveFile({node, assetsNode, sceneNode}, ArchiveWriterOptions(), dir.File("Packed/Data/") + kPlayerDataArchiveName), "");
    const PlayerRun packed = RunPlayer(dir, dir.File("Packed"));
    EXPECT_EQ(packed.status, 0) << packed.out;
    EXPECT_NE(packed.out.find("-> applicationDidBecomeActive()"), std::string::npos) << packed.out;

    // The archive's block holding the managers' header cannot be decoded (one
    // flipped byte, or a compression type no decoder reads): the managers
    // file is unreadable, never judged by a header it did not get.
    for (bool unknownType : {false, true})
    {
        const std::string name = unknownType ? "UnknownBlockType" : "DamagedBlock";
        dir.Write(name + "/Data/Managed/.keep", "");
        const std::string archivePath = dir.File(name + "/Data/") + kPlayerDataArchiveName;
        ArchiveWriterOptions options;
        // The block has to pass through a decoder here. In a block stored as it is, a flipped byte
        // would merely alter the data and no decoding would fail.
        options.storeIncompressible = false;
        // The managers file is listed first so that its header falls into block 0, the block that
        // is changed below.
        ASSERT_EQ(WriteArchiveFile({node, assetsNode}, options, archivePath), "");
        const zeruz_test::ArchiveLayout layout = zeruz_test::ReadArchiveLayout(archivePath);
        ASSERT_TRUE(layout.read);
        // The edit is made on a copy in memory, at the place given by the layout read from the
        // intact file. The result then replaces the archive at the same path.
        std::vector<uint8_t> archive = ReadArchiveFileBytes(archivePath);
        if (unknownType)
            zeruz_test::SetArchiveBlockType(archive, layout, 0, 9);
        else
            ASSERT_TRUE(zeruz_test::DamageArchiveBlock(archive, layout, 0));
        dir.Write(name + "/Data/" + kPlayerDataArchiveName, std::string(archive.begin(), archive.end()));
        const PlayerRun run = RunPlayer(dir, dir.File(name));
        EXPECT_EQ(run.status, 1) << name << "\n" << run.out;
        // The message names the path under Data although this bundle has no loose file there: the
        // managers exist only in the archive.
        EXPECT_NE(run.out.find("Unknown error occurred while loading '" + dir.File(name + "/Data/globalgamemanagers") + "'."), std::string::npos)
            << name << "\n" << run.out;
        EXPECT_NE(run.out.find("PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0)."), std::string::npos)
            << name << "\n" << run.out;
        EXPECT_EQ(run.out.find("newer version"), std::string::npos) << name << "\n" << run.out;
        // Checks both directions: the message about format 9 must appear for the unknown type and
        // must not appear for the flipped byte.
        EXPECT_EQ(run.out.find("Decompressing this format (9) is not supported on this platform.") != std::string::npos, unknownType)
            << name << "\n" << run.out;
    }

    // A file that is not a serialized file: the first manager fails.
    dir.Write("Corrupt/Data/Managed/.keep", "");
    // No archive is written into this bundle, so no second copy of the managers could stand in for
    // these 64 bytes.
    dir.Write("Corrupt/Data/globalgamemanagers", std::string(64, 'x'));
    const PlayerRun run = RunPlayer(dir, dir.File("Corrupt"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings (internal index #0)."), std::string::npos) << run.out;
    DestroyFileSystem();
}
// The time manager's stored settings reach the frame clock: a time scale of
// 0.5 halves every frame's advance over the real time between frames, and a
// fixed timestep of 0.05 runs one fixed step per 0.05 s of game time from the
// first frame's step at 0.
TEST(ManagersStartup, TheStoredTimeSettingsDriveTheFrameAndFixedClocks)
{
    InitializeDataBuilder();
    CreateFileSystem();
    zeruz_test::TempDir dir;
    // The time manager goes in ahead of object 11, which keeps the object numbers rising from 7 to
    // 12. The last replacement adds its line directly below the product, so it still belongs to
    // object 1.
    const std::string managers = Replace(Replace(Replace(kManagers, "%INPUT%", "InputManager"), "%BUILD%",
                                                 "object 8 TimeManager\nfixedtimestep 0.05\ntimescale 0.5\nobject 11 BuildSettings\nscene Assets/Title.zeruz"),
        "product Probe", "product Probe\nsplash 0");
    dir.Write("Timed/Data/Managed/.keep", "");
    std::string error;
    ASSERT_TRUE(BuildDataFromDescription(managers, dir.File("Timed/Data"), error)) << error;
    const int kFrames = 30;
    const PlayerRun run = RunPlayer(dir, dir.File("Timed"), "--frames " + std::to_string(kFrames) + " --trace-time");
    ASSERT_EQ(run.status, 0) << run.out;

    std::istringstream lines(run.out);
    std::string line;
    int frames = 0, fixedSteps = 0;
    // Values of the previous frame. After the loop lastTime is the game time of the last traced
    // frame.
    double lastTime = 0.0, lastUnscaled = 0.0;
    while (std::getline(lines, line))
    {
        int frame = 0, steps = 0;
        double time = 0.0, delta = 0.0, unscaled = 0.0;
        // Only a line that yields all five values counts as a frame; the rest of the player's
        // output is skipped.
        if (std::sscanf(line.c_str(), "frame=%d time=%lf deltaTime=%lf unscaledTime=%lf fixedSteps=%d", &frame, &time, &delta, &unscaled, &steps) != 5)
            continue;
        ++frames;
        fixedSteps += steps;
        // The first frame passes no time and the second takes the after-pause
        // step (0.02 s scaled); then each frame follows the clock, scaled.
        if (frames == 1)
            EXPECT_EQ(time, 0.0) << line;
        else if (frames == 2)
            EXPECT_NEAR(delta, 0.02 * 0.5, 1e-6) << line;
        else
            EXPECT_NEAR(delta, 0.5 * (unscaled - lastUnscaled), 1e-5) << line;
        lastTime = time;
        // Kept for the next frame's comparison: if the unscaled time then grows by 0.016 s,
        // deltaTime must be 0.008.
        lastUnscaled = unscaled;
    }
    // With no trace lines, none of the checks in the loop would have run.
    ASSERT_GE(frames, kFrames) << run.out;
    // A last game time of 0.26 gives floor(5.2) = 5, plus the step at 0, so 6 steps. The small
    // addend is for exact multiples: 0.15 / 0.05 comes out just under 3 in doubles and would
    // otherwise be floored to 2.
    EXPECT_EQ(fixedSteps, 1 + static_cast<int>(std::floor(lastTime / 0.05 + 1e-6))) << "one step at 0, then one per 0.05 s; game time " << lastTime;
    DestroyFileSystem();
}
} // namespace
