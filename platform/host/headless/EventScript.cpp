// Event script format, one event per line:
//
//   <time> <event> [arguments]
//
// <time> is seconds after the application's run loop starts (a decimal
// number, 0 or more).  Blank lines and lines starting with '#' are skipped.
// Events and their arguments (separated by spaces or tabs):
//
//   touch-began <id> <x> <y>       a finger goes down at (x, y) in points
//   touch-moved <id> <x> <y>
//   touch-ended <id> <x> <y>
//   touch-cancelled <id> <x> <y>
//   key-down <code>                an engine key code, 0 to 669
//   key-up <code>
//   resign-active                  life cycle, as the device reports it
//   enter-background
//   enter-foreground
//   become-active
//   memory-warning
//   terminate
//
// Motion sensors (the injected device's samples; g, radians per second):
//
//   accelerometer <x> <y> <z>
//   gyro <x> <y> <z>                rotation rate
//   device-motion <qx> <qy> <qz> <qw> <rx> <ry> <rz> <gx> <gy> <gz> <ux> <uy> <uz>
//                                   attitude, rotation rate, gravity and user
//                                   acceleration
//
// Game controllers, numbered by the script (<id> 0 or more):
//
//   controller-connect <id> <extended|basic> <wired|wireless> <motion|no-motion> <vendor name>
//                                   the vendor name is the rest of the line
//   controller-disconnect <id>
//   controller-button <id> <button> <value>
//                                   value 0 to 1 (pressed above 0.5); buttons:
//                                   a b x y left-shoulder right-shoulder, and on
//                                   extended controllers left-trigger
//                                   right-trigger left-stick-button
//                                   right-stick-button menu options
//   controller-axis <id> <dpad|left-stick|right-stick> <x> <y>
//                                   -1 to 1 each, y up; the sticks on extended
//                                   controllers only
//   controller-pause <id>           the pause button is pressed
//   controller-motion <id> <gx> <gy> <gz> <ux> <uy> <uz> <rx> <ry> <rz> <qx> <qy> <qz> <qw>
//                                   gravity, user acceleration, rotation rate
//                                   and attitude of a controller with motion
//
// A controller must be connected (at an earlier or the same time, earlier in
// the file) before other lines name it, and an id is connected once at a
// time.
//
// Example:
//   0.5 touch-began 1 100 200
//   0.6 touch-ended 1 100 200
//   2.0 resign-active
//   2.5 become-active
//   4.0 terminate
//
// Events at the same time keep their order in the file; an event at the same
// time as a display-link tick is delivered before the tick.
#include "platform/host/headless/EventScript.h"
#include "platform/app/ConsoleText.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace headless
{
namespace
{
bool ParseNumber(const std::string& word, double& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(word.c_str(), &end);
    if (errno != 0 || end != word.c_str() + word.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseInt(const std::string& word, long min, long max, int& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || end != word.c_str() + word.size() || v < min || v > max)
        return false;
    out = static_cast<int>(v);
    return true;
}

struct Name
{
    const char* word;
    ScriptEvent::Kind kind;
    app::InputEvent::Type input;
    app::LifecycleEvent lifecycle;
    int arguments;
};

struct WordValue
{
    const char* word;
    int value;
};

const WordValue kButtons[] = {
    {"a", kButtonA},
    {"b", kButtonB},
    {"x", kButtonX},
    {"y", kButtonY},
    {"left-shoulder", kButtonLeftShoulder},
    {"right-shoulder", kButtonRightShoulder},
    {"left-trigger", kButtonLeftTrigger},
    {"right-trigger", kButtonRightTrigger},
    {"left-stick-button", kButtonLeftStick},
    {"right-stick-button", kButtonRightStick},
    {"menu", kButtonMenu},
    {"options", kButtonOptions},
};
const WordValue kPads[] = {
    {"dpad", kPadDpad},
    {"left-stick", kPadLeftStick},
    {"right-stick", kPadRightStick},
};

bool FindWord(const WordValue* table, size_t count, const std::string& word, int& out)
{
    for (size_t i = 0; i < count; ++i)
        if (word == table[i].word)
        {
            out = table[i].value;
            return true;
        }
    return false;
}

// Reads count numbers from words[first...]; lo..hi bounds each when lo < hi.
bool ParseNumbers(const std::vector<std::string>& words, size_t first, int count, double* out, double lo = 0.0, double hi = 0.0)
{
    for (int i = 0; i < count; ++i)
        if (!ParseNumber(words[first + i], out[i]) || (lo < hi && (out[i] < lo || out[i] > hi)))
            return false;
    return true;
}

struct SensorName
{
    const char* word;
    ScriptMotionSample::Sensor sensor;
    int values;
};
const SensorName kSensors[] = {
    {"accelerometer", ScriptMotionSample::kAccelerometer, 3},
    {"gyro", ScriptMotionSample::kGyro, 3},
    {"device-motion", ScriptMotionSample::kDeviceMotion, 13},
};

struct ControllerName
{
    const char* word;
    ScriptControllerEvent::Action action;
    int arguments;  // after the id; -1: checked by the action's own parsing
};
const ControllerName kControllerEvents[] = {
    {"controller-connect", ScriptControllerEvent::kConnect, -1},
    {"controller-disconnect", ScriptControllerEvent::kDisconnect, 0},
    {"controller-button", ScriptControllerEvent::kButton, 2},
    {"controller-axis", ScriptControllerEvent::kPad, 3},
    {"controller-pause", ScriptControllerEvent::kPause, 0},
    {"controller-motion", ScriptControllerEvent::kMotion, 13},
};

// Parses a motion or controller line (words[1] is the event); false with
// `why` set when the line is bad, and `known` false when the event is not
// one of these.
bool ParseDeviceEvent(const std::vector<std::string>& words, ScriptEvent& ev, bool& known, std::string& why)
{
    known = true;
    const size_t given = words.size() - 2;
    for (const SensorName& s : kSensors)
    {
        if (words[1] != s.word)
            continue;
        if (given != static_cast<size_t>(s.values))
        {
            why = "'" + words[1] + "' takes " + std::to_string(s.values) + " argument(s)";
            return false;
        }
        ev.kind = ScriptEvent::kMotion;
        ev.motion.sensor = s.sensor;
        if (!ParseNumbers(words, 2, s.values, ev.motion.values))
        {
            why = "bad " + words[1] + " value";
            return false;
        }
        return true;
    }
    const ControllerName* name = nullptr;
    for (const ControllerName& c : kControllerEvents)
        if (words[1] == c.word)
            name = &c;
    if (name == nullptr)
    {
        known = false;
        return false;
    }
    ScriptControllerEvent& c = ev.controller;
    ev.kind = ScriptEvent::kController;
    c.action = name->action;
    if (name->arguments >= 0 && given != static_cast<size_t>(name->arguments) + 1)
    {
        why = "'" + words[1] + "' takes " + std::to_string(name->arguments + 1) + " argument(s)";
        return false;
    }
    if (name->arguments < 0 && given < 5)
    {
        why = "'" + words[1] + "' takes <id> <extended|basic> <wired|wireless> <motion|no-motion> <vendor name>";
        return false;
    }
    if (!ParseInt(words[2], 0, 1 << 30, c.id))
    {
        why = "bad controller id '" + words[2] + "'";
        return false;
    }
    switch (c.action)
    {
        case ScriptControllerEvent::kConnect:
        {
            const std::string& profile = words[3];
            const std::string& attachment = words[4];
            const std::string& motion = words[5];
            if (profile != "extended" && profile != "basic")
                why = "bad controller profile '" + profile + "' (extended or basic)";
            else if (attachment != "wired" && attachment != "wireless")
                why = "bad controller attachment '" + attachment + "' (wired or wireless)";
            else if (motion != "motion" && motion != "no-motion")
                why = "bad controller motion '" + motion + "' (motion or no-motion)";
            if (!why.empty())
                return false;
            c.extended = profile == "extended";
            c.wired = attachment == "wired";
            c.hasMotion = motion == "motion";
            for (size_t i = 6; i < words.size(); ++i)
                c.vendor += (i > 6 ? " " : "") + words[i];
            return true;
        }
        case ScriptControllerEvent::kButton:
            if (!FindWord(kButtons, std::size(kButtons), words[3], c.element))
                why = "unknown controller button '" + words[3] + "'";
            else if (!ParseNumbers(words, 4, 1, c.values, 0.0, 1.0))
                why = "bad button value '" + words[4] + "' (0 to 1)";
            return why.empty();
        case ScriptControllerEvent::kPad:
            if (!FindWord(kPads, std::size(kPads), words[3], c.element))
                why = "unknown controller axis pair '" + words[3] + "' (dpad, left-stick or right-stick)";
            else if (!ParseNumbers(words, 4, 2, c.values, -1.0, 1.0))
                why = "bad axis value (-1 to 1)";
            return why.empty();
        case ScriptControllerEvent::kMotion:
            if (!ParseNumbers(words, 3, 13, c.values))
                why = "bad controller motion value";
            return why.empty();
        case ScriptControllerEvent::kDisconnect:
        case ScriptControllerEvent::kPause: return true;
    }
    return true;
}

// Walks the sorted events as they will be delivered and refuses lines that
// name a controller that is not connected then, or that its kind lacks.
bool CheckControllers(const std::vector<ScriptEvent>& events, std::string& error)
{
    struct Connected
    {
        int id;
        bool extended;
        bool hasMotion;
    };
    std::vector<Connected> connected;
    for (const ScriptEvent& ev : events)
    {
        if (ev.kind != ScriptEvent::kController)
            continue;
        const ScriptControllerEvent& c = ev.controller;
        auto it = std::find_if(connected.begin(), connected.end(), [&](const Connected& k) { return k.id == c.id; });
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(ev.line) + ": controller " + std::to_string(c.id) + " " + why;
            return false;
        };
        if (c.action == ScriptControllerEvent::kConnect)
        {
            if (it != connected.end())
                return fail("is already connected");
            connected.push_back({c.id, c.extended, c.hasMotion});
            continue;
        }
        if (it == connected.end())
            return fail("is not connected");
        if (c.action == ScriptControllerEvent::kDisconnect)
            connected.erase(it);
        else if (!it->extended && ((c.action == ScriptControllerEvent::kButton && c.element >= kButtonLeftTrigger) ||
                                   (c.action == ScriptControllerEvent::kPad && c.element != kPadDpad)))
            return fail("is a basic controller without that element");
        else if (!it->hasMotion && c.action == ScriptControllerEvent::kMotion)
            return fail("has no motion");
    }
    return true;
}

const Name kNames[] = {
    {"touch-began", ScriptEvent::kInput, app::InputEvent::kTouchBegan, {}, 3},
    {"touch-moved", ScriptEvent::kInput, app::InputEvent::kTouchMoved, {}, 3},
    {"touch-ended", ScriptEvent::kInput, app::InputEvent::kTouchEnded, {}, 3},
    {"touch-cancelled", ScriptEvent::kInput, app::InputEvent::kTouchCancelled, {}, 3},
    {"key-down", ScriptEvent::kInput, app::InputEvent::kKeyDown, {}, 1},
    {"key-up", ScriptEvent::kInput, app::InputEvent::kKeyUp, {}, 1},
    {"resign-active", ScriptEvent::kLifecycle, {}, app::LifecycleEvent::kResignActive, 0},
    {"enter-background", ScriptEvent::kLifecycle, {}, app::LifecycleEvent::kEnterBackground, 0},
    {"enter-foreground", ScriptEvent::kLifecycle, {}, app::LifecycleEvent::kEnterForeground, 0},
    {"become-active", ScriptEvent::kLifecycle, {}, app::LifecycleEvent::kBecomeActive, 0},
    {"memory-warning", ScriptEvent::kLifecycle, {}, app::LifecycleEvent::kMemoryWarning, 0},
    {"terminate", ScriptEvent::kLifecycle, {}, app::LifecycleEvent::kTerminate, 0},
};
}

namespace
{
bool ParseEventLines(std::istream& lines, std::vector<ScriptEvent>& events, std::string& error)
{
    events.clear();
    std::string line;
    std::vector<std::string> pool, words;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Split at the blanks a stream would skip, reusing the words.
        size_t count = 0;
        for (size_t at = 0;;)
        {
            while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
                ++at;
            if (at == line.size())
                break;
            size_t end = at;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
                ++end;
            if (count == pool.size())
                pool.emplace_back();
            pool[count++].assign(line, at, end - at);
            at = end;
        }
        words.assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(count));
        if (words.empty() || words[0][0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        ScriptEvent ev;
        ev.line = lineNumber;
        if (!ParseNumber(words[0], ev.time) || ev.time < 0.0)
            return fail("bad time '" + words[0] + "' (seconds, 0 or more)");
        if (words.size() < 2)
            return fail("missing event after the time");
        bool known = false;
        std::string why;
        if (ParseDeviceEvent(words, ev, known, why))
        {
            events.push_back(std::move(ev));
            continue;
        }
        if (known)
            return fail(why);
        const Name* name = nullptr;
        for (const Name& n : kNames)
            if (words[1] == n.word)
                name = &n;
        if (name == nullptr)
            return fail("unknown event '" + words[1] + "'");
        if (static_cast<int>(words.size()) - 2 != name->arguments)
            return fail("'" + words[1] + "' takes " + std::to_string(name->arguments) + " argument(s)");
        ev.kind = name->kind;
        ev.lifecycle = name->lifecycle;
        ev.input.type = name->input;
        ev.input.time = ev.time;
        if (name->kind == ScriptEvent::kInput)
        {
            if (name->arguments == 3)
            {
                double x, y;
                if (!ParseInt(words[2], 0, 1 << 30, ev.input.touchId))
                    return fail("bad touch id '" + words[2] + "'");
                if (!ParseNumber(words[3], x) || !ParseNumber(words[4], y))
                    return fail("bad touch position");
                ev.input.x = static_cast<float>(x);
                ev.input.y = static_cast<float>(y);
            }
            else if (!ParseInt(words[2], 0, 669, ev.input.keyCode))
                return fail("bad key code '" + words[2] + "' (0 to 669)");
        }
        events.push_back(std::move(ev));
    }
    const auto earlier = [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; };
    if (!std::is_sorted(events.begin(), events.end(), earlier))
        std::stable_sort(events.begin(), events.end(), earlier);
    return CheckControllers(events, error);
}

struct LoadedScript
{
    std::string path;
    std::vector<ScriptEvent> events;
    bool kept = false;
};
LoadedScript s_Loaded;
}

bool ParseEventScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error)
{
    std::istringstream lines(text);
    if (ParseEventLines(lines, events, error))
        return true;
    error = app::EscapeForConsole(error);
    return false;
}

void KeepLoadedEventScript(const std::string& path, std::vector<ScriptEvent>&& events)
{
    s_Loaded.path = path;
    s_Loaded.events = std::move(events);
    s_Loaded.kept = true;
}

bool TakeLoadedEventScript(const std::string& path, std::vector<ScriptEvent>& events)
{
    if (!s_Loaded.kept || s_Loaded.path != path)
        return false;
    events = std::move(s_Loaded.events);
    s_Loaded = LoadedScript();
    return true;
}

bool LoadEventScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error)
{
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        error = "cannot read event script '" + app::EscapeForConsole(path) + "': it is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read event script '" + app::EscapeForConsole(path) + "'";
        return false;
    }
    // Read line by line: the text is never held whole beside its events.
    if (!ParseEventLines(file, events, error))
    {
        error = app::EscapeForConsole(path + ": " + error);
        return false;
    }
    if (file.bad())
    {
        error = "cannot read event script '" + app::EscapeForConsole(path) + "'";
        return false;
    }
    return true;
}
}
