// Timed events for the headless host, read from a small text file.
#pragma once
#include "platform/app/Application.h"

#include <string>
#include <vector>

namespace headless
{
struct ScriptEvent
{
    enum Kind
    {
        kInput,
        kLifecycle,
    };
    double time = 0.0;  // seconds after the run loop starts
    Kind kind = kInput;
    app::InputEvent input;
    app::LifecycleEvent lifecycle = app::LifecycleEvent::kBecomeActive;
    int line = 0;
};

// Parses the whole text; on the first bad line returns false with an error
// naming the line.  Events come back sorted by time, file order kept among
// equal times.
bool ParseEventScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
// Reads and parses a file; a file that cannot be read is an error.
bool LoadEventScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);
}
