/*
 * Runs the player through the shell and keeps each distinct run on disk, so test processes that
 * ask for the same run share one execution. A request becomes two texts: what was asked plus the
 * relevant environment, whose hash names the folder, and that text plus the identity of the files
 * involved, which is stored as the key. An exclusive lock covers checking the stored key and
 * status, making the run and writing both, so a concurrent caller blocks until the outcome is on
 * disk. RunPlayerIn makes the run itself and also serves callers that want a private folder.
 */
#include "tests/Classes/SharedPlayerRun.h"

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// POSIX leaves this array for the program to declare; it ends with a null pointer.
extern char** environ;

namespace zeruz_test
{
namespace
{
// One line of path, size and modification time to the nanosecond, without reading the contents. A
// missing file gets a line of its own, so its appearing later changes the key.
std::string Identity(const std::string& path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return path + " missing\n";
    return path + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
}

// The variables that change what the player does: its own (the memory
// routing above all), the sanitizers' and the software rasteriser's.  The
// sandbox and state folders are the run's own.
std::string PlayerEnvironment()
{
    std::vector<std::string> kept;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string var = *e;
        // rfind with position 0 tests only the start of the string, so this is a prefix match.
        // ZERUZ_SANDBOX_ROOT is left out because RunPlayerIn sets its own, and a caller's value
        // would split runs that are the same.
        for (const char* prefix : {"ZERUZ_", "ASAN_", "UBSAN_", "LSAN_", "TSAN_", "MSAN_", "LP_", "MESA_", "GALLIUM_", "LIBGL_", "LD_"})
            if (var.rfind(prefix, 0) == 0 && var.rfind("ZERUZ_SANDBOX_ROOT=", 0) != 0)
            {
                kept.push_back(var);
                break;
            }
    }
    // The order of the environment carries no meaning; sorting makes equal sets give equal text.
    std::sort(kept.begin(), kept.end());
    std::string text;
    for (const std::string& var : kept)
        text += "env " + var + "\n";
    return text;
}

// The two libraries are looked up in ../lib from the player's folder, and the bundle is walked
// recursively.
std::string FilesIdentity(const std::string& player, const std::string& bundle)
{
    const std::string bin = player.substr(0, player.rfind('/') + 1);
    std::string text = Identity(player) + Identity(bin + "../lib/libzeruz_engine.so") + Identity(bin + "../lib/libzeruz_game.so");
    std::vector<std::string> files;
    // With an error code the walk does not throw on a missing or unreadable bundle: the loop ends
    // and the text records it.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(bundle, error); !error && it != std::filesystem::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path().string());
    if (error)
        text += bundle + " unreadable\n";
    // Directory iteration has no specified order, so the list is sorted to keep the key stable
    // between processes.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        text += Identity(file);
    return text;
}

// Only has to give the same folder name in every process, which std::hash does not promise. The
// multiplication wraps modulo 2^64. Two requests with one hash would merely replace each other's
// run, since the full key text is compared as well.
uint64_t Fnv1a(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Wall clock time, because the value is stored in status.txt and compared by other processes. 2 s
// and 5 ns give 2000000005.
long long NowNanoseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The search goes on after the inserted text, so a `to` that contains `from` is not expanded
// again. `from` must not be empty.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
}  // namespace

// The initial status of -1 does not decode as a normal exit, so a run that never started counts as
// failed.
bool SharedRun::Succeeded() const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file name has to match the one in kSharedSmallDeviceOption.
std::pair<std::string, std::string> SharedSmallDeviceInput()
{
    return {"small-device.txt", kSmallDeviceProfile};
}

// Writes the inputs, runs the player and waits for it, then reads its joined output and error
// streams back. The folder is not emptied first; RunSharedPlayer does that before calling.
SharedRun RunPlayerIn(const std::string& folder, const std::string& bundleName, const std::string& options,
                      const std::vector<std::pair<std::string, std::string>>& inputs)
{
    const std::string player = PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + bundleName;
    SharedRun run;
    run.folder = folder;
    std::filesystem::create_directories(run.folder);
    // An input may lie below the run's folder, as a starting save does in
    // its sandbox.
    for (const auto& [file, bytes] : inputs)
    {
        const std::filesystem::path path = run.folder + "/" + file;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the player starts.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The options go to the shell as written; only "{run}" is replaced by the quoted folder. In
    // "{run}/out.wav" the shell joins the quoted part and the bare rest into one word.
    const std::string command = "ZERUZ_SANDBOX_ROOT=" + Quote(run.folder + "/sandbox") + " XDG_STATE_HOME=" + Quote(run.folder + "/state") + " " +
                                Quote(player) + " --headless --bundle " + Quote(bundle) + " " + Replace(options, "{run}", Quote(run.folder)) + " >" +
                                Quote(run.folder + "/out.txt") + " 2>&1 </dev/null";
    run.status = std::system(command.c_str());
    run.log = ReadFile(run.folder + "/out.txt");
    return run;
}

SharedRun RunSharedPlayer(const std::string& bundleName, const std::string& options, const std::vector<std::pair<std::string, std::string>>& inputs)
{
    const std::string player = PlayerPath();
    const std::string bin = player.substr(0, player.rfind('/') + 1), bundle = bin + bundleName;
    // The run as asked: its folder is named by it, so a rebuild replaces
    // the run instead of adding folders.
    std::string asked = "bundle " + bundle + "\noptions " + options + "\n";
    // The byte count ahead of each input marks where its bytes end, so different sets of inputs do
    // not run together into one text.
    for (const auto& [name, bytes] : inputs)
        asked += "input " + name + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
    asked += PlayerEnvironment();
    // The files are in the key but not in the folder's name: a rebuilt player finds the same
    // folder and sees that its key no longer matches.
    const std::string key = asked + FilesIdentity(player, bundle);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(asked)));
    const std::string root = bin + "../shared-player-runs";
    std::filesystem::create_directories(root);
    SharedRun run;
    run.folder = root + "/" + name;

