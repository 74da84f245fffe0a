#pragma once

#include <png.h>

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zeruz_test
{
// The player under test: ZERUZ_BINARY_DIR's, or the one built beside this
// test binary.
inline std::string PlayerPath()
{
    const char* dir = getenv("ZERUZ_BINARY_DIR");
    if (dir != nullptr && dir[0] != '\0')
        return std::string(dir) + "/bin/zeruz-player";
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "zeruz-player";
}

// One shell word holding `s` as it is.
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// " --device FILE" for a run whose check reads only its log or its sound:
// 320 x 180, the default screen's shape (1334 x 750) at about a quarter of
// its width, which the software rasteriser draws many times faster.  The profile is written
// into the case's folder.
inline constexpr const char* kSmallDeviceProfile = "screen = 320x180\nscale = 1\n";
inline std::string SmallDeviceOption(const TempDir& dir)
{
    return " --device " + Quote(dir.Write("small-device.txt", kSmallDeviceProfile));
}

// The lines of a script's log that start with its prefix, prefix cut.
inline std::vector<std::string> ScriptLines(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

// The game time of each frame below `frames` as a run with --trace-time
// logged it; -1 for a frame it did not trace.
inline std::vector<double> TracedFrameTimes(const std::string& log, int frames)
{
    std::vector<double> times(static_cast<size_t>(std::max(frames, 0)), -1.0);
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        int frame = 0;
        double t = 0;
        if (std::sscanf(line.c_str(), "frame=%d time=%lf", &frame, &t) == 2 && frame >= 0 && frame < frames)
            times[static_cast<size_t>(frame)] = t;
    }
    return times;
}

// A float as the demo scripts print it ("%.9g").
inline std::string FloatText(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

// Points the player's preferences at a folder of the test's own while it
// lives, and puts back what was there before.
class ScopedSandbox
{
public:
    explicit ScopedSandbox(const std::string& root)
    {
        const char* old = getenv("ZERUZ_SANDBOX_ROOT");
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        ::setenv("ZERUZ_SANDBOX_ROOT", root.c_str(), 1);
    }
    ~ScopedSandbox()
    {
        if (m_Had)
            ::setenv("ZERUZ_SANDBOX_ROOT", m_Old.c_str(), 1);
        else
            ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    ScopedSandbox(const ScopedSandbox&) = delete;
    ScopedSandbox& operator=(const ScopedSandbox&) = delete;

private:
    bool m_Had = false;
    std::string m_Old;
};

// A screenshot's RGBA pixels, top row first; `read` false and no pixels when
// the file cannot be read.
struct Png
{
    bool read = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }
};

inline Png ReadPng(const std::string& path)
{
    Png png;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return png;
    image.format = PNG_FORMAT_RGBA;
    png.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        png.rgba.clear();
        return png;
    }
    png.read = true;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    return png;
}

// A shot's mean brightness over its three channels, 0 to 255.
inline double MeanBrightness(const Png& png)
{
    double sum = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            sum += double(png.At(x, y)[0]) + png.At(x, y)[1] + png.At(x, y)[2];
    return sum / (3.0 * png.width * png.height);
}

// Copies the bundle `from` to `to` and overwrites its clip in the first
// level's resource file with garbage: from the box header before "ftyp",
// `count` bytes (or to the end).  False when the copy or the clip fails.
inline bool CopyBundleWithGarbledClip(const std::string& from, const std::string& to, size_t count = std::string::npos)
{
    if (std::system(("cp -r " + Quote(from) + " " + Quote(to)).c_str()) != 0)
        return false;
    const std::string resource = to + "/Data/level0.resource";
    std::string bytes = ReadFile(resource);
    const size_t start = bytes.find("ftyp");
    if (start == std::string::npos)
        return false;
    const size_t first = start >= 4 ? start - 4 : 0;
    for (size_t i = first; i < bytes.size() && i - first < count; ++i)
        bytes[i] = '\x5a';
    std::ofstream(resource, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

// Goertzel's amplitude (2 |X| / N) of a tone of frequency f over the n
// samples from `first`.
inline double ToneAmplitude(const std::vector<double>& samples, size_t first, size_t n, double f, double rate)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * f / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double s = samples[first + i] + k * s1 - s2;
        s2 = s1, s1 = s;
    }
    return 2.0 * std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / double(n);
}

// One channel (0 left, 1 right) of a WAV file as sox reads it into DAT
// lines (`file` the text it writes); empty when sox cannot read the capture.
inline std::vector<double> WavChannel(const std::string& wav, const std::string& file, int channel)
{
    std::vector<double> samples;
    if (std::system(("sox " + Quote(wav) + " -t dat " + Quote(file)).c_str()) != 0)
        return samples;
    std::istringstream lines(ReadFile(file));
    for (std::string line; std::getline(lines, line);)
    {
        double t = 0, v[2] = {0, 0};
        const int read = line.empty() || line[0] == ';' ? 0 : std::sscanf(line.c_str(), "%lf %lf %lf", &t, &v[0], &v[1]);
        if (read >= 2 + channel)
            samples.push_back(v[channel]);
    }
    return samples;
}
inline std::vector<double> WavLeftChannel(const std::string& wav, const std::string& file) { return WavChannel(wav, file, 0); }
inline std::vector<double> WavRightChannel(const std::string& wav, const std::string& file) { return WavChannel(wav, file, 1); }

// One run of a bundle beside the player for 40 frames on a 480 x 270 screen
// with a tap (touch down at 0.3 s, up at 0.35 s) at (x, y): the log lines
// that start with logPrefix and the last frame.
struct TapRun
{
    std::vector<std::string> lines;
    Png shot;
    bool exited = false;
    std::string log;
};
inline TapRun RunBundleWithTap(const std::string& bundleName, float x, float y, const std::string& logPrefix)
{
    const std::string player = PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + bundleName;
    TempDir dir;
    dir.Write("device.txt", "model = iPhone10,3\nscreen = 480x270\nscale = 1\n");
    const std::string script = dir.File("tap.events"), out = dir.File("out.txt"), shot = dir.File("shot.png");
    std::ofstream(script) << "0.3 touch-began 1 " << x << " " << y << "\n0.35 touch-ended 1 " << x << " " << y << "\n";
    const std::string command = "XDG_STATE_HOME=" + Quote(dir.File("state")) + " " + Quote(player) + " --headless --bundle " + Quote(bundle) +
                                " --device " + Quote(dir.File("device.txt")) + " --frames 40 --events " + Quote(script) + " --screenshot " +
                                Quote(shot) + " >" + Quote(out) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    TapRun run;
    run.exited = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    run.log = ReadFile(out);
    run.lines = ScriptLines(run.log, logPrefix);
    run.shot = ReadPng(shot);
    return run;
}

// A bundle run for a few frames with one player option (e.g.
// "-force-gfx-direct"), its last frame as the screenshot; on the default
// screen, or on the device of the given profile (e.g. kSmallDeviceProfile).
inline TapRun RunBundleForScreenshot(const std::string& bundleName, int frames, const std::string& setting, const char* deviceProfile = nullptr)
{
    const std::string player = PlayerPath();
    const std::string bundle = player.substr(0, player.rfind('/') + 1) + bundleName;
    TempDir dir;
    const std::string shot = dir.File("shot.png"), out = dir.File("out.txt");
    const std::string device = deviceProfile != nullptr ? " --device " + Quote(dir.Write("device.txt", deviceProfile)) : std::string();
    const std::string command = "XDG_STATE_HOME=" + Quote(dir.File("state")) + " " + Quote(player) + " --headless --bundle " + Quote(bundle) + device +
                                " --frames " + std::to_string(frames) + " --screenshot " + Quote(shot) + " -- " + setting + " >" + Quote(out) +
                                " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    TapRun run;
    run.exited = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    run.log = ReadFile(out);
    run.shot = ReadPng(shot);
    return run;
}
// The number after KEY in LINE, or -1 without KEY.
inline double NumberAfter(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + key.size());
}

// The value after KEY that the frame trace (--trace-time) gave frame N, or -1.
inline double TracedOf(const std::string& log, int frame, const char* key)
{
    std::istringstream in(log);
    const std::string start = "frame=" + std::to_string(frame) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return NumberAfter(line, key);
    return -1.0;
}
}  // namespace zeruz_test
