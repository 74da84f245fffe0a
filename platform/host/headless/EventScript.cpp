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

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

bool ParseEventScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error)
{
    events.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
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
        events.push_back(ev);
    }
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return true;
}

bool LoadEventScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read event script '" + path + "'";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!ParseEventScript(text.str(), events, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}
}