    // A failed run that ended after this case asked is the one it waited
    // for: it is handed that failure.  A case asking later runs it again.
    const long long askedAt = NowNanoseconds();
    // The lock file lies beside the folder because the folder itself is removed below. O_CLOEXEC
    // keeps the descriptor out of the player's process, which could otherwise hold the lock after
    // this one closes it.
    const int lock = ::open((run.folder + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
    {
        // The status stays -1 here, so the caller sees a failed run with this text as its log.
        run.log = "cannot lock " + run.folder + ".lock: " + std::strerror(errno);
        if (lock >= 0)
            ::close(lock);
        return run;
    }
    const bool same = ReadFile(run.folder + "/key.txt") == key;
    const std::string status = ReadFile(run.folder + "/status.txt");
    int failed = 0;
    long long ended = 0;
    // A failure that ended at 150 is handed to a case that asked at 100, while one that asked at
    // 200 runs the player again.
    if (same && (status == "0" || (std::sscanf(status.c_str(), "failed %d %lld", &failed, &ended) == 2 && ended >= askedAt)))
    {
        run.status = status == "0" ? 0 : failed;
        run.log = ReadFile(run.folder + "/out.txt");
    }
    else
    {
        std::error_code error;
        // This also removes the old key.txt, so a run cut short leaves no key that a later case
        // could match.
        std::filesystem::remove_all(run.folder, error);
        const SharedRun made = RunPlayerIn(run.folder, bundleName, options, inputs);
        run.status = made.status;
        run.log = made.log;
        // Only a run that ended well serves the cases to come; a failure
        // only those already waiting.
        std::ofstream(run.folder + "/key.txt", std::ios::binary) << key;
        std::ofstream(run.folder + "/status.txt", std::ios::binary)
            << (run.Succeeded() ? std::string("0") : "failed " + std::to_string(run.status) + " " + std::to_string(NowNanoseconds()));
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return run;
}

std::string LogUpToTick(const std::string& log, int ticks)
{
    // The engine counts the two start-up frames before the first tick.
    const std::string trace = "frame=" + std::to_string(ticks + 2) + " ";
    // The leading newline ties the match to a line's start and the trailing space to the whole
    // number: for 10 ticks "frame=12 " does not match "frame=120 ". The branch below covers a
    // trace on the log's first line.
    size_t at = log.rfind("\n" + trace);
    if (at != std::string::npos)
        ++at;
    else if (log.rfind(trace, 0) == 0)
        at = 0;
    else
        return "";
    const size_t end = log.find('\n', at);
    return end == std::string::npos ? log : log.substr(0, end + 1);
}
}  // namespace zeruz_test
