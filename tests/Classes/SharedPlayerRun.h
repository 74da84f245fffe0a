// One player run shared by every case that makes the same run: ctest runs
// each case as its own process, so the first case to ask runs the player
// and the later ones read its log, sound and screenshots from the build
// tree.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zeruz_test
{
struct SharedRun
{
    int status = -1;  // as std::system gives it
    std::string folder, log;
    bool Succeeded() const;
    std::string File(const std::string& name) const { return folder + "/" + name; }
};

// The bundle beside the player run headless with `options`, in which
// "{run}" stands for the run's folder (e.g. "--audio-wav {run}/out.wav").
// `inputs` are files (name, bytes) written there first: event scripts,
// device profiles, a starting save (a name may hold folders).  A run is reused while the arguments, the inputs, the
// environment the player reads and the player's, its libraries' and the
// bundle's files are all the same; a failed run only reaches the cases
// that were waiting for it, a later case runs it again.
SharedRun RunSharedPlayer(const std::string& bundleName, const std::string& options, const std::vector<std::pair<std::string, std::string>>& inputs = {});

// The same run made afresh in `folder` (a case's own, e.g. a TempDir's
// path), its sandbox and state folders there: for a case that sets a run
// beside another of the same making, or one that goes on from its save.
SharedRun RunPlayerIn(const std::string& folder, const std::string& bundleName, const std::string& options,
                      const std::vector<std::pair<std::string, std::string>>& inputs = {});

// The input and the option of the smallest screen, for a shared run.
std::pair<std::string, std::string> SharedSmallDeviceInput();
inline const char* kSharedSmallDeviceOption = " --device {run}/small-device.txt";

// The log of a run with frame traces (--trace-time) cut after the trace of
// its tick `ticks`: what a run of `--frames ticks` logged while it ran;
// empty when the run did not get that far.
std::string LogUpToTick(const std::string& log, int ticks);
}  // namespace zeruz_test
